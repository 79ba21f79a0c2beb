#pragma once
// The device's back, home and menu keys as events of the owning machine. Both actions run for as
// long as their state is active and send their event in every frame while the key is held.
#include "engine/core/Input.h"
#include "engine/fsm/Action.h"

class VQX_SendEventByMobileKey : public engine::Action {
  ZEFRA_OBJECT(VQX_SendEventByMobileKey)
  enum class eMobileKey { Back = 0, Home = 1, Menu = 2 };

  eMobileKey mobileKey = eMobileKey::Back;
  engine::FsmEvent sendEvent;
  engine::FsmBool storeResult;  // whether the key is held this frame

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

  engine::Key key = engine::Key::Back;
  bool isSettingKey = false;
};

// Back, then home, then menu: the first key held in a frame sends its event and stores true, and the
// keys after it are not tested (their stored values stay).
class VQX_SendEventByMobileKeys : public engine::Action {
  ZEFRA_OBJECT(VQX_SendEventByMobileKeys)
  engine::FsmEvent sendEventBack;
  engine::FsmBool storeResultBack;
  engine::FsmEvent sendEventHome;
  engine::FsmBool storeResultHome;
  engine::FsmEvent sendEventMenu;
  engine::FsmBool storeResultMenu;

  void Reset() override;
  void OnUpdate() override;
};

namespace engine {
template <>
struct EnumNames<VQX_SendEventByMobileKey::eMobileKey> {
  static constexpr EnumName list[] = {{"Back", 0}, {"Home", 1}, {"Menu", 2}};
  static constexpr std::span<const EnumName> names{list};
};
}  // namespace engine
