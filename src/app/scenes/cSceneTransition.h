#pragma once
// "Transition": the scene between two scenes of a background scene change. It picks the road from
// the target and the previous scene, frees memory (object pools, content packages, unreferenced
// assets), runs the content update on the roads that need it (deletes and downloads the listed
// package files, then writes and installs the new catalogue and saves the resource version),
// preloads what the target needs, shows the loading screen and finally lets the target become the
// active scene. It runs at 600 frames a second while it is current.
//
// The road is scene data: the scene's main state machine receives the events below and calls the
// operations by name. What the code needs of the graph:
//   - after a "TRANSITION" that follows a ready target, Transition() is called in a later frame;
//   - on a downloading road, ResouseUpdateStart and later a finishing step (Action_GetContentPackage,
//     StartHomeContentPackage or AddConnectValue(true)), since the target waits for the server phase.
// Events sent: "TO_UPDATE", "TO_LOGIN", "TO_MAIN", "TO_TITLE", "ERROR" (first frame), "TO_MAIN" and
// "TO_TITLE" (UpdateCheck), "TRANSITION" (the end of each phase).
//
// The home road pools the character model, the template "Nuvia_Model_001" of the package
// "model/nuvia_model_001" (the names the home asks the pool for), and instantiates it under its
// pool holder before the home loads.
//
// Progress: the server phase counts for the server share (m_UsageFirstAwake) of the overall value,
// in m_UsageFirstAwakePerth equal steps; the rest is the package share plus the target's own load.
//
// Content update and crash safety: the catalogue and the saved resource version are written only
// after every listed file has arrived, so an app killed during the download still has the old
// catalogue and the next start's check fetches what is missing or changed. A download list with a
// name that is not a safe relative path is refused whole (nothing deleted or requested) with the
// system-error popup. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame/LabeledEnumAttribute.h"
#include "app/scenes/cScene.h"
#include "app/server/cServerConnectManager.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class cNumber;
class cText;
class cTransitionLoading;
class cContentPackageDataInfo;
class cContentPackageManifestInfo;

class cSceneTransition : public cScene {
  ZEFRA_OBJECT(cSceneTransition)

  static constexpr float NO_SERVER_CONNECT = -1;
  static constexpr float LOCAL_LOADING_COUNT = 1;
  static constexpr float GAUGE_ANIM_TIME = 0.1f;  // seconds of the first gauge's easing down
  static constexpr const char* DOWNLOAD_REMAIN_TIME_HEADER = "ダウンロード完了まで推定あと";

  // What the first gauge stands for; its label is the gauge's status text.
  enum class eFirstLoadType : int { None = 0, Resource = 1, PreLoad = 2 };
  // The master-data stage of a scene change; "Item" names the item master, the others no master.
  enum class eNextMaster : int { Start = 0, Item = 1, Transition = 2 };

  // The last server reply seen, and the catalogue slot of the content update.
  struct cConnectInfo {
    cServerConnectManager::eConnectType Type{};
    std::any Data;  // the reply record; the catalogue (shared_ptr<cContentPackageManifestInfo>)
    bool IsConnect = true;
    void Reset() {
      Data.reset();
      IsConnect = true;
    }
  };

  // One entry of the remaining-time table.
  struct cDownloadInfo {
    static constexpr double CONNECT_OFFSET_SECOND = 0.2;  // connection set-up, added to each estimate
    static constexpr double DEFAULT_BYTES_PER_SECOND = 655360;
    std::int64_t FileSize = 0;  // bytes
    double Second = 0;          // estimated seconds
    cDownloadInfo() = default;
    cDownloadInfo(std::int64_t file_size, std::int64_t bytes_per_second) {
      ReSetDownloadInfo(file_size, static_cast<double>(bytes_per_second));
    }
    // A rate of 0 (or less) counts as the default rate.
    void ReSetDownloadInfo(std::int64_t file_size, double bytes_per_second) {
      FileSize = file_size;
      const double rate = bytes_per_second > 0 ? bytes_per_second : DEFAULT_BYTES_PER_SECOND;
      Second = static_cast<double>(file_size) / rate + CONNECT_OFFSET_SECOND;
    }
  };

  // ---- Road and progress ----
  static constexpr float DEFAULT_USAGE_FIRST_AWAKE = 0.5f;
  static constexpr float DEFAULT_USAGE_CONTENT_PACKAGE = 0.9f;
  float m_UsageFirstAwake = 0.7f;             // share of the overall progress that is the server phase
  float m_UsageContentPackage = 0.9f;         // share of the rest counted as done before the target's load
  engine::Ref<cTransitionLoading> m_Loading;  // the tips; the target-load logic runs only with it
  std::string m_sTransitionScene;             // target; empty when no target load is pending
  cConnectInfo m_ConnectInfo;
  bool m_bReserveTransition = false;  // the target's background load is still to be requested
  int m_NowRoutineId = ROUTINE_ID_NONE;
  float m_LoadCountOld = 0;
  float m_LoadCountMax = 0;
  bool m_IsLoadedFinished = false;   // the server phase has finished
  float m_UsageFirstAwakePerth = 8;  // steps of the server value
  float m_ServerConnectValue = NO_SERVER_CONNECT;
  float m_PrevLoadingValue = -1;
  std::vector<std::shared_ptr<cContentPackageDataInfo>> m_LoadInfos;  // "Main" preloads still pending
  eFirstLoadType m_FirstLoadType = eFirstLoadType::None;
  bool m_TitleUpdate = false;  // title to title
  float m_LocalLoadCount = 0;  // local loads finished (the character model)
  bool m_WaitFlag = false;     // WaitGauge loads the next scene once set

