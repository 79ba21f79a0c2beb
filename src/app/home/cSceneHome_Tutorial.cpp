// The tutorial on the home screen: whether it runs, the screen it needs, the opening effect (a
// bloom that fades out, then a zoom), the explanatory pictures and the end, which records the
// tutorial as done and reports the name to the server.
#include <cmath>

#include "app/frame/cExtensions.h"
#include "app/home/HomeShared.h"
#include "app/home/cSceneHome.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cStoryScript.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"

namespace {

using TutorialType = Library::Common::qbzDefine::eTutorialType;

// Circular ease-out from `from` to `to` at t in 0..1.
float CircularOut(float from, float to, float t) {
  // Clamping keeps u within -1..0, so 1 - u * u never goes negative under the root. The curve
  // moves fast first and settles slowly: at t = 0.5, u is -0.5 and the root is about 0.87, so 50
  // to 30 has already reached about 32.7.
  const float u = std::clamp(t, 0.0f, 1.0f) - 1;
  return from + (to - from) * std::sqrt(1 - u * u);
}

// Turns the time left into the fraction passed: with 5 set and 2 left it gives 1 - 2 / 5 = 0.6. A
// timer without a length counts as fully passed, which also avoids dividing by zero.
float Elapsed(const Timer& timer) { return timer.m_MaxTime > 0 ? 1 - timer.GetTime() / timer.m_MaxTime : 1; }

}  // namespace

// Both the finish flag and a user status of 1 are required. Without a preference manager the
// tutorial counts as not done.
bool cSceneHome::IsTutorialDone() {
  if (!cSystem::PrefMgr) return false;
  const auto& save = *cSystem::PrefMgr->SaveData;
  return save.IsTutorialFinished(TutorialType::TutorialFinish) && save.UserStatus == 1;
}

// Chooses the state machine's way into the home. With the tutorial pending, the branch depends on
// whether the terms of service were accepted.
void cSceneHome::CheckFirst() {
  if (IsTutorialDone()) {
    TransitionFSM("TRANSITION");
    ChangeSound(eBgmType::Home);
    return;
  }
  m_IsTutorial = true;
  const auto& user = cSystem::PrefMgr ? cSystem::PrefMgr->UserData : nullptr;
  // Missing user data or a missing basic record counts as not agreed, so the machine takes
  // SWITCH_1.
  const bool agreed = user && user->Basic && user->Basic->termsOfService == 1;
  TransitionFSM(agreed ? "SWITCH_3" : "SWITCH_1");
  cExtensions::SafeSetActivate(Child("BGCanvas/ButtonMessage"), false);
}

// Sets up the objects for the same decision as CheckFirst, which must therefore see the same saved
// state.
void cSceneHome::CheckFirstUI() {
  if (IsTutorialDone()) {
    cExtensions::SafeSetActivate(Child("HomeCanvas/Panel/UI"), true);
    cExtensions::SafeSetActivate(Child("BGCanvas/BGTouch"), true);
    if (m_goMainCamera) {
      if (auto bloom = m_goMainCamera->GetComponent<engine::BloomEffect>()) engine::Object::Destroy(bloom);
      // 30 is also where OpeningZoom ends, so the view is the same whether or not the opening was
      // played.
      if (auto lens = m_goMainCamera->GetComponent<engine::Camera>()) lens->fieldOfView = 30;
    }
    cExtensions::SafeSetActivate(Child("HomeCanvas/Panel/Image"), false);
  } else {
    cExtensions::SafeSetActivate(Child("HomeCanvas/Panel/UI"), false);
    cExtensions::SafeSetActivate(Child("BGCanvas/BGTouch"), false);
    // This image stays up until OnTutorialStart hides it.
    cExtensions::SafeSetActivate(Child("HomeCanvas/Panel/Image"), true);
    cExtensions::SafeSetActivate(Child("EffectCanvas/Panel/Closeness"), false);
  }
}

// ---- Opening ------------------------------------------------------------------------------------

void cSceneHome::OnTutorialStart() {
  m_TutorialTimer.Reset();
  m_TutorialTimer.Set(5);
  cExtensions::SafeSetActivate(Child("HomeCanvas/Panel/Image"), false);
  // Both opening routines advance the shared m_TutorialTimer, so a leftover one would make it run
  // too fast.
  if (m_OpeningRoutine) engine::Behaviour::StopRoutine(m_OpeningRoutine);
  m_OpeningRoutine = StartRoutine(OpeningBloom());
}

