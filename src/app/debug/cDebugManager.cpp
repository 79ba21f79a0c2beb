// The debug manager: set-up, the screen and its entry button, the save-data section and the
// manager's own request queue.
#include "app/debug/cDebugManager.h"

#include <algorithm>

#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/frame/cUnixTimeUtility.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cPreferenceManager.h"
#include "base/NumberFormat.h"
#include "engine/core/Application.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

using Library::Common::cUnixTimeUtility;
using Library::Common::qbzDefine;

ZEFRA_TYPE(cDebugManager, cBehaviourEx) {
  type.Operation("OnTutorialNameEntrySkip_Changed", &cDebugManager::OnTutorialNameEntrySkip_Changed)
      .Operation("SetTutorialAllFlag_Click", &cDebugManager::SetTutorialAllFlag_Click)
      .Operation("OnDebugMenu", &cDebugManager::OnDebugMenu)
      .Operation("OnSaveSaveData_Clicked", &cDebugManager::OnSaveSaveData_Clicked)
      .Operation("OnToggleChange_Window", &cDebugManager::OnToggleChange_Window)
      .Operation("OnActive_ForceFlag", &cDebugManager::OnActive_ForceFlag)
      .Operation("OnForceFlag", &cDebugManager::OnForceFlag)
      .Operation("OnForceFlagOwnEvent_Changed", &cDebugManager::OnForceFlagOwnEvent_Changed)
      .Operation("OnForceFlagComEvent_Changed", &cDebugManager::OnForceFlagComEvent_Changed)
      .Operation("OnForceFlagOwnEvent_Click", &cDebugManager::OnForceFlagOwnEvent_Click)
      .Operation("OnForceFlagComEvent_Click", &cDebugManager::OnForceFlagComEvent_Click)
      .Operation("OnCrashReportPage_Click", &cDebugManager::OnCrashReportPage_Click)
      .Operation("OnDebugButton", &cDebugManager::OnDebugButton);
}

// The screen's controls call these by name; each forwards to the manager when it exists.
ZEFRA_TYPE(cDebugScreen, cBehaviourEx) {
  using M = engine::Ref<cDebugManager>;
  // SetTutorialAllFlag_Click, OnDebugMenu and the two force flag _Click operations are registered
  // on the manager only, so a control bound to this screen cannot reach them by name.
  type.Field("m_SaveDataSetting", &cDebugScreen::m_SaveDataSetting)
      .Field("m_WindowSetting", &cDebugScreen::m_WindowSetting)
      .Field("m_ForceFlagSetting", &cDebugScreen::m_ForceFlagSetting)
      .Field("m_CrashReportSetting", &cDebugScreen::m_CrashReportSetting)
      .Field("m_Menu", &cDebugScreen::m_Menu)
      .Operation("OnTutorialNameEntrySkip_Changed",
                 [](cDebugScreen&, bool v) {
                   if (M m = cSystem::DebugMgr) m->OnTutorialNameEntrySkip_Changed(v);
                 })
      .Operation("OnToggleChange_Window",
                 [](cDebugScreen&, bool v) {
                   if (M m = cSystem::DebugMgr) m->OnToggleChange_Window(v);
                 })
      .Operation("OnForceFlagOwnEvent_Changed",
                 [](cDebugScreen&, bool v) {
                   if (M m = cSystem::DebugMgr) m->OnForceFlagOwnEvent_Changed(v);
                 })
      .Operation("OnForceFlagComEvent_Changed",
                 [](cDebugScreen&, bool v) {
                   if (M m = cSystem::DebugMgr) m->OnForceFlagComEvent_Changed(v);
                 })
      .Operation("OnForceFlag",
                 [](cDebugScreen&, float v) {
                   if (M m = cSystem::DebugMgr) m->OnForceFlag(v);
                 })
      .Operation("OnCrashReportPage_Click",
                 [](cDebugScreen&, int v) {
                   if (M m = cSystem::DebugMgr) m->OnCrashReportPage_Click(v);
                 })
      .Operation("OnSaveSaveData_Clicked",
                 [](cDebugScreen&) {
                   if (M m = cSystem::DebugMgr) m->OnSaveSaveData_Clicked();
                 })
      .Operation("OnActive_ForceFlag",
                 [](cDebugScreen&) {
                   if (M m = cSystem::DebugMgr) m->OnActive_ForceFlag();
                 })
      .Operation("OnDebugButton", [](cDebugScreen&) {
        if (M m = cSystem::DebugMgr) m->OnDebugButton();
      });
}

