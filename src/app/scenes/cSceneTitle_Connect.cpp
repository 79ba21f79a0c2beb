// The title scene: login replies, user entry and update, and the account transfer.

#include "app/frame/CVal.h"
#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cSceneTitle.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/ui/cText.h"
#include "base/NumberFormat.h"
#include "engine/core/Application.h"
#include "engine/ui/InputField.h"

using S = cServerConnectManager;

namespace {

// Null until the preference manager, its user data and the basic record all exist, so each caller
// tests the result before using it.
std::shared_ptr<cUserDataInfo::cUserInfo> Basic() {
  return cSystem::PrefMgr && cSystem::PrefMgr->UserData ? cSystem::PrefMgr->UserData->Basic : nullptr;
}

}  // namespace

// 0 before a login reply filled the id, or when it is not a decimal number.
int cSceneTitle::BasicUserId() {
  auto basic = Basic();
  if (!basic || !basic->UserId) return 0;
  return base::ParseInteger<int>(*basic->UserId).value_or(0);
}

// ---- Login replies ------------------------------------------------------------------------------

void cSceneTitle::OnRegistration(const std::shared_ptr<S::cReceiveRegistration>& reply) {
  const auto& data = *reply->resultData;
  cSystem::SetServerResponseDate(data.responseDate.value_or(""));
  cSystem::PrefMgr->UserData->InitUserData(reply);
  auto& save = *cSystem::PrefMgr->SaveData;
  save.UUID = data.uuid.value_or("");
  save.UserID = data.userId;
  // Saved too: with status 0 the next start would take the user for an unknown one, clear the
  // closeness and skip the terms check.
  save.UserStatus = data.userStatus;
  // Saving comes after the id, UUID and status are set, so one write stores all three together.
  cSystem::PrefMgr->Save(nullptr);
  // Login counts as done here, yet IsLoginReady stays false until OnGetBaseUrl has run. NewsStep
  // needs only this flag, so it may send its request in between.
  m_LoginOk = true;
  cSystem::ServerMgr->Connect_GetBaseUrl(engine::Ref<cBehaviourEx>(this));
}

void cSceneTitle::OnAuthentication(const std::shared_ptr<S::cReceiveAuthentication>& reply) {
  // A reply without a result stores nothing and leaves m_LoginOk as it was.
  if (reply->resultData) {
    const auto& data = *reply->resultData;
    cSystem::SetServerResponseDate(data.responseDate.value_or(""));
    cSystem::PrefMgr->UserData->SetUserData(reply);
    cSystem::PrefMgr->SaveData->UserStatus = data.userStatus;
    cSystem::PrefMgr->Save(nullptr);
    // Status 2 or 3 opens popup 8, whose only button quits the app. m_LoginOk is not set, so the
    // login does not go on to the base address.
    if (data.userStatus == 2 || data.userStatus == 3)
      OnInitPopup(8);
    else
      m_LoginOk = true;
  }
  if (m_LoginOk) cSystem::ServerMgr->Connect_GetBaseUrl(engine::Ref<cBehaviourEx>(this));
}

void cSceneTitle::OnGetBaseUrl(const std::shared_ptr<S::cReceiveGetBaseUrl>& reply) {
  const auto& data = *reply->resultData;
  cSystem::SetServerResponseDate(data.responseDate.value_or(""));
  // The reply holds only the tail of the address. Without one, the address is URL_RESOURCE alone
  // and the login still completes.
  cSystem::m_UrlResource = CVal::URL_RESOURCE + data.baseUrl.value_or("");
  m_BaseUrlOk = true;
}

// NewsStep calls this on every poll while it waits for the login, so repeated calls must be
// harmless: once m_Setuzoku is cleared, the first test returns until the login has been asked for
// again.
void cSceneTitle::ResumeLogin() {
  if (IsLoginReady() || !m_Setuzoku) return;  // through, or not asked for yet
  if (cSystem::m_WebViewEnable || CurrentPopupCount() > 0) return;
  if (cSystem::ServerMgr && (cSystem::ServerMgr->RequestCount() > 0 || cSystem::ServerMgr->NotifyCount() > 0)) return;
  // Both flags go back together. A login that got as far as m_LoginOk but never received its base
  // address starts over from getInfo.
  m_LoginOk = m_BaseUrlOk = false;
  m_Setuzoku = false;  // the next frame asks for getInfo again
}

