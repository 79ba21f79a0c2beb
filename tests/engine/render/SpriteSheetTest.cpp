// Sprite descriptions beside pictures: border, pivot and the named sprites of an atlas.
#include <gtest/gtest.h>

#include "engine/render/SpriteSheet.h"

namespace engine {
namespace {

// Runs YAML descriptions through ParseYaml into SpriteSheet::Build, against a 128 by 64 picture
// whose size the expected rectangles depend on. Build returns the sprite for the whole picture,
// appends the named ones to the caller's vector and writes filter and wrap onto the texture it was
// given. A rejected description surfaces as a DataError carrying the line and path of its source.
std::shared_ptr<Texture> Atlas() { return Texture::Create(128, 64, Color::White()); }

TEST(SpriteSheetTest, ReadsBorderPivotSamplingAndNamedSprites) {
  // The heart ends at 64 + 64 = 128 and 32 + 32 = 64, so a rectangle touching the picture's far
  // edges must be accepted.
  const DataNode sheet = ParseYaml(R"(
filter: Point
wrap: Repeat
pixelsPerUnit: 50
pivot: [0, 1]
border: [10, 11, 12, 13]
sprites:
  star: {rect: [0, 0, 32, 32], pivot: [0.5, 0]}
  heart: {rect: [64, 32, 64, 32], border: [8, 8, 8, 8]}
)",
                                   "Atlas/icons.sprite.yaml");
  auto texture = Atlas();
  std::vector<std::shared_ptr<Asset>> subAssets;
  auto sprite = SpriteSheet::Build(texture, &sheet, "icons", subAssets);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->name, "icons");
  EXPECT_EQ(sprite->texture, texture);
  EXPECT_EQ(sprite->rect, (Rect{0, 0, 128, 64}));
  EXPECT_EQ(sprite->pivot, (Vector2{0, 1}));
  EXPECT_EQ(sprite->border, (Vector4{10, 11, 12, 13}));
  EXPECT_EQ(sprite->pixelsPerUnit, 50);
  EXPECT_EQ(texture->filter, FilterMode::Point);
  EXPECT_EQ(texture->wrap, WrapMode::Repeat);

  // Fatal, since the indexing below needs both entries; they come in written order, star before
  // heart, not alphabetically.
  ASSERT_EQ(subAssets.size(), 2u);
  auto star = std::dynamic_pointer_cast<Sprite>(subAssets[0]);
  auto heart = std::dynamic_pointer_cast<Sprite>(subAssets[1]);
  ASSERT_TRUE(star && heart);
  EXPECT_EQ(star->name, "star");
  EXPECT_EQ(star->rect, (Rect{0, 0, 32, 32}));
  EXPECT_EQ(star->pivot, (Vector2{0.5f, 0}));
  EXPECT_EQ(star->texture, texture);
  EXPECT_EQ(heart->name, "heart");
  EXPECT_EQ(heart->border, (Vector4{8, 8, 8, 8}));
  // The heart sets no scale itself, so it takes the sheet's 50.
  EXPECT_EQ(heart->pixelsPerUnit, 50);
}

TEST(SpriteSheetTest, WithoutDescriptionTheWholePictureIsOneSprite) {
  std::vector<std::shared_ptr<Asset>> subAssets;
  auto sprite = SpriteSheet::Build(Atlas(), nullptr, "plain", subAssets);
  EXPECT_EQ(sprite->rect, (Rect{0, 0, 128, 64}));
  EXPECT_EQ(sprite->pivot, (Vector2{0.5f, 0.5f}));
  EXPECT_EQ(sprite->border, Vector4{});
  EXPECT_TRUE(subAssets.empty());
}

TEST(SpriteSheetTest, MistakesNameTheirLine) {
  struct Case {
    const char* yaml;
    // Counted from 1; a mistake inside a sprite reports that sprite's own line, 2, not the line of
    // the sprites key.
    int line;
  } cases[] = {
      {"border: [1, 2, 3]\n", 1},
      {"pivot: [0, 0]\ncolour: red\n", 2},
      {"sprites:\n  a: {rect: [100, 0, 64, 64]}\n", 2},                        // outside the picture
      {"sprites:\n  a: {rect: [0, 0, 16, 16], border: [10, 0, 10, 0]}\n", 2},  // wider than the sprite
      {"sprites:\n  a: {pivot: [0, 0]}\n", 2},                                 // no rectangle
      {"border: [-1, 0, 0, 0]\n", 1},
      {"filter: Smooth\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    // Parsed outside the try: each text must be well-formed YAML, leaving Build to find the
    // mistake.
    const DataNode sheet = ParseYaml(c.yaml, "Atlas/bad.sprite.yaml");
    std::vector<std::shared_ptr<Asset>> subAssets;
    try {
      SpriteSheet::Build(Atlas(), &sheet, "bad", subAssets);
      // Non-fatal, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_EQ(e.where.line, c.line) << e.what();
      EXPECT_NE(std::string(e.what()).find("Atlas/bad.sprite.yaml"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace engine
