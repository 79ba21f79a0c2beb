#pragma once
// "Message": a per-user notice or an account lock from the login record, with an OK button. The
// scenes' state machines lead here; nothing in code loads it. Its OnFirstFrame does everything and
// does not run the base (no step scheduler, no domain set-up). Main thread only.
#include "app/scenes/cScene.h"

namespace engine {
class Text;
class Button;
}  // namespace engine

class cSceneMessage : public cScene {
  ZEFRA_OBJECT(cSceneMessage)

  // The user state of the login record.
  enum class eState : int { eLock = -1, eNormal = 0, eMessage = 1, eAlert = 2 };

  engine::Ref<engine::Text> m_txTitle;
  engine::Ref<engine::Text> m_txMessage;
  engine::Ref<engine::Button> m_btnOK;

  // What OK leads to, bound to m_btnOK by the first frame: the title at once (a locked account), or
  // "Main" through the transition scene (a notice or a warning).
  void OnLockOk();
  void OnNoticeOk();

 protected:
  void OnFirstFrame() override;
};
