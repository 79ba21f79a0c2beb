// Pictures and materials through Resources: a PNG as a texture or a sprite, its sprite description
// beside it, sub-sprites by "path#name", and materials with their textures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PngBytes.h"
#include "engine/core/Asset.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "support/TestHost.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Each test gets a real asset folder on disk and a running host rooted in it. The process id in
// the folder's name keeps test processes that run side by side out of each other's files.
class PictureAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("zefra-pictures-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "Pics");
    // 64 * 32 * 4 = 8192 bytes of 255, an opaque white picture.
    std::vector<std::uint8_t> pixels(64 * 32 * 4, 255);
    const auto png = test::EncodePng(64, 32, pixels.data());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a load can read it.
    std::ofstream(folder_ / "Pics/atlas.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // `star` covers the right half, x from 32 to 64 over the full height; the border belongs to
    // the whole picture.
    Write("Pics/atlas.sprite.yaml", "filter: Point\nborder: [4, 4, 4, 4]\nsprites:\n  star: {rect: [32, 0, 32, 32]}\n");
    Write("Pics/tinted.mat.yaml",
          "shader: Sprites/Default\ncolors: {_Color: teal, _Glow: [1, 0, 0, 0.5]}\nfloats: {_Outline: 0.25}\n"
          "textures: {_MainTex: Pics/atlas}\n");
    // Names a shader that is not registered, for the failing load in the last test.
    Write("Pics/broken.mat.yaml", "shader: No/Such\n");
    host_ = std::make_unique<test::TestHost>(folder_.string());
    host_->Start();
  }
  void TearDown() override {
    // The host goes first, so it never outlives the folder it was given.
    host_.reset();
    fs::remove_all(folder_);
  }
  void Write(const char* name, const char* text) { std::ofstream(folder_ / name) << text; }

  fs::path folder_;
  std::unique_ptr<test::TestHost> host_;
};

TEST_F(PictureAssetsTest, LoadsTexturesSpritesAndSubSprites) {
  // The path has no extension, and the type asked for decides whether the same PNG comes back as a
  // texture or as a sprite.
  auto texture = Resources::Load<Texture>("Pics/atlas");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width, 64);
  EXPECT_EQ(texture->filter, FilterMode::Point);

  auto sprite = Resources::Load<Sprite>("Pics/atlas");
  ASSERT_TRUE(sprite);
  // The description gives no rectangle for the picture itself, so its sprite spans all 64 x 32
  // pixels.
  EXPECT_EQ(sprite->rect, (Rect{0, 0, 64, 32}));
  EXPECT_EQ(sprite->border, (Vector4{4, 4, 4, 4}));

  auto star = Resources::Load<Sprite>("Pics/atlas#star");
  ASSERT_TRUE(star);
  EXPECT_EQ(star->rect, (Rect{32, 0, 32, 32}));
  ASSERT_TRUE(star->texture);
  EXPECT_EQ(star->texture->width, 64);
  // An atlas's sprites are its named ones.
  auto all = Resources::LoadAll<Sprite>("Pics/atlas");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->name, "star");
}

// The build's own pictures: SVG sources turned into PNGs in the generated folder, 9-sliced by the
// description kept beside the source.
TEST(GeneratedPicturesTest, TheCardIsAWhiteRoundedNineSliceWithRoomForItsShadow) {
  test::TestHost host(ZEFRA_GENERATED_ASSETS);
  host.Start();
  auto card = Resources::Load<Sprite>("Texture/UI/card");
  ASSERT_TRUE(card);
  ASSERT_TRUE(card->texture);
  EXPECT_EQ(card->rect, (Rect{0, 0, 160, 160}));
  EXPECT_EQ(card->border, (Vector4{48, 50, 48, 48}));
  EXPECT_EQ(card->texture->GetPixel(80, 80), Color::White());
  // GetPixel counts y from the bottom, so (0, 159) is the top left corner and (80, 2) below lies
  // near the bottom edge.
  EXPECT_EQ(card->texture->GetPixel(0, 159).a, 0.0f);  // the rounded corner is empty
  EXPECT_GT(card->texture->GetPixel(80, 2).a, 0.0f);   // a faint shadow under the card
  EXPECT_LT(card->texture->GetPixel(80, 2).a, 0.25f);
  auto button = Resources::Load<Sprite>("Texture/UI/button");
  ASSERT_TRUE(button);
  Color teal;
  ASSERT_TRUE(Color::FromHex("#1FA6A0", teal));
  const Color middle = button->texture->GetPixel(48, 48);
  // 0.01 is about two and a half steps of an 8-bit channel, which leaves room for rounding when
  // the SVG is drawn.
  EXPECT_NEAR(middle.r, teal.r, 0.01f);
  EXPECT_NEAR(middle.g, teal.g, 0.01f);
  EXPECT_NEAR(middle.b, teal.b, 0.01f);
}

TEST_F(PictureAssetsTest, LoadsMaterialsWithNamedColoursAndTextures) {
  auto material = Resources::Load<Material>("Pics/tinted");
  ASSERT_TRUE(material);
  EXPECT_EQ(material->shader, "Sprites/Default");
  Color teal;
  // The material file says only `teal`, so this hex value pins what that name must resolve to.
  ASSERT_TRUE(Color::FromHex("#1FA6A0", teal));
  EXPECT_EQ(material->GetColor("_Color"), teal);
  EXPECT_EQ(material->GetColor("_Glow"), (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(material->GetFloat("_Outline"), 0.25f);
  ASSERT_TRUE(material->GetTexture("_MainTex"));
  EXPECT_EQ(material->GetTexture("_MainTex")->width, 64);

  // Writing to the clone must leave the loaded material as it was.
  auto copy = material->Clone();
  copy->SetColor("_Color", Color::Black());
  EXPECT_EQ(material->GetColor("_Color"), teal);
  EXPECT_GT(copy->Version(), material->Version());

  // The host is told of the one expected error before the load that causes it; the load itself
  // answers null.
  host_->ExpectErrors(1);
  EXPECT_EQ(Resources::Load<Material>("Pics/broken"), nullptr);
}

}  // namespace
}  // namespace engine
