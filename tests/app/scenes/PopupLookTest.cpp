// The built-in popups drawn on the design screen: a white card over a navy veil, navy caption,
// teal buttons. With ZEFRA_POPUP_SHEET=folder each popup is also written there as a PNG to look at.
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

// Opens each template on a real GL surface, draws one picture and samples single pixels of it, so
// sizes, positions and colours are checked together.
TEST(PopupLook, EachPopupIsAWhiteCardOverAVeilWithTealButtons) {
  // Declared outside the loop so that the context outlives the host of every case, each of which
  // sets up its graphics on it.
  test::HeadlessGl gl;
  ZEFRA_REQUIRE_GL(gl);
  // A popup refuses to open while a page shows. A flag left set by another test would keep Opened
  // from ever arriving.
  cSystem::m_WebViewEnable = false;
  struct Case {
    const char* templatePath;
    float height;  // manual frame height; 0: the widget's own
    cPopup::eIconType icon;
  };
  for (const Case& c : {Case{"Template/UI/GeneralPurposePopup", 0, cPopup::eIconType::Question},
                        Case{"Template/UI/ConfigPopup", 0, cPopup::eIconType::Settings},
                        Case{"Template/UI/LoginPopup", 1400, cPopup::eIconType::None},
                        Case{"Template/UI/WebViewPopup", 1500, cPopup::eIconType::News},
                        Case{"Template/UI/WebViewPopupSimlator", 1700, cPopup::eIconType::Pie_chart}}) {
    test::TestHost host;
    host.Start();
    host.runtime().SetScreen(540, 960, 96);
    host.runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);
    cRealTime::Time();
    auto canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>();
    auto ground = SceneObject::Create("Ground", &canvas->transform());
    auto groundRect = ground->AddComponent<engine::RectTransform>();
    // Anchors in opposite corners with no size delta stretch the ground over its whole parent.
    groundRect->SetAnchorMin({0, 0});
    groundRect->SetAnchorMax({1, 1});
    groundRect->SetSizeDelta({0, 0});
    ground->AddComponent<engine::Image>()->color = {1, 0.973f, 0.933f, 1};  // cream

    auto popup =
        SceneObject::Instantiate(*engine::Resources::Load<engine::Template>(c.templatePath), &canvas->transform())
            ->GetComponent<cPopup>();
    // The first frame brings the popup's machine into its closed state, from which Open can start.
    host.Frame();
    // Without this flag a stored height is not used: in PopupTest a stored 2000 still opens at
    // 1000.
    popup->IsManualHeightChange = c.height > 0;
    if (c.height > 0) popup->SetFrameHeight(c.height);
    popup->IconType = c.icon;
    // Compared as a string, because == on two char pointers would compare addresses.
    if (std::string(c.templatePath) == "Template/UI/GeneralPurposePopup") {
      popup->SetCaptionMessage("通信エラー");
      popup->SetBodyMessage("通信に失敗しました。\n電波の良いところで、もう一度お試しください。");
      popup->SetLeftButtonMessage("再試行");
      popup->SetRightButtonMessage("タイトルへ");
    }
    // One entry for each of the 15 cells. Day 7 is the seventh entry, 50, which agrees with the
    // prize text.
    if (std::string(c.templatePath) == "Template/UI/LoginPopup")
      popup->SetLoginBonus(7, "50ポイント",
                           std::vector<int>{10, 10, 20, 10, 10, 30, 50, 10, 10, 20, 10, 10, 30, 50, 100});
    if (std::string(c.templatePath) == "Template/UI/WebViewPopup") {
      popup->SetCaptionMessage("ヘルプ");
      popup->SetVisibleRightButton(false);
    }
    bool opened = false;
    // Registered before Open so the event cannot be missed. The listener refers to a local of this
    // round, and the popup is destroyed before that local ends.
    popup->AddActionEvent(cPopup::eActionEventType::Opened, [&] { opened = true; });
    popup->Open();
    ASSERT_TRUE(host.RunUntil([&] { return opened; }, 60)) << c.templatePath;
    host.Frame(3);
    // The same size as SetScreen above, so object positions can be used as pixel positions below.
    host.runtime().Draw(540, 960);
    int w = 0, h = 0;
    const auto pixels = host.runtime().ReadPixels(w, h);
    ASSERT_EQ(w, 540);
    auto at = [&](int x, int y) {  // pixels from the top left
      // Four bytes a pixel, row by row: at(10, 2) starts at (2 * 540 + 10) * 4 = 4360. The fourth
      // byte is left out, and nothing checks the range.
      const std::size_t i =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
      return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    if (const char* folder = std::getenv("ZEFRA_POPUP_SHEET")) {
      std::string name = c.templatePath;
      // Keeps what follows the last slash, so "Template/UI/LoginPopup" gives "LoginPopup".
      name = name.substr(name.rfind('/') + 1);
      EXPECT_TRUE(test::WritePng(std::string(folder) + "/" + name + ".png", w, h, pixels));
    }
    // The card is white; the button row is teal.
    // In the card's left margin, beside the body, at the frame's centre height.
    const auto frame = popup->m_Frame->Position();
    // Goes from the centre to the left edge, then 16 pixels inwards. A frame 1000 wide at scale
    // 0.5 centred on 270 gives 270 - 250 + 16 = 36. Positions count upwards and pixels downwards,
    // hence 960 - y.
    const auto card =
        at(static_cast<int>(frame.x - popup->m_Frame->GetRect().width * 0.5f * popup->m_Frame->LossyScale().x) + 16,
           static_cast<int>(960 - frame.y));
    EXPECT_GT(card[0] + card[1] + card[2], 3 * 240) << c.templatePath;
    const auto leftCentre = popup->m_LeftButton.m_Data->transform().Position();
    const auto teal = at(static_cast<int>(leftCentre.x) - 60, static_cast<int>(960 - leftCentre.y) + 20);
    // Red must lie in 19 to 43 and green in 154 to 178, so the white of the card fails both.
    EXPECT_NEAR(teal[0], 0x1F, 12) << c.templatePath;
    EXPECT_NEAR(teal[1], 0xA6, 12) << c.templatePath;
    // A lone button sits in the middle of its row.
    if (!popup->m_RightButton.m_Data->ActiveSelf()) EXPECT_NEAR(leftCentre.x, 270, 1) << c.templatePath;
    // Takes the ground and the popup with it while this round's host still runs.
    engine::Object::DestroyNow(canvas.get());
  }
}

}  // namespace
