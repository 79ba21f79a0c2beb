/*
 * Packs glyph bitmaps into one square texture and caches what the font reports about them. Get
 * looks a glyph up and, on a miss, renders it, finds room through Place, calls Grow while there is
 * none, and copies the coverage into the alpha channel. Changed rows gather until Flush marks them
 * on the texture, so Flush has to follow the Get calls before drawing. When Grow or Reset moves
 * coordinates the generation rises, and texture coordinates taken earlier no longer hold.
 */
#include "engine/ui/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// An empty texel to the right of and below each glyph keeps bilinear filtering from mixing in its
// neighbour.
constexpr int kPadding = 1;
constexpr int kWhiteSize = 4;  // a solid block at the top left for underlines and carets
constexpr std::size_t kMaxKerningPairs = 1 << 16;

// Packs the codepoint into bits 0 to 31, the pixel size into bits 32 to 47 and bold into bit 48,
// so sizes up to 65535 get distinct keys.
std::uint64_t Key(char32_t codepoint, int pixelSize, bool bold) {
  return static_cast<std::uint64_t>(codepoint) | (static_cast<std::uint64_t>(pixelSize & 0xffff) << 32) |
         (static_cast<std::uint64_t>(bold) << 48);
}

}  // namespace

GlyphAtlas::GlyphAtlas(GlyphRasterizer* rasterizer, int initialSize, int maxSize)
    : rasterizer_(rasterizer), maxSize_(std::max(initialSize, maxSize)) {
  Reset(initialSize);
}

void GlyphAtlas::Reset(int size) {
  texture_ = Texture::Create(size, size, Color{1, 1, 1, 0});
  texture_->filter = FilterMode::Bilinear;
  for (int y = 0; y < kWhiteSize; ++y)
    for (int x = 0; x < kWhiteSize; ++x) texture_->pixels[(static_cast<std::size_t>(y) * size + x) * 4 + 3] = 255;
  // Advances, kerning and metrics are kept, as they do not depend on where a glyph lies in the
  // texture.
  glyphs_.clear();
  // The first row starts beside the white block, at x = 5, and is at least as tall as the block,
  // so no glyph overwrites it.
  penX_ = kWhiteSize + kPadding;
  penY_ = 0;
  rowHeight_ = kWhiteSize;
  pending_ = pendingWhole_ = true;
  ++generation_;
}

// Fills rows from left to right and opens the next row under the tallest glyph of the current one.
// In a 512 texture with the pen at 500, a width of 11 fits (500 + 11 + 1 = 512), while 12 wraps to
// x = 0. False means no room; x and y are then left alone.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  int size = texture_->width;
  if (w + kPadding > size || h + kPadding > size) return false;
  if (penX_ + w + kPadding > size) {
    penX_ = 0;
    penY_ += rowHeight_ + kPadding;
    rowHeight_ = 0;
  }
  if (penY_ + h + kPadding > size) return false;
  x = penX_;
  y = penY_;
  penX_ += w + kPadding;
  rowHeight_ = std::max(rowHeight_, h);
  return true;
}

void GlyphAtlas::Grow() {
  int old = texture_->width;
  if (old >= maxSize_) {
    // Full at the largest size: start over; texts rasterise again what they show.
    Reset(old);
    return;
  }
  int size = old * 2;
  auto grown = Texture::Create(size, size, Color{1, 1, 1, 0});
  grown->filter = FilterMode::Bilinear;
  // Copied row by row because the rows of the new texture are twice as long. Pixel positions stay
  // the same, so the cached glyphs and the pen remain usable.
  for (int y = 0; y < old; ++y)
    std::memcpy(&grown->pixels[static_cast<std::size_t>(y) * size * 4],
                &texture_->pixels[static_cast<std::size_t>(y) * old * 4], static_cast<std::size_t>(old) * 4);
  texture_ = grown;
  pending_ = pendingWhole_ = true;
  ++generation_;  // same pixels, new coordinates
}