  // ---- Loading screen (scene data) ----
  engine::Ref<engine::SceneObject> m_FirstWindow;  // the download panel
  engine::Ref<engine::Text> m_LoadStates;          // status text
  engine::Ref<cNumber> m_FirstPercent;
  engine::Ref<engine::Image> m_FirstGauge;
  engine::Ref<cNumber> m_FirstDownloadCount;  // finished downloads, footer "/" + total
  engine::Ref<cText> m_FirstDownloadTime;     // remaining time
  engine::Ref<engine::Image> m_AllGauge;
  engine::Ref<cNumber> m_AllPercent;

  // ---- Content update ----
  int m_ResourceDownloadCount = 0;
  std::map<std::string, cDownloadInfo, std::less<>> m_DownloadRemainTimeList;  // by package name
  double m_DownloadRemainTime = 0;                                             // seconds left, counting down each frame
  float m_ResourceDownloadValue = 0;
  std::int64_t m_DownloadTotalSize = 0;  // bytes of finished downloads that were in the table
  std::shared_ptr<cContentPackageManifestInfo> m_ConnectManifest;
  std::string m_DownloadContentPackageManifestPath;
  double m_DownloadTotalTime = 0;  // seconds spent in the update step
  float m_LoadingAllCnt = 0;
  float m_LoadingNowCnt = 0;
  bool m_GAnimFlag = false;
  float m_GAnimStartTime = 0, m_GAnimStart = 0, m_GAnimEnd = 0, m_GAnimFill = 0;
  bool m_FGAnimFlag = false;
  float m_FGAnimStartTime = 0, m_FGAnimStart = 0, m_FGAnimEnd = 0, m_FGAnimFill = 0;
  std::string pthManifest;  // set by the first update step

  // ---- Operations of the state machine ----
  void OnToUpdate();
  void OnToTitle();
  void OnToHome();
  void UpdateCheck();
  void Action_LoadStart();
  bool Action_GetContentPackage();
  bool StartHomeContentPackage();
  void ResouseUpdateStart();
  void OnTimeOutApplication();
  void AddConnectValue(bool is_finish);
  void Transition();
  void WaitGauge();

  // ---- For code ----
  void InitTransitionSetting(float usage_first_awake, float usage_content_package, const std::string& load_scene_name);
  void AddConnectValue(bool is_finish, float partition_value);
  engine::Ref<cPopup> CreatePopup_TwinButton(const std::string& caption, const std::string& body,
                                             const std::string& left_button, const std::string& right_button,
                                             std::function<void()> left_action, std::function<void()> right_action);
  bool ResouseUpdate();
  // Deletes each listed file from the cache and requests its download; false (nothing done, the
  // system-error popup open) when a name is not a safe relative path.
  bool ResouseDownload();
  void ResouseDownloadHint();
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

  // The remaining-time text for a number of seconds: header + minutes + "分" + seconds + "秒".
  static std::string RemainTimeText(double seconds);
  // Seconds since this scene was loaded (the gauges' easing clock).
  float SceneTime() const;

 protected:
  void OnFirstFrame() override;
  void OnSceneLoaded() override;
  void OnFrame() override;

 private:
  void Advance(float partition, bool finishing);  // one step of the server value
  void FinishServerPhase();                       // steps >= 1, finished, value = share
  void FinishUpdate();                            // the update's finishing step
  void UpdateTargetLoad();
  void UpdateLoadingScreen();
  void StartFGAnim(float end);
  void RecomputeRemainTime();
  void SetRemainTimeText();
  void SetStatus(const char* text);
  void OpenSystemErrorPopup();
  bool Action_LoadCommon();
  bool Action_LoadHomeContentPackage();
  engine::Routine WaitGaugeRoutine();

  double m_SceneStart = 0;  // real time when the scene was loaded
  bool m_DownloadRefused = false;
};

template <>
struct Library::Common::EnumLabels<cSceneTransition::eFirstLoadType> {
  static constexpr EnumLabel<cSceneTransition::eFirstLoadType> table[] = {
      {cSceneTransition::eFirstLoadType::None, ""},
      {cSceneTransition::eFirstLoadType::Resource, "リソースダウンロード中"},
      {cSceneTransition::eFirstLoadType::PreLoad, "初期化中"}};
};
template <>
struct Library::Common::EnumLabels<cSceneTransition::eNextMaster> {
  static constexpr EnumLabel<cSceneTransition::eNextMaster> table[] = {{cSceneTransition::eNextMaster::Start, ""},
                                                                       {cSceneTransition::eNextMaster::Item, "Item"},
                                                                       {cSceneTransition::eNextMaster::Transition, ""}};
};
