// Pictures from PNG bytes: good files decode the right way up; broken ones give null, never a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PngBytes.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// A 3 x 2 RGBA picture: top row red, green, blue; bottom row half-transparent white, black, clear.
std::vector<std::uint8_t> SamplePng() {
  const std::uint8_t pixels[] = {255, 0,   0,   255, 0, 255, 0, 255, 0, 0, 255, 255,
                                 255, 255, 255, 128, 0, 0,   0, 255, 0, 0, 0,   0};
  return test::EncodePng(3, 2, pixels);
}

TEST(TextureTest, DecodesPngWithRowsFromTheTopAndPixelsFromTheBottomLeft) {
  const auto png = SamplePng();
  auto texture = Texture::FromPng(png.data(), png.size());
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width, 3);
  EXPECT_EQ(texture->height, 2);
  ASSERT_EQ(texture->pixels.size(), 3u * 2 * 4);
  EXPECT_EQ(texture->pixels[4], 0);  // second pixel of the top row is green
  EXPECT_EQ(texture->pixels[5], 255);
  EXPECT_EQ(texture->GetPixel(0, 1), (Color{1, 0, 0, 1}));
  EXPECT_EQ(texture->GetPixel(0, 0), (Color{1, 1, 1, 128 / 255.0f}));
  EXPECT_EQ(texture->GetPixel(2, 0), Color::Clear());
  EXPECT_EQ(texture->GetPixel(9, 9), texture->GetPixel(2, 1));  // clamped
}

TEST(TextureTest, MalformedPngGivesNull) {
  const auto png = SamplePng();
  std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"garbage", std::vector<std::uint8_t>(200, 0xA5)});
  cases.push_back({"another format", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}});
  for (std::size_t keep : {8ul, 16ul, 33ul, png.size() / 2, png.size() - 13})
    cases.push_back({"truncated", std::vector<std::uint8_t>(png.begin(), png.begin() + keep)});
  // A header claiming 2^30 x 2^30 pixels must be refused before anything is allocated.
  auto huge = png;
  const std::uint8_t side[4] = {0x40, 0, 0, 0};
  std::memcpy(&huge[16], side, 4);
  std::memcpy(&huge[20], side, 4);
  cases.push_back({"forged size", huge});
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Texture::FromPng(bytes.data(), bytes.size()), nullptr);
  }
  EXPECT_EQ(Texture::FromPng(nullptr, 100), nullptr);

  // Flipped bytes in the compressed data decode to something or to nothing, but never crash.
  for (std::size_t i = 33; i < png.size(); ++i) {
    auto damaged = png;
    damaged[i] ^= 0x5A;
    auto texture = Texture::FromPng(damaged.data(), damaged.size());
    if (texture) EXPECT_EQ(texture->pixels.size(), static_cast<std::size_t>(texture->width) * texture->height * 4);
  }
}

TEST(TextureTest, CreateFillsAndRefusesImpossibleSizes) {
  auto t = Texture::Create(2, 3, Color{0, 1, 0, 0.5f});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->pixels.size(), 24u);
  EXPECT_EQ(t->GetPixel(1, 2), (Color{0, 1, 0, 128 / 255.0f}));
  EXPECT_EQ(Texture::Create(-1, 4), nullptr);
  EXPECT_EQ(Texture::Create(1 << 20, 1 << 20), nullptr);
  EXPECT_EQ(Texture::White(), Texture::White());
  EXPECT_EQ(Texture::White()->GetPixel(0, 0), Color::White());
}

TEST(TextureTest, ChangedRowsCoverEveryChangeSinceAVersionOrSayTheWholeIsToGo) {
  auto t = Texture::Create(4, 16);
  const std::uint64_t start = t->Version();
  int top = -1, bottom = -1;
  t->MarkRowsChanged(3, 2);
  t->MarkRowsChanged(8, 1);
  ASSERT_TRUE(t->ChangedRowsSince(start, top, bottom));
  EXPECT_EQ(top, 3);
  EXPECT_EQ(bottom, 9);
  ASSERT_TRUE(t->ChangedRowsSince(start + 1, top, bottom));  // after the first: the second alone
  EXPECT_EQ(top, 8);
  EXPECT_EQ(bottom, 9);
  t->MarkRowsChanged(14, 10);  // cut at the last row
  ASSERT_TRUE(t->ChangedRowsSince(start + 2, top, bottom));
  EXPECT_EQ(bottom, 16);

  // A whole change hides the rows before it; so do more row changes than are kept.
  t->MarkChanged();
  const std::uint64_t whole = t->Version();
  EXPECT_FALSE(t->ChangedRowsSince(start, top, bottom));
  for (int i = 0; i < 8; ++i) t->MarkRowsChanged(i, 1);
  ASSERT_TRUE(t->ChangedRowsSince(whole, top, bottom));
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 8);
  t->MarkRowsChanged(9, 1);
  EXPECT_FALSE(t->ChangedRowsSince(whole, top, bottom));
  EXPECT_FALSE(t->ChangedRowsSince(whole - 1, top, bottom));
}

}  // namespace
}  // namespace engine
