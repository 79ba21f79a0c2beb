// Tweens: timing, delay and frame rate, direction, loops, Begin, the kinds' properties, preset mode
// through the value-animation package, and the trigger played by real taps.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cSceneController.h"
#include "app/ui/cMaterialST.h"
#include "app/ui/cPlayTween.h"
#include "app/ui/cTweenKinds.h"

namespace {

using namespace engine;
using uitest::Rt;

struct TweenScreen : uitest::Screen {
  Ref<SceneObject> box = Box("Box", {270, 480}, {200, 200});
  Ref<Image> image = box->AddComponent<Image>();
  ~TweenScreen() { cSystem::SceneCtrl = nullptr; }
  Ref<cTweenAlpha> Alpha(float from, float to, float duration, bool enabled = true) {
    auto t = box->AddComponent<cTweenAlpha>();
    t->m_fFrom = from;
    t->m_fTo = to;
    t->m_fDuration = duration;
    t->SetEnabled(enabled);
    return t;
  }
};

TEST(cTweenerTest, RunsOnTheRealClockWithTheDelayStretchedByTheFrameRate) {
  for (int fps : {30, 60, 0, -1}) {
    TweenScreen s;
    // -1: no scene controller; 0: one before its first frame, which has counted nothing yet.
    if (fps != -1) cSystem::SceneCtrl = cSceneController::Instance();
    if (fps > 0) cSystem::SceneCtrl->SetFrameRate(fps);
    auto t = s.Alpha(0, 1, 1, false);
    t->m_fDelay = 1;
    int started = 0, finished = 0;
    t->AddOnStarted({&s, [&] { ++started; }});
    t->AddOnFinished({&s, [&] { ++finished; }});
    t->Play(true);
    const double waits = fps == 30 ? 2.0 : 1.0;  // 0 and a missing controller count as 60
    s.Seconds(waits - 0.1);
    EXPECT_EQ(s.image->color.a, 1.0f) << fps << ": nothing written before the start time";
    EXPECT_EQ(started, 1);
    s.Seconds(0.6);
    EXPECT_GT(s.image->color.a, 0.3f) << fps;
    EXPECT_LT(s.image->color.a, 0.8f) << fps;
    s.Seconds(0.7);
    EXPECT_EQ(s.image->color.a, 1.0f) << fps;
    EXPECT_FALSE(t->Enabled());
    EXPECT_EQ(finished, 1) << fps;
  }
}

TEST(cTweenerTest, DirectionDurationAndLoops) {
  TweenScreen s;
  // Zero duration: finished as soon as it moves, disabled, the end applied.
  auto zero = s.Alpha(0.2f, 0.6f, 0);
  s.host.Frame(2);
  EXPECT_FLOAT_EQ(s.image->color.a, 0.6f);
  EXPECT_FALSE(zero->Enabled());
  EXPECT_EQ(zero->AmountPerDelta(), 1000);
  Object::DestroyNow(zero);

  // Backwards from the start: clamped to 0, start value, finished.
  auto back = s.Alpha(0.1f, 0.9f, 1, false);
  int finished = 0;
  back->AddOnFinished({&s, [&] { ++finished; }});
  back->Play(false);
  s.host.Frame(2);
  EXPECT_FLOAT_EQ(s.image->color.a, 0.1f);
  EXPECT_FALSE(back->Enabled());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(back->Direction(), cTweener::eDirection::Reverse);
  back->ResetToBeginning();  // running backwards: the end
  EXPECT_FLOAT_EQ(s.image->color.a, 0.9f);
  // A new duration makes it run forwards again.
  back->m_fDuration = 2;
  EXPECT_GT(back->AmountPerDelta(), 0);
  Object::DestroyNow(back);

  // Ping-pong turns round at 1 and at 0; loop wraps past 1 only.
  auto pong = s.Alpha(0, 1, 1, false);
  pong->m_eLoopType = 2;
  pong->Play(true);
  s.Seconds(1.2);
  EXPECT_NEAR(pong->m_fFactor, 0.8f, 0.1f);  // Play and the first frame each step once at once
  EXPECT_EQ(pong->Direction(), cTweener::eDirection::Reverse);
  s.Seconds(1.0);
  EXPECT_NEAR(pong->m_fFactor, 0.2f, 0.1f);
  EXPECT_EQ(pong->Direction(), cTweener::eDirection::Forward);
  EXPECT_TRUE(pong->Enabled());
  pong->m_eLoopType = 1;
  pong->Play(false);
  s.Seconds(0.5);
  EXPECT_EQ(pong->m_fFactor < 0, true) << "a loop played backwards does not wrap below 0";
  EXPECT_FLOAT_EQ(s.image->color.a, 0.0f);

  // Switch: at the start forwards, elsewhere it flips.
  pong->m_fFactor = 0;
  pong->Switch();
  EXPECT_EQ(pong->Direction(), cTweener::eDirection::Forward);
  pong->m_fFactor = 0.5f;
  pong->Switch();
  EXPECT_EQ(pong->Direction(), cTweener::eDirection::Reverse);
}

TEST(cTweenerTest, BeginTakesTheGroupZeroTweenAndAppliesAZeroDurationAtOnce) {
  TweenScreen s;
  auto grouped = s.box->AddComponent<cTweenScale>();
  grouped->m_nTweenGroup = 3;
  auto t = cTweenScale::Begin(*s.box, 0, Vector3{2, 2, 2});
  EXPECT_NE(t.get(), grouped.get());
  EXPECT_EQ(s.box->transform().LocalScale(), (Vector3{2, 2, 2}));
  EXPECT_FALSE(t->Enabled());
  auto again = cTweenScale::Begin(*s.box, 1, Vector3{4, 4, 4});
  EXPECT_EQ(again.get(), t.get());
  EXPECT_EQ(again->m_vFrom, (Vector3{2, 2, 2}));
  s.Seconds(1.1);
  EXPECT_EQ(s.box->transform().LocalScale(), (Vector3{4, 4, 4}));
}

TEST(cTweenerTest, KindsReadAndWriteTheirProperties) {
  TweenScreen s;
  // Sprite list: list[k] from factor k / 3.9999 on; an index past the list is clamped.
  std::vector<std::shared_ptr<Sprite>> sprites;
  for (int i = 0; i < 4; ++i) sprites.push_back(Sprite::Create(Texture::White(), {0, 0, 1, 1}));
  auto anime = s.box->AddComponent<cTweenAnime>();
  anime->m_pSprite = sprites;
  anime->m_nTo = 3;
  const std::pair<float, int> steps[] = {{0, 0}, {0.26f, 1}, {0.74f, 2}, {0.76f, 3}, {1, 3}};
  for (auto [factor, index] : steps) {
    anime->OnUpdate(factor, false);
    EXPECT_EQ(s.image->sprite, sprites[static_cast<std::size_t>(index)]) << factor;
  }
  anime->OnUpdate(1.5f, false);  // an overshooting curve
  EXPECT_EQ(s.image->sprite, sprites[3]);
  anime->m_pSprite.resize(3);
  EXPECT_EQ(cTweenAnime::Begin(*s.box, 1, 7)->m_nTo, 2);
  EXPECT_EQ(cTweenAnime::Begin(*s.box, 1, -1)->m_nTo, 2);

  // Sprite-sheet cell 5 of 4 x 2: column 1, row 1.
  auto rawObject = s.Box("Raw", {100, 100}, {50, 50});
  auto raw = rawObject->AddComponent<RawImage>();
  auto uv = rawObject->AddComponent<cTweenAnimeUV>();
  uv->m_Partition = {4, 2};
  uv->Write(5);
  EXPECT_EQ(raw->uvRect, (Rect{0.25f, 0.5f, 0.25f, 0.5f}));
  EXPECT_EQ(uv->Read(), 5);
  auto meshObject = SceneObject::Create("Mesh");
  auto mesh = meshObject->AddComponent<MeshRenderer>();
  mesh->sharedMaterials = {std::make_shared<Material>()};
  auto cells = meshObject->AddComponent<cTweenAnimeUV>();
  cells->m_Partition = {4, 2};
  cells->Write(5);
  EXPECT_EQ(Library::UI::cMaterialST::Offset(*mesh->SharedMaterial()), (Vector2{0.25f, 0.5f}));
  EXPECT_EQ(Library::UI::cMaterialST::Scale(*mesh->SharedMaterial()), (Vector2{0.25f, 0.5f}));
  EXPECT_EQ(cells->Read(), 5);

  // Missing targets: neutral reads, no writes.
  auto bare = SceneObject::Create("Bare");
  EXPECT_EQ(bare->AddComponent<cTweenColor>()->Read(), Color::White());
  auto height = bare->AddComponent<cTweenHeight>();
  EXPECT_EQ(height->Read(), 0);
  height->Write(50);
  EXPECT_EQ(bare->AddComponent<cTweenAlpha>()->Read(), 0);
  bare->AddComponent<cTweenFOV>()->Write(30);

  // Scroll: in curve mode the run ends at m_Direction, whatever m_To holds.
  auto scroll = rawObject->AddComponent<cTweenScrollUV>();
  scroll->m_Direction = {1, 0};
  scroll->m_To = {5, 5};
  scroll->OnUpdate(1, true);
  EXPECT_EQ(raw->uvRect.x, 1);
  EXPECT_EQ(raw->uvRect.y, 0);

  // Height on a rectangle keeps the width.
  auto h = s.box->AddComponent<cTweenHeight>();
  h->Write(321);
  EXPECT_EQ(Rt(s.box).SizeDelta(), (Vector2{200, 321}));
}

TEST(cTweenerTest, PresetModeRunsThroughThePackageFromStartToEnd) {
  TweenScreen s;
  auto other = s.box->AddComponent<cTweenScale>();  // must not receive the alpha tween's values
  other->SetEnabled(false);
  auto t = s.Alpha(0.2f, 1, 0.5f, false);
  t->m_bPreset = true;
  int finished = 0;
  t->AddOnFinished({&s, [&] { ++finished; }});
  t->Play(false);  // preset runs ignore the direction
  EXPECT_FLOAT_EQ(s.image->color.a, 0.2f);
  s.Seconds(0.3);
  EXPECT_GT(s.image->color.a, 0.3f);
  s.Seconds(0.4);
  EXPECT_FLOAT_EQ(s.image->color.a, 1.0f);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(t->Enabled());
  EXPECT_EQ(s.box->transform().LocalScale(), Vector3::One());
}

TEST(cPlayTweenTest, TapsPlayTheGroupAndReportTheEndOncePerPlay) {
  TweenScreen s;
  auto a = s.Alpha(0, 1, 0.3f, false);
  auto b = s.box->AddComponent<cTweenScale>();
  b->m_vFrom = {1, 1, 1};
  b->m_vTo = {2, 2, 2};
  b->m_fDuration = 0.6f;
  b->SetEnabled(false);
  auto other = s.box->AddComponent<cTweenRotation>();
  other->m_nTweenGroup = 1;
  other->m_vTo = {0, 0, 90};
  other->SetEnabled(false);
  auto trigger = s.box->AddComponent<cPlayTween>();
  trigger->m_bResetIfDisabled = true;
  trigger->m_eDisableWhenFinished = Library::Common::qbzDefine::eDisableCondition::DisableAfterForward;
  int finished = 0;
  trigger->m_pOnFinished.AddListener({&s, [&] { ++finished; }});
  for (int play = 1; play <= 2; ++play) {
    s.box->SetActive(true);
    s.host.Tap({270, 480});
    s.Seconds(0.4);
    EXPECT_EQ(finished, play - 1) << "the longer tween is still running";
    s.Seconds(0.4);
    EXPECT_EQ(finished, play);
    EXPECT_EQ(s.box->transform().LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_FALSE(other->Enabled()) << "another group is not played";
    s.host.Frame();
    EXPECT_FALSE(s.box->ActiveSelf()) << "deactivated after finishing forwards";
  }

  // Reverse: a tap plays the group backwards.
  s.box->SetActive(true);
  trigger->m_eDisableWhenFinished = Library::Common::qbzDefine::eDisableCondition::DoNotDisable;
  trigger->m_eDirection = Library::Common::qbzDefine::eDirection::Reverse;
  s.host.Tap({270, 480});
  s.Seconds(0.8);
  EXPECT_EQ(s.box->transform().LocalScale(), (Vector3{1, 1, 1}));
  EXPECT_EQ(a->Direction(), cTweener::eDirection::Reverse);
}

}  // namespace
