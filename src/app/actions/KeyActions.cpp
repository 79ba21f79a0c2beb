#include "app/actions/KeyActions.h"

using engine::Input;
using engine::Key;

ZEFRA_TYPE(VQX_SendEventByMobileKey, engine::Action) {
  type.Field("mobileKey", &VQX_SendEventByMobileKey::mobileKey)
      .Field("sendEvent", &VQX_SendEventByMobileKey::sendEvent)
      .Field("storeResult", &VQX_SendEventByMobileKey::storeResult);
}
ZEFRA_TYPE(VQX_SendEventByMobileKeys, engine::Action) {
  type.Field("sendEventBack", &VQX_SendEventByMobileKeys::sendEventBack)
      .Field("storeResultBack", &VQX_SendEventByMobileKeys::storeResultBack)
      .Field("sendEventHome", &VQX_SendEventByMobileKeys::sendEventHome)
      .Field("storeResultHome", &VQX_SendEventByMobileKeys::storeResultHome)
      .Field("sendEventMenu", &VQX_SendEventByMobileKeys::sendEventMenu)
      .Field("storeResultMenu", &VQX_SendEventByMobileKeys::storeResultMenu);
}

void VQX_SendEventByMobileKey::Reset() {
  mobileKey = eMobileKey::Back;
  sendEvent = engine::FsmEvent();
  storeResult.Clear();
}

void VQX_SendEventByMobileKey::OnEnter() {
  isSettingKey = true;
  switch (mobileKey) {
    case eMobileKey::Back:
      key = Key::Back;
      break;  // the escape key on the desktop
    case eMobileKey::Home:
      key = Key::Home;
      break;
    case eMobileKey::Menu:
      key = Key::Menu;
      break;
    default:
      isSettingKey = false;
      Finish();
      break;
  }
}

void VQX_SendEventByMobileKey::OnUpdate() {
  if (!isSettingKey) {
    Finish();
    return;
  }
  const bool held = Input::GetKey(key);
  if (held) SendEvent(sendEvent);
  storeResult.Set(held);
}

void VQX_SendEventByMobileKeys::Reset() {
  sendEventBack = sendEventHome = sendEventMenu = engine::FsmEvent();
  storeResultBack.Clear();
  storeResultHome.Clear();
  storeResultMenu.Clear();
}

void VQX_SendEventByMobileKeys::OnUpdate() {
  const struct {
    Key key;
    const engine::FsmEvent& event;
    engine::FsmBool& store;
  } keys[] = {{Key::Back, sendEventBack, storeResultBack},
              {Key::Home, sendEventHome, storeResultHome},
              {Key::Menu, sendEventMenu, storeResultMenu}};
  for (const auto& k : keys) {
    const bool held = Input::GetKey(k.key);
    if (held) SendEvent(k.event);
    k.store.Set(held);
    if (held) return;
  }
}
