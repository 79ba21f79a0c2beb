#pragma once
// The manager behind the debug screen: five overlay windows (memory and frame rate, a coloured log,
// the managers' request counts, the user id, the running transfers) with four free text lines, a
// save-data section, the force flags and network simulation, an inert cheat section, and the crash
// reports of earlier runs with their posts to a chat room (one request at a time through the
// transfer queue).
//
// The root object obtains it through the singleton accessor and deactivates its object at once, so
// its start-up and per-frame work wait until something activates it. In development builds its
// creation puts the screen (Template/Debug/DebugScreen) under its object and a small entry button
// (Template/Debug/DebugButton) over every scene; the button activates the object and opens the
// menu. Other builds never show either. Every operation that needs a control, label or window does
// nothing while that one is missing. Main thread only.
//
// The chat settings (API base, room, token) belong to the installation, never to scene data: see
// LoadChatSettings and docs/debug-tools.md.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/LabeledEnumAttribute.h"
#include "app/frame/cSingleton.h"
#include "app/frame/qbzDefine.h"
#include "base/DateTime.h"
#include "base/Record.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace engine {
class Text;
class Toggle;
class Dropdown;
class WebRequest;
class SceneObject;
enum class Reachability;
}  // namespace engine

class cConnectionItem;

class cDebugManager : public Library::DesignPattern::cSingleton<cDebugManager> {
  ZEFRA_OBJECT(cDebugManager)
 public:
  static constexpr int FORCE_FLAG_VALUE_NONE = -1;

  enum class eInitFlag : std::uint32_t {
    None = 1,
    SaveData = 2,
    Window = 4,
    ForceFlag = 8,
    Cheat = 16,
    CrashReport = 32
  };
  enum class eForceFlag : std::int32_t {
    MaintenanceSimulation = 0,
    NetworkSimulation = 1,
    OwnNextEvent = 2,
    ComNextEvent = 3,
    RemoveTutorialArea = 4,
  };
  enum class eCheatFlag : std::int32_t {
    InfinityMove = 0,
    ElectricPowerChange = 1,
    FuelPowerChange = 2,
    TurnChange = 3,
    LimitTurnChange = 4,
    PlayerPoints = 5,
  };
  enum class eChallengeEndFlag : std::int32_t { ChallengeLevel = 0, ChallengeId = 1, StationId = 2 };
  enum class eNetworkSimulationValue : std::int32_t {
    None = 0,
    NotReachabile = 1,
    ReachableViaLocalAreaNetwork = 2,
    ReachableViaCarrierDataNetwork = 3,
  };
  // The window's network label of a reachability: "圏外", "Carrier", "Wi-Fi", else "なし".
  static std::string_view ReachabilityLabel(engine::Reachability reachability);

  // ---- The save-data section ----
  struct cSaveDataSetting {
    engine::Ref<engine::Toggle> m_TutorialNameEntrySkip;
    ZEFRA_RECORD(cSaveDataSetting, m_TutorialNameEntrySkip)
    // The toggle shows whether the save data's tutorial flags hold NameEntry (no handler runs).
    void Refresh();
  };

  // ---- The overlay windows ----
  struct cWindowSetting {
    engine::Ref<engine::Toggle> m_ShowAllocator, m_ShowLog, m_ShowManagerInfo, m_ShowUserInfo, m_ShowConnectInfo,
        m_Show図鑑All;
    engine::Ref<engine::SceneObject> m_Allocator;
    engine::Ref<engine::Transform> m_DebugLog;
    engine::Ref<engine::SceneObject> m_ManagerInfo, m_UserInfo, m_ConnectInfo;
    engine::Ref<engine::Text> m_AllocFPS, m_AllocNowAll, m_AllocNowMem, m_AllocMaxMem, m_AllocGC, m_AllocFreeStorage,
        m_AllocNetworkStatus, m_AllocRealTime;
    engine::Ref<engine::Text> m_ManageConnectCount, m_ManageServerCount, m_ManageContentPackageCount,
        m_ManageThreadCount;
    engine::Ref<engine::Text> m_ConnectValues;
    engine::Ref<engine::Text> m_UserUserID;
    engine::Ref<engine::Text> m_FreeText1, m_FreeText2, m_FreeText3, m_FreeText4, m_FreeText5;
    ZEFRA_RECORD(cWindowSetting, m_ShowAllocator, m_ShowLog, m_ShowManagerInfo, m_ShowUserInfo, m_ShowConnectInfo,
                 m_Show図鑑All, m_Allocator, m_DebugLog, m_ManagerInfo, m_UserInfo, m_ConnectInfo, m_AllocFPS,
                 m_AllocNowAll, m_AllocNowMem, m_AllocMaxMem, m_AllocGC, m_AllocFreeStorage, m_AllocNetworkStatus,
                 m_AllocRealTime, m_ManageConnectCount, m_ManageServerCount, m_ManageContentPackageCount,
                 m_ManageThreadCount, m_ConnectValues, m_UserUserID, m_FreeText1, m_FreeText2, m_FreeText3, m_FreeText4,
                 m_FreeText5)