ZEFRA_TYPE(cDebugEntry, cBehaviourEx) { type.Operation("Open", &cDebugEntry::Open); }

ZEFRA_TYPE(BhvForceFlag, cBehaviourEx) { type.Operation("OnEndEdit_SgrkTurn", &BhvForceFlag::OnEndEdit_SgrkTurn); }

namespace {

constexpr std::string_view kScreenTemplate = "Template/Debug/DebugScreen";
constexpr std::string_view kButtonTemplate = "Template/Debug/DebugButton";

// Tests for a shared bit, so other bits set in `flags` do not matter; a `bit` of zero gives false.
bool Has(cDebugManager::eInitFlag flags, cDebugManager::eInitFlag bit) {
  return (static_cast<std::uint32_t>(flags) & static_cast<std::uint32_t>(bit)) != 0;
}

}  // namespace

// ---- Creation and the screen ------------------------------------------------------------------------

void cDebugManager::OnCreate() {
  cBehaviourEx::OnCreate();
  // The callback stays with Debug after this method returns, so it holds a Ref and tests it on
  // each call instead of relying on a bare `this`.
  engine::Ref<cDebugManager> self(this);
  Debug::SetWindow([self](Debug::eLevel level, const std::string& text) {
    if (!self) return;
    switch (level) {
      case Debug::eLevel::Log:
        self->AddLog(text);
        break;
      case Debug::eLevel::Warning:
        self->AddLogWarning(text);
        break;
      case Debug::eLevel::Error:
        self->AddLogError(text);
        break;
    }
  });
  // The log callback above is set in every build, but the screen and entry button are built only
  // in development builds. Elsewhere no template fills the controls, which is why the methods
  // below test them for null.
  if (engine::Application::IsDevelopmentBuild()) BuildScreen();
}

void cDebugManager::BuildScreen() {
  // Each template is optional and handled on its own: a missing screen does not stop the entry
  // button from being made.
  if (engine::Resources::Exists(kScreenTemplate)) {
    if (auto screen = engine::Resources::Load<engine::Template>(kScreenTemplate)) {
      // Made as a child of the manager, so switching the manager's object on or off in
      // OnDebugButton shows or hides the screen with it.
      auto object = engine::SceneObject::Instantiate(*screen, &transform());
      if (auto holder = object ? object->GetComponent<cDebugScreen>() : engine::Ref<cDebugScreen>()) {
        // The records are copied out of the holder, so from here on the manager works on its own
        // copies. Action_InitSaveData initialises them later; copying again after that would
        // overwrite the initialised state.
        m_SaveDataSetting = holder->m_SaveDataSetting;
        m_WindowSetting = holder->m_WindowSetting;
        m_ForceFlagSetting = holder->m_ForceFlagSetting;
        // The chat settings are the installation's; only the labels come from the screen.
        m_CrashReportSetting.m_CrashReportSystemInfo = holder->m_CrashReportSetting.m_CrashReportSystemInfo;
        m_CrashReportSetting.m_CrashReportTime = holder->m_CrashReportSetting.m_CrashReportTime;
        m_CrashReportSetting.m_CrashReportBody = holder->m_CrashReportSetting.m_CrashReportBody;
        m_CrashReportSetting.m_CrashReportPage = holder->m_CrashReportSetting.m_CrashReportPage;
        m_Menu = holder->m_Menu;
      }
    }
  }
  if (engine::Resources::Exists(kButtonTemplate)) {
    if (auto button = engine::Resources::Load<engine::Template>(kButtonTemplate)) {
      // The button has no parent, so it stays usable while the manager's object is inactive. For
      // the same reason it must be kept across scenes here and destroyed by hand in OnRemove.
      m_EntryButton = engine::SceneObject::Instantiate(*button);
      if (m_EntryButton) m_EntryButton->KeepAcrossScenes();
    }
  }
}

void cDebugManager::OnRemove() {
  if (m_EntryButton) engine::Object::Destroy(m_EntryButton.get());
  cBehaviourEx::OnRemove();
}

void cDebugManager::OnDebugButton() {
  // An inactive manager is switched on with its menu open, whatever state the menu was in. An
  // active one only flips the menu, and closing it returns before the refresh calls, which matter
  // only for a menu about to be seen.
  if (!sceneObject().ActiveSelf()) {
    sceneObject().SetActive(true);
    if (m_Menu) m_Menu->SetActive(true);
  } else {
    if (!m_Menu) return;
    m_Menu->SetActive(!m_Menu->ActiveSelf());
    if (!m_Menu->ActiveSelf()) return;
  }
  OnDebugMenu();
  OnActive_ForceFlag();
}

