// The home scene's operations that the scenario player calls: the character's animator and face,
// the camera poses, the home buttons, the closeness gain, the talk table and the tutorial frame.
#include "app/home/cSceneHome.h"

#include <charconv>

#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cSystem.h"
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

ZEFRA_TYPE(cSceneHome, cScene) {
  type.Field("m_goMessage", &cSceneHome::m_goMessage)
      .Field("m_goButtons", &cSceneHome::m_goButtons)
      .Field("m_goCloseness", &cSceneHome::m_goCloseness)
      .Field("m_goMainCamera", &cSceneHome::m_goMainCamera)
      .Field("m_goTutorial", &cSceneHome::m_goTutorial)
      .Field("m_VisibleItem", &cSceneHome::m_VisibleItem)
      .Field("m_ItemFsm", &cSceneHome::m_ItemFsm)
      .Field("m_VeskaModel", &cSceneHome::m_VeskaModel)
      .Field("anim", &cSceneHome::anim)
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
  cSceneHome::DescribePages(type);
}

namespace {

engine::Ref<engine::SceneObject> ChildOf(const engine::Ref<engine::SceneObject>& parent, std::string_view path) {
  if (!parent || path.empty()) return {};
  auto* found = parent->transform().Find(path);
  return found ? engine::Ref<engine::SceneObject>(&found->sceneObject()) : engine::Ref<engine::SceneObject>();
}

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
  return text;
}