// ---- First start, user entry, user update -------------------------------------------------------

void cSceneTitle::CheckFirstStart() {
  // A missing login record counts as a first start, just like progress 0: both send SWITCH_1, but
  // the tutorial flags are reset only when the record exists.
  const auto login = cSystem::PrefMgr ? cSystem::PrefMgr->UserData->Login : nullptr;
  if (login && login->ProgressNum != 0) {
    TransitionFSM("TRANSITION");
    return;
  }
  if (login) cSystem::PrefMgr->SaveData->ResetTutorialFlag();
  TransitionFSM("SWITCH_1");
}

// During a step's first call this only returns true: no event goes out, and the flag and the id
// stay untouched. Later, both are reset before the event, so a step started by that event finds
// the flag set and its own id is not overwritten.
bool cSceneTitle::FinishStep(bool firstCall, const std::string& event) {
  if (firstCall) return true;
  m_FsmInvokeInit = true;
  m_NowRoutineId = ROUTINE_ID_NONE;
  TransitionFSM(event);
  return true;
}

void cSceneTitle::Action_ToSetUserInfo() {
  if (auto basic = Basic()) basic->AgreementFlag = 1;
  // The id is read before PlayRoutine because the step captures it, while the return value comes
  // too late for that.
  const int id = m_nCoIdCounter;
  m_NowRoutineId = PlayRoutine([this, id] { return UserEntryStep(id); });
}

bool cSceneTitle::UserEntryStep(int id) {
  const bool firstCall = IsFirstActionRoutine(id);
  if (m_FsmInvokeInit) {
    auto basic = Basic();
    // The record is taken fresh: an older reply left in it must not end this step.
    m_ConnectInfo.Reset();
    // Without a basic record the request carries id 0, no name and agreement 0. The platform
    // number is 2 for IPhonePlayer and 1 for everything else.
    cSystem::ServerMgr->Connect_UserEntry(
        engine::Ref<cBehaviourEx>(this), BasicUserId(), basic ? std::optional<std::string>(basic->Name) : std::nullopt,
        engine::Application::Platform() == "IPhonePlayer" ? 2 : 1, basic ? basic->AgreementFlag : 0);
    m_FsmInvokeInit = false;
  }
  // As matches the exact stored type, so an error text or another call's reply gives null and the
  // step keeps polling.
  if (!m_ConnectInfo.As<S::cReceiveUserEntry>()) return false;
  m_ConnectInfo.Reset();
  auto basic = Basic();
  BehaviorLog(100001, "ユーザー登録_name[" + (basic ? basic->Name : std::string()) + "]");
  return FinishStep(firstCall, "TRANSITION");
}

void cSceneTitle::Action_ToUpdateUserInfo() {
  auto basic = Basic();
  // With no record or no repair mark there is nothing to report, and the machine moves on without
  // a request.
  if (!basic || basic->ResourceForceRepair == 0) {
    TransitionFSM("TRANSITION");
    return;
  }
  // Cleared before the step starts, so the record it sends already holds 0. A failed call does not
  // set the mark again here.
  basic->ResourceForceRepair = 0;
  const int id = m_nCoIdCounter;
  m_NowRoutineId = PlayRoutine([this, id] { return UpdateUserInfoStep(id); });
}

bool cSceneTitle::UpdateUserInfoStep(int id) {
  const bool firstCall = IsFirstActionRoutine(id);
  if (m_FsmInvokeInit) {
    m_ConnectInfo.Reset();
    cSystem::ServerMgr->Connect_SaveUserInfo<cUserDataInfo::cUserInfo>(engine::Ref<cBehaviourEx>(this), Basic());
    m_FsmInvokeInit = false;
  }
  if (!m_ConnectInfo.As<S::cReceiveSaveUserInfo>()) return false;
  m_ConnectInfo.Reset();
  return FinishStep(firstCall, "TRANSITION");
}

// ---- Account transfer ---------------------------------------------------------------------------

