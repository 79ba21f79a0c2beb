#pragma once
// One scene load for the scene controller, which adds this component to its own object (or reuses
// the one there) and configures it. The load starts at the component's first frame (routine
// "Action"); the component removes itself once its work is done:
//   - an immediate load, or a background load that activates by itself: in its first frame;
//   - a held background load (auto transition false): it stays, with Progress climbing to 1 (the
//     engine's 0.9), until Transition() allows activation, and goes in the next frame.
// A configuration made after the routine has started changes neither the running load nor its
// activation switch. An empty scene name loads nothing. Main thread only.
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class SceneLoad;
}

class cLoad : public engine::Behaviour {
  ZEFRA_OBJECT(cLoad)

  enum class eLoadType {
    Default = 0,     // single scene, at once
    BackGround = 1,  // single scene, in the background
    Additive = 2,    // added to the loaded scenes, at once
    AdditiveBG = 3,  // added, in the background
    Download = 4,    // nothing is loaded
  };

  // Stores the three values; the load itself starts at the first frame.
  void SetLoadConfiguration(const std::string& sceneName, eLoadType type, bool autoTransition);
  // The background load's progress / 0.9 (1 when a held load is ready); 0 without one.
  float Progress() const;
  // Allows a held background load to become the active scene; nothing without one.
  void Transition();

  const std::string& SceneName() const { return m_sSceneName; }
  eLoadType LoadType() const { return m_eLoadType; }
  bool AutoTransition() const { return m_bAutoTransition; }

 private:
  void OnFirstFrame() override;
  void OnFrame() override;
  engine::Routine Action();

  std::shared_ptr<engine::SceneLoad> m_pAsync;  // the running background load
  bool m_bAsync = false;                        // a background load was started
  std::string m_sSceneName;                     // emptied once the load has been handed over
  eLoadType m_eLoadType = eLoadType::Default;
  bool m_bAutoTransition = true;  // false holds the loaded scene until Transition()
};
