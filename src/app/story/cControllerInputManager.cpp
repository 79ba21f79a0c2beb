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
      .Operation("GetInputButtonOK", [](cControllerInputManager& self, int id) { return self.GetInputButtonOK(Id(id)); })
      .Operation("GetInputButtonCancel",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonCancel(Id(id)); })
      .Operation("CallControllerApplet", &cControllerInputManager::CallControllerApplet)
      .Operation("CallControllerAppletSolo", &cControllerInputManager::CallControllerAppletSolo);
}

ZEFRA_TYPE(cControllerExclusiveButton, engine::Behaviour) {
  type.Field("m_ControllerID", &cControllerExclusiveButton::m_ControllerID)
      .Operation("Check", [](cControllerExclusiveButton& self, int id) { return self.Check(Id(id)); })
      .Operation("SetControllerID", [](cControllerExclusiveButton& self, int id) { self.SetControllerID(Id(id)); });
}
