#pragma once
// The save record: the user's identity, sound settings, language, tutorial progress, closeness and
// talk seeds. Stored as the enciphered record file "save.bytes" in the persistent directory, one
// MessagePack map of 39 entries in the order below (the order and names are the file format).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/frame/qbzDefine.h"
#include "base/Record.h"

namespace api {
struct cReceiveVersions;  // app/server/ApiRecordsHeader.h: needed where the record is packed or read
}

// Device language codes. Only these two are ever stored: every other language becomes Japanese.
enum class eSystemLanguage : std::int32_t { English = 10, Japanese = 22 };

// "Japanese" or "English" (the log's form); the number for any other code.
std::string LanguageName(eSystemLanguage language);
// The running device's language, as the save stores it.
eSystemLanguage DeviceLanguage();

class cSaveDataInfo {
 public:
  enum class eFlavorCategory : std::int32_t { Chat = 1, Self = 2, Question = 3, Learning = 4, Max = 5 };
  enum class eMessageSpeed : std::int32_t { Min = 1, Max = 5 };
  using eTutorialType = Library::Common::qbzDefine::eTutorialType;

  std::int32_t Version = 0;
  std::uint32_t ManageFlag = 0;
  std::int32_t ManageValue = 0;
  std::optional<std::string> Hash;
  eSystemLanguage Language{};
  float VolumeBGM = 0;
  float VolumeSE = 0;
  float VolumeVoice = 0;
  float VolumeJingle = 0;
  bool MuteBGM = false;
  bool MuteSE = false;
  bool MuteVoice = false;
  bool MuteJingle = false;
  bool MuteMaster = false;
  bool NotificationFlag = false;
  std::int32_t UserStatus = 0;
  std::int32_t UserID = 0;
  std::string UUID;
  std::string UserName;
  // The app-version reply, when one was kept: the API client compares a reply's master-data version
  // with its latest. Nothing in the app sets it, so it is nil on disk.
  std::shared_ptr<api::cReceiveVersions> AppVersion;
  std::string ResourceVersion;
  bool IsFinishedInit = false;
  std::string StartDate;
  std::int32_t ClosenessLv = 0;
  std::int32_t ClosenessPoint = 0;
  std::int32_t MessageSpeed = 0;
  bool IsConsent = false;
  std::int32_t DerbyRank = 0;
  double TotalAssets = 0;
  double previousDayRatio = 0;
  eTutorialType TutorialFlag = eTutorialType::None;
  std::int32_t FlavorChatSeed = 0;
  std::int32_t FlavorChatCount = 0;
  std::int32_t FlavorSelfSeed = 0;
  std::int32_t FlavorSelfCount = 0;
  std::int32_t FlavorQuestionSeed = 0;
  std::int32_t FlavorQuestionCount = 0;
  std::int32_t FlavorLearningSeed = 0;
  std::int32_t FlavorLearningCount = 0;

  ZEFRA_RECORD(cSaveDataInfo, Version, ManageFlag, ManageValue, Hash, Language, VolumeBGM, VolumeSE, VolumeVoice,
               VolumeJingle, MuteBGM, MuteSE, MuteVoice, MuteJingle, MuteMaster, NotificationFlag, UserStatus, UserID,
               UUID, UserName, AppVersion, ResourceVersion, IsFinishedInit, StartDate, ClosenessLv, ClosenessPoint,
               MessageSpeed, IsConsent, DerbyRank, TotalAssets, previousDayRatio, TutorialFlag, FlavorChatSeed,
               FlavorChatCount, FlavorSelfSeed, FlavorSelfCount, FlavorQuestionSeed, FlavorQuestionCount,
               FlavorLearningSeed, FlavorLearningCount)

  void AddTutorialFlag(eTutorialType flag) {
    TutorialFlag =
        static_cast<eTutorialType>(static_cast<std::int32_t>(TutorialFlag) | static_cast<std::int32_t>(flag));
  }
  void RemoveTutorialFlag(eTutorialType flag) {
    TutorialFlag =
        static_cast<eTutorialType>(static_cast<std::int32_t>(TutorialFlag) & ~static_cast<std::int32_t>(flag));
  }
  void ResetTutorialFlag() { TutorialFlag = eTutorialType::None; }
  // Every bit of the flag is set (0 always is).
  bool IsTutorialFinished(eTutorialType flag) const {
    return (static_cast<std::int32_t>(TutorialFlag) & static_cast<std::int32_t>(flag)) ==
           static_cast<std::int32_t>(flag);
  }
  bool IsDefaultTutorialFinished() const {
    return IsTutorialFinished(eTutorialType::Register) && IsTutorialFinished(eTutorialType::NameEntry);
  }
};
