// The home scene's operations that the scenario player calls: the character's animator and face,
// the camera poses, the home buttons, the closeness gain, the talk table and the tutorial frame.
#include "app/home/cSceneHome.h"

#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cSystem.h"
#include "app/home/HomeShared.h"
#include "app/scenes/cPopup.h"
#include "app/story/cAudioManager.h"
#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/Asset.h"
#include "engine/core/Time.h"
#include "engine/fsm/StateMachine.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"

// Registers the home scene's members under string names and carries out the changes a scenario
// asks of the character, camera, gauge, buttons and tutorial. A closeness gain runs from
// SetClosenessPoint through a delayed SetClosenessPointStart, which moves the gauge target. While
// target and shown value differ, IsHomeIdle is false and SetButtonEnable holds back an enabling.
// The camera works in a similar way: ChangeCameraRect restarts a timer that the CameraMove routine
// reads frame by frame. The animator methods share the "Wait…flag" booleans, which ChangeAnimator
// raises, CheckAnimatorFlag reads and ResetTriggers clears.
ZEFRA_TYPE(cSceneHome, cScene) {
  // The strings are separate from the C++ names, so renaming a member here does not rename its
  // registration. The lambdas further down adapt signatures: an int is cast to the enum parameter,
  // and a string is taken by value before it is passed on by reference.
  type.Field("m_goMessage", &cSceneHome::m_goMessage)
      .Field("m_goButtons", &cSceneHome::m_goButtons)
      .Field("m_goCloseness", &cSceneHome::m_goCloseness)
      .Field("m_goMainCamera", &cSceneHome::m_goMainCamera)
      .Field("m_goTutorial", &cSceneHome::m_goTutorial)
      .Field("m_VisibleItem", &cSceneHome::m_VisibleItem)
      .Field("m_ItemFsm", &cSceneHome::m_ItemFsm)
      .Field("m_VeskaModel", &cSceneHome::m_VeskaModel)
      .Field("anim", &cSceneHome::anim)
      .Field("m_AllocateValue", &cSceneHome::m_AllocateValue)
      .Field("popup", &cSceneHome::popup)
      .Field("m_LoginPop", &cSceneHome::m_LoginPop)
      .Field("m_goDate", &cSceneHome::m_goDate)
      .Field("m_UIMenu", &cSceneHome::m_UIMenu)
      .Field("m_LogArea", &cSceneHome::m_LogArea)
      .Field("m_LookPos", &cSceneHome::m_LookPos)
      .Field("m_Next_scene", &cSceneHome::m_Next_scene)
      .Field("login_bonus_animation", &cSceneHome::login_bonus_animation)
      .Operation("SetDateTime", &cSceneHome::SetDateTime)
      .Operation("ProcGotoEvent",
                 [](cSceneHome& self, int type) { self.ProcGotoEvent(static_cast<cSceneHome::eAllocationType>(type)); })
      .Operation("StartTransition", &cSceneHome::StartTransition)
      .Operation("OnGotoHome", &cSceneHome::OnGotoHome)
      .Operation("OnGotoGarage", &cSceneHome::OnGotoGarage)
      .Operation("OnGotoGreen", &cSceneHome::OnGotoGreen)
      .Operation("OnGotoChallenge", &cSceneHome::OnGotoChallenge)
      .Operation("OnGotoNews", &cSceneHome::OnGotoNews)
      .Operation("OnBtnBack", &cSceneHome::OnBtnBack)
      .Operation("NextSceneCheck", &cSceneHome::NextSceneCheck)
      .Operation("OnSceneChangeMain", &cSceneHome::OnSceneChangeMain)
      .Operation("OnSceneChangeTitle", &cSceneHome::OnSceneChangeTitle)
      .Operation("OnSceneChangeMainGame", &cSceneHome::OnSceneChangeMainGame)
      .Operation("FadeOut_LoadLevel", [](cSceneHome& self, std::string name) { self.FadeOut_LoadLevel(name); })
      .Operation("OnNextScene_IC_Shop", &cSceneHome::OnNextScene_IC_Shop)
      .Operation("OnNextScene_StaminaRecovery", &cSceneHome::OnNextScene_StaminaRecovery)
      .Operation("OnBackKey", &cSceneHome::OnBackKey)
      .Operation("OnAskQuit", &cSceneHome::OnAskQuit)
      .Operation("ToActionHomeLoad", &cSceneHome::ToActionHomeLoad)
      .Operation("CheckFirstProfile", &cSceneHome::CheckFirstProfile)
      .Operation("Action_ToGetProfileInfo", &cSceneHome::Action_ToGetProfileInfo)
      .Operation("Action_ToUpdateProfileInfo", &cSceneHome::Action_ToUpdateProfileInfo)
      .Operation("changeProfileButton", &cSceneHome::changeProfileButton)
      .Operation("FirstProfileSet", &cSceneHome::FirstProfileSet)
      .Operation("SetSexProfile", &cSceneHome::SetSexProfile)
      .Operation("OnLongTap", &cSceneHome::OnLongTap)
      .Operation("OnClickHomeButton", &cSceneHome::OnClickHomeButton)
      .Operation("UpdateCloseness", &cSceneHome::UpdateCloseness)
      .Operation("UpdateUIParam", &cSceneHome::UpdateUIParam)
      .Operation("OnChangeMenu", &cSceneHome::OnChangeMenu)
      .Operation("OnCloseMenu", &cSceneHome::OnCloseMenu)
      .Operation("OnClickMenuEnd", &cSceneHome::OnClickMenuEnd)
      .Operation("OnPlaySE", &cSceneHome::OnPlaySE)
      .Operation("OnPlaySEResources", [](cSceneHome& self, std::string name) { return self.OnPlaySEResources(name); })
      .Operation("StopSEResources", &cSceneHome::StopSEResources)
      .Operation("PlaySound", [](cSceneHome& self, std::string name) { self.PlaySound(name); })
      .Operation("ChangeSound",
                 [](cSceneHome& self, int bgm) { self.ChangeSound(static_cast<cSceneHome::eBgmType>(bgm)); })
      .Operation("DrawLogArea", &cSceneHome::DrawLogArea)
      .Operation("OnClickLogBack", &cSceneHome::OnClickLogBack)
      .Operation("CancelNotification", &cSceneHome::CancelNotification)
      .Operation("OnQuit", &cSceneHome::OnQuit)
      .Operation("ChangeAnimator", [](cSceneHome& self, std::string trigger) { self.ChangeAnimator(trigger); })
      .Operation("ChangeAnimatorTalk", &cSceneHome::ChangeAnimatorTalk)
      .Operation("ChangeAnimatorBack", &cSceneHome::ChangeAnimatorBack)
      .Operation("ResetTriggers", &cSceneHome::ResetTriggers)
      .Operation("ChangeCameraRect", &cSceneHome::ChangeCameraRect)
      .Operation("SetButtonEnable", &cSceneHome::SetButtonEnable)
      .Operation("SetClosenessPoint", &cSceneHome::SetClosenessPoint)
      .Operation("SetClosenessPointStart", &cSceneHome::SetClosenessPointStart)
      .Operation("LoadFlavorData", &cSceneHome::LoadFlavorData)
      .Operation("SetTutorialItemOff", &cSceneHome::SetTutorialItemOff)
      .Operation("SetVisibleArrow", &cSceneHome::SetVisibleArrow);
  // The talk and page blocks add their own entries to this same description, so a member belonging
  // to them is registered there and not in the chain above.
  cSceneHome::DescribeTalks(type);
  cSceneHome::DescribePages(type);
}

