// The immediate-mode overlay: a drawn button takes its touches before the interface below it does.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/Raycaster.h"
#include "support/HeadlessGl.h"
#include "support/TestHost.h"

namespace engine {

class OverlayProbe : public Behaviour {
  ZEFRA_OBJECT(OverlayProbe)
  int clicks = 0;
  bool toggled = false;
  Color pixelColour{1, 0, 0, 1};

 protected:
  void OnOverlay(OverlayPainter& p) override {
    if (p.Button({100, 100, 200, 100}, "閉じる")) ++clicks;
    toggled = p.Toggle({100, 300, 200, 60}, toggled, "FPS");
    p.Rectangle({0, 0, 10, 10}, pixelColour);
  }
};
ZEFRA_TYPE(OverlayProbe, Behaviour) {}

class UnderneathProbe : public Behaviour {
  ZEFRA_OBJECT(UnderneathProbe)
  int clicks = 0;
  void Clicked() { ++clicks; }
};
ZEFRA_TYPE(UnderneathProbe, Behaviour) { type.Operation("Clicked", &UnderneathProbe::Clicked); }

}  // namespace engine

namespace {

using namespace engine;

TEST(Overlay, ButtonsAndTogglesTakeTheirTouchesAndDrawOverEverything) {
  test::HeadlessGl gl;
  ZEFRA_REQUIRE_GL(gl);
  test::TestHost host;
  host.Start();
  host.runtime().SetScreen(540, 960, 96);
  host.runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);

  // A full-screen interface button under the overlay.
  auto canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<GraphicRaycaster>();
  auto full = SceneObject::Create("Full", &canvas->transform());
  auto rect = full->AddComponent<RectTransform>();
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetSizeDelta({0, 0});
  full->AddComponent<Image>();
  auto under = full->AddComponent<UnderneathProbe>();
  auto button = full->AddComponent<Button>();
  button->onClick.entries.push_back({Ref<Object>(under.get()), "Clicked", {}});

  auto probe = SceneObject::Create("Debug")->AddComponent<OverlayProbe>();
  auto pointer = [&](TouchPhase phase, Vector2 at) { host.Touch(phase, at); };
  auto frame = [&] {
    host.Frame();
    host.runtime().Draw(540, 960);
  };
  frame();

  // On the overlay's button: it counts once, and the interface below never hears of it.
  pointer(TouchPhase::Began, {200, 150});
  frame();
  pointer(TouchPhase::Ended, {200, 150});
  frame();
  frame();
  EXPECT_EQ(probe->clicks, 1);
  EXPECT_EQ(under->clicks, 0);

  // The toggle flips on a tap; beside every widget the tap goes to the interface.
  pointer(TouchPhase::Began, {150, 330});
  frame();
  pointer(TouchPhase::Ended, {150, 330});
  frame();
  EXPECT_TRUE(probe->toggled);
  pointer(TouchPhase::Began, {400, 800});
  frame();
  pointer(TouchPhase::Ended, {400, 800});
  frame();
  EXPECT_EQ(under->clicks, 1);
  EXPECT_EQ(probe->clicks, 1);

  // Its rectangle is drawn over the interface's white image.
  int width = 0, height = 0;
  auto pixels = host.runtime().ReadPixels(width, height);
  ASSERT_EQ(width, 540);
  std::size_t bottomLeft = (static_cast<std::size_t>(height - 1) * width) * 4;
  EXPECT_GT(pixels[bottomLeft], 200);
  EXPECT_LT(pixels[bottomLeft + 1], 50);
}

}  // namespace
