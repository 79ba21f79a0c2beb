#pragma once
// The one manager that changes scenes: it knows the name of the scene being loaded (or loaded
// last) and a stack of the names of earlier scenes. Created by the root object's start-up and
// attached under "System"; reached through cSystem::SceneCtrl. Lives as long as the process.
//
// This is the immediate load; the background load through the transition scene, the current
// scene behaviour and the frame rate join with the scene-base work. Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "app/frame/cSingleton.h"

class cSceneController : public Library::DesignPattern::cSingleton<cSceneController> {
  ZEFRA_OBJECT(cSceneController)
  // The previous-scene stack; index 0 is the top.
  std::vector<std::string> m_PrevSceneNameList;
  // The scene being loaded, or loaded last.
  std::string NextSceneName = "Logo";

  // The top of the previous-scene stack; nothing when it is empty.
  std::optional<std::string> PrevSceneName() const;

  // Loads `name` at once in single mode (it takes effect at the end of this frame). With
  // `isRegisterPrevScene`, the current NextSceneName is pushed on the stack first. A name that no
  // scene has is refused: the engine logs an error and neither the stack nor NextSceneName changes, so
  // they keep describing the scene that is really shown. Answers whether the load was accepted.
  bool LoadLevel(const std::string& name, bool isRegisterPrevScene);
  // Loads the top of the stack without pushing, then pops it; nothing when the stack is empty or
  // its top is an empty name.
  void LoadPrevLevel();
};
