#pragma once
// Pictures on a canvas: a sprite drawn simple, nine-sliced by its border, tiled, or filled (a bar or a
// pie that shows fillAmount of it). Sizes are canvas units; a sprite pixel is one unit at 100 pixels per
// unit.
#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
  ZEFRA_OBJECT(Image)
  enum class ImageType { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  // fillOrigin by method: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial90 0 bottom
  // left, 1 top left, 2 top right, 3 bottom right; Radial180 and Radial360 0 bottom, 1 left (180) or
  // right (360), 2 top, 3 right (180) or left (360).

  std::shared_ptr<Sprite> sprite;  // null: a plain rectangle in `color`
  ImageType type = ImageType::Simple;
  bool preserveAspect = false;  // Simple and Filled: fit the sprite's shape inside the rectangle
  bool fillCenter = true;       // Sliced and Tiled
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1;  // 0..1
  bool fillClockwise = true;
  int fillOrigin = 0;

  // Setters that also rebuild (and, for the sprite, re-run layouts around the image).
  void SetSprite(std::shared_ptr<Sprite> s);
  float FillAmount() const { return fillAmount; }
  void SetFillAmount(float amount);
  // Sizes the rectangle to the sprite's own size (anchors pulled together).
  void SetNativeSize();
  // The sprite's size in canvas units; zero without a sprite.
  Vector2 NativeSize() const;
  // The border in canvas units (left, bottom, right, top).
  Vector4 Border() const;

  const Texture* MainTexture() const override;

 protected:
  void PopulateMesh(VertexList& out) override;

 private:
  void Simple(VertexList& out, Rect r, Rect uv) const;
  void SlicedOrTiled(VertexList& out, Rect r, bool tiled) const;
  void Filled(VertexList& out, Rect r, Rect uv) const;
  Rect PreserveAspect(Rect r) const;
};

template <>
struct EnumNames<Image::ImageType> {
  static constexpr EnumName list[] = {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<Image::FillMethod> {
  static constexpr EnumName list[] = {
      {"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
