// The home's settings popup and login-bonus box selection drawn at 3:4, 9:16 and 9:21: the card
// stays white and wholly on the screen. With ZEFRA_HOME_SHEET=folder each is also written there as
// a PNG to look at.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "app/frame/cRealTime.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cPopup.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "support/HeadlessGl.h"
#include "support/Png.h"
#include "support/TestHost.h"

namespace {

using engine::Ref;
using engine::SceneObject;

TEST(HomePagesLook, SettingsAndBoxSelectionKeepTheirCardOnScreenFromThreeByFourToNineByTwentyOne) {
  // Declared outside the loops, so one context outlives the six hosts that draw with it, one per
  // pairing of size and template.
  test::HeadlessGl gl;
  ZEFRA_REQUIRE_GL(gl);
  cSystem::m_WebViewEnable = false;
  struct Size {
    const char* name;
    int w, h;
  };
  for (const Size size : {Size{"3x4", 720, 960}, Size{"9x16", 540, 960}, Size{"9x21", 412, 960}}) {
    for (const char* templatePath : {"Template/Home/HomeConfigPopup", "Template/Home/LoginBoxPopup"}) {
      SCOPED_TRACE(std::string(templatePath) + " " + size.name);
      test::TestHost host;
      host.Start();
      host.runtime().SetScreen(size.w, size.h, 96);
      host.runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);
      cRealTime::Time();
      auto canvas = SceneObject::Create("Canvas");
      canvas->AddComponent<engine::RectTransform>();
      canvas->AddComponent<engine::Canvas>();
      auto scaler = canvas->AddComponent<engine::CanvasScaler>();
      scaler->scaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
      // With the width deciding, the scale is width / 1080. 540 pixels give 0.5 and a canvas 1920
      // units high; 720 pixels give 0.667 and a height of 1440 units, the least room for a tall
      // card.
      scaler->referenceResolution = {1080, 1920};
      scaler->matchWidthOrHeight = 0;  // as the home: the width decides
      auto ground = SceneObject::Create("Ground", &canvas->transform());
      auto groundRect = ground->AddComponent<engine::RectTransform>();
      // Anchors at opposite corners with a zero size delta stretch the ground over the whole
      // canvas at each size.
      groundRect->SetAnchorMin({0, 0});
      groundRect->SetAnchorMax({1, 1});
      groundRect->SetSizeDelta({0, 0});
      ground->AddComponent<engine::Image>()->color = {1, 0.973f, 0.933f, 1};  // cream

      auto copy =
          SceneObject::Instantiate(*engine::Resources::Load<engine::Template>(templatePath), &canvas->transform());
      Ref<engine::RectTransform> card;
      // The settings template carries a cPopup and opens through it; the box selection has none
      // and is laid out by hand in the other branch.
      if (auto popup = copy->GetComponent<cPopup>()) {
        host.Frame();
        popup->IsManualHeightChange = true;
        popup->SetFrameHeight(popup->m_FrameHeight);
        popup->SetCaptionMessage("設定");
        bool opened = false;
        // Registered before Open, so the event cannot be missed. The card is measured after it,
        // once the opening has ended.
        popup->AddActionEvent(cPopup::eActionEventType::Opened, [&] { opened = true; });
        popup->Open();
        ASSERT_TRUE(host.RunUntil([&] { return opened; }, 60));
        card = popup->m_Frame;
      } else {
        copy->SetActive(true);
        auto buttons = copy->transform().Find("Buttons");
        for (int i = 0; i < 3; ++i) {
          auto box =
              SceneObject::Instantiate(*engine::Resources::Load<engine::Template>("Template/Home/LoginBox"), buttons);
          box->SetActive(true);
          // Places the three boxes at x = -280, 0 and 280.
          box->transform().SetLocalPosition({static_cast<float>(-280 + 280 * i), 0, 0});
          box->transform().SetLocalScale({0.65f, 0.65f, 0.65f});
        }
        // Empty if there is no Card child or it has no RectTransform; the assertion after drawing
        // stops the test before it is used.
        card = Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(copy->transform().Find("Card")));
      }
      host.Frame(3);
      host.runtime().Draw(size.w, size.h);
      int w = 0, h = 0;
      const auto pixels = host.runtime().ReadPixels(w, h);
      ASSERT_EQ(w, size.w);
      if (const char* folder = std::getenv("ZEFRA_HOME_SHEET")) {
        std::string name = templatePath;
        // Keeps the part after the last slash, giving names such as LoginBoxPopup_9x16.
        name = name.substr(name.rfind('/') + 1) + "_" + size.name;
        EXPECT_TRUE(test::WritePng(std::string(folder) + "/" + name + ".png", w, h, pixels));
      }
      ASSERT_TRUE(card);
      // The card lies wholly on the screen, and its left margin is white.
      const auto centre = card->Position();
      // Converts canvas units to screen pixels: 900 units at a scale of 0.5 give a half width of
      // 225. Treating Position as the middle relies on the card having a centred pivot.
      const float half = card->GetRect().width * 0.5f * card->LossyScale().x;
      const float halfHeight = card->GetRect().height * 0.5f * card->LossyScale().y;
      // One pixel of slack on each side absorbs rounding in the scaled layout.
      EXPECT_GE(centre.x - half, -1);
      EXPECT_LE(centre.x + half, size.w + 1);
      EXPECT_GE(centre.y - halfHeight, -1);
      EXPECT_LE(centre.y + halfHeight, size.h + 1);
      // The sample lies 5% of the card's width inside its left edge. Screen y counts upwards but
      // image rows count down from the top, hence the subtraction.
      const int x = static_cast<int>(centre.x - half * 0.9f), y = static_cast<int>(size.h - centre.y);
      // Offset of the pixel in a row-by-row image with four bytes per pixel; widened to size_t
      // before multiplying.
      const std::size_t i =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
      EXPECT_GT(pixels[i] + pixels[i + 1] + pixels[i + 2], 3 * 240);
    }
  }
}

}  // namespace