void cDebugEntry::Open() {
  if (auto manager = cSystem::DebugMgr) manager->OnDebugButton();
}

// ---- Set-up and frames --------------------------------------------------------------------------------

void cDebugManager::OnFirstFrame() {
  cBehaviourEx::OnFirstFrame();
  // The three routines run side by side. The request loop does not wait for the save data, so
  // posts can be sent before the set-up is complete.
  StartRoutine(Action_InitCheck());
  StartRoutine(Action_InitSaveData());
  StartRoutine(Action_RequestLoop());
}

void cDebugManager::OnFrame() { m_WindowSetting.OnFrame(engine::Time::DeltaTime()); }

engine::Routine cDebugManager::Action_InitCheck() {
  while (!Has(m_InitFlag, eInitFlag::SaveData)) co_await engine::NextFrame{};
}

engine::Routine cDebugManager::Action_InitSaveData() {
  // The five setting records are members here, so none can be missing.
  while (!cSystem::PrefMgr || !cSystem::PrefMgr->IsLoadedSaveData) co_await engine::NextFrame{};
  // Refresh reads the tutorial flag from the save data, so it has to come after the wait above.
  m_SaveDataSetting.Refresh();
  m_WindowSetting.Initialize();
  engine::Ref<cDebugManager> self(this);
  m_CrashReportSetting.LoadChatSettings();
  // The record gets a way to queue posts without knowing the manager. The Ref is tested because
  // the callback can be called long after this routine has ended.
  m_CrashReportSetting.Initialize([self](std::shared_ptr<cConnectInfo> info) {
    if (self) self->RequestConnect(std::move(info));
  });
  // Set last, since Action_InitCheck takes this bit to mean that all the steps above are done. It
  // is OR-ed in to keep bits already set.
  m_InitFlag =
      static_cast<eInitFlag>(static_cast<std::uint32_t>(m_InitFlag) | static_cast<std::uint32_t>(eInitFlag::SaveData));
}

// ---- Save data ------------------------------------------------------------------------------------------

void cDebugManager::cSaveDataSetting::Refresh() {
  if (!m_TutorialNameEntrySkip || !cSystem::PrefMgr || !cSystem::PrefMgr->SaveData) return;
  // The toggle only mirrors the save data here; a notifying setter could run
  // OnTutorialNameEntrySkip_Changed and write the flag straight back.
  m_TutorialNameEntrySkip->SetIsOnWithoutNotify(
      cSystem::PrefMgr->SaveData->IsTutorialFinished(qbzDefine::eTutorialType::NameEntry));
}

void cDebugManager::SetTutorialFlag(qbzDefine::eTutorialType type, bool flag) {
  // Does nothing until the save data exists. No Save is requested here; OnSaveSaveData_Clicked
  // does that.
  if (!cSystem::PrefMgr || !cSystem::PrefMgr->SaveData) return;
  if (flag)
    cSystem::PrefMgr->SaveData->AddTutorialFlag(type);
  else
    cSystem::PrefMgr->SaveData->RemoveTutorialFlag(type);
}

void cDebugManager::OnTutorialNameEntrySkip_Changed(bool value) {
  SetTutorialFlag(qbzDefine::eTutorialType::NameEntry, value);
}

void cDebugManager::SetTutorialAllFlag_Click(bool flag) {
  // Writes no flag itself: it uses the notifying setter, so the save data changes only through the
  // toggle's change event. Without the toggle the call does nothing.
  if (m_SaveDataSetting.m_TutorialNameEntrySkip) m_SaveDataSetting.m_TutorialNameEntrySkip->SetIsOn(flag);
}

void cDebugManager::OnDebugMenu() { m_SaveDataSetting.Refresh(); }

void cDebugManager::OnSaveSaveData_Clicked() {
  if (cSystem::PrefMgr) cSystem::PrefMgr->Save([] {});
}

// ---- The window toggles ------------------------------------------------------------------------------

