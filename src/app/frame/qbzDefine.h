#pragma once
// The app's shared vocabulary: constants, the message command codes, shared enums, the global
// state-machine event names and the two content-package address records. Static data only.
//
// The save-data integrity key is not compiled in: it is the key "SHA256_KEY" of the settings asset
// "Settings/GlobalSetting" (cSystem::GlobalValue).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Record.h"

namespace Library::Common {

struct qbzDefine {
  static constexpr std::string_view BIN_EXTENSION = ".bytes";   // extension of the save file
  static constexpr std::string_view SCHEME_FILE = "file:///";   // not used by the app
  static constexpr std::string_view TERMINAL_FILE = "file://";  // local path -> URL for a local package load
  static constexpr int DEFAULT_FPS = 30;                        // frame rate of ordinary scenes
  static constexpr int HI_SPEED_FPS = 600;                      // frame rate while the transition scene loads
  static constexpr int ICON_LIST_HORIZON_COUNT = 5;             // not used by the app

  // Editor labels of eTrigger 0..15, and the members in that order.
  static constexpr std::array<std::string_view, 16> TRIGGER_NAME = {
      "通過開始時",     "通過終了時", "押下開始時", "押下終了時",   "クリック時", "ドラッグ開始時",
      "ドラッグ終了時", "ドラッグ中", "ドロップ時", "スクロール時", "移動中",     "選択開始時",
      "選択終了時",     "選択中",     "決定時",     "中止時"};
  static constexpr std::array<int, 16> TRIGGER_SEQUENCE = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Editor labels of eDirection Reverse, Toggle, Forward, and their values.
  static constexpr std::array<std::string_view, 3> DIRECTION_NAME = {"逆再生", "切替", "再生"};
  static constexpr std::array<int, 3> DIRECTION_SEQUENCE = {-1, 0, 1};

  enum class eTrigger : std::int32_t {
    HoverEnter = 0,
    HoverLeave = 1,
    PressDown = 2,
    PressUp = 3,
    Click = 4,
    DragEnter = 5,
    DragLeave = 6,
    DragOver = 7,
    DragDrop = 8,
    Scroll = 9,
    Move = 10,
    SelectEnter = 11,
    SelectLeave = 12,
    Select = 13,
    Submit = 14,
    Cancel = 15,
  };
  enum class eDirection : std::int32_t { Reverse = -1, Toggle = 0, Forward = 1 };
  enum class eEnableCondition : std::int32_t { DoNothing = 0, EnableThenPlay = 1, DisabledState = 2 };
  enum class eDisableCondition : std::int32_t { DisableAfterReverse = -1, DoNotDisable = 0, DisableAfterForward = 1 };
  enum class eMouse : std::int32_t { Left = 0, Right = 1, Center = 2 };
  enum class eStateON : std::int32_t { Old = 0, Now = 1 };
  enum class eNodeDirection : std::int32_t { Prev = 0, Next = 1 };

  // Message commands (cBehaviourEx::SendSubject). Codes without a sender are reserved: never sent,
  // and no observer acts on them.
  enum class eSendType : std::int32_t {
    Success = 0,  // localisation value ready: (localised property)
    Failed = 1,
    Cancel = 2,
    CollisionEnter = 3,
    CollisionStay = 4,
    CollisionExit = 5,
    TriggerEnter = 6,
    TriggerStay = 7,
    TriggerExit = 8,
    Animator = 9,
    ConnectValidate = 10,     // transfer about to start; the observers' AND decides: ()
    ConnectBegin = 11,        // transfer starts: ()
    ConnectError = 12,        // API: (call kind, URL, popup body)
    ConnectSystemError = 13,  // as ConnectError
    ConnectTimeOut = 14,      // as ConnectError
    ConnectFinished = 15,     // API: (call kind, reply record | "serror_..." | nothing, connected flag)
    GetContentPackage = 16,   // package or asset delivered
    Script = 17,
    LotResult = 18,
    ServerError = 19,   // (call kind, message, request number, code)
    MasterUpdate = 20,  // (call kind, flag)
    GeneralPurpose = 21,
    Reserved22 = 22,
    Reserved23 = 23,
    Reserved24 = 24,
    Reserved25 = 25,
    Reserved26 = 26,
    Reserved27 = 27,
    Reserved28 = 28,
    Reserved29 = 29,
    Reserved30 = 30,
    Reserved31 = 31,
    Reserved32 = 32,
    Reserved33 = 33,
    Reserved34 = 34,
    Reserved35 = 35,
    Reserved36 = 36,
    Reserved37 = 37,
    Reserved38 = 38,
    OnRemove = 39,            // the subject is being destroyed: () (a popup first sends its key)
    BecameVisible = 40,       // the visibility component's configured array
    BecameInvisible = 41,     // the same
    ReleaseSound = 42,        // a sound was released: ()
    AppUpdate = 43,           // (call kind, flag)
    ContentPackageLoad = 44,  // a package loaded from a local file: (package)
  };

