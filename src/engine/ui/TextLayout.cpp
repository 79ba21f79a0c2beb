/*
 * Turns UTF-8 text into styled characters and places them in lines inside a rectangle.
 * ParseRichText decodes the bytes, takes the tags out and stamps their effect on the characters
 * that follow. LayoutText measures those characters through the glyph atlas, breaks them into
 * lines with CanBreakBetween, stacks the lines, drops what does not fit if asked to, and aligns
 * the rest. Glyphs are measured at whole pixel sizes and the results divided by the scale, which
 * brings them back to canvas units. No state is kept between calls: ParseRichText appends to the
 * caller's vector, while LayoutText overwrites its output.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/ui/GlyphAtlas.h"

namespace engine {

// The lead byte tells how many continuation bytes follow, and each of those adds six bits: E3 81
// 82 starts as 3, becomes 0xC1 and ends as 0x3042.
void DecodeUtf8(std::string_view text, std::u32string& out) {
  std::size_t i = 0, n = text.size();
  while (i < n) {
    auto b = static_cast<unsigned char>(text[i]);
    char32_t c;
    int extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    // A missing or wrong continuation byte consumes the lead byte alone. Decoding resumes at the
    // very next byte, so a good character right after a cut-off sequence survives.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += extra + 1;
  }
}

namespace {

struct NamedColor {
  std::string_view name;
  Color color;
};

constexpr NamedColor kColorNames[] = {
    {"black", {0, 0, 0, 1}},
    {"white", {1, 1, 1, 1}},
    {"red", {1, 0, 0, 1}},
    {"green", {0, 0.5f, 0, 1}},
    {"lime", {0, 1, 0, 1}},
    {"blue", {0, 0, 1, 1}},
    {"yellow", {1, 1, 0, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"aqua", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
    {"fuchsia", {1, 0, 1, 1}},
    {"grey", {0.5f, 0.5f, 0.5f, 1}},
    {"gray", {0.5f, 0.5f, 0.5f, 1}},
    {"orange", {1, 0.647f, 0, 1}},
    {"purple", {0.5f, 0, 0.5f, 1}},
    {"brown", {0.647f, 0.165f, 0.165f, 1}},
    {"navy", {0, 0, 0.5f, 1}},
    {"teal", {0, 0.5f, 0.5f, 1}},
    {"olive", {0.5f, 0.5f, 0, 1}},
    {"maroon", {0.5f, 0, 0, 1}},
    {"silver", {0.75f, 0.75f, 0.75f, 1}},
};

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Accepts a value with or without double quotes. Names must match the table exactly, in lower
// case. `out` is written only on success, so a failed tag leaves it alone.
bool ParseColorValue(std::u32string_view v, Color& out) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  if (!v.empty() && v[0] == '#') {
    if (v.size() != 7 && v.size() != 9) return false;
    float channels[4] = {1, 1, 1, 1};
    // Two digits a channel: k = 0, 2, 4 fill red, green and blue, and k = 6 fills alpha when the
    // value has nine characters. With seven, alpha keeps its initial 1.
    for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
      int hi = HexDigit(v[k + 1]), lo = k + 2 < v.size() ? HexDigit(v[k + 2]) : -1;
      if (hi < 0 || lo < 0) return false;
      channels[k / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
  }
  for (const auto& named : kColorNames) {
    if (named.name.size() != v.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < v.size() && same; ++k) same = static_cast<char32_t>(named.name[k]) == v[k];
    if (same) {
      out = named.color;
      return true;
    }
  }
  return false;
}

// Signs and exponents are refused, and so is zero, so "-5" and "0" both make the size tag show as
// plain text.
bool ParseNumber(std::u32string_view v, float& out) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  if (v.empty() || v.size() > 16) return false;
  std::string ascii;
  for (char32_t c : v) {
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
    ascii.push_back(static_cast<char>(c));
  }
  // The leading number, read the same in every locale ("1.5" is one and a half everywhere).
  out = 0;
  std::from_chars(ascii.data(), ascii.data() + ascii.size(), out);
  return out > 0;
}

bool Equals(std::u32string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k] != static_cast<char32_t>(b[k])) return false;
  return true;
}

}  // namespace

void ParseRichText(std::string_view text, bool richText, float baseSize, bool bold, bool italic,
                   std::vector<TextChar>& out) {
  std::u32string codes;
  DecodeUtf8(text, codes);
  struct Style {
    float size;
    Color color;
    bool hasColor, bold, italic;
  };
  // Each opener saves the style it replaces, and its closer restores only its own property. In
  // <color=red><size=20></color> the size therefore stays 20 although the tags are not properly
  // nested.
  std::vector<Style> colors, sizes;
  int boldDepth = 0, italicDepth = 0;
  Style current{baseSize, Color::White(), false, bold, italic};
  auto emit = [&](char32_t c) {
    TextChar ch;
    ch.code = c;
    ch.size = current.size;
    ch.color = current.color;
    ch.hasColor = current.hasColor;
    // Depth counters let <b><b>x</b>y</b> keep y bold. A style asked for by the caller holds
    // throughout, whatever the tags close.
    ch.bold = bold || boldDepth > 0;
    ch.italic = italic || italicDepth > 0;
    out.push_back(ch);
  };
  std::size_t i = 0;
  while (i < codes.size()) {
    if (richText && codes[i] == '<') {
      std::size_t close = codes.find('>', i + 1);
      if (close != std::u32string::npos) {
        std::u32string_view tag(codes.data() + i + 1, close - i - 1);
        bool handled = true;
        Color color;
        float size = 0;
        if (Equals(tag, "b")) {
          ++boldDepth;
        } else if (Equals(tag, "/b") && boldDepth > 0) {
          --boldDepth;
        } else if (Equals(tag, "i")) {
          ++italicDepth;
        } else if (Equals(tag, "/i") && italicDepth > 0) {
          --italicDepth;
        } else if (tag.size() > 6 && Equals(tag.substr(0, 6), "color=") && ParseColorValue(tag.substr(6), color)) {
          colors.push_back(current);
          current.color = color;
          current.hasColor = true;
        } else if (Equals(tag, "/color") && !colors.empty()) {
          current.color = colors.back().color;
          current.hasColor = colors.back().hasColor;
          colors.pop_back();
        } else if (tag.size() > 5 && Equals(tag.substr(0, 5), "size=") && ParseNumber(tag.substr(5), size)) {
          sizes.push_back(current);
          current.size = size;
        } else if (Equals(tag, "/size") && !sizes.empty()) {
          current.size = sizes.back().size;
          sizes.pop_back();
        } else {
          // An unknown tag, a bad value or a closer with nothing open ends here. Only its '<' is
          // then emitted and scanning goes on behind it, so in "<x<b>" the "<x" is shown and <b>
          // still works.
          handled = false;
        }
        if (handled) {
          i = close + 1;
          continue;
        }
      }
    }
    if (codes[i] == '\r') {  // \r\n and lone \r are line breaks
      emit('\n');
      i += (i + 1 < codes.size() && codes[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    emit(codes[i]);
    ++i;
  }
}

bool IsWideScript(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) ||  // CJK radicals, kana, CJK symbols and ideographs
         (c >= 0xAC00 && c <= 0xD7AF) ||  // Hangul
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||  // CJK compatibility forms
         (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width and half-width forms
         (c >= 0x20000 && c <= 0x3FFFF);  // supplementary ideographs
}

bool IsLineStartForbidden(char32_t c) {
  static constexpr char32_t kForbidden[] = {
      U'。', U'、', U'，', U'．', U'・', U'：', U'；', U'？', U'！', U'ー', U'〜', U'～', U'…',  U'‥',
      U'」', U'』', U'）', U'］', U'｝', U'】', U'〕', U'〉', U'》', U'〙', U'〗', U'｣',  U'ゝ', U'ゞ',
      U'ヽ', U'ヾ', U'々', U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'っ', U'ゃ', U'ゅ', U'ょ', U'ゎ', U'ゕ',
      U'ゖ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ッ', U'ャ', U'ュ', U'ョ', U'ヮ', U'ヵ', U'ヶ', U'ㇰ',
      U'ㇱ', U'ㇲ', U'ㇳ', U'ㇴ', U'ㇵ', U'ㇶ', U'ㇷ', U'ㇸ', U'ㇹ', U'ㇺ', U'ㇻ', U'ㇼ', U'ㇽ', U'ㇾ',
      U'ㇿ', U'ｧ',  U'ｨ',  U'ｩ',  U'ｪ',  U'ｫ',  U'ｬ',  U'ｭ',  U'ｮ',  U'ｯ',  U'ｰ',  U'｡',  U'､',  U'゛',
      U'゜', U'％', U'‰',  U'℃',  U')',  U']',  U'}',  U',',  U'.',  U'!',  U'?',  U':',  U';',  U'%'};
  return std::find(std::begin(kForbidden), std::end(kForbidden), c) != std::end(kForbidden);
}

bool IsLineEndForbidden(char32_t c) {
  static constexpr char32_t kForbidden[] = {U'「', U'『', U'（', U'［', U'｛', U'【', U'〔', U'〈', U'《',
                                            U'〘', U'〖', U'｢',  U'(',  U'[',  U'{',  U'￥', U'＄', U'＃'};
  return std::find(std::begin(kForbidden), std::end(kForbidden), c) != std::end(kForbidden);
}

namespace {
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }
}  // namespace

// The order of the tests sets the priority: a forbidden line start or end wins over a preceding
// space, and both win over the freedom to break beside wide characters. Two Latin letters fall
// through to false, which keeps words whole.
bool CanBreakBetween(char32_t before, char32_t after) {
  if (before == '\n') return true;
  if (IsSpace(after)) return false;  // spaces stay at the end of the line they follow
  if (IsLineStartForbidden(after) || IsLineEndForbidden(before)) return false;
  if (IsSpace(before)) return true;
  return IsWideScript(before) || IsWideScript(after);
}

// Rounds to the nearest pixel, 38 units at scale 1.5 giving 57, and never goes below 1 however
// small the text is.
int GlyphPixelSize(float size, float scale) { return std::max(1, static_cast<int>(std::lround(size * scale))); }

void LayoutText(const std::vector<TextChar>& chars, const TextLayoutSettings& s, GlyphAtlas& atlas, TextLayout& out) {
  const int n = static_cast<int>(chars.size());
  const float scale = s.scale > 0 ? s.scale : 1;
  out.penX.assign(n, 0);
  out.advance.assign(n, 0);
  out.lineOf.assign(n, -1);
  out.lines.clear();
  out.width = out.height = 0;

  for (int i = 0; i < n; ++i) {
    const TextChar& c = chars[i];
    if (c.code == '\n') continue;
    int px = GlyphPixelSize(c.size, scale);
    float a = atlas.Advance(c.code, px, c.bold);
    // Kerning goes into the advance of the left character, so pen positions need no second
    // correction. Neighbours of different sizes get none, as the pair is looked up at a single
    // pixel size.
    if (i + 1 < n && chars[i + 1].size == c.size && chars[i + 1].code != '\n')
      a += atlas.Kerning(c.code, chars[i + 1].code, px);
    out.advance[i] = a / scale;
  }

  // Breaking: greedy, at the last place the rules allow; a word wider than the line is cut where it
  // overflows (one character earlier when that would start the line with a forbidden character).
  const float limit = s.width + 1e-3f;
  // lastChance is the index a new line could start at, or -1 when the current line has offered no
  // break so far. The small slack in the limit stops rounding from wrapping text that fits
  // exactly.
  int lineStart = 0, lastChance = -1;
  float pen = 0;
  auto endLine = [&](int end) {
    TextLine line;
    line.begin = lineStart;
    line.end = end;
    out.lines.push_back(line);
    lineStart = end;
    lastChance = -1;
  };
  for (int i = 0; i < n; ++i) {
    char32_t code = chars[i].code;
    if (i > lineStart && CanBreakBetween(chars[i - 1].code, code)) lastChance = i;
    if (code == '\n') {
      out.penX[i] = pen;
      endLine(i + 1);
      pen = 0;
      continue;
    }
    // A line takes at least one character however narrow the rectangle is, and spaces may hang
    // past the edge. With width 10 and advances of 4, "ab cde" becomes "ab ", "cd" and "e": the
    // space at 8 stays, c moves to the break after it, and e is cut off because its word offers no
    // break.
    if (s.wrap && i > lineStart && pen + out.advance[i] > limit && !IsSpace(code)) {
      int cut = lastChance > lineStart ? lastChance : i;
      // With no break available, "abc," overflowing at the comma is cut before c, giving "ab" and
      // "c,". The last test keeps the line being closed from ending up empty.
      if (cut == i && lastChance <= lineStart && IsLineStartForbidden(code) && i - 1 > lineStart) cut = i - 1;
      endLine(cut);
      pen = 0;
      // Characters from the cut up to i were placed on the old line, so their pens are set again
      // from the start of the new one.
      for (int k = cut; k < i; ++k) {
        out.penX[k] = pen;
        pen += out.advance[k];
      }
      for (int k = cut + 1; k <= i; ++k)
        if (CanBreakBetween(chars[k - 1].code, chars[k].code)) lastChance = k;
    }
    out.penX[i] = pen;
    pen += out.advance[i];
  }
  // Closes the unfinished line. Empty text still gets one line, and a final line break opens an
  // empty one after it, so "a\n" has two lines.
  if (lineStart < n || out.lines.empty() || (n > 0 && chars[n - 1].code == '\n')) endLine(n);

  // Line boxes.
  float baseSize = chars.empty() ? 0 : chars[0].size;
  float top = 0;
  for (std::size_t li = 0; li < out.lines.size(); ++li) {
    TextLine& line = out.lines[li];
    float ascent = 0, descent = 0, gap = 0;
    bool any = false;
    float width = 0;
    for (int k = line.begin; k < line.end; ++k) {
      const TextChar& c = chars[k];
      if (c.code != '\n') {
        FontMetrics m = atlas.Metrics(GlyphPixelSize(c.size, scale));
        ascent = std::max(ascent, m.ascent / scale);
        descent = std::max(descent, m.descent / scale);
        gap = std::max(gap, m.lineGap / scale);
        any = true;
        // Trailing spaces do not move the width, so right and centre alignment go by the visible
        // text. Spaces between words count through the pen of the next character.
        if (!IsSpace(c.code)) width = out.penX[k] + out.advance[k];
      }
    }
    if (!any) {
      // A line without glyphs takes its height from its own line break, or from the last character
      // of the text when it is the empty line at the end.
      float size = line.begin < n ? chars[line.begin].size : (n > 0 ? chars[n - 1].size : baseSize);
      FontMetrics m = atlas.Metrics(GlyphPixelSize(size, scale));
      ascent = m.ascent / scale;
      descent = m.descent / scale;
      gap = m.lineGap / scale;
    }
    line.width = width;
    line.ascent = ascent;
    line.descent = descent;
    line.top = top;
    // The tallest ascent in the line sets the baseline, so mixed sizes stand on one common line.
    line.baseline = top - ascent;
    bool last = li + 1 == out.lines.size();
    // Gap and spacing separate lines, so the last has neither. Ascent 30, descent 10, gap 4 and
    // spacing 1.5 give 66, but 40 for the last line.
    line.height = last ? ascent + descent : (ascent + descent + gap) * s.lineSpacing;
    top -= line.height;
  }
  if (s.truncate) {
    std::size_t keep = 0;
    // Compares the bottom of each line with the rectangle and stops at the first that does not
    // fit, which may leave no line at all.
    while (keep < out.lines.size() &&
           -(out.lines[keep].top - out.lines[keep].ascent - out.lines[keep].descent) <= s.height + 1e-3f)
      ++keep;
    out.lines.resize(keep);
    // The new last line loses its gap and spacing too; otherwise the summed height would be too
    // large and shift middle and bottom alignment.
    if (!out.lines.empty()) out.lines.back().height = out.lines.back().ascent + out.lines.back().descent;
  }
  for (const TextLine& line : out.lines) {
    out.width = std::max(out.width, line.width);
    out.height += line.height;
  }

  // The anchor value counts along rows of three, so 5 is column 2, row 1: right and middle.
  int column = static_cast<int>(s.alignment) % 3, row = static_cast<int>(s.alignment) / 3;
  // Y runs negative downwards. Text 40 high in a rectangle of 100 moves by -30 for middle and -60
  // for bottom.
  float shiftY = row == 0 ? 0 : row == 1 ? -(s.height - out.height) * 0.5f : -(s.height - out.height);
  for (std::size_t li = 0; li < out.lines.size(); ++li) {
    TextLine& line = out.lines[li];
    line.x = column == 0 ? 0 : column == 1 ? (s.width - line.width) * 0.5f : s.width - line.width;
    line.top += shiftY;
    line.baseline += shiftY;
    // Characters of dropped lines are not reached here and keep the -1 assigned at the start.
    for (int k = line.begin; k < line.end; ++k) out.lineOf[k] = static_cast<int>(li);
  }
}

}  // namespace engine