void cDebugManager::OnToggleChange_Window(bool value) {
  // One handler serves all the window toggles and is told only the new value, so the toggle is
  // identified by what the event system has selected. With nothing selected the change is ignored.
  auto* events = engine::EventSystem::Current();
  engine::SceneObject* selected = events ? events->CurrentSelectedGameObject() : nullptr;
  if (!selected) return;
  engine::Transform* parent = selected->transform().Parent();
  // The setting is named by the toggle's parent object: a toggle under "ShowDebugLog" stores
  // IsShowDebugLog and switches that window. Renaming such an object in the scene breaks the link,
  // as an unknown name falls through without storing anything.
  const std::string name = parent ? parent->sceneObject().name : selected->name;
  auto store = [&](DbgVal::S32 id) { DbgEnv::S32sv(id, "=", value ? 1 : 0); };
  auto& w = m_WindowSetting;
  if (name == "ShowAllocator") {
    store(DbgVal::S32::IsShowAllocator);
    w.ShowAllocator(value);
  } else if (name == "ShowDebugLog") {
    store(DbgVal::S32::IsShowDebugLog);
    w.ShowDebugLog(value);
  } else if (name == "ShowManagerInfo") {
    store(DbgVal::S32::IsShowManagerInfo);
    w.ShowManagerInfo(value);
  } else if (name == "ShowUserInfo") {
    store(DbgVal::S32::IsShowUserInfo);
    w.ShowUserInfo(value);
  } else if (name == "ShowConnectInfo") {
    store(DbgVal::S32::IsShowConnectInfo);
    w.ShowConnectInfo(value);
  } else if (name == "図鑑All") {
    // This one is a stored value only; there is no window to switch.
    store(DbgVal::S32::図鑑All);
  }
}

// ---- The request queue ---------------------------------------------------------------------------------

void cDebugManager::RequestConnect(std::shared_ptr<cConnectInfo> info) {
  // Only appends; Action_RequestLoop does the sending, so this may be called before the connection
  // manager exists. A null post is dropped here because the loop dereferences entries without
  // testing them.
  if (info) m_ConnectInfo.push_back(std::move(info));
}

engine::Routine cDebugManager::Action_RequestLoop() {
  for (;;) {
    // m_MoveNext is false while a post is in flight, so at most one is out at a time.
    // FinishInFlight sets it to true again.
    while (cSystem::ConnectMgr && !m_ConnectInfo.empty() && m_MoveNext) {
      // Due from its start time on (not only after it), so that posts queued together keep their order.
      if (cUnixTimeUtility::GetDateTimeNow() < m_ConnectInfo.front()->StartTime) {
        // Not due yet: the others go first.
        co_await engine::NextFrame{};
        // The queue may have changed during the wait, and rotating an empty one would step past
        // its end.
        if (m_ConnectInfo.empty() || !m_MoveNext) break;
        // Moves the post that is not due to the back: A, B, C becomes B, C, A. Each such step
        // costs one frame, and a lone post is simply checked again every frame.
        std::rotate(m_ConnectInfo.begin(), m_ConnectInfo.begin() + 1, m_ConnectInfo.end());
        continue;
      }
      // The state is set before ReserveRequest because Notify ignores messages while m_InFlight is
      // empty, and a message could arrive during that call. The post itself stays in m_ConnectInfo
      // until FinishInFlight erases it.
      m_MoveNext = false;
      m_InFlight = m_ConnectInfo.front();
      engine::Ref<cBehaviourEx> self(this);
      cSystem::ConnectMgr->ReserveRequest(self, cConnectionManager::tagConnectConfig::Create());
      // ReserveRequest's result is not used, so the transfer is found by looking for this manager
      // among the observers. If none matches, the handle stays empty and the check after the next
      // frame counts the post as failed.
      m_InFlightItem = {};
      for (const auto& item : cSystem::ConnectMgr->m_ConnectInfo)
        if (item && std::find(item->m_lpObserver.begin(), item->m_lpObserver.end(), self) != item->m_lpObserver.end())
          m_InFlightItem = item;
    }
    // Reached when there is nothing to send or a post is out; without this wait the outer loop
    // would never give the frame back.
    co_await engine::NextFrame{};
    // A transfer cleared from the queue before it reported (the queue's ClearRequest) must not
    // stop this queue: the post counts as failed.
    if (!m_MoveNext && m_InFlight && !m_InFlightItem) FinishInFlight(false);
  }
}