    // Counters of the allocator window (not scene data).
    float m_MaxAllocMem = 0;       // MB, the largest heap in use seen
    long long m_LastCollect = -1;  // the engine's sweep count last seen
    float m_LastCollectTime = 0;   // seconds since that sweep
    float m_TimeCount = 0;

    void ShowAllocator(bool value);
    void ShowDebugLog(bool value);
    void ShowManagerInfo(bool value);
    void ShowUserInfo(bool value);
    void ShowConnectInfo(bool value);
    // Every window from the debug values (all hidden: the values are not kept between runs).
    void Initialize();
    void OnFrame(float scaledDelta);
    void AddLog(const std::string& text);
    void AddLogWarning(const std::string& text);
    void AddLogError(const std::string& text);
    // A new top row in the log window; every row moves down one and the bottom one drops off.
    void ShiftLog(const std::string& text, engine::Color colour);
    // Index 0 to 3 reach the first four free texts; others do nothing.
    void SetFreeText(int index, const std::string& text);
  };

  // ---- Force flags and network simulation ----
  struct cForceFlagSetting {
    engine::Ref<engine::Toggle> m_ForceFlagMaintenance;
    engine::Ref<engine::Dropdown> m_ForceFlagNetwork;
    engine::Ref<engine::Toggle> m_ForceFlagOwnEvent, m_ForceFlagOwnEventMulti;
    engine::Ref<engine::Text> m_ForceFlagOwnEventText;
    engine::Ref<engine::Toggle> m_ForceFlagComEvent, m_ForceFlagComEventMulti;
    engine::Ref<engine::Text> m_ForceFlagComEventText;
    std::vector<int> m_ForceFlagEventIdList;
    ZEFRA_RECORD(cForceFlagSetting, m_ForceFlagMaintenance, m_ForceFlagNetwork, m_ForceFlagOwnEvent,
                 m_ForceFlagOwnEventMulti, m_ForceFlagOwnEventText, m_ForceFlagComEvent, m_ForceFlagComEventMulti,
                 m_ForceFlagComEventText, m_ForceFlagEventIdList)
    int m_ForceFlagOwnEventValue = 0, m_ForceFlagComEventValue = 0;
    bool m_ForceFlagOwnEventTemp = false, m_ForceFlagComEventTemp = false;

    // Reads a switch; a one-shot switch is disarmed by the read (see the .cpp).
    bool CheckToggleFlag(eForceFlag flag);
    // NetworkSimulation: the simulated reachability, or the device's real one; others: nothing.
    std::optional<engine::Reachability> GetForceFlagValue(eForceFlag flag) const;
    void SetForceFlagValueChecked(eForceFlag, bool) {}
    void AddForceFlagValue(eForceFlag, int) {}
    void Initialize() {}
    engine::Routine Action_WaitInitEventID();
  };

  // ---- Cheats (none in this app) ----
  struct cCheatSetting {
    bool IsCheatFlag(eCheatFlag) const { return false; }
    float GetValueFloat(eCheatFlag) const { return 0; }
    void Initialize() {}
  };

  // ---- One queued request of the manager's own queue ----
  struct cConnectInfo {
    std::string URL;
    std::optional<std::map<std::string, std::string>> Header;  // present: sent with these headers
    std::vector<std::uint8_t> Body;                            // a body makes the request a POST
    // Whether the finished request succeeded; none means success. May change StartTime or set Drop.
    std::function<bool(engine::WebRequest* request, cConnectInfo& info)> JudgeSuccessEvent;
    base::DateTime StartTime;  // local; not sent before this moment
    Library::Common::qbzDefine::eSendType Type{};
    std::shared_ptr<void> Data;
    bool IsConnect = true;
    // A failed request goes to the end of the queue and is tried again after StartTime, at most
    // MAX_ATTEMPTS times in all; Drop (a refused token) ends it at once.
    static constexpr int MAX_ATTEMPTS = 5;
    static constexpr double RETRY_SECONDS = 60;  // the wait after a failure that names no reset time
    int Attempts = 0;
    bool Drop = false;
    void Reset() {
      Data.reset();
      IsConnect = true;
    }
  };
  using RequestFunction = std::function<void(std::shared_ptr<cConnectInfo>)>;