  enum class eMainTransition : std::int32_t { None = -1, Home = 0, Challenge = 6, VSEvent = 7 };
  enum class eTutorial : std::int32_t {
    Firstcheck = 1,
    TutorialFinish = 2,
    TutorialComplete = 99,
    Tutorial_10 = 128,
    Tutorial_11 = 256,
    Tutorial_12 = 512,
    Tutorial_13 = 1024,
    Tutorial_14 = 2048,
    Tutorial_15 = 4096,
  };
  // Bit flags kept in the save data.
  enum class eTutorialType : std::int32_t { None = 0, Register = 1, NameEntry = 2, TutorialFinish = 4 };
  enum class eTitleHonorState : std::int32_t { NotClear = 0, Clear = 1 };
  enum class eTitleHonorReadState : std::int32_t { NotRead = 0, Readed = 1 };

  // Global event names of the scenes' state machines; each equals its own name.
  struct cFsm {
    static constexpr std::string_view TRANSITION = "TRANSITION";
    static constexpr std::string_view ERROR = "ERROR";
    static constexpr std::string_view DECIDE = "DECIDE";
    static constexpr std::string_view CANCEL = "CANCEL";
    static constexpr std::string_view BACK = "BACK";
    static constexpr std::string_view SWITCH_0 = "SWITCH_0";
    static constexpr std::string_view SWITCH_1 = "SWITCH_1";
    static constexpr std::string_view SWITCH_2 = "SWITCH_2";
    static constexpr std::string_view SWITCH_3 = "SWITCH_3";
    static constexpr std::string_view SWITCH_4 = "SWITCH_4";
    static constexpr std::string_view SWITCH_5 = "SWITCH_5";
    static constexpr std::string_view SWITCH_6 = "SWITCH_6";
    static constexpr std::string_view SWITCH_7 = "SWITCH_7";
    static constexpr std::string_view SWITCH_8 = "SWITCH_8";
    static constexpr std::string_view SWITCH_9 = "SWITCH_9";
    static constexpr std::string_view SWITCH_10 = "SWITCH_10";
    static constexpr std::string_view MOVE = "MOVE";
    static constexpr std::string_view WATCH_VIEW = "WATCH_VIEW";
    static constexpr std::string_view GOTO = "GOTO";
    static constexpr std::string_view SERVER_ERROR = "SERVER_ERROR";
  };

  class cSubContentPackageInfo;

  // The address of one asset in a content package (set on components in scene data).
  class cContentPackageInfo {
   public:
    cContentPackageInfo() = default;
    cContentPackageInfo(std::string contentPackage, std::string asset)
        : ContentPackage(std::move(contentPackage)), Asset(std::move(asset)) {}
    // From a sub-asset address: the sub-asset is dropped.
    explicit cContentPackageInfo(const cSubContentPackageInfo& info);
    cContentPackageInfo(const cContentPackageInfo&) = default;
    cContentPackageInfo& operator=(const cContentPackageInfo&) = default;

    std::string ContentPackage;  // the package name
    std::string Asset;           // the asset's name in the package
    ZEFRA_RECORD(cContentPackageInfo, ContentPackage, Asset)
  };

  // An asset address plus a sub-asset inside it (one sprite of an atlas).
  class cSubContentPackageInfo : public cContentPackageInfo {
   public:
    cSubContentPackageInfo() = default;
    cSubContentPackageInfo(std::string contentPackage, std::string asset, std::string subAsset)
        : cContentPackageInfo(std::move(contentPackage), std::move(asset)), SubAsset(std::move(subAsset)) {}
    // From a plain address: the sub-asset is empty.
    explicit cSubContentPackageInfo(const cContentPackageInfo& info) : cContentPackageInfo(info) {}
    cSubContentPackageInfo(const cSubContentPackageInfo&) = default;
    cSubContentPackageInfo& operator=(const cSubContentPackageInfo&) = default;

    std::string SubAsset;
    ZEFRA_RECORD_DERIVED(cSubContentPackageInfo, cContentPackageInfo, SubAsset)
  };
};

inline qbzDefine::cContentPackageInfo::cContentPackageInfo(const cSubContentPackageInfo& info)
    : ContentPackage(info.ContentPackage), Asset(info.Asset) {}

}  // namespace Library::Common

#include "app/frame/qbzDefineNames.h"
