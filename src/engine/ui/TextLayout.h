#pragma once
// Text layout apart from any component: rich-text parsing, measuring through the glyph atlas, line
// breaking with Japanese rules, alignment. Units are canvas units; `scale` is screen pixels per unit.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace engine {

class GlyphAtlas;

// One character as shown: tags are gone, their effect is here.
struct TextChar {
  char32_t code = 0;
  float size = 0;  // font size, canvas units
  Color color;     // when hasColor; else the graphic's colour
  bool hasColor = false;
  bool bold = false, italic = false;
  bool underline = false;  // input-method pre-edit
};

// Appends the characters of UTF-8 `text`. With richText, <color=#RRGGBB[AA]|name>, <size=N>, <b>, <i>
// and their closers change the characters that follow; a tag that does not parse is shown as text.
void ParseRichText(std::string_view text, bool richText, float baseSize, bool bold, bool italic,
                   std::vector<TextChar>& out);

// Decodes UTF-8 (malformed bytes become U+FFFD).
void DecodeUtf8(std::string_view text, std::u32string& out);

// Japanese line-breaking rules.
bool IsLineStartForbidden(char32_t c);  // 。、」ー small kana, closing brackets and the like
bool IsLineEndForbidden(char32_t c);    // opening brackets
bool IsWideScript(char32_t c);          // kana, kanji, full-width forms: breakable between any two
// Whether a line may break between two neighbours.
bool CanBreakBetween(char32_t before, char32_t after);

struct TextLayoutSettings {
  float width = 0, height = 0;  // the rectangle
  float scale = 1;
  float lineSpacing = 1;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;       // break lines at the width
  bool truncate = false;  // drop lines that do not fit the height
};

struct TextLine {
  int begin = 0, end = 0;  // characters [begin, end), trailing spaces and the line break included
  float width = 0;         // without trailing spaces
  float ascent = 0, descent = 0;
  float x = 0;    // left of the line from the rectangle's left (alignment applied)
  float top = 0;  // from the rectangle's top, negative downwards
  float baseline = 0;
  float height = 0;  // distance to the next line's top
};

struct TextLayout {
  std::vector<float> penX;     // per character, from its line's left
  std::vector<float> advance;  // per character
  std::vector<int> lineOf;     // per character; -1 when its line was truncated
  std::vector<TextLine> lines;
  float width = 0;   // widest line
  float height = 0;  // all lines
};

void LayoutText(const std::vector<TextChar>& chars, const TextLayoutSettings& settings, GlyphAtlas& atlas,
                TextLayout& out);

// Pixel size a glyph of `size` units is rasterised at.
int GlyphPixelSize(float size, float scale);

}  // namespace engine
