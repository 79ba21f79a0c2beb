// The story character's fade and the animator's state hook on the character's own controller.
#include <gtest/gtest.h>

#include "app/story/cChangeFace.h"
#include "app/story/cCharaFade.h"
#include "app/ui/cTouch.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;

namespace {

// Built anew for each case, so no host, tween or alpha carries over from one case to the next. The
// host is declared first and therefore destroyed last, after the references to what lives in it.
struct CharaImage {
  CharaImage() {
    host.Start();
    object = SceneObject::Create("Nuvia");
    object->AddComponent<engine::RectTransform>();
    image = object->AddComponent<engine::Image>();
    // An alpha of 0.25 matches neither the start nor the end of a fade, so a case that still reads
    // 0.25 afterwards shows that nothing was written to the image.
    image->SetColor({1, 1, 1, 0.25f});
    fade = object->AddComponent<cCharaFade>();
    fade->Set_fTime(0.2f);
  }
  test::TestHost host;
  Ref<SceneObject> object;
  Ref<engine::Image> image;
  Ref<cCharaFade> fade;
};

TEST(CharaFade, FadesTheImageAlphaBothWaysAndHidesAtTheEndWhenAsked) {
  CharaImage c;
  // Coming: from 0 to 1 over 0.2 s, in the fade colour.
  c.fade->SetpfNow(0);
  c.fade->FadeColor = {1, 0.5f, 1, 0};
  // FadeOut is the direction that makes the image appear, and FadeIn the one that takes it away.
  c.fade->FadeOut();
  EXPECT_EQ(c.fade->FadeMode, cCharaFade::eFadeMode::FadeOut);
  c.host.Frame(4);  // time runs from the frame after the start: 0.1 s of 0.2
  EXPECT_NEAR(c.image->GetColor().a, 0.5f, 0.02f);
  EXPECT_EQ(c.image->GetColor().g, 0.5f);
  EXPECT_FALSE(c.fade->IsFadeOutFinish);
  c.host.RunUntil([&] { return engine::Tweens::Count(*c.object) == 0; });
  EXPECT_EQ(c.image->GetColor().a, 1);
  EXPECT_TRUE(c.fade->IsFadeOutFinish);
  // The end flag has not been set at this point, so a finished fade leaves the object active.
  EXPECT_TRUE(c.object->ActiveSelf());

  // Going with the end flag: a half-shown image still starts from 1, and is hidden at the end.
  c.fade->SetpfNow(0.5f);
  c.fade->SetpEndFlag(true);
  c.fade->FadeIn();
  c.host.Frame();
  // Starting from the 0.5 set above, a falling alpha could not be over 0.8. One 30th of a second
  // of a 0.2 s fade takes off about 0.17, so a start from 1 passes even if this frame already
  // counts.
  EXPECT_GT(c.image->GetColor().a, 0.8f);
  c.host.RunUntil([&] { return !c.object->ActiveSelf(); });
  EXPECT_EQ(c.image->GetColor().a, 0);
  EXPECT_TRUE(c.fade->IsFadeInFinish);
}

TEST(CharaFade, FadesThatHaveNothingToDo) {
  // The field now is the alpha the fade itself holds, set apart from the image's 0.25. The last
  // two fields are what must hold after the call and ten more frames.
  struct Case {
    const char* what;
    float now;
    bool fadeIn;
    bool active;
    bool visibleAfter;
    float alphaAfter;  // the image's
  };
  const Case cases[] = {
      {"going at 0 hides at once", 0, true, true, false, 0.25f},
      {"coming at 1 starts no tween", 1, false, true, true, 0.25f},
      {"an inactive object ignores going", 1, true, false, false, 0.25f},
      {"an inactive object ignores coming", 0, false, false, false, 0.25f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CharaImage c;
    c.fade->SetpfNow(k.now);
    c.object->SetActive(k.active);
    // The mode is preset to the opposite of the call under test. A call that really starts a fade
    // records its own mode, so an unchanged value shows that it returned before doing so.
    const auto mode = k.fadeIn ? cCharaFade::eFadeMode::FadeOut : cCharaFade::eFadeMode::FadeIn;
    c.fade->FadeMode = mode;
    k.fadeIn ? c.fade->FadeIn() : c.fade->FadeOut();
    EXPECT_EQ(engine::Tweens::Count(*c.object), 0);
    EXPECT_EQ(c.fade->FadeMode, mode) << "no bookkeeping";
    // Ten frames are longer than the 0.2 s fade, so a tween started late would have changed the
    // image by now.
    c.host.Frame(10);
    EXPECT_EQ(c.object->ActiveSelf(), k.visibleAfter);
    EXPECT_EQ(c.image->GetColor().a, k.alphaAfter);
    if (k.active) EXPECT_EQ(c.fade->FadeColor.a, k.now);
  }
}

// The steps are called by hand, with no tween running, so each event can be tied to one call.
TEST(FaceFadeEvents, TheTweenStepsRaiseTheirEventsAndTouchesPassAfterAFadeIn) {
  test::TestHost host;
  host.Start();
  auto object = SceneObject::Create("Face");
  auto face = object->AddComponent<cChangeFace>();
  std::vector<std::string> heard;
  face->AttachFadeInCompleteEvent([&] { heard.push_back("in done"); });
  face->AttachFadeOutStartEvent([&] { heard.push_back("out start"); });
  face->AttachFadeOutUpdateEvent([&] { heard.push_back("out update"); });
  face->m_fTo = 0;
  face->ForceFadeFinish();  // FadeMode is FadeIn
  EXPECT_TRUE(face->IsFadeInFinish);
  EXPECT_TRUE(object->GetComponent<cIgnoreTouch>());
  face->FadeOut_OnStart();
  // The cIgnoreTouch component is looked up again only after a frame has run, and must be gone by
  // then.
  host.Frame();
  EXPECT_FALSE(object->GetComponent<cIgnoreTouch>());
  face->FadeOut_OnUpdate(0.4f);
  EXPECT_EQ(face->m_fNow, 0.4f);
  face->ClearFadeOutUpdateEvent();
  face->FadeOut_OnUpdate(0.6f);
  // The update at 0.6 came after the handler was cleared, so the list holds a single "out update".
  EXPECT_EQ(heard, (std::vector<std::string>{"in done", "out start", "out update"}));
}

TEST(AnimStateController, LeavingALongIdleBodyClearsOnlyItsFlag) {
  test::TestHost host{ZEFRA_GENERATED_ASSETS};
  host.Start();
  auto nuvia = SceneObject::Instantiate(*engine::Resources::Load<engine::Template>("Model/Nuvia_Model"));
  auto animator = nuvia->AddComponent<engine::Animator>();
  animator->SetController(engine::Resources::Load<engine::AnimatorController>("Model/Nuvia_Animator"));
  auto face = nuvia->AddComponent<cChangeFace>();
  auto home = SceneObject::Create("Home");
  // This is the object that a finished one-shot reports, not the character herself.
  face->goHome = home;
  std::vector<SceneObject*> told;
  cChangeFace::Links.EndAnimation = [&](SceneObject& o) { told.push_back(&o); };
  host.Frame();
  auto state = [&] { return animator->GetCurrentAnimatorStateInfo().name; };
  ASSERT_EQ(state(), "ACTION001");
  // Wait4: its lead-in, then the body ACTION009, whose end clears Wait4flag and nothing else.
  animator->SetBool("Wait3flag", true);
  // Wait3flag and Wait4flag are both up, but only Wait4 is triggered. Wait3flag is there to show
  // that the end of ACTION009 leaves other flags alone.
  animator->SetBool("Wait4flag", true);
  animator->SetTrigger("Wait4");
  ASSERT_TRUE(host.RunUntil([&] { return state() == "ACTION009"; }, 120));
  EXPECT_TRUE(animator->GetBool("Wait4flag"));
  // Waiting for the transition to end as well makes sure the body has been left completely before
  // the flags are read.
  ASSERT_TRUE(host.RunUntil([&] { return state() == "ACTION001" && !animator->IsInTransition(); }, 900));
  EXPECT_FALSE(animator->GetBool("Wait4flag"));
  EXPECT_TRUE(animator->GetBool("Wait3flag"));

  // The end of a long idle body is not reported to the home.
  EXPECT_TRUE(told.empty());

  // A one-shot's end goes through the face controller to the home; the flags stay.
  animator->SetBool("Wait4flag", true);
  // Wait4flag was raised again because the body had cleared it; a one-shot that cleared flags too
  // would now be caught.
  animator->CrossFade("ACTION023", 0);
  ASSERT_TRUE(host.RunUntil([&] { return state() == "ACTION001"; }, 900));
  EXPECT_TRUE(animator->GetBool("Wait4flag"));
  EXPECT_EQ(told, std::vector<SceneObject*>{home.get()});
  // Links is shared by all face controllers and the handler refers to locals of this test, so it
  // must not stay behind.
  cChangeFace::Links.EndAnimation = nullptr;
}

}  // namespace