const GlyphAtlas::Glyph& GlyphAtlas::Get(char32_t codepoint, int pixelSize, bool bold) {
  std::uint64_t key = Key(codepoint, pixelSize, bold);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  Glyph glyph;
  GlyphBitmap bitmap;
  if (rasterizer_ && pixelSize > 0 && rasterizer_->Render(codepoint, static_cast<float>(pixelSize), bold, bitmap)) {
    ++rasterised_;
    lastPixelSize_ = pixelSize;
    glyph.present = true;
    glyph.width = bitmap.width;
    glyph.height = bitmap.height;
    glyph.bearingX = bitmap.bearingX;
    glyph.bearingY = bitmap.bearingY;
    glyph.advance = bitmap.advance;
    if (bitmap.width > 0 && bitmap.height > 0 &&
        bitmap.coverage.size() >= static_cast<std::size_t>(bitmap.width) * bitmap.height) {
      int x = 0, y = 0;
      while (!Place(bitmap.width, bitmap.height, x, y)) {
        if (bitmap.width + kPadding > maxSize_ || bitmap.height + kPadding > maxSize_) {
          // The advance is kept, so the text around it is still spaced correctly.
          glyph.width = glyph.height = 0;  // larger than any atlas: drawn as nothing
          break;
        }
        Grow();
      }
      if (glyph.width > 0) {
        glyph.x = x;
        glyph.y = y;
        // Read after the placing loop, since Grow may have replaced the texture with a wider one.
        int size = texture_->width;
        for (int row = 0; row < bitmap.height; ++row)
          for (int col = 0; col < bitmap.width; ++col)
            texture_->pixels[(static_cast<std::size_t>(y + row) * size + x + col) * 4 + 3] =
                bitmap.coverage[static_cast<std::size_t>(row) * bitmap.width + col];
        // Widens the waiting row range, or starts a new one when nothing waits. Glyphs at rows 5
        // to 15 and 16 to 28 give 5 to 28. pending_ must be read here before it is set below.
        pendingTop_ = pending_ ? std::min(pendingTop_, y) : y;
        pendingBottom_ = pending_ ? std::max(pendingBottom_, y + bitmap.height) : y + bitmap.height;
        pending_ = true;
      }
    }
  } else if (rasterizer_ && pixelSize > 0) {
    glyph.advance = rasterizer_->Advance(codepoint, static_cast<float>(pixelSize), bold);
  }
  // Stored last because a Reset during placing empties the map. Glyphs the font lacks are stored
  // too, so they are not rendered again on every request.
  return glyphs_.emplace(key, glyph).first->second;
}

// Uses its own cache and never renders, so measuring text takes no room in the atlas.
float GlyphAtlas::Advance(char32_t codepoint, int pixelSize, bool bold) {
  if (!rasterizer_ || pixelSize <= 0) return 0;
  std::uint64_t key = Key(codepoint, pixelSize, bold);
  if (auto it = advances_.find(key); it != advances_.end()) return it->second;
  float advance = rasterizer_->Advance(codepoint, static_cast<float>(pixelSize), bold);
  advances_.emplace(key, advance);
  return advance;
}

float GlyphAtlas::Kerning(char32_t left, char32_t right, int pixelSize) {
  if (!rasterizer_ || pixelSize <= 0) return 0;
  // Every layout of a typing text asks again for each pair: the font is asked once.
  const KerningKey key{left, right, pixelSize};
  if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
  const float kerning = rasterizer_->Kerning(left, right, static_cast<float>(pixelSize));
  if (kerning_.size() >= kMaxKerningPairs) kerning_.clear();  // bounded: pairs of all texts ever shown
  kerning_.emplace(key, kerning);
  return kerning;
}

FontMetrics GlyphAtlas::Metrics(int pixelSize) {
  if (!rasterizer_ || pixelSize <= 0) return {};
  if (auto it = metrics_.find(pixelSize); it != metrics_.end()) return it->second;
  FontMetrics m = rasterizer_->Metrics(static_cast<float>(pixelSize));
  metrics_.emplace(pixelSize, m);
  return m;
}

Rect GlyphAtlas::Uv(const Glyph& glyph) const {
  float size = static_cast<float>(texture_->width);
  // Rows are stored from the top; texture coordinates run from the bottom.
  float u0 = glyph.x / size, u1 = (glyph.x + glyph.width) / size;
  // A glyph 20 pixels high at y = 0 in a 512 texture gets v1 = 1 and v0 = 1 - 20/512, about 0.961.
  float v1 = 1 - glyph.y / size, v0 = 1 - (glyph.y + glyph.height) / size;
  return Rect::MinMax(u0, v0, u1, v1);
}

Vector2 GlyphAtlas::WhiteUv() const {
  float size = static_cast<float>(texture_->width);
  // The middle of the 4 pixel block, 2 pixels from each edge, so bilinear filtering reads only
  // solid texels.
  return {kWhiteSize * 0.5f / size, 1 - kWhiteSize * 0.5f / size};
}

void GlyphAtlas::Flush() {
  if (!pending_) return;
  // After Reset or Grow the texture object is new, so a row range would leave the rest of it
  // unsent.
  if (pendingWhole_)
    texture_->MarkChanged();
  else
    texture_->MarkRowsChanged(pendingTop_, pendingBottom_ - pendingTop_);
  pending_ = pendingWhole_ = false;
}

}  // namespace engine
