/*
 * Converts between UTF-8, UTF-16 and code points. Two walkers, ForEachCodePoint and ForEachUtf16,
 * hand each code point and a validity flag to a callback, and most functions here differ only in
 * that callback. A bad sequence arrives as U+FFFD with the flag false: the lenient conversions
 * ignore the flag, while the strict ones return it to stop the walk.
 */
#include "base/Utf.h"

namespace base {

std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = 0;
  char32_t value = 0;
  // Allowed range of the second byte, which rules out overlongs, surrogates and values > U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 are left out because they could only encode values below 0x80, which take one byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    // E0 80 to E0 9F would encode values below 0x800, and ED A0 would begin the surrogates at
    // U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos;
    return std::nullopt;
  }
  // Each further byte adds six bits. For E2 82 AC the value goes from 2 to 0x82 to 0x20AC, the
  // euro sign.
  std::size_t i = pos + 1;
  for (int k = 1; k < length; ++k, ++i) {
    if (i >= text.size()) {
      // The text ends inside the sequence, so the rest counts as one bad sequence and pos lands on
      // the end.
      pos = i;
      return std::nullopt;
    }
    const unsigned char c = byte(i);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (c < lo || c > hi) {
      pos = i;  // the offending byte starts the next sequence
      return std::nullopt;
    }
    value = (value << 6) | (c & 0x3F);
  }
  pos = i;
  return value;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {

// Calls f(code point, valid) for each code point or bad sequence; stops early when f returns false.
template <class F>
bool ForEachCodePoint(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto cp = DecodeUtf8(text, pos);
    if (!f(cp.value_or(kReplacementCharacter), cp.has_value())) return false;
  }
  return true;
}

// The code point must not be a surrogate, since it would be written as it stands; DecodeUtf8 never
// returns one. U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Calls f(code point, valid) for each unit or pair of a UTF-16 text.
template <class F>
bool ForEachUtf16(std::u16string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The reverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // step of i below passes the low half.
      if (!f(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00), true)) return false;
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // Only the lone surrogate is consumed; the unit after it is examined on its own in the next
      // round.
      if (!f(kReplacementCharacter, false)) return false;
    } else if (!f(u, true)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  // Returning the flag ends the walk at the first bad sequence. Empty text is valid.
  return ForEachCodePoint(text, [](char32_t, bool valid) { return valid; });
}

std::string SanitizeUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  // Only a hint: U+FFFD takes three bytes and may replace a single one, so the result can outgrow
  // the input.
  out.reserve(text.size() + 8);
  ForEachCodePoint(text, [&](char32_t cp, bool) {
    AppendUtf8(out, cp);
    return true;
  });
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, as no sequence gives more units than it has bytes: four bytes make two
  // units, and a bad sequence makes one.
  out.reserve(text.size());
  ForEachCodePoint(text, [&](char32_t cp, bool) {
    AppendUtf16(out, cp);
    return true;
  });
  return out;
}

std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  if (!ForEachCodePoint(text, [&](char32_t cp, bool valid) {
        // The replacement for a bad sequence is appended too, but the whole result is then
        // dropped.
        AppendUtf16(out, cp);
        return valid;
      }))
    return std::nullopt;
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Three bytes per unit is the upper bound; a surrogate pair takes four bytes for its two units.
  out.reserve(text.size() * 3);
  ForEachUtf16(text, [&](char32_t cp, bool) {
    AppendUtf8(out, cp);
    return true;
  });
  return out;
}

std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  if (!ForEachUtf16(text, [&](char32_t cp, bool valid) {
        AppendUtf8(out, cp);
        return valid;
      }))
    return std::nullopt;
  return out;
}

std::u32string Utf8ToCodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  ForEachCodePoint(text, [&](char32_t cp, bool) {
    out.push_back(cp);
    return true;
  });
  return out;
}

std::string CodePointsToUtf8(std::u32string_view codepoints) {
  std::string out;
  out.reserve(codepoints.size());
  for (char32_t cp : codepoints) AppendUtf8(out, cp);
  return out;
}

std::size_t Utf16Length(std::string_view text) {
  std::size_t n = 0;
  ForEachCodePoint(text, [&](char32_t cp, bool) {
    // A bad sequence comes in as U+FFFD and so counts 1, the same as Utf8ToUtf16 would write for
    // it.
    n += cp >= 0x10000 ? 2 : 1;
    return true;
  });
  return n;
}

std::size_t CodePointCount(std::string_view text) {
  std::size_t n = 0;
  ForEachCodePoint(text, [&](char32_t, bool) {
    ++n;
    return true;
  });
  return n;
}

}  // namespace base