namespace {

using home::ChildOf;

// Replaces each occurrence from left to right. `from` must not be empty, since an empty search
// text matches at every position and the loop would not end.
std::string Replace(std::string text, std::string_view from, std::string_view to) {
  // Stepping by the length of `to` skips the text just inserted, so a replacement that contains
  // `from` is not replaced again.
  for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
  return text;
}

}  // namespace

// ---- Animation ----------------------------------------------------------------------------------

float cSceneHome::ChangeAnimator(const std::string& trigger) {
  // Returns 0 when nothing was triggered, 0.5 for a direct change and 1 when "Wait1" is fired as
  // well.
  if (!anim) return 0;
  // "Wait3" becomes "3", which is compared below with the state name "ACTION003".
  const std::string number = Replace(trigger, "Wait", "");
  const std::string current = anim->GetCurrentAnimatorStateInfo(0).name;
  // Already in the requested state: no trigger is left set, and the flags and the remembered
  // trigger stay as they were.
  if (current == "ACTION00" + number) return 0;
  float result = 0.5f;
  // Going from "ACTION002" to "Wait3" fires "Wait1" and then "Wait3", and returns 1. From
  // "ACTION001" only "Wait3" is fired, and a request for "Wait1" itself is not doubled.
  if (current != "ACTION001" && number != "1") {
    anim->SetTrigger("Wait1");
    result = 1;
  }
  anim->SetTrigger(trigger);
  // "Wait1" raises no flag, so a raised flag means one of the other animations was requested;
  // CheckAnimatorFlag relies on this.
  if (number != "1") anim->SetBool(trigger + "flag", true);
  // Triggers without "Wait" in their name are not remembered, so the last idle trigger survives a
  // one-shot animation and can be fired again after it.
  if (trigger.find("Wait") != std::string::npos) m_AnimStateWaitPre = trigger;
  return result;
}

