#include "app/scenes/cSceneController.h"

#include "engine/core/Scene.h"

ZEFRA_TYPE(cSceneController, cBehaviourEx) {
  type.Field("m_PrevSceneNameList", &cSceneController::m_PrevSceneNameList)
      .Field("NextSceneName", &cSceneController::NextSceneName)
      .Operation("LoadPrevLevel", &cSceneController::LoadPrevLevel);
}

std::optional<std::string> cSceneController::PrevSceneName() const {
  if (m_PrevSceneNameList.empty()) return std::nullopt;
  return m_PrevSceneNameList.front();
}

bool cSceneController::LoadLevel(const std::string& name, bool isRegisterPrevScene) {
  // The engine refuses (and logs) a name that no scene has; the load itself happens at the end of
  // the frame, so recording it afterwards is still in time.
  if (!engine::SceneManager::Load(name, engine::LoadSceneMode::Single)) return false;
  if (isRegisterPrevScene) m_PrevSceneNameList.insert(m_PrevSceneNameList.begin(), NextSceneName);
  NextSceneName = name;
  return true;
}

void cSceneController::LoadPrevLevel() {
  if (m_PrevSceneNameList.empty() || m_PrevSceneNameList.front().empty()) return;
  // Popped only when the load is accepted, so a refused name stays visible on the stack.
  if (LoadLevel(m_PrevSceneNameList.front(), false)) m_PrevSceneNameList.erase(m_PrevSceneNameList.begin());
}