void cDebugManager::FinishInFlight(bool success) {
  // The in-flight state is cleared before any return below, so the queue goes on whether the post
  // succeeded, was dropped or is tried again.
  auto info = std::move(m_InFlight);
  m_InFlight.reset();
  m_MoveNext = true;
  if (!info) return;
  // The loop left the post in the queue while it was in flight. It has to go in every case, or a
  // finished post would be sent again and a retried one would be queued twice.
  std::erase(m_ConnectInfo, info);
  if (success || info->Drop) return;
  // Attempts counts failures, this one included, and the post is given up when the count reaches
  // MAX_ATTEMPTS.
  if (++info->Attempts >= cConnectInfo::MAX_ATTEMPTS) {
    Debug::LogWarning("[DEBUG] 送信をあきらめました (" + std::to_string(info->Attempts) + "回)");
    return;
  }
  // A judge may have set a later start (the service's reset time); else wait a while.
  const base::DateTime retry =
      cUnixTimeUtility::AddDateTime(cUnixTimeUtility::GetDateTimeNow(), cConnectInfo::RETRY_SECONDS * info->Attempts);
  // The wait grows with each failure: one, two, then three times RETRY_SECONDS. The later of the
  // two times wins, so a start set further ahead by the judge is kept.
  if (info->StartTime < retry) info->StartTime = retry;
  // Goes to the back, so posts already waiting are tried before this one.
  m_ConnectInfo.push_back(std::move(info));
}

bool cDebugManager::Notify(engine::Ref<cBehaviourEx> subject) {
  auto* item = subject ? dynamic_cast<cConnectionItem*>(subject.get()) : nullptr;
  // Subjects that are not connection items, and messages with nothing in flight, are left to the
  // base class.
  if (!item || !m_InFlight) return cBehaviourEx::Notify(subject);
  for (const auto& message : subject->SubjectData().m_pData) {
    // FinishInFlight empties m_InFlight, so any messages left in the same batch must not be
    // handled; the cases below dereference it.
    if (!m_InFlight) break;
    switch (message.Command) {
      // The request is built only when the transfer begins, so a retried post gets a new one from
      // the same URL, body and headers.
      case qbzDefine::eSendType::ConnectBegin: {
        auto& head = *m_InFlight;
        if (head.Header) {
          // The headers of an empty URL-encoded form, same keys replaced.
          (*head.Header)["Content-Type"] = "application/x-www-form-urlencoded";
          std::vector<std::pair<std::string, std::string>> headers(head.Header->begin(), head.Header->end());
          item->CreateWebRequest(head.URL, &head.Body, headers);
        } else {
          item->CreateWebRequest(head.URL, head.Body);
        }
        break;
      }
      case qbzDefine::eSendType::ConnectFinished:
      case qbzDefine::eSendType::ConnectError:
      case qbzDefine::eSendType::ConnectSystemError:
      case qbzDefine::eSendType::ConnectTimeOut: {
        // The transfer queue reports a 4xx answer as an error; its request is still readable here,
        // so the judge sees every answer that arrived.
        engine::WebRequest* web = item->pWebRequest();
        const bool finished = message.Command == qbzDefine::eSendType::ConnectFinished;
        bool success = finished;
        // A judge replaces the queue's verdict in both directions: a 4xx answer may count as
        // success and a finished transfer as failure. Without a web request the result is failure.
        // It runs before FinishInFlight because it may change the post's StartTime, which is read
        // there.
        if (m_InFlight->JudgeSuccessEvent) success = web && m_InFlight->JudgeSuccessEvent(web, *m_InFlight);
        FinishInFlight(success);
        break;
      }
      default:
        break;
    }
  }
  return cBehaviourEx::Notify(subject);
}

// ---- Force flags -----------------------------------------------------------------------------------------

void cDebugManager::CheckToggleForceFlag(eForceFlag flag, const std::function<void()>& action) {
  // The action runs only if the flag's toggle check passes; an empty function is allowed and
  // skipped.
  if (m_ForceFlagSetting.CheckToggleFlag(flag) && action) action();
}

std::optional<engine::Reachability> cDebugManager::GetForceFlagValue(eForceFlag flag) {
  return m_ForceFlagSetting.GetForceFlagValue(flag);
}

void BhvForceFlag::OnActivate() {
  cBehaviourEx::OnActivate();
  // The field is found by its object path, so renaming either object leaves the text untouched.
  // The text goes back to "0" at each activation, and a missing object or input field is skipped.
  if (auto* field = transform().Find("BLK_SGRKターン数/INPT_Turn")) {
    if (auto input = field->sceneObject().GetComponent<engine::InputField>()) input->SetText("0");
  }
}

void BhvForceFlag::OnEndEdit_SgrkTurn(const std::string& text) {
  // The turn count has no use in this app; a text that is not a number is ignored.
  (void)base::ParseInteger<int>(text);
}
