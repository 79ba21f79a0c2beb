#include "app/story/cControllerInputManager.h"

namespace {
using eControllerID = cControllerInputManager::eControllerID;
eControllerID Id(int value) { return static_cast<eControllerID>(value); }
}  // namespace

template <>
struct engine::EnumNames<cControllerInputManager::eControllerID> {
  static constexpr EnumName list[] = {
      {"Controller1", 1}, {"Controller2", 2}, {"Controller3", 3}, {"Controller4", 4}, {"ControllerMAX", 5}};
  static constexpr std::span<const EnumName> names{list};
};

// Operations take the controller id as its number (1 to 5).
ZEFRA_TYPE(cControllerInputManager, cBehaviourEx) {
  type.Field("最大接続数", &cControllerInputManager::最大接続数)
      .Field("現在の接続数", &cControllerInputManager::現在の接続数)
      .Field("時間計測モード", &cControllerInputManager::時間計測モード)
      .Field("m_DurationTime", &cControllerInputManager::m_DurationTime)
      .Operation("IsControllerOn", [](cControllerInputManager& self, int id) { return self.IsControllerOn(Id(id)); })
      .Operation("IsHandheldMode", &cControllerInputManager::IsHandheldMode)
      .Operation("GetInputStickL", [](cControllerInputManager& self, int id) { return self.GetInputStickL(Id(id)); })
      .Operation("CallControllerApplet", &cControllerInputManager::CallControllerApplet)
      .Operation("CallControllerAppletSolo", &cControllerInputManager::CallControllerAppletSolo);
  // Every button query by name: held, released this frame (Up) and pressed this frame (Down).
#define ZEFRA_CONTROLLER_BUTTON_OPS_(Name)                                                                         \
  type.Operation("GetInputButton" #Name,                                                                           \
                 [](cControllerInputManager& self, int id) { return self.GetInputButton##Name(Id(id)); })          \
      .Operation("GetInputButton" #Name "Up",                                                                      \
                 [](cControllerInputManager& self, int id) { return self.GetInputButton##Name##Up(Id(id)); })      \
      .Operation("GetInputButton" #Name "Down",                                                                    \
                 [](cControllerInputManager& self, int id) { return self.GetInputButton##Name##Down(Id(id)); });
  ZEFRA_CONTROLLER_BUTTON_OPS_(OK)
  ZEFRA_CONTROLLER_BUTTON_OPS_(Cancel)
  ZEFRA_CONTROLLER_BUTTON_OPS_(X)
  ZEFRA_CONTROLLER_BUTTON_OPS_(Y)
  ZEFRA_CONTROLLER_BUTTON_OPS_(L)
  ZEFRA_CONTROLLER_BUTTON_OPS_(R)
  ZEFRA_CONTROLLER_BUTTON_OPS_(Up)
  ZEFRA_CONTROLLER_BUTTON_OPS_(Right)
  ZEFRA_CONTROLLER_BUTTON_OPS_(Down)
  ZEFRA_CONTROLLER_BUTTON_OPS_(Left)
#undef ZEFRA_CONTROLLER_BUTTON_OPS_
}

ZEFRA_TYPE(cControllerExclusiveButton, engine::Behaviour) {
  type.Field("m_ControllerID", &cControllerExclusiveButton::m_ControllerID)
      .Operation("Check", [](cControllerExclusiveButton& self, int id) { return self.Check(Id(id)); })
      .Operation("SetControllerID", [](cControllerExclusiveButton& self, int id) { self.SetControllerID(Id(id)); });
}
