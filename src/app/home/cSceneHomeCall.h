#pragma once
// A button's way into the home scene from inside a template: templates cannot name objects outside
// themselves, so the home's panels (box selection, debug panel) put one of these beside each button
// and bind the button's click to Invoke, which calls the named operation of the current home scene.
//
//   - type: cSceneHomeCall
//     operation: DebugActionChange
//     argument: 2            # the int argument; omit with hasArgument: false
//     passObject: false      # true: the operation gets this object instead (OnClickLoginButton)
//
// Nothing happens outside the home scene. Main thread only.
#include <string>

#include "engine/core/Component.h"

class cSceneHomeCall : public engine::Behaviour {
  ZEFRA_OBJECT(cSceneHomeCall)

  std::string operation;
  int argument = 0;
  bool hasArgument = true;
  bool passObject = false;

  // False when there is no home scene or it has no such operation.
  bool Invoke();
  void OnClick() { Invoke(); }
};

// On the root of the home's debug panel: the panel exists in development builds only, so in any
// other build the object switches itself off when it is created.
class cSceneHomeDebugOnly : public engine::Behaviour {
  ZEFRA_OBJECT(cSceneHomeDebugOnly)
 protected:
  void OnCreate() override;
};