  // ---- Crash reports ----
  struct cCrashReport {
    struct tagCrashReportInfo {
      std::string Text;
      base::DateTime Time;
    };
    engine::Ref<engine::Text> m_CrashReportSystemInfo, m_CrashReportTime, m_CrashReportBody, m_CrashReportPage;
    ZEFRA_RECORD(cCrashReport, m_CrashReportSystemInfo, m_CrashReportTime, m_CrashReportBody, m_CrashReportPage)

    // Installation settings (LoadChatSettings), never scene data. An empty token or API base turns
    // posting off.
    std::string m_ChatworkApiBase;  // "https://host[:port]"; only https is accepted
    int m_ChatworkRoomID = 0;
    int m_ChatworkApiVersion = 1;
    std::string m_ChatworkToken;

    std::vector<tagCrashReportInfo> m_Reports;
    int m_ReportIndex = 0;
    std::string m_iPhoneGeneration;
    std::string m_OperatingSystem;
    std::string m_DeviceName;
    std::string m_Version;
    bool IsCrashReport = false;

    // The chat settings: the file CHAT_SETTINGS_FILE beside the save (KEY: value lines
    // CHAT_API_BASE, CHAT_ROOM_ID, CHAT_API_VERSION, CHAT_TOKEN), then the environment
    // (ZEFRA_CHAT_API_BASE, ZEFRA_CHAT_ROOM_ID, ZEFRA_CHAT_API_VERSION, ZEFRA_CHAT_TOKEN), which wins.
    static constexpr std::string_view CHAT_SETTINGS_FILE = "crash-report-chat.yaml";
    void LoadChatSettings();
    bool CanPost() const;
    std::string PostUrl() const;

    // Reads the stored reports (a damaged one is skipped), masks user ids, queues one post per
    // report through `request` when posting is on, removes the reports from the store and shows
    // page 0.
    void Initialize(const RequestFunction& request);
    void AddReportPage(int step);

    // The judge of a post: a 200 status line succeeds; a 401 drops the post; a 429 moves StartTime
    // to the reset time (Unix seconds) when the answer names one.
    static bool JudgeReportPost(engine::WebRequest* request, cConnectInfo& info);
  };

  // ---- Fields ----
  cSaveDataSetting m_SaveDataSetting;
  cWindowSetting m_WindowSetting;
  cForceFlagSetting m_ForceFlagSetting;
  cCheatSetting m_CheatSetting;
  cCrashReport m_CrashReportSetting;
  eInitFlag m_InitFlag = eInitFlag::None;
  std::vector<std::shared_ptr<cConnectInfo>> m_ConnectInfo;  // head first
  bool m_MoveNext = true;
  engine::Ref<engine::Transform> _tmForceFlag;

  // ---- Operations ----
  void AddLog(const std::string& text) { m_WindowSetting.AddLog(text); }
  void AddLogWarning(const std::string& text) { m_WindowSetting.AddLogWarning(text); }
  void AddLogError(const std::string& text) { m_WindowSetting.AddLogError(text); }
  void SetFreeText(int index, const std::string& text) { m_WindowSetting.SetFreeText(index, text); }
  void SetTutorialFlag(Library::Common::qbzDefine::eTutorialType type, bool flag);
  void OnTutorialNameEntrySkip_Changed(bool value);
  void SetTutorialAllFlag_Click(bool flag);
  void OnDebugMenu();
  void OnSaveSaveData_Clicked();
  void OnToggleChange_Window(bool value);
  bool IsCheatFlag(eCheatFlag flag) const { return m_CheatSetting.IsCheatFlag(flag); }
  void OnCheatRemoveTutorialArea_Click() {}
  void OnCheatElectricPowerChange_Click() {}
  void OnCheatFuelPowerChange_Click() {}
  void OnCheatTurnChange_Click() {}
  void OnCheatMaxTurnChange_Click() {}
  void OnCheatPlayerPointsChange_Click() {}