engine::Routine cSceneHome::OpeningBloom() {
  for (;;) {
    auto effect = Child("OpenigCanvas/Opening/EFStart");
    // The timer advances only while the effect object is active, so the fade waits for it however
    // long that takes.
    if (effect && effect->ActiveInHierarchy()) {
      m_TutorialTimer.OnFrame(engine::Time::DeltaTime());
      auto bloom =
          m_goMainCamera ? m_goMainCamera->GetComponent<engine::BloomEffect>() : engine::Ref<engine::BloomEffect>();
      if (m_TutorialTimer.HasCompleted()) {
        if (bloom) {
          bloom->intensity = 0;
          engine::Object::Destroy(bloom);
        }
        break;
      }
      // With 1 of the 5 seconds passed, the eased share is 0.6 and the intensity is down to 40
      // percent of kBloomStart.
      if (bloom) bloom->intensity = CircularOut(kBloomStart, 0, Elapsed(m_TutorialTimer));
    }
    // Reached on the waiting path too; without it the loop would spin inside one frame while the
    // effect is inactive.
    co_await engine::NextFrame{};
  }
  // The timer must be set again before the zoom starts, because OpeningZoom reads it and does not
  // set it itself.
  m_TutorialTimer.Reset();
  m_TutorialTimer.Set(1);
  // Storing the zoom in the same handle lets a repeated OnTutorialStart stop whichever stage is
  // running.
  m_OpeningRoutine = StartRoutine(OpeningZoom());
  TransitionFSM("TRANSITION");
}

engine::Routine cSceneHome::OpeningZoom() {
  for (;;) {
    m_TutorialTimer.OnFrame(engine::Time::DeltaTime());
    auto lens = m_goMainCamera ? m_goMainCamera->GetComponent<engine::Camera>() : engine::Ref<engine::Camera>();
    if (m_TutorialTimer.HasCompleted()) {
      // Written outright, so the last frame's step cannot leave the view slightly off 30.
      if (lens) lens->fieldOfView = 30;
      break;
    }
    if (lens) lens->fieldOfView = CircularOut(50, 30, Elapsed(m_TutorialTimer));
    co_await engine::NextFrame{};
  }
  TransitionFSM("TRANSITION");
}

// ---- Script, pictures, progress -----------------------------------------------------------------

void cSceneHome::SetTutorialMessage() { PlayScript("tutorial"); }

void cSceneHome::OnClickTutorialImage(bool Next) {
  const int pages = m_TutorialImageIndex == 0 ? TUTORIAL_IMAGE_MAX_SIM : TUTORIAL_IMAGE_MAX_DUB;
  // The remainder of a negative number is negative in C++, hence the second step. With 3 pages,
  // going back from 0 gives -1, then 2; going on from 2 gives 3, then 0.
  m_TutorialImageCount = ((m_TutorialImageCount + (Next ? 1 : -1)) % pages + pages) % pages;
  // The count starts at 0 but the picture names start at 1.
  const std::string picture = std::string(m_TutorialImageIndex == 0 ? "Texture/Tutorial/sim" : "Texture/Tutorial/dab") +
                              std::to_string(m_TutorialImageCount + 1);
  // The picture holder lies under the panel; the first page and every turn address the same image,
  // so a turn changes the picture that is shown.
  auto image = Child("BGCanvas/Panel/TutorialObj/Image");
  if (!image || !engine::Resources::Exists(picture)) return;
  if (auto raw = image->GetComponent<engine::RawImage>())
    raw->SetTexture(engine::Resources::Load<engine::Texture>(picture));
}

// Moves the machine on only when the login's progress equals the number exactly; otherwise, or
// without login data, the state stays.
void cSceneHome::TutoCheck(int tutorial_num) {
  const auto& user = cSystem::PrefMgr ? cSystem::PrefMgr->UserData : nullptr;
  if (user && user->Login && user->Login->ProgressNum == tutorial_num) TransitionFSM("SWITCH_1");
}

void cSceneHome::OnTutorialEnd() {
  m_IsTutorial = false;
  if (cSystem::PrefMgr) {
    auto& save = *cSystem::PrefMgr->SaveData;
    // This sets one half of what IsTutorialDone tests; the user status is not changed here. The
    // save comes before the server call, so the local record does not wait for an answer.
    save.AddTutorialFlag(TutorialType::TutorialFinish);
    cSystem::PrefMgr->Save({});
    if (cSystem::ServerMgr)
      cSystem::ServerMgr->Connect_PutTutorial(engine::Ref<cBehaviourEx>(this), save.UUID, save.UserName, 0, 0);
  }
  // Outside the block above, so camera control and buttons come back even when nothing could be
  // saved.
  cSystem::m_CameraControllerFlag = true;
  SetButtonEnable(true);
}
