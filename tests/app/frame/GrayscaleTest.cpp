// The grey look of a picture that cannot be chosen: SetGrayscale's material draws an image in shades
// of grey, keeping what is see-through, and taking it off gives the colours back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frame/cUtility.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "support/HeadlessGl.h"
#include "support/Png.h"
#include "support/TestHost.h"

namespace {

using namespace engine;

TEST(Grayscale, AGreyedImageDrawsInItsLuminanceAndComesBack) {
  test::HeadlessGl gl;
  ZEFRA_REQUIRE_GL(gl);
  test::TestHost host{ZEFRA_GENERATED_ASSETS};
  host.Start();
  host.runtime().SetScreen(540, 960, 96);
  host.runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);

  // On a black screen, an orange rectangle and a picture on each side: the left ones are greyed.
  auto canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  auto picture = Resources::Load<Sprite>("Texture/Title/logo");
  ASSERT_TRUE(picture);
  std::vector<Ref<Image>> images;
  for (float bottom : {0.5f, 0.0f})
    for (float left : {0.0f, 0.5f}) {
      auto holder = SceneObject::Create("Picture", &canvas->transform());
      auto rect = holder->AddComponent<RectTransform>();
      rect->SetAnchorMin({left, bottom});
      rect->SetAnchorMax({left + 0.5f, bottom + 0.5f});
      rect->SetSizeDelta({0, 0});
      auto image = holder->AddComponent<Image>();
      if (bottom == 0.5f) {
        image->color = {1, 0.5f, 0, 1};  // orange
      } else {
        image->SetSprite(picture);
        image->preserveAspect = true;
      }
      images.push_back(image);
    }
  Library::Common::cUtility::SetGrayscale(images[0], true);
  Library::Common::cUtility::SetGrayscale(images[2], true);
  ASSERT_TRUE(images[0]->material);
  EXPECT_EQ(images[0]->material->shader, "UI/Grayscale");

  const auto pixel = [&](int x, int y) {
    host.Frame();
    host.runtime().Draw(540, 960);
    int width = 0, height = 0;
    auto pixels = host.runtime().ReadPixels(width, height);
    if (const char* folder = std::getenv("ZEFRA_GRAYSCALE_SHEET"); folder && images[0]->material)
      EXPECT_TRUE(test::WritePng(std::string(folder) + "/Grayscale.png", width, height, pixels));
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return std::vector<int>{pixels[at], pixels[at + 1], pixels[at + 2]};
  };
  // Luminance of orange: 0.299 + 0.587 / 2 of full.
  const std::vector<int> grey = pixel(135, 240);  // rows from the top
  EXPECT_EQ(grey[0], grey[1]);
  EXPECT_EQ(grey[1], grey[2]);
  EXPECT_NEAR(grey[0], 151, 3);
  const std::vector<int> colour = pixel(405, 240);
  EXPECT_GT(colour[0], 240);
  EXPECT_LT(colour[2], 15);

  Library::Common::cUtility::SetGrayscale(images[0], false);
  EXPECT_FALSE(images[0]->material);
  EXPECT_EQ(pixel(135, 240), colour);
}

}  // namespace
