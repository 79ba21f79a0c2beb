#pragma once
// The description beside a picture, "NAME.sprite.yaml" next to "NAME.png" (the same resource path
// with ".sprite" added), read when the picture is loaded as a texture or a sprite:
//
//   filter: Bilinear          # or Point
//   wrap: Clamp               # or Repeat
//   mipmaps: false
//   pixelsPerUnit: 100
//   pivot: [0.5, 0.5]         # of the whole picture's sprite
//   border: [40, 40, 40, 40]  # 9-slice border in pixels: left, bottom, right, top
//   sprites:                  # named regions of an atlas, loaded as "PATH#name"
//     star: {rect: [0, 0, 64, 64], pivot: [0.5, 0.5], border: [0, 0, 0, 0]}
//
// Rectangles are pixels from the picture's bottom left. Every key is optional; an unknown key, a
// rectangle outside the picture or a border wider than its sprite is a DataError at its line.
#include <memory>
#include <vector>

#include "engine/core/DataNode.h"
#include "engine/render/Texture.h"

namespace engine {

struct SpriteSheet {
  // Applies the sampling settings to the texture.
  static void ApplyTextureSettings(const DataNode& sheet, Texture& texture);
  // The whole picture's sprite (named `name`), with the named sprites appended to `subAssets`.
  // `sheet` may be null: a full-rect sprite with the default pivot and no border.
  static std::shared_ptr<Sprite> Build(const std::shared_ptr<Texture>& texture, const DataNode* sheet,
                                       std::string_view name, std::vector<std::shared_ptr<Asset>>& subAssets);
};

}  // namespace engine
