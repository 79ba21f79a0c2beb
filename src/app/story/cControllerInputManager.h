#pragma once
// Hand-held game controllers. This platform has none to read: the manager reports controller 1 as
// connected and no input at all, so that screens written for controllers run unchanged. The root
// object does not create the manager; scene data may carry cControllerExclusiveButton.
// Main thread only.
#include "app/frame/cSingleton.h"
#include "engine/core/Math.h"

class cControllerInputManager : public Library::DesignPattern::cSingleton<cControllerInputManager> {
  ZEFRA_OBJECT(cControllerInputManager)

  static constexpr int CONTROLLER_MAX = 5;
  const float remain_time = 5.0f;

  enum class eControllerID : int {
    Controller1 = 1,
    Controller2 = 2,
    Controller3 = 3,
    Controller4 = 4,
    ControllerMAX = 5
  };

  struct ControllerColors {
    engine::Color LeftColor;
    engine::Color RightColor;
  };

  engine::Color DEFAULT_CONTROLLER_COLOR{130.0f / 255, 130.0f / 255, 130.0f / 255, 1};
  int 最大接続数 = 0;    // maximum number of connected controllers
  int 現在の接続数 = 0;  // current number; set to 0 every frame
  bool 時間計測モード = false;
  float m_DurationTime = 0;

  bool IsControllerOn(eControllerID id, bool handheldCheck = false) const { return id == eControllerID::Controller1; }
  bool IsHandheldMode() const { return false; }
  engine::Vector2 GetInputStickL(eControllerID) const { return {}; }

  // Held, released this frame (Up) and pressed this frame (Down): never, on this platform.
  bool GetInputButtonOK(eControllerID) const { return false; }
  bool GetInputButtonOKUp(eControllerID) const { return false; }
  bool GetInputButtonOKDown(eControllerID) const { return false; }
  bool GetInputButtonCancel(eControllerID) const { return false; }
  bool GetInputButtonCancelUp(eControllerID) const { return false; }
  bool GetInputButtonCancelDown(eControllerID) const { return false; }
  bool GetInputButtonX(eControllerID) const { return false; }
  bool GetInputButtonXUp(eControllerID) const { return false; }
  bool GetInputButtonXDown(eControllerID) const { return false; }
  bool GetInputButtonY(eControllerID) const { return false; }
  bool GetInputButtonYUp(eControllerID) const { return false; }
  bool GetInputButtonYDown(eControllerID) const { return false; }
  bool GetInputButtonL(eControllerID) const { return false; }
  bool GetInputButtonLUp(eControllerID) const { return false; }
  bool GetInputButtonLDown(eControllerID) const { return false; }
  bool GetInputButtonR(eControllerID) const { return false; }
  bool GetInputButtonRUp(eControllerID) const { return false; }
  bool GetInputButtonRDown(eControllerID) const { return false; }
  bool GetInputButtonUp(eControllerID) const { return false; }
  bool GetInputButtonUpUp(eControllerID) const { return false; }
  bool GetInputButtonUpDown(eControllerID) const { return false; }
  bool GetInputButtonRight(eControllerID) const { return false; }
  bool GetInputButtonRightUp(eControllerID) const { return false; }
  bool GetInputButtonRightDown(eControllerID) const { return false; }
  bool GetInputButtonDown(eControllerID) const { return false; }
  bool GetInputButtonDownUp(eControllerID) const { return false; }
  bool GetInputButtonDownDown(eControllerID) const { return false; }
  bool GetInputButtonLeft(eControllerID) const { return false; }
  bool GetInputButtonLeftUp(eControllerID) const { return false; }
  bool GetInputButtonLeftDown(eControllerID) const { return false; }

  ControllerColors GetControllerColors(eControllerID) const {
    return {DEFAULT_CONTROLLER_COLOR, DEFAULT_CONTROLLER_COLOR};
  }
  // The controller set-up screen; this platform has none.
  void CallControllerApplet() {}
  void CallControllerAppletSolo() {}

 protected:
  void OnFrame() override { 現在の接続数 = 0; }
};

// Tags a button with the controller it belongs to.
class cControllerExclusiveButton : public engine::Behaviour {
  ZEFRA_OBJECT(cControllerExclusiveButton)

  cControllerInputManager::eControllerID m_ControllerID = cControllerInputManager::eControllerID::Controller1;

  bool Check(cControllerInputManager::eControllerID id) const { return id == m_ControllerID; }
  void SetControllerID(cControllerInputManager::eControllerID id) { m_ControllerID = id; }
};
