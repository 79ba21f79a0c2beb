#pragma once
// Glyphs of the app's one font, "BIZ UDPGothic" (the proportional cut, so that Latin words and
// kana sit evenly), rendered by Qt's font engine. Main thread only
// (a QGuiApplication must exist).
#include <QRawFont>
#include <map>
#include <string>
#include <utility>

#include "engine/platform/Platform.h"

namespace host {

class QtGlyphRasterizer final : public engine::GlyphRasterizer {
 public:
  static constexpr const char* kFamily = "BIZ UDPGothic";

  // False when no installed font file has this family among its names (whatever the language the
  // font database lists it in); `error` then says which package provides it.
  static bool FontInstalled(std::string& error);

  engine::FontMetrics Metrics(float pixelSize) override;
  bool Render(char32_t codepoint, float pixelSize, bool bold, engine::GlyphBitmap& out) override;
  float Advance(char32_t codepoint, float pixelSize, bool bold) override;
  float Kerning(char32_t left, char32_t right, float pixelSize) override;

 private:
  // Raw fonts per (size in 1/64 pixel, bold); QRawFont is cheap to copy but costly to create.
  const QRawFont& FontAt(float pixelSize, bool bold);
  // The glyph of a code point, or 0 when the font has none.
  quint32 GlyphIndex(const QRawFont& font, char32_t codepoint) const;
  std::map<std::pair<int, bool>, QRawFont> fonts_;
};

}  // namespace host