void cSceneHome::ChangeAnimatorState(const std::string& name, float time) {
  // An unknown state name is ignored, which leaves the current animation running.
  if (!anim || !anim->HasState(name)) return;
  // time is a share of the target state's length, not seconds.
  anim->CrossFade(name, time * anim->StateLength(name));
}

bool cSceneHome::CheckAnimatorFlag() const {
  if (!anim) return false;
  // Starts at 2 because ChangeAnimator does not raise a flag for "Wait1". The range must grow
  // along with the one in ResetTriggers if more wait animations are added.
  for (int n = 2; n <= 6; ++n)
    if (anim->GetBool("Wait" + std::to_string(n) + "flag")) return true;
  return false;
}

void cSceneHome::ResetTriggers() {
  if (!anim) return;
  // Clears triggers that are set but not yet consumed, whatever their names; otherwise one could
  // still cause a transition after the reset.
  for (const auto& parameter : anim->Parameters())
    if (parameter.type == engine::AnimatorParameterType::Trigger) anim->ResetTrigger(parameter.name);
  for (int n = 1; n <= 6; ++n) anim->SetBool("Wait" + std::to_string(n) + "flag", false);
}

void cSceneHome::ResetTrigger(const std::string& trigger) {
  if (anim) anim->ResetTrigger(trigger);
}

void cSceneHome::SetCangeFace(cChangeFace::eFaceType type) {
  if (!m_VeskaModel) return;
  auto face = m_VeskaModel->GetComponentInChildren<cChangeFace>(true);
  // A face that is already showing is not set again, so repeated requests do not restart the
  // change.
  if (face && face->m_FaceType != type) face->SetCangeFace(type);
}

// ---- Camera -------------------------------------------------------------------------------------

namespace {

// Only the values that differ between the two views: height, two rotation angles and field of
// view. ApplyPose holds the parts common to both.
struct CameraPose {
  float y, rx, ry, fov;
};
constexpr CameraPose kNear{0.69399f, 5.00127f, 180, 30};
constexpr CameraPose kFar{0.8f, -5, 171.5f, 50};

void ApplyPose(const engine::Ref<engine::SceneObject>& camera, const CameraPose& pose) {
  camera->transform().SetLocalPosition({0, pose.y, 2.2f});
  camera->transform().SetLocalEulerAngles({pose.rx, pose.ry, 1.07f});
  if (auto lens = camera->GetComponent<engine::Camera>()) lens->fieldOfView = pose.fov;
}

}  // namespace

void cSceneHome::ChangeCameraRect(int index) {
  // The timer is restarted before the routine begins, since CameraMove reads it at once. The
  // earlier routine is stopped so that two of them do not move the camera and advance the one
  // timer together.
  m_ChangeCameraTimer.Reset();
  m_ChangeCameraTimer.Set(0.5f);
  if (m_CameraRoutine) engine::Behaviour::StopRoutine(m_CameraRoutine);
  m_CameraRoutine = StartRoutine(CameraMove(index));
}

