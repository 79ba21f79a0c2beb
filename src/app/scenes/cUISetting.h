#pragma once
// A navigation bar: a top bar with the user's name and a shop button, and a bottom bar of scene
// buttons. A button handler names the next scene and sends "TRANSITION" to the bar's own state
// machine, whose authored states lead to ChangeScene, the immediate load.
//
// Objects addressed below the bar: "TopUI/Name" (a text label), "TopUI/Zuvik/ZuvikShop" (a button),
// "UnderUI/HomeButton/Image" and "UnderUI/ChallengeButton/Image" (the highlights of two bottom
// buttons). Any of them may be missing; what is missing is skipped. Main thread only.
#include <string>

#include "app/frame/cActor.h"

class cUISetting : public cActor {
  ZEFRA_OBJECT(cUISetting)
  std::string m_next_scene;  // what ChangeScene loads

  // Bottom bar. OnGotoHome also selects the home highlight for the next bar, at once.
  void OnGotoHome();      // "Main"
  void OnGotoGarage();    // "Garage"
  void OnGotoGreen();     // "ShopMenu"
  void OnGotoDiary();     // "TravelDiary"
  void OnGotoMenu();      // "Menu"
  void OnGotoMonetize();  // "IC_Shop"

  // Loads m_next_scene at once, keeping the current scene on the controller's previous-scene
  // stack. Nothing while no scene has been named or without a scene controller.
  void ChangeScene();
  // "TopUI/Name" shows the login user's name, when the label and the user data exist.
  void SetTopUI();
  // Only while the scene being loaded is "Main": the challenge highlight when the root's
  // MainTransition is Challenge, otherwise the home highlight; the other one off.
  void SetDownUIEffect();
  // Whether the shop button can be pressed.
  void SetTopUIButtonsEnabled(bool enabled);
  void SetTutorialButton() {}

  // Messages of the content-package manager are looked at and cause nothing.
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 protected:
  void OnFirstFrame() override;

 private:
  void GoTo(const char* scene);
};
