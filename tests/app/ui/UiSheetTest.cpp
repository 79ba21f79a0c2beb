// A rendered sheet of the toolkit's looks: outlined, gradient and blended labels, the sprite font,
// and animated buttons at rest, highlighted and off. The pixels are checked here; with
// ZEFRA_UI_SHEET=path the sheet is also written there as a PNG to look at.
#include <gtest/gtest.h>

#include <cstdlib>

#include "UiFixture.h"
#include "app/ui/cAnimatedButton.h"
#include "app/ui/cMeshEffects.h"
#include "app/ui/cSpriteFont.h"
#include "engine/core/Asset.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "support/HeadlessGl.h"
#include "support/Png.h"

namespace {

using namespace engine;

TEST(UiSheetTest, OutlineGradientBlendSpriteFontAndButtons) {
  test::HeadlessGl gl;
  ZEFRA_REQUIRE_GL(gl);
  uitest::Screen s;
  s.host.runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);
  auto ground = s.Box("Ground", {270, 480}, {540, 960});
  ground->AddComponent<Image>()->color = {1, 0.973f, 0.933f, 1};  // cream

  auto label = [&](const char* name, Vector2 at, Color colour) {
    auto o = s.Box(name, at, {460, 70});
    auto t = o->AddComponent<Text>();
    t->text = "Zefra 123";
    t->fontSize = 48;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = colour;
    return o;
  };
  auto outlined = label("Outlined", {270, 880}, Color::White());
  auto outline = outlined->AddComponent<cOutline>();
  outline->effectColor = {0.133f, 0.2f, 0.353f, 1};  // navy
  outline->effectDistance = {3, 3};
  auto graded = label("Gradient", {270, 790}, Color::White());
  auto gradient = graded->AddComponent<cGradient>();
  gradient->m_From = {0.961f, 0.722f, 0.239f, 1};  // gold
  gradient->m_To = {1, 0.478f, 0.541f, 1};         // coral
  auto blended = label("Blend", {270, 700}, {0.133f, 0.2f, 0.353f, 1});
  auto blend = blended->AddComponent<cColorBlend>();
  blend->m_BlendOption = cColorBlend::eBlendOption::Screen;
  blend->m_Color = {0.122f, 0.651f, 0.627f, 1};  // teal

  auto digits = s.Box("Digits", {90, 600}, {16, 16});
  auto font = digits->AddComponent<cSpriteFont>();
  font->FONT_SIZE = 48;
  font->SetAtlsName("num");
  font->SetColor({0.961f, 0.722f, 0.239f, 1});
  font->SetText("-1,234+");  // the comma is no digit: an empty place

  auto button = [&](const char* name, Vector2 at) {
    auto o = s.Box(name, at, {400, 120});
    auto image = o->AddComponent<Image>();
    image->sprite = Resources::Load<Sprite>("Texture/UI/button");
    image->type = Image::ImageType::Sliced;
    auto b = o->AddComponent<Button>();
    o->AddComponent<cAnimatedButton>();
    auto caption = s.Box("Label", {0, 0}, {400, 120}, &o->transform());
    auto t = caption->AddComponent<Text>();
    t->text = name;
    t->fontSize = 40;
    t->alignment = TextAnchor::MiddleCenter;
    return b;
  };
  button("OK", {270, 470});
  auto hovered = button("Hover", {270, 320});
  auto off = button("Off", {270, 170});
  s.host.Frame(2);
  off->interactable = false;
  s.host.Frame();
  hovered->GetComponent<cAnimatedButton>()->m_HighlightChild->SetActive(true);
  s.host.Frame();
  s.host.runtime().Draw(540, 960);
  int w = 0, h = 0;
  auto pixels = s.host.runtime().ReadPixels(w, h);
  ASSERT_EQ(w, 540);
  auto at = [&](int x, int y) {  // from the bottom left
    const std::size_t i =
        (static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
    return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
  };
  if (const char* path = std::getenv("ZEFRA_UI_SHEET")) {
    EXPECT_TRUE(test::WritePng(path, w, h, pixels)) << path;
  }
  // The buttons: teal at rest, lighter under the highlight, grey when off.
  const auto rest = at(150, 470), lit = at(150, 320), grey = at(150, 170);
  EXPECT_NEAR(rest[0], 0x1F, 6);
  EXPECT_NEAR(rest[1], 0xA6, 6);
  EXPECT_GT(lit[1], rest[1] + 12);
  EXPECT_LT(lit[1], 215) << "a gentle lift, not a glare";
  EXPECT_GT(grey[0], rest[0] + 80) << "off: pale";
  // The outline is navy around the white label; the gradient runs gold (top) to coral (bottom);
  // the missing character of the sprite font leaves the ground showing.
  EXPECT_LT(at(159, 880)[0], 90);
  EXPECT_GT(at(240, 806)[1], at(240, 776)[1] + 30);
  EXPECT_GT(at(186, 600)[2], 200);
}

}  // namespace