void cSceneTitle::SetRegistCode() {
  if (!m_RegistCode) return;
  auto basic = Basic();
  const bool known = basic && basic->TakeoverCode && !basic->TakeoverCode->empty();
  m_RegistCode->SetMessage(known ? *basic->TakeoverCode : std::string(NO_TAKEOVER_CODE));
}

void cSceneTitle::OnClickRegistSendButton() {
  const std::string code = m_PassWord ? m_PassWord->text : std::string();
  const std::string pass = m_PassWordReSet ? m_PassWordReSet->text : std::string();
  // Both fields must be filled and equal: "abc" with "abc" starts the transfer, while "abc" with
  // "abd" or two empty fields send SWITCH_1.
  if (!code.empty() && !pass.empty() && code == pass)
    Action_ToSetRegistInfo();
  else
    TransitionFSM("SWITCH_1");
}

void cSceneTitle::Action_ToSetRegistInfo() {
  if (!m_PassWord || !m_PassWordReSet || m_PassWord->text.empty() || m_PassWordReSet->text.empty()) {
    TransitionFSM("SWITCH_1");
    return;
  }
  BehaviorLog(110001, "引継ぎ：遷移");
  // Set explicitly, so the request goes out even if an earlier step left the flag cleared.
  m_FsmInvokeInit = true;
  const int id = m_nCoIdCounter;
  m_NowRoutineId = PlayRoutine([this, id] { return TransferStep(id); });
}

bool cSceneTitle::TransferStep(int id) {
  const bool firstCall = IsFirstActionRoutine(id);
  if (m_FsmInvokeInit) {
    m_ConnectInfo.Reset();
    if (auto basic = Basic()) {
      cSystem::ServerMgr->Connect_UserChange(engine::Ref<cBehaviourEx>(this), basic->UserId.value_or(""),
                                             m_PassWord ? m_PassWord->text : std::string(),
                                             m_PassWordReSet ? m_PassWordReSet->text : std::string());
      BehaviorLog(110002, "引継ぎ：通信");
    } else {
      TransitionFSM("TRANSITION");
    }
    m_FsmInvokeInit = false;
  }
  auto reply = m_ConnectInfo.As<S::cReceiveUserChange>();
  if (!reply) return false;
  m_ConnectInfo.Reset();
  // Codes 37001 and 37002 lead back through SWITCH_1; a reply with any other code takes SWITCH_2.
  if (reply->code == API_INPUT_ERROR || reply->code == API_TAKEOVER) return FinishStep(firstCall, "SWITCH_1");
  if (!firstCall) BehaviorLog(110003, "データ移行");
  return FinishStep(firstCall, "SWITCH_2");
}

void cSceneTitle::OnUserChangeServerError(const Library::DesignPattern::cSubjectData::cData& message) {
  auto entry = std::make_shared<S::cReceiveUserChangeEntry>();
  // Slot 1 holds the text, 2 the request result and 3 the error code. A slot that yields null
  // leaves that field at its default.
  if (const int* request = message.Get<int>(2)) entry->result = *request;
  if (const int* code = message.Get<int>(3)) entry->code = *code;
  if (const auto* text = message.Get<std::string>(1)) entry->message = *text;
  m_ConnectInfo.Type = eConnectType::UserChange;
  m_ConnectInfo.Data = entry;
  m_ConnectInfo.IsConnect = true;
  if (cSystem::ConnectMgr) cSystem::ConnectMgr->PauseNetwork = false;
  // While the step is still in its first call, the error is only stored: nothing is stopped and no
  // event is sent.
  if (m_NowRoutineId == ROUTINE_ID_NONE || !IsFirstActionRoutine(m_NowRoutineId)) {
    EndFailedStep();
    TransitionFSM("SWITCH_1");
  }
}

void cSceneTitle::EndFailedStep() {
  // The failed call's step ends here: left running it would keep the shared send flag cleared, and
  // the next step of the scene would never send its request.
  if (m_NowRoutineId != ROUTINE_ID_NONE && IsFirstActionRoutine(m_NowRoutineId)) return;
  // The routine is stopped before its id is forgotten, since the id is the only handle to it.
  if (m_NowRoutineId != ROUTINE_ID_NONE) StopRoutine(m_NowRoutineId);
  m_NowRoutineId = ROUTINE_ID_NONE;
  m_FsmInvokeInit = true;
}