  void CheckToggleForceFlag(eForceFlag flag, const std::function<void()>& action);
  std::optional<engine::Reachability> GetForceFlagValue(eForceFlag flag);
  void OnActive_ForceFlag();
  void OnForceFlag(float sec);
  void OnForceFlagOwnEvent_Changed(bool value) {
    m_ForceFlagSetting.SetForceFlagValueChecked(eForceFlag::OwnNextEvent, value);
  }
  void OnForceFlagComEvent_Changed(bool value) {
    m_ForceFlagSetting.SetForceFlagValueChecked(eForceFlag::ComNextEvent, value);
  }
  void OnForceFlagOwnEvent_Click(int value) { m_ForceFlagSetting.AddForceFlagValue(eForceFlag::OwnNextEvent, value); }
  void OnForceFlagComEvent_Click(int value) { m_ForceFlagSetting.AddForceFlagValue(eForceFlag::ComNextEvent, value); }

  void RequestConnect(std::shared_ptr<cConnectInfo> info);
  void OnCrashReportPage_Click(int step) { m_CrashReportSetting.AddReportPage(step); }
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

  // The entry button: activates the manager's object on first use, then opens or closes the menu.
  void OnDebugButton();
  // Replaces "digits and decimal points" runs in a label text by the value (0.5, 2).
  static std::string ReplaceNumbers(std::string_view text, float value);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnRemove() override;

 private:
  engine::Routine Action_InitCheck();
  engine::Routine Action_InitSaveData();
  engine::Routine Action_RequestLoop();
  // Ends the request in flight: removed on success or drop, else queued again at the end.
  void FinishInFlight(bool success);
  void BuildScreen();
  std::shared_ptr<cConnectInfo> m_InFlight;
  engine::Ref<cConnectionItem> m_InFlightItem;  // the transfer that carries it
  engine::Ref<engine::SceneObject> m_Menu;
  engine::Ref<engine::SceneObject> m_EntryButton;
};

// The debug screen's root component: it holds the screen's references until the manager takes
// them, and forwards the controls' calls to the manager.
class cDebugScreen : public cBehaviourEx {
  ZEFRA_OBJECT(cDebugScreen)
 public:
  cDebugManager::cSaveDataSetting m_SaveDataSetting;
  cDebugManager::cWindowSetting m_WindowSetting;
  cDebugManager::cForceFlagSetting m_ForceFlagSetting;
  cDebugManager::cCrashReport m_CrashReportSetting;
  engine::Ref<engine::SceneObject> m_Menu;
};

// The entry button over every scene in development builds.
class cDebugEntry : public cBehaviourEx {
  ZEFRA_OBJECT(cDebugEntry)
 public:
  void Open();
};

// The inert turn-count field of the force-flag section.
class BhvForceFlag : public cBehaviourEx {
  ZEFRA_OBJECT(BhvForceFlag)
 public:
  void OnEndEdit_SgrkTurn(const std::string& text);

 protected:
  void OnActivate() override;
};

// The debug values: window states by id. The store keeps nothing, so every window starts hidden.
struct DbgVal {
  enum class S32 : std::int32_t {
    IsShowAllocator = 1,
    IsShowDebugLog = 2,
    IsShowManagerInfo = 3,
    IsShowUserInfo = 4,
    IsShowConnectInfo = 5,
    図鑑All = 6,
    スゴロクTurn = 7,
    MaxVal = 8,
  };
  std::int32_t s32[8] = {};
};
struct DbgEnv {
  static int S32(DbgVal::S32, std::string_view, int) { return 0; }
  static int S32sv(DbgVal::S32, std::string_view, int) { return 0; }
  static void Load() {}
  static void Save() {}
};

// Masks user ids in a report text: each of `known` (the saved ids) and every id-shaped run
// (engine::CrashReports::MaskIds) become "********".
std::string MaskUserIds(std::string text, const std::vector<std::string>& known);
// A form value: UTF-8 bytes outside A-Z a-z 0-9 - . _ * as %XX (upper case), a space as "+".
std::string FormEncode(std::string_view text);
// Bytes in the largest unit of B, KB, MB, GB, TB that keeps the value below 1024 (TB at most), with
// group separators and three decimals: 5 x 1024^3 -> "5.000GB".
std::string FormatStorage(double bytes);

// The force-flag screen's names of the simulated network states.
template <>
struct Library::Common::EnumLabels<cDebugManager::eNetworkSimulationValue> {
  using E = cDebugManager::eNetworkSimulationValue;
  static constexpr EnumLabel<E> table[] = {{E::None, "なし"},
                                           {E::NotReachabile, "圏外"},
                                           {E::ReachableViaLocalAreaNetwork, "Wi-Fi"},
                                           {E::ReachableViaCarrierDataNetwork, "Carrier"}};
};
