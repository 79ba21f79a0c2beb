#pragma once
// A whole texture (or the part of it given by uvRect) stretched over the rectangle.
#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RawImage : public Graphic {
  ZEFRA_OBJECT(RawImage)
  std::shared_ptr<Texture> texture;  // null: white
  Rect uvRect{0, 0, 1, 1};           // texture coordinates, from the bottom left

  void SetTexture(std::shared_ptr<Texture> t);
  void SetUvRect(Rect r);
  // Sizes the rectangle to the texture's pixels times the uvRect.
  void SetNativeSize();
  const Texture* MainTexture() const override { return texture.get(); }

 protected:
  void PopulateMesh(VertexList& out) override;
};

}  // namespace engine
