#pragma once
// The first scene of every start, and where an expired login returns to. Its creation step is the
// scene base's, so the first logo of the process creates the root object and every manager. Its
// state machine shows the logo, waits until the save data has loaded (the title reads the saved
// UUID; without it the title would register a new account and overwrite the saved one), offers the
// environment buttons in development builds, and calls OnChangeScene_Login, which loads the title at
// once without the transition scene.
//
// OnFirstFrame does not run the base: the logo has no step scheduler and leaves the server domains
// unset, so that an environment button pressed here still decides them (the title's first frame
// sets them). Main thread only.
#include "app/scenes/cScene.h"

class cSceneLogo : public cScene {
  ZEFRA_OBJECT(cSceneLogo)

  // The title at once, "Logo" pushed on the previous-scene stack.
  void OnChangeScene_Login();
  // The environment buttons: the endpoint slots take that environment's pair, the web-page base
  // follows, then "TRANSITION".
  void OnUrlButton_dev();
  void OnUrlButton_stg();
  void OnUrlButton_exm();
  void OnUrlButton_rel();

  // For the state machine: whether the save data has finished loading, and whether this is a
  // development build (the environment buttons are offered only then).
  static bool IsSaveDataLoaded();
  static bool IsDevelopmentBuild();

 protected:
  void OnFirstFrame() override;
};
