#pragma once
// One texture of rasterised glyphs for every text, so texts batch together. Glyphs are rasterised by
// the platform's GlyphRasterizer at the pixel size they appear on screen (font size times canvas scale)
// and kept until the atlas is full at its largest size; it then starts again and bumps Generation(),
// after which every text rebuilds. The texture is white with coverage in alpha.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture.h"

namespace engine {

class GlyphAtlas {
 public:
  // rasterizer may be null (no font): every glyph is then missing with zero advance.
  explicit GlyphAtlas(GlyphRasterizer* rasterizer, int initialSize = 512, int maxSize = 4096);

  struct Glyph {
    bool present = false;  // the font has it (else nothing is drawn, the advance still counts)
    int x = 0, y = 0;      // bitmap's top left in the texture, pixels from the top
    int width = 0, height = 0;
    int bearingX = 0, bearingY = 0;
    float advance = 0;
  };
  // Rasterises on first use. The reference stays valid until the next Get.
  const Glyph& Get(char32_t codepoint, int pixelSize, bool bold);
  float Advance(char32_t codepoint, int pixelSize, bool bold);
  float Kerning(char32_t left, char32_t right, int pixelSize);
  FontMetrics Metrics(int pixelSize);

  // Texture coordinates (from the bottom left) of a glyph's box, and of a solid white spot.
  Rect Uv(const Glyph& glyph) const;
  Vector2 WhiteUv() const;

  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // Bumped when coordinates of earlier glyphs changed (the texture grew or was cleared).
  std::uint64_t Generation() const { return generation_; }
  // Uploads pending pixels (bumps the texture's version once however many glyphs were added). Glyphs
  // added to the same texture mark only their rows changed, so the renderer sends just those.
  void Flush();

  // For tests and the debug display: glyphs rasterised so far, and the pixel size of the last one.
  int RasterisedCount() const { return rasterised_; }
  int LastPixelSize() const { return lastPixelSize_; }

 private:
  GlyphRasterizer* rasterizer_;
  int maxSize_;
  std::shared_ptr<Texture> texture_;
  std::unordered_map<std::uint64_t, Glyph> glyphs_;
  std::unordered_map<std::uint64_t, float> advances_;
  std::unordered_map<int, FontMetrics> metrics_;
  struct KerningKey {
    char32_t left, right;
    int pixelSize;
    bool operator==(const KerningKey&) const = default;
  };
  struct KerningHash {
    std::size_t operator()(const KerningKey& k) const {
      return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(k.left) << 32 | k.right) * 31 + k.pixelSize);
    }
  };
  std::unordered_map<KerningKey, float, KerningHash> kerning_;
  int penX_ = 0, penY_ = 0, rowHeight_ = 0;
  std::uint64_t generation_ = 1;
  bool pending_ = false;       // pixels changed since the last Flush
  bool pendingWhole_ = false;  // ... beyond the rows below (a new texture)
  int pendingTop_ = 0, pendingBottom_ = 0;
  int rasterised_ = 0, lastPixelSize_ = 0;
  Glyph missing_;
  void Reset(int size);
  bool Place(int w, int h, int& x, int& y);
  void Grow();
};

}  // namespace engine
