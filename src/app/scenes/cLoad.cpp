/*
 * Turns a stored scene request into an engine load and then removes itself. The request must be
 * stored before the first frame, when Action reads it. OnFrame watches the shared m_pAsync handle
 * and keeps the component only while a background load is held.
 */
#include "app/scenes/cLoad.h"

#include <algorithm>

#include "engine/core/Scene.h"

ZEFRA_TYPE(cLoad, engine::Behaviour) { type.Operation("Transition", &cLoad::Transition); }

void cLoad::SetLoadConfiguration(const std::string& sceneName, eLoadType type, bool autoTransition) {
  m_sSceneName = sceneName;
  m_eLoadType = type;
  m_bAutoTransition = autoTransition;
}

float cLoad::Progress() const {
  if (!m_pAsync) return 0;
  // The engine stops at 0.9 while activation is held: that point reads as ready. It reaches 1 once
  // the scene is active, which must not read above ready.
  return std::min(m_pAsync->Progress() / 0.9f, 1.0f);
}

void cLoad::Transition() {
  if (m_pAsync) m_pAsync->allowActivation = true;
}

void cLoad::OnFirstFrame() { StartRoutine(Action()); }

void cLoad::OnFrame() {
  // A held load at 0.45 stays. Once Transition sets allowActivation, or when there is no
  // background load, the test fails and the component goes.
  if (m_bAsync && m_pAsync && m_pAsync->Progress() != 1.0f && !m_pAsync->allowActivation) return;
  Destroy(this);
}

engine::Routine cLoad::Action() {
  if (m_sSceneName.empty()) {
    co_await engine::NextFrame{};
    co_return;
  }
  const std::string name = m_sSceneName;
  switch (m_eLoadType) {
    case eLoadType::Default:
      engine::SceneManager::Load(name, engine::LoadSceneMode::Single);
      break;
    case eLoadType::BackGround:
      m_pAsync = engine::SceneManager::LoadInBackground(name, engine::LoadSceneMode::Single);
      m_bAsync = m_pAsync != nullptr;
      break;
    case eLoadType::Additive:
      engine::SceneManager::Load(name, engine::LoadSceneMode::Additive);
      break;
    case eLoadType::AdditiveBG:
      m_pAsync = engine::SceneManager::LoadInBackground(name, engine::LoadSceneMode::Additive);
      m_bAsync = m_pAsync != nullptr;
      break;
    case eLoadType::Download:
      break;
  }
  // Also taken when LoadInBackground returned null, so m_pAsync can be used below without another
  // test.
  if (!m_bAsync) {
    m_sSceneName.clear();
    co_await engine::NextFrame{};
    co_return;
  }
  m_pAsync->allowActivation = m_bAutoTransition;
  while (!m_pAsync->IsDone()) co_await engine::Seconds{0};
  m_sSceneName.clear();
  co_await engine::NextFrame{};
}
