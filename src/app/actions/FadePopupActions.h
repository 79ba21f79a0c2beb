#pragma once
// A screen fade and the general-purpose popup from a state. Both finish on entry once started; the
// fade sends `finishEvent` to the owning machine when it completes, whatever state the machine is in
// by then, and a popup button sends its event whenever it is clicked.
#include <string>

#include "app/scenes/cPopup.h"
#include "engine/anim/Ease.h"
#include "engine/fsm/Action.h"

// Shared fields of the two fades: the object carrying the cFade, its colour (none: black),
// duration and delay in seconds, easing and the completion event.
class VQX_FadeBase : public engine::Action {
  ZEFRA_OBJECT(VQX_FadeBase)
  engine::FsmObject sceneObject;
  engine::FsmColor fadeColor;
  engine::FsmFloat time = 0.5f;
  engine::FsmFloat delay = 0.0f;
  engine::EaseType easeType = engine::EaseType::Linear;
  engine::FsmEvent finishEvent;

  void Reset() override;

 protected:
  // Sets the fade up from the fields; false when the object has no cFade (nothing happens then and
  // the action does not finish).
  bool Start(const engine::Ref<engine::SceneObject>& object, bool fadeOut);
};

// Covers the screen. Without an object, a copy of the built-in "Template/UI/Fade" is made (one per
// entry; it stays in the scene) and its child "Image" fades.
class VQX_FadeOut : public VQX_FadeBase {
  ZEFRA_OBJECT(VQX_FadeOut)
  void OnEnter() override;
};

// Uncovers the screen. Without an object nothing happens and the action does not finish.
class VQX_FadeIn : public VQX_FadeBase {
  ZEFRA_OBJECT(VQX_FadeIn)
  void OnEnter() override;
};

// Opens the current scene's general-purpose popup with the configured texts and buttons; each
// button click sends its event to the owning machine (the event-target fields are kept with the
// graph but not used). Without a scene or a popup template nothing happens and the action does not
// finish.
class VQX_OpenPopup : public engine::Action {
  ZEFRA_OBJECT(VQX_OpenPopup)
  cPopup::ePopType isMoment = cPopup::ePopType::ScaleFade;
  engine::FsmFloat height = cPopup::MIN_HEIGHT;
  engine::FsmBool autoResizeHeight = false;  // true: the popup's own height, not `height`
  engine::FsmBool enableCaption = true;
  engine::FsmString caption = std::string();
  engine::FsmBool enableBody = true;
  engine::FsmString body = std::string();
  engine::FsmBool visibleLeftButton = true;
  engine::FsmString leftButtonText = std::string("Yes!");
  engine::FsmEventTarget leftButtonEventTarget;
  engine::FsmEvent leftButtonEvent;
  engine::FsmBool visibleRightButton = true;
  engine::FsmString rightButtonText = std::string("No...");
  engine::FsmEventTarget rightButtonEventTarget;
  engine::FsmEvent rightButtonEvent;
  engine::FsmBool visibleCloseButton = true;
  engine::FsmEventTarget closeButtonEventTarget;
  engine::FsmEvent closeButtonEvent;

  void Reset() override;
  void OnEnter() override;
};
