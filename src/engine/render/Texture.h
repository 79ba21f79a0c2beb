#pragma once
// Pictures in memory. The renderer uploads a texture on first use and again when its version changes.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };

class Texture : public Asset {
  ZEFRA_OBJECT(Texture)
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA8, straight alpha, first row at the top
  FilterMode filter = FilterMode::Bilinear;
  WrapMode wrap = WrapMode::Clamp;
  bool mipmaps = false;
  // False for pictures decoded from files, which nothing reads back: the window's renderer frees
  // `pixels` once they are on the GPU (a software renderer holds a second copy in memory; see
  // RenderSystem::freeUploadedPixels). A texture whose pixels are changed later (an atlas, a drawn
  // picture) keeps the default.
  bool keepPixels = true;

  // Call after changing pixels.
  void MarkChanged() {
    ++version_;
    wholeVersion_ = version_;
  }
  // Call after changing only the rows [top, top + count) (from the top): the renderer then sends just
  // those rows again, as long as it has not missed more than a few such changes.
  void MarkRowsChanged(int top, int count);
  // The rows [top, bottom) (from the top) that hold every change made after `version`; false when
  // some change since then may lie outside any rows recorded (the whole texture is to be sent).
  bool ChangedRowsSince(std::uint64_t version, int& top, int& bottom) const;
  std::uint64_t Version() const { return version_; }
  Color GetPixel(int x, int y) const;  // x, y from the bottom left

  static std::shared_ptr<Texture> Create(int width, int height, Color fill = Color::Clear());
  // PNG bytes; null on a malformed file.
  static std::shared_ptr<Texture> FromPng(const std::uint8_t* data, std::size_t size);
  static std::shared_ptr<Texture> White();  // 1x1, shared

 private:
  static constexpr int kRowChanges = 8;
  struct RowChange {
    std::uint64_t version = 0;
    int top = 0, bottom = 0;
  };
  std::uint64_t version_ = 1;
  std::uint64_t wholeVersion_ = 1;     // the last change not confined to rows
  RowChange rowChanges_[kRowChanges];  // the latest row changes, at version % kRowChanges
};

// A region of a texture, for images and sprite renderers.
class Sprite : public Asset {
  ZEFRA_OBJECT(Sprite)
  std::shared_ptr<Texture> texture;
  Rect rect;       // pixels in the texture, from its bottom left
  Vector4 border;  // 9-slice border in pixels: left, bottom, right, top
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;

  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                        Vector4 border = {});
};

}  // namespace engine