// A decimal 32-bit integer with optional sign and surrounding white space; nothing otherwise.
std::optional<std::int32_t> ParseTableInt(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// ---- Animation ----------------------------------------------------------------------------------

float cSceneHome::ChangeAnimator(const std::string& trigger) {
  if (!anim) return 0;
  const std::string number = Replace(trigger, "Wait", "");
  const std::string current = anim->GetCurrentAnimatorStateInfo(0).name;
  if (current == "ACTION00" + number) return 0;
  float result = 0.5f;
  if (current != "ACTION001" && number != "1") {
    anim->SetTrigger("Wait1");
    result = 1;
  }
  anim->SetTrigger(trigger);
  if (number != "1") anim->SetBool(trigger + "flag", true);
  if (trigger.find("Wait") != std::string::npos) m_AnimStateWaitPre = trigger;
  return result;
}

void cSceneHome::ChangeAnimatorState(const std::string& name, float time) {
  if (!anim || !anim->HasState(name)) return;
  // time is a share of the target state's length, not seconds.
  anim->CrossFade(name, time * anim->StateLength(name));
}

bool cSceneHome::CheckAnimatorFlag() const {
  if (!anim) return false;
  for (int n = 2; n <= 6; ++n)
    if (anim->GetBool("Wait" + std::to_string(n) + "flag")) return true;
  return false;
}

void cSceneHome::ResetTriggers() {
  if (!anim) return;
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
  if (face && face->m_FaceType != type) face->SetCangeFace(type);
}

// ---- Camera -------------------------------------------------------------------------------------

namespace {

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
  m_ChangeCameraTimer.Reset();
  m_ChangeCameraTimer.Set(0.5f);
  if (m_CameraRoutine) engine::Behaviour::StopRoutine(m_CameraRoutine);
  m_CameraRoutine = StartRoutine(CameraMove(index));
}

engine::Routine cSceneHome::CameraMove(int index) {
  const CameraPose from = index == 0 ? kFar : kNear;
  const CameraPose to = index == 0 ? kNear : kFar;
  while (m_goMainCamera) {
    if (m_ChangeCameraTimer.HasCompleted()) {
      ApplyPose(m_goMainCamera, to);
      co_return;
    }
    const float t = m_ChangeCameraTimer.m_MaxTime > 0
                        ? 1 - m_ChangeCameraTimer.GetTime() / m_ChangeCameraTimer.m_MaxTime
                        : 1;
    auto lerp = [t](float a, float b) { return a + (b - a) * t; };
    ApplyPose(m_goMainCamera, {lerp(from.y, to.y), lerp(from.rx, to.rx), lerp(from.ry, to.ry), lerp(from.fov, to.fov)});
    m_ChangeCameraTimer.OnFrame(engine::Time::DeltaTime());
    co_await engine::NextFrame{};
  }
}

// ---- Buttons and closeness ----------------------------------------------------------------------

bool cSceneHome::IsHomeIdle() const {
  if (m_ClosenessPointTarget != m_ClosenessPointNow) return false;
  if (auto heartText = engine::SceneObject::Find("EffectCanvas/Panel/HeartText"); heartText && heartText->ActiveSelf())
    return false;
  if (auto effect = ChildOf(m_goCloseness, "HeartEffect"); effect && effect->ActiveSelf()) return false;
  return m_MainFsm && m_MainFsm->IsRunning() && m_MainFsm->ActiveStateName() == "TouchStart";
}

void cSceneHome::SetButtonEnable(bool flag) {
  if (flag && (!IsHomeIdle() || m_LoginBonusCheck)) return;
  static constexpr std::string_view kButtons[] = {"ButtonHelp", "ButtonConfig", "ButtonNews", "ButtonZefra",
                                                  "ButtonFund", "ButtonMenu",   "ButtonDerby", "ButtonSim"};
  for (auto name : kButtons)
    if (auto object = ChildOf(m_goButtons, name))
      if (auto button = object->GetComponent<engine::Button>()) button->SetInteractable(flag);
}

void cSceneHome::SetClosenessPoint(int points) {
  m_ClosenessPointAdd = points;
  CallLater("SetClosenessPointStart", 2);
  m_ClosenessLvUp = false;
  m_ClosenessLvUpOk = false;
  cExtensions::SafeSetActivate(ChildOf(m_goCloseness, "HeartEffect"), true);
}

void cSceneHome::SetClosenessPointStart() {
  if (m_ClosenessPointTarget == m_ClosenessPoint) {
    m_ClosenessPointTarget = m_ClosenessPoint + m_ClosenessPointAdd;
  } else {
    m_ClosenessPointTarget += m_ClosenessPointAdd;
    m_ClosenessPoint = m_ClosenessPointNow;
  }
  m_ClosenessTimer.Reset();
  m_ClosenessTimer.Set(1.5f);
  if (cSystem::AudioMgr) m_SoundId = cSystem::AudioMgr->Play("Template/Audio/SE/se11", 0);
}

// ---- Talk table ---------------------------------------------------------------------------------

void cSceneHome::LoadFlavorData(int index) {
  m_FlavorData.clear();
  const int level = std::clamp(index, 1, cSystem::m_LvMax);
  const std::string path = "Story/m/FlavorData" + std::to_string(level);
  auto asset = engine::Resources::Exists(path) ? engine::Resources::Load<engine::TextAsset>(path) : nullptr;
  if (!asset) {
    Debug::LogError("home: the talk table \"" + path + "\" does not exist", this);
    return;
  }
  std::string text;
  for (char c : asset->Text())
    if (c != '\r') text.push_back(c);
  std::size_t start = 0;
  int line = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view row(text.data() + start, end - start);
    start = end + 1;
    ++line;
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
      std::size_t comma = row.find(',', from);
      fields.push_back(row.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    if (fields.size() < 5) continue;
    std::int32_t values[6] = {0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 6 && i < fields.size(); ++i) {
      auto value = ParseTableInt(fields[i]);
      if (!value) {
        Debug::LogError(path + " line " + std::to_string(line) + ": \"" + std::string(fields[i]) +
                            "\" is not a whole number",
                        this);
        return;
      }
      values[i] = *value;
    }
    m_FlavorData.push_back({values[0], values[1], values[2], values[3], values[4], values[5]});
  }
}

// ---- Tutorial -----------------------------------------------------------------------------------

void cSceneHome::SetTutorialItem(float position_x, float position_y, float scale_x, float scale_y, int type,
                                 const std::string& obj_name) {
  cExtensions::SafeSetActivate(m_goTutorial, true);
  engine::Vector2 position{position_x, position_y};
  if (auto target = ChildOf(engine::Ref<engine::SceneObject>(&sceneObject()), obj_name)) {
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
  if (type < 0 || type > 3 || !m_ItemFsm) return;
  m_ItemFsm->SendEvent("SWITCH_" + std::to_string(type + 1));
}

void cSceneHome::SetTutorialImage(int index, bool flag) {
  m_TutorialImageIndex = index;
  m_TutorialImageCount = 0;
  auto home = engine::Ref<engine::SceneObject>(&sceneObject());
  if (!flag) {
    cExtensions::SafeSetActivate(engine::SceneObject::Find("BGCanvas/Panel/TutorialObj"), false);
    cExtensions::SafeSetActivate(engine::SceneObject::Find("CanvasFront/TutorialImg"), false);
    cExtensions::SafeSetActivate(engine::SceneObject::Find("HomeCanvas/TutorialImg"), false);
    return;
  }
  if (index == 0 || index == 1) {
    const std::string picture = index == 0 ? "Texture/Tutorial/sim1" : "Texture/Tutorial/dab1";
    if (auto image = engine::SceneObject::Find("BGCanvas/Panel/TutorialObj/Image"))
      if (engine::Resources::Exists(picture)) {
        if (auto raw = image->GetComponent<engine::RawImage>())
          raw->SetTexture(engine::Resources::Load<engine::Texture>(picture));
      }
    cExtensions::SafeSetActivate(engine::SceneObject::Find("BGCanvas/Panel/TutorialObj"), true);
  } else if (index == 2) {
    const float width = static_cast<float>(engine::Screen::Width()), height = static_cast<float>(engine::Screen::Height());
    const bool wide = width > 0 && height / (width / 1080.0f) < 1920;
    cExtensions::SafeSetActivate(engine::SceneObject::Find(wide ? "CanvasFront/TutorialImg" : "HomeCanvas/TutorialImg"),
                                 true);
  }
}

void cSceneHome::SetActiveObj(const std::string& obj_name, bool flag) {
  if (obj_name.empty()) return;
  if (obj_name == "Nuvia_Model_001") {
    cExtensions::SafeSetActivate(m_VeskaModel, flag);
    return;
  }
  cExtensions::SafeSetActivate(ChildOf(engine::Ref<engine::SceneObject>(&sceneObject()), obj_name), flag);
}

void cSceneHome::SetInteractableButton(const std::string& obj_name, bool flag) {
  if (obj_name.empty()) return;
  if (auto object = ChildOf(engine::Ref<engine::SceneObject>(&sceneObject()), obj_name))
    if (auto button = object->GetComponent<engine::Button>()) button->SetInteractable(flag);
}
