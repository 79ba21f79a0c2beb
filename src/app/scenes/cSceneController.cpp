/*
 * Changes scenes and measures the frame rate. OnCreate hands callbacks to the tweener, the server
 * manager and the package manager; each reads the static instance when it is called and has an
 * answer ready for its absence. LoadLevel and LoadScene both replace NextSceneName and can first
 * push its old value at index 0 of m_PrevSceneNameList, which LoadPrevLevel walks back. Background
 * loads are carried by a cLoad component on the controller's own object.
 */
#include "app/scenes/cSceneController.h"

#include <array>
#include <string_view>

#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cLoad.h"
#include "app/scenes/cScene.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/ui/cTweener.h"
#include "engine/anim/Tween.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

ZEFRA_TYPE(cSceneController, cBehaviourEx) {
  type.Field("m_PrevSceneNameList", &cSceneController::m_PrevSceneNameList)
      .Field("Scene", &cSceneController::Scene)
      .Field("NextSceneName", &cSceneController::NextSceneName)
      .Field("WhiteTransitionFlag", &cSceneController::WhiteTransitionFlag)
      .Operation("Transition", &cSceneController::Transition)
      .Operation("LoadPrevLevel", &cSceneController::LoadPrevLevel)
      .Operation("SetFrameRate", &cSceneController::SetFrameRate);
}

namespace {

// "Scenes/Logo.yaml" gives "Logo". The folder goes first, so a dot in a folder name cannot cut the
// result short.
std::string_view FileStem(std::string_view path) {
  if (auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (auto dot = path.find('.'); dot != std::string_view::npos) path = path.substr(0, dot);
  return path;
}

constexpr std::string_view kTransitionScene = "Transition";

}  // namespace

void cSceneController::OnCreate() {
  // What the lower folders ask of the scene flow: the measured frame rate (tween delays), the kind
  // of the current scene (version checks run outside the start-up scenes only) and the scene itself.
  cTweener::SceneFrameRate = [] {
    auto controller = m_pInstance;
    return controller ? controller->Fps() : 0;
  };
  cServerConnectManager::Links.CurrentScene = [] {
    using eSceneKind = cServerConnectManager::eSceneKind;
    auto controller = m_pInstance;
    if (!controller || !controller->Scene) return eSceneKind::None;
    if (controller->Scene->IsSceneOf("cSceneTransition")) return eSceneKind::Transition;
    if (controller->Scene->IsSceneOf("cSceneTitle")) return eSceneKind::Title;
    return eSceneKind::Other;
  };
  // Package failures that no requester waits for go to the current scene.
  cContentPackageManager::s_CurrentScene = [] {
    auto controller = m_pInstance;
    return controller ? engine::Ref<cBehaviourEx>(controller->Scene) : engine::Ref<cBehaviourEx>();
  };
  NextSceneName = "Logo";
  if (!Scene) {
    for (const auto& [member, file] : Library::Common::EnumLabels<cSceneNameEnum>::table) {
      const std::string name(FileStem(file));
      // For "Scenes/Title.yaml" the object looked for is "SceneTitle". If it exists without a
      // cScene component, the search still ends here: the name is taken, Scene stays null and the
      // warning below is logged.
      auto object = engine::SceneObject::Find("Scene" + name);
      if (!object) continue;
      Scene = object->GetComponent<cScene>();
      NextSceneName = name;
      // The starting scene's own name goes on the stack, so PrevSceneName has an answer before the
      // first scene change.
      m_PrevSceneNameList.insert(m_PrevSceneNameList.begin(), name);
      break;
    }
  }
  if (!Scene) Debug::LogWarning("cSceneController.Start => 初期シーンがnullです。");
}

void cSceneController::OnFirstFrame() {
  SetFrameRate(Library::Common::qbzDefine::DEFAULT_FPS);
  engine::Time::SetVSyncCount(0);
}

void cSceneController::OnFrame() {
  ++m_Count;
  m_Time += engine::Time::DeltaTime();
  if (m_Time >= 1) {
    // Subtracting one second instead of clearing keeps the remainder: a window closed at 1.02 s
    // starts the next one at 0.02 s, so the windows do not drift.
    m_Time -= 1;
    m_Fps = m_Count;
    m_Count = 0;
  }
}

std::optional<std::string> cSceneController::PrevSceneName() const {
  if (m_PrevSceneNameList.empty()) return std::nullopt;
  return m_PrevSceneNameList.front();
}

float cSceneController::Progress() const {
  auto load = sceneObject().GetComponent<cLoad>();
  return load ? load->Progress() : 1.0f;
}

void cSceneController::SetFrameRate(int rate) {
  // m_Fps starts at the target, so the tweener's callback gets a usable rate before the first full
  // second has been counted.
  m_BaseFps = m_Fps = rate;
  engine::Time::SetTargetFrameRate(rate);
  Debug::Log("[INFO] FPS : " + std::to_string(rate));
}

bool cSceneController::LoadLevel(const std::string& name, bool is_register_prev_scene) {
  // The engine refuses (and logs) a name that no scene has; the load itself happens at the end of
  // the frame, so recording it afterwards is still in time.
  if (!engine::SceneManager::Load(name, engine::LoadSceneMode::Single)) return false;
  // Must run before NextSceneName is overwritten: going from "Logo" to "Title" pushes "Logo".
  if (is_register_prev_scene) m_PrevSceneNameList.insert(m_PrevSceneNameList.begin(), NextSceneName);
  NextSceneName = name;
  return true;
}

void cSceneController::LoadScene(const std::string& name, bool is_auto_transition, bool is_register_prev_scene,
                                 bool same_scene) {
  engine::Tweens::StopAll();
  const bool transitionCurrent = Scene && Scene->IsSceneOf("cSceneTransition");
  // From the title, "Main" differs from NextSceneName, so "Transition" is loaded while
  // NextSceneName becomes "Main". Asking for "Main" again from the transition scene makes this
  // false, and "Main" itself is loaded with nothing pushed.
  const bool throughTransition = (NextSceneName != name && !transitionCurrent) || same_scene;
  const std::string target = throughTransition ? std::string(kTransitionScene) : name;
  if (throughTransition && is_register_prev_scene)
    m_PrevSceneNameList.insert(m_PrevSceneNameList.begin(), NextSceneName);
  NextSceneName = name;
  cSystem::ResetManager();
  m_Load = sceneObject().GetComponent<cLoad>();
  if (!m_Load) m_Load = sceneObject().AddComponent<cLoad>();
  m_Load->SetLoadConfiguration(target, cLoad::eLoadType::BackGround, is_auto_transition);
}

void cSceneController::Transition() {
  if (auto load = sceneObject().GetComponent<cLoad>()) load->Transition();
}

void cSceneController::LoadPrevLevel() {
  // The name is passed as a reference into the vector itself. LoadLevel must therefore not push
  // here: the insert would move the elements before the name is copied to NextSceneName. With
  // [Title, Logo], "Title" is loaded and [Logo] remains.
  if (m_PrevSceneNameList.empty() || m_PrevSceneNameList.front().empty()) return;
  // Popped only when the load is accepted, so a refused name stays visible on the stack.
  if (LoadLevel(m_PrevSceneNameList.front(), false)) m_PrevSceneNameList.erase(m_PrevSceneNameList.begin());
}
