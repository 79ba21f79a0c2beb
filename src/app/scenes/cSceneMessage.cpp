/*
 * Turns the user state of the login record into a title, a message and an OK action, all in the
 * first frame. The handlers are attached by name, so the strings chosen in the switch must match
 * the operations registered below.
 */
#include "app/scenes/cSceneMessage.h"

#include <fmt/format.h>

#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cSceneController.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

ZEFRA_TYPE(cSceneMessage, cScene) {
  type.Field("m_txTitle", &cSceneMessage::m_txTitle)
      .Field("m_txMessage", &cSceneMessage::m_txMessage)
      .Field("m_btnOK", &cSceneMessage::m_btnOK)
      .Operation("OnLockOk", &cSceneMessage::OnLockOk)
      .Operation("OnNoticeOk", &cSceneMessage::OnNoticeOk);
}

namespace {
// The behaviour-log action of a shown notice.
constexpr int kNoticeShownAction = 121001;
}  // namespace

void cSceneMessage::OnFirstFrame() {
  std::shared_ptr<cUserDataInfo::cLoginInfo> login;
  if (cSystem::PrefMgr && cSystem::PrefMgr->UserData) login = cSystem::PrefMgr->UserData->Login;
  // Without a login record the state counts as normal: no title is set and no handler is added.
  const int state = login ? login->UserState : static_cast<int>(eState::eNormal);
  const char* title = nullptr;
  const char* onOk = nullptr;
  // The enum's underlying type is int, so a value outside the listed ones, such as 7, is a valid
  // cast and lands in the default branch.
  switch (static_cast<eState>(state)) {
    case eState::eLock:
      title = "アカウントロック";
      onOk = "OnLockOk";
      break;
    case eState::eMessage:
      title = "お知らせ";
      onOk = "OnNoticeOk";
      break;
    case eState::eAlert:
      title = "警告";
      onOk = "OnNoticeOk";
      break;
    default:
      break;  // only the scene file's own listeners act
  }
  if (title && m_txTitle) m_txTitle->SetText(title);
  // Added to the button's list, so listeners from the scene file stay in place beside it.
  if (onOk && m_btnOK) m_btnOK->onClick.entries.push_back({engine::Ref<engine::Object>(this), onOk, {}});
  // Written even when there is no message, so placeholder text from the scene file does not
  // remain.
  if (m_txMessage) m_txMessage->SetText(login && login->Message ? *login->Message : std::string());
  cSystem::SetBehaviorLog(
      kNoticeShownAction,
      fmt::format("ユーザー個別お知らせ表示_user_state[{}] notice [{}]", state, login ? login->MessageIdx : 0), true);
}

void cSceneMessage::OnLockOk() {
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel("Title", true);
}

void cSceneMessage::OnNoticeOk() {
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadScene("Main", true, true, false);
}
