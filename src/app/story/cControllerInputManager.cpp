/*
 * Makes the controller manager and the button tag reachable by name for scene data and named
 * calls. Operations that take a controller receive it as a plain int, which a small lambda turns
 * into the enum before calling the typed method; methods without such a parameter are registered
 * directly. The name table for the enum is specialised ahead of the registrations. No input is
 * read here: the answers come from the inline methods of the class, to which each lambda merely
 * forwards.
 */
#include "app/story/cControllerInputManager.h"

namespace {
using eControllerID = cControllerInputManager::eControllerID;
// The cast does not check its range. The enum has int as its underlying type, so a number such as
// 9 is still a valid value; it simply equals none of the named controllers, and IsControllerOn
// answers false for it.
eControllerID Id(int value) { return static_cast<eControllerID>(value); }
}  // namespace

// This has to stand before anything that uses the names of eControllerID, because a template may
// not be specialised after it has been instantiated for the same type. Keep it above the
// registrations, one of which has a field of this enum.
template <>
struct engine::EnumNames<cControllerInputManager::eControllerID> {
  // The numbers repeat the enum's own values by hand and start at 1. A controller added to the
  // enum needs its entry here as well, with the same number.
  static constexpr EnumName list[] = {
      {"Controller1", 1}, {"Controller2", 2}, {"Controller3", 3}, {"Controller4", 4}, {"ControllerMAX", 5}};
  // The span only points at the list; both are static, so the view stays valid for the whole run.
  static constexpr std::span<const EnumName> names{list};
};

// Operations take the controller id as its number (1 to 5).
ZEFRA_TYPE(cControllerInputManager, cBehaviourEx) {
  // The first two names are Japanese both as members and as strings, and data that refers to these
  // fields must spell them in exactly the same way. The lambda for IsControllerOn passes the id
  // alone, so a call by name always runs with handheldCheck at its default of false. In the button
  // names the last word is the edge and the word before it the button: GetInputButtonUp asks
  // whether the up direction is held, GetInputButtonUpUp whether it was released, and
  // GetInputButtonUpDown whether it was pressed.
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
  type.Operation("GetInputButtonOK",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonOK(Id(id)); })
      .Operation("GetInputButtonOKUp",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonOKUp(Id(id)); })
      .Operation("GetInputButtonOKDown",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonOKDown(Id(id)); })
      .Operation("GetInputButtonCancel",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonCancel(Id(id)); })
      .Operation("GetInputButtonCancelUp",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonCancelUp(Id(id)); })
      .Operation("GetInputButtonCancelDown",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonCancelDown(Id(id)); })
      .Operation("GetInputButtonX", [](cControllerInputManager& self, int id) { return self.GetInputButtonX(Id(id)); })
      .Operation("GetInputButtonXUp",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonXUp(Id(id)); })
      .Operation("GetInputButtonXDown",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonXDown(Id(id)); })
      .Operation("GetInputButtonY", [](cControllerInputManager& self, int id) { return self.GetInputButtonY(Id(id)); })
      .Operation("GetInputButtonYUp",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonYUp(Id(id)); })
      .Operation("GetInputButtonYDown",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonYDown(Id(id)); })
      .Operation("GetInputButtonL", [](cControllerInputManager& self, int id) { return self.GetInputButtonL(Id(id)); })
      .Operation("GetInputButtonLUp",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonLUp(Id(id)); })
      .Operation("GetInputButtonLDown",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonLDown(Id(id)); })
      .Operation("GetInputButtonR", [](cControllerInputManager& self, int id) { return self.GetInputButtonR(Id(id)); })
      .Operation("GetInputButtonRUp",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonRUp(Id(id)); })
      .Operation("GetInputButtonRDown",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonRDown(Id(id)); })
      .Operation("GetInputButtonUp",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonUp(Id(id)); })
      .Operation("GetInputButtonUpUp",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonUpUp(Id(id)); })
      .Operation("GetInputButtonUpDown",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonUpDown(Id(id)); })
      .Operation("GetInputButtonRight",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonRight(Id(id)); })
      .Operation("GetInputButtonRightUp",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonRightUp(Id(id)); })
      .Operation("GetInputButtonRightDown",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonRightDown(Id(id)); })
      .Operation("GetInputButtonDown",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonDown(Id(id)); })
      .Operation("GetInputButtonDownUp",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonDownUp(Id(id)); })
      .Operation("GetInputButtonDownDown",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonDownDown(Id(id)); })
      .Operation("GetInputButtonLeft",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonLeft(Id(id)); })
      .Operation("GetInputButtonLeftUp",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonLeftUp(Id(id)); })
      .Operation("GetInputButtonLeftDown",
                 [](cControllerInputManager& self, int id) { return self.GetInputButtonLeftDown(Id(id)); });
}

// The tag stores one controller id and compares against it; it never asks the manager, so a match
// says nothing about whether that controller is connected.
ZEFRA_TYPE(cControllerExclusiveButton, engine::Behaviour) {
  // The field is registered with its enum type, unlike the operations below it, which take the
  // number: Check with 2 is true once SetControllerID was called with 2.
  type.Field("m_ControllerID", &cControllerExclusiveButton::m_ControllerID)
      .Operation("Check", [](cControllerExclusiveButton& self, int id) { return self.Check(Id(id)); })
      .Operation("SetControllerID", [](cControllerExclusiveButton& self, int id) { self.SetControllerID(Id(id)); });
}