engine::Routine cSceneHome::CameraMove(int index) {
  // Index 0 goes from far to near, any other value from near to far. The start is the opposite
  // fixed pose, not the camera's current one.
  const CameraPose from = index == 0 ? kFar : kNear;
  const CameraPose to = index == 0 ? kNear : kFar;
  // The camera is tested again after each frame, so the routine ends by itself if the object goes
  // away.
  while (m_goMainCamera) {
    // The exact end pose is applied here, so the final view does not depend on how the last
    // frame's time fell.
    if (m_ChangeCameraTimer.HasCompleted()) {
      ApplyPose(m_goMainCamera, to);
      co_return;
    }
    // The timer's value counts as time left: with 0.125 of 0.5 s left, t is 0.75, and a move to
    // the near pose has a field of view of 50 + (30 - 50) x 0.75 = 35. A zero duration gives t = 1
    // and avoids the division.
    const float t =
        m_ChangeCameraTimer.m_MaxTime > 0 ? 1 - m_ChangeCameraTimer.GetTime() / m_ChangeCameraTimer.m_MaxTime : 1;
    auto lerp = [t](float a, float b) { return a + (b - a) * t; };
    ApplyPose(m_goMainCamera, {lerp(from.y, to.y), lerp(from.rx, to.rx), lerp(from.ry, to.ry), lerp(from.fov, to.fov)});
    m_ChangeCameraTimer.OnFrame(engine::Time::DeltaTime());
    co_await engine::NextFrame{};
  }
}

// ---- Buttons and closeness ----------------------------------------------------------------------

bool cSceneHome::IsHomeIdle() const {
  // An unsettled gauge, a visible heart text or effect, or a state other than "TouchStart" each
  // suffice to make the home busy. A missing effect object does not count as busy, but a missing
  // state machine does.
  if (m_ClosenessPointTarget != m_ClosenessPointNow) return false;
  if (auto heartText = Child("EffectCanvas/Panel/HeartText"); heartText && heartText->ActiveInHierarchy()) return false;
  if (auto effect = ChildOf(m_goCloseness, "HeartEffect"); effect && effect->ActiveInHierarchy()) return false;
  return m_MainFsm && m_MainFsm->IsRunning() && m_MainFsm->ActiveStateName() == "TouchStart";
}

void cSceneHome::SetButtonEnable(bool flag) {
  // A refused enabling is kept and done by the per-frame step once the home is idle: the gauge's
  // own retry comes while its effects still show, and nothing else would ask again.
  m_ButtonEnablePending = false;
  // Only enabling can be refused; disabling takes effect at once. As the pending mark was cleared
  // just before, a later disabling also cancels an enabling that was still waiting.
  if (flag && (!IsHomeIdle() || m_LoginBonusCheck)) {
    m_ButtonEnablePending = true;
    return;
  }
  static constexpr std::string_view kButtons[] = {"ButtonHelp", "ButtonConfig", "ButtonNews",  "ButtonZefra",
                                                  "ButtonFund", "ButtonMenu",   "ButtonDerby", "ButtonSim"};
  // A button missing from the scene is skipped and the others are still switched.
  for (auto name : kButtons)
    if (auto object = ChildOf(m_goButtons, name))
      if (auto button = object->GetComponent<engine::Button>()) button->SetInteractable(flag);
}

void cSceneHome::SetClosenessPoint(int points) {
  m_ClosenessPointAdd = points;
  CallLater("SetClosenessPointStart", 2);
  m_ClosenessLvUp = false;
  m_ClosenessLvUpOk = false;
  // While this effect is active IsHomeIdle is false, which covers the wait before the gauge begins
  // to move.
  cExtensions::SafeSetActivate(ChildOf(m_goCloseness, "HeartEffect"), true);
}

void cSceneHome::SetClosenessPointStart() {
  // Equal start and target mean no run is under way, so the gain is added to the start value.
  if (m_ClosenessPointTarget == m_ClosenessPoint) {
    m_ClosenessPointTarget = m_ClosenessPoint + m_ClosenessPointAdd;
  } else {
    // A gain during a run extends the target and starts again from the value shown, so the bar
    // does not jump back. With start 10, target 30, shown 22 and a gain of 5, the new run goes
    // from 22 to 35.
    m_ClosenessPointTarget += m_ClosenessPointAdd;
    m_ClosenessPoint = m_ClosenessPointNow;
  }
  m_ClosenessTimer.Reset();
  m_ClosenessTimer.Set(1.5f);
  OnPlaySEResources("se11");
}

// ---- Tutorial -----------------------------------------------------------------------------------

void cSceneHome::SetTutorialItem(float position_x, float position_y, float scale_x, float scale_y, int type,
                                 const std::string& obj_name) {
  cExtensions::SafeSetActivate(m_goTutorial, true);
  engine::Vector2 position{position_x, position_y};
  // With a target found, the given position is an offset from it: a target at (100, -50) and an
  // offset of (10, 20) put the frame at (110, -30). Without one, the position is used as it is.
  if (auto target = Child(obj_name)) {
    const engine::Vector3 local = target->transform().LocalPosition();
    position.x += local.x;
    position.y += local.y;
  }
  if (m_VisibleItem)
    if (auto rect = m_VisibleItem->GetComponent<engine::RectTransform>()) {
      rect->SetSizeDelta({scale_x, scale_y});
      rect->SetAnchoredPosition(position);
    }
  SetVisibleArrow(type);
}

void cSceneHome::SetTutorialItemOff() { cExtensions::SafeSetActivate(m_goTutorial, false); }

void cSceneHome::SetVisibleArrow(int type) {
  // Types 0 to 3 send "SWITCH_1" to "SWITCH_4". Any other value leaves the arrow unchanged, so
  // SetTutorialItem can place the frame without switching the arrow.
  if (type < 0 || type > 3 || !m_ItemFsm) return;
  m_ItemFsm->SendEvent("SWITCH_" + std::to_string(type + 1));
}

void cSceneHome::SetTutorialImage(int index, bool flag) {
  m_TutorialImageIndex = index;
  m_TutorialImageCount = 0;
  // The holders lie under the home and start hidden, so they are looked up from the home object
  // (a search of the active scene finds neither).
  if (!flag) {
    // Hiding ignores the index and switches off all three holders, so the caller need not know
    // which one was shown.
    cExtensions::SafeSetActivate(Child("BGCanvas/Panel/TutorialObj"), false);
    cExtensions::SafeSetActivate(Child("CanvasFront/TutorialImg"), false);
    cExtensions::SafeSetActivate(Child("HomeCanvas/TutorialImg"), false);
    return;
  }
  if (index == 0 || index == 1) {
    const std::string picture = index == 0 ? "Texture/Tutorial/sim1" : "Texture/Tutorial/dab1";
    if (auto image = Child("BGCanvas/Panel/TutorialObj/Image"))
      if (engine::Resources::Exists(picture)) {
        // If the picture does not exist, the texture is left alone and the holder is still shown.
        if (auto raw = image->GetComponent<engine::RawImage>())
          raw->SetTexture(engine::Resources::Load<engine::Texture>(picture));
      }
    cExtensions::SafeSetActivate(Child("BGCanvas/Panel/TutorialObj"), true);
  } else if (index == 2) {
    const float width = static_cast<float>(engine::Screen::Width()),
                height = static_cast<float>(engine::Screen::Height());
    // Compares the screen height, scaled to a width of 1080, with 1920. A 1536 x 2048 screen gives
    // 1440 and uses the front canvas; 1080 x 2400 gives 2400 and uses the home canvas, as does
    // exactly 1920.
    const bool wide = width > 0 && height / (width / 1080.0f) < 1920;
    cExtensions::SafeSetActivate(Child(wide ? "CanvasFront/TutorialImg" : "HomeCanvas/TutorialImg"), true);
  }
}

void cSceneHome::SetActiveObj(const std::string& obj_name, bool flag) {
  if (obj_name.empty()) return;
  // This name is routed to the m_VeskaModel reference instead of a path lookup, so scripts that
  // use it depend on this exact string.
  if (obj_name == "Nuvia_Model_001") {
    cExtensions::SafeSetActivate(m_VeskaModel, flag);
    return;
  }
  cExtensions::SafeSetActivate(Child(obj_name), flag);
}

// Switches one button directly, without the idle check of SetButtonEnable and without touching its
// pending mark. An enabling still waiting there can therefore override this setting later for one
// of the home buttons.
void cSceneHome::SetInteractableButton(const std::string& obj_name, bool flag) {
  if (obj_name.empty()) return;
  if (auto object = Child(obj_name))
    if (auto button = object->GetComponent<engine::Button>()) button->SetInteractable(flag);
}
