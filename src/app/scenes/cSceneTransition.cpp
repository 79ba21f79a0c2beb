// The transition scene's road, server value and target load. The content update and the loading
// screen are in cSceneTransition_Update.cpp.
#include "app/scenes/cSceneTransition.h"

#include <cmath>

#include "app/frame/Debug.h"
#include "app/frame/cRealTime.h"
#include "app/frame/cSystem.h"
#include "app/scenes/PopupTexts.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/scenes/cTransitionLoading.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/ui/cNumber.h"
#include "app/ui/cText.h"
#include "base/NumberFormat.h"
#include "engine/core/Application.h"
#include "engine/core/Asset.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// Carries the player from one scene to the next. The first frame picks a road from the target and
// previous scene names and sends it to the state machine as an event; the operations registered
// here by name are the steps of those roads. InitTransitionSetting releases old content and
// reserves the target, then UpdateTargetLoad, polled from OnFrame, waits for the server share,
// starts the load and sends "TRANSITION" once it is complete. The steps share
// m_ServerConnectValue, m_UsageFirstAwake, m_IsLoadedFinished and m_NowRoutineId, so a road
// entered halfway through another must reset them, as OnToTitle does.
ZEFRA_TYPE(cSceneTransition, cScene) {
  type.Field("m_Loading", &cSceneTransition::m_Loading)
      .Field("m_FirstWindow", &cSceneTransition::m_FirstWindow)
      .Field("m_LoadStates", &cSceneTransition::m_LoadStates)
      .Field("m_FirstPercent", &cSceneTransition::m_FirstPercent)
      .Field("m_FirstGauge", &cSceneTransition::m_FirstGauge)
      .Field("m_FirstDownloadCount", &cSceneTransition::m_FirstDownloadCount)
      .Field("m_FirstDownloadTime", &cSceneTransition::m_FirstDownloadTime)
      .Field("m_AllGauge", &cSceneTransition::m_AllGauge)
      .Field("m_AllPercent", &cSceneTransition::m_AllPercent)
      .Field("m_WaitFlag", &cSceneTransition::m_WaitFlag)
      .Operation("OnToUpdate", &cSceneTransition::OnToUpdate)
      .Operation("OnToTitle", &cSceneTransition::OnToTitle)
      .Operation("OnToHome", &cSceneTransition::OnToHome)
      .Operation("UpdateCheck", &cSceneTransition::UpdateCheck)
      .Operation("Action_LoadStart", &cSceneTransition::Action_LoadStart)
      .Operation("Action_GetContentPackage", &cSceneTransition::Action_GetContentPackage)
      .Operation("StartHomeContentPackage", &cSceneTransition::StartHomeContentPackage)
      .Operation("ResouseUpdateStart", &cSceneTransition::ResouseUpdateStart)
      .Operation("OnTimeOutApplication", &cSceneTransition::OnTimeOutApplication)
      .Operation("AddConnectValue", [](cSceneTransition& s, bool is_finish) { s.AddConnectValue(is_finish); })
      .Operation("Transition", &cSceneTransition::Transition)
      .Operation("WaitGauge", &cSceneTransition::WaitGauge)
      .Operation("NextScene", [](cSceneTransition&) {
        return cSystem::SceneCtrl ? cSystem::SceneCtrl->NextSceneName : std::string();
      });
}

using Library::Common::qbzDefine;

namespace {

constexpr const char* kUnknownRoad = "不明な遷移です！";
// The character model that the home road pools before the home loads: the package and asset names
// under which the home looks it up again, so that a model delivered as content is the one she wears.
constexpr const char* kHomeModelPackage = "model/nuvia_model_001";
constexpr const char* kHomeModelAsset = "Nuvia_Model_001";

}  // namespace

// ---- Life cycle ---------------------------------------------------------------------------------

void cSceneTransition::OnSceneLoaded() {
  Debug::Log(" ------=== Transition : " + (cSystem::SceneCtrl ? cSystem::SceneCtrl->NextSceneName : std::string()) +
             " ===------");
  // SceneTime counts from this stamp, so it is taken before the base class does its own work.
  m_SceneStart = cRealTime::Time();
  cScene::OnSceneLoaded();
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->SetFrameRate(qbzDefine::HI_SPEED_FPS);
}

void cSceneTransition::OnFirstFrame() {
  cScene::OnFirstFrame();
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->SetFrameRate(qbzDefine::HI_SPEED_FPS);
  if (cSystem::ServerMgr) cSystem::ServerMgr->IsManualNotify = false;

  const std::string target = cSystem::SceneCtrl ? cSystem::SceneCtrl->NextSceneName : std::string();
  // A missing previous scene reads as an empty name and so falls into the else branches below:
  // "Main" then loads directly and "Title" takes the plain title road.
  const std::optional<std::string> previous = cSystem::SceneCtrl ? cSystem::SceneCtrl->PrevSceneName() : std::nullopt;
  const std::string prev = previous.value_or("");
  if (target == "Main") {
    if (prev == "Title" || prev == "Message") {
      TransitionFSM("TO_UPDATE");
    } else {
      // With a state machine present this call already sends "TRANSITION", so the road sends two
      // events, in this order.
      InitTransitionSetting(DEFAULT_USAGE_FIRST_AWAKE, DEFAULT_USAGE_CONTENT_PACKAGE, "Main");
      TransitionFSM("TO_MAIN");
    }
  } else if (target == "Title") {
    if (prev == "Title") {
      TransitionFSM("TO_UPDATE");
      m_TitleUpdate = true;
    } else if (prev == "Logo") {
      TransitionFSM("TO_LOGIN");
    } else {
      TransitionFSM("TO_TITLE");
    }
  } else if (target == "Home") {
    TransitionFSM("TO_UPDATE");
  } else {
    Debug::LogError(kUnknownRoad);
    TransitionFSM("ERROR");
  }
  // The title's download check fills m_dlFiles before this scene runs. With 12 files queued the
  // total is 12 plus the local steps; with none, just the local steps.
  m_LoadingAllCnt = static_cast<float>(cSystem::m_dlFiles.size()) + LOCAL_LOADING_COUNT;
}

// The load state is settled first, so the loading screen is updated after this frame's progress is
// known.
void cSceneTransition::OnFrame() {
  cScene::OnFrame();
  UpdateTargetLoad();
  UpdateLoadingScreen();
}

float cSceneTransition::SceneTime() const { return static_cast<float>(cRealTime::Time() - m_SceneStart); }

// ---- Road operations ----------------------------------------------------------------------------

void cSceneTransition::OnToUpdate() {
  // Splits the server share into four steps: with a share of 0.4, each full Advance adds 0.1. Both
  // values are set before InitTransitionSetting, because that sends the event that moves the road
  // on.
  m_UsageFirstAwakePerth = 4;
  m_ServerConnectValue = 0;
  InitTransitionSetting(DEFAULT_USAGE_FIRST_AWAKE, DEFAULT_USAGE_CONTENT_PACKAGE,
                        cSystem::SceneCtrl ? cSystem::SceneCtrl->NextSceneName : std::string());
}

void cSceneTransition::OnToTitle() {
  // The road to the title may start in the middle of another one (a failed transfer's title
  // button): that road's running step ends here. Left running, its end would send its
  // "TRANSITION" into the title road, which then reaches Enter before the title is loaded and
  // waits there for good.
  if (m_NowRoutineId != ROUTINE_ID_NONE) StopRoutine(m_NowRoutineId);
  m_NowRoutineId = ROUTINE_ID_NONE;
  // These values open both halves of the wait in UpdateTargetLoad: the flag says nothing is
  // pending, and NO_SERVER_CONNECT skips the comparison with the server share. With both shares at
  // 0 the progress is the scene loader's own.
  m_IsLoadedFinished = true;
  m_UsageFirstAwakePerth = 0;
  m_ServerConnectValue = NO_SERVER_CONNECT;
  InitTransitionSetting(0, 0, "Title");
}

// The home does not go through the reserved load of InitTransitionSetting; WaitGauge loads it by
// name when the gauge animation is full.
void cSceneTransition::OnToHome() { WaitGauge(); }

void cSceneTransition::UpdateCheck() {
  const bool titleToTitle = cSystem::SceneCtrl && cSystem::SceneCtrl->NextSceneName == "Title" &&
                            cSystem::SceneCtrl->PrevSceneName().value_or("") == "Title";
  if (titleToTitle) {
    // A title that came from the title drops its packages before it is loaded again; other roads
    // go on to the main load and keep what they have loaded so far.
    if (cSystem::ContentPackageMgr) cSystem::ContentPackageMgr->DisposeAll();
    engine::Resources::UnloadUnused();
    TransitionFSM("TO_TITLE");
  } else {
    TransitionFSM("TO_MAIN");
  }
}

void cSceneTransition::InitTransitionSetting(float usage_first_awake, float usage_content_package,
                                             const std::string& load_scene_name) {
  // Both shares are fractions of a progress that runs from 0 to 1; UpdateTargetLoad scales the
  // loader's part into what they leave free.
  m_UsageFirstAwake = usage_first_awake;
  m_UsageContentPackage = usage_content_package;
  // Pools go first, then packages, then the sweep: objects and packages still held would keep
  // their assets in use when unused ones are unloaded.
  if (cSystem::ObjPoolMgr) cSystem::ObjPoolMgr->ReleaseAll();
  if (cSystem::ContentPackageMgr) cSystem::ContentPackageMgr->DisposeAll();
  engine::Resources::UnloadUnused();
  // A non-empty name switches UpdateTargetLoad on, and the flag makes it ask for the scene once.
  // Both must be in place before the event is sent.
  m_sTransitionScene = load_scene_name;
  m_bReserveTransition = true;
  if (m_MainFsm) {
    TransitionFSM("TRANSITION");
  } else if (cSystem::SceneCtrl) {
    cSystem::SceneCtrl->LoadScene(load_scene_name, true, true, false);
  }
}

void cSceneTransition::Transition() {
  // A name still set means the target is not fully loaded, so the call is ignored.
  // UpdateTargetLoad clears the name before it gets here.
  if (!m_sTransitionScene.empty()) return;
  if (cSystem::SceneCtrl) cSystem::SceneCtrl->Transition();
}

// ---- Server value -------------------------------------------------------------------------------

void cSceneTransition::Advance(float partition, bool finishing) {
  // OnToTitle leaves this divisor at 0, so it is raised to 1 before dividing. With a share of 0.5,
  // 4 steps and a partition of 5, one call adds 0.5 / 4 / 5 = 0.025. The sum is capped at the
  // share, and finishing jumps straight to it.
  if (m_UsageFirstAwakePerth <= 0) m_UsageFirstAwakePerth = 1;
  float step = m_UsageFirstAwake / m_UsageFirstAwakePerth;
  if (partition > 0) step /= partition;
  const float next = m_ServerConnectValue + step;
  m_ServerConnectValue = (next > m_UsageFirstAwake || finishing) ? m_UsageFirstAwake : next;
}

void cSceneTransition::AddConnectValue(bool is_finish) {
  // Passing false also matters: it clears m_IsLoadedFinished, so a target load not yet started is
  // held back again.
  Advance(0, is_finish);
  m_IsLoadedFinished = is_finish;
}

void cSceneTransition::AddConnectValue(bool is_finish, float partition_value) {
  // Several calls together make up one step here: with a partition of 4, four calls add what one
  // call of the other overload adds.
  Advance(partition_value, is_finish);
  m_IsLoadedFinished = is_finish;
}

void cSceneTransition::FinishServerPhase() {
  if (m_UsageFirstAwakePerth <= 0) m_UsageFirstAwakePerth = 1;
  // Meets both conditions that UpdateTargetLoad waits for, whatever partial value the steps had
  // reached.
  m_IsLoadedFinished = true;
  m_ServerConnectValue = m_UsageFirstAwake;
}

bool cSceneTransition::Action_GetContentPackage() {
  // Cleared before the event is sent; cleared afterwards, it would wipe the id of a routine that
  // the event had started.
  m_NowRoutineId = ROUTINE_ID_NONE;
  TransitionFSM("TRANSITION");
  FinishServerPhase();
  return true;
}

// ---- Target load --------------------------------------------------------------------------------

void cSceneTransition::UpdateTargetLoad() {
  if (m_sTransitionScene.empty() || !m_Loading) return;
  const float v = m_ServerConnectValue;
  const float first = m_UsageFirstAwake;
  const float package = m_UsageContentPackage;
  float progress = v;
  // The value is rounded up before the comparison. With a share of 0.5, a value of 0 waits, but
  // 0.1 rounds up to 1 and passes, so from the first step on it is m_IsLoadedFinished that holds
  // the load back.
  const bool waiting = (v != NO_SERVER_CONNECT && std::ceil(v) < first) || !m_IsLoadedFinished;
  if (!waiting) {
    if (m_bReserveTransition) {
      if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadScene(m_sTransitionScene, false, true, false);
      m_bReserveTransition = false;
    }
    // Without a scene controller the load counts as complete, so the road does not hang.
    const float loader = cSystem::SceneCtrl ? cSystem::SceneCtrl->Progress() : 1.0f;
    // With a package share of 0.2 and the loader at 0.5, this gives 0.2 + 0.5 * 0.8 = 0.6. A
    // server share of 0.5 then turns it into 0.5 + 0.6 * 0.5 = 0.8. A full loader leads to 1
    // whatever the shares are.
    float a = package + loader * (1 - package);
    if (v != NO_SERVER_CONNECT) a = first + a * (1 - first);
    progress = a;
    if (a >= 1) {
      // Cleared first, because Transition returns early while a name is set and because this block
      // must not run again next frame.
      m_sTransitionScene.clear();
      if (m_MainFsm)
        TransitionFSM("TRANSITION");
      else
        Transition();
    }
  }
  // Logged when the server value changes, not when the loader alone moves on, which keeps the log
  // from filling up every frame.
  if (v != m_PrevLoadingValue) Debug::Log("[INFO] Loading... " + base::FormatFixed(progress * 100, 6) + "%");
  m_PrevLoadingValue = v;
}

// ---- "Main" preload -----------------------------------------------------------------------------

void cSceneTransition::Action_LoadStart() {
  m_FirstLoadType = eFirstLoadType::PreLoad;
  // The title's data repair clears IsFinishedInit as well, so this branch is not limited to a
  // first start.
  if (cSystem::PrefMgr && cSystem::PrefMgr->SaveData && !cSystem::PrefMgr->SaveData->IsFinishedInit) {
    if (m_FirstGauge) m_FirstGauge->SetFillAmount(1);
    cNumber::Create(m_FirstPercent, 100);
  }
  m_NowRoutineId = PlayRoutine([this] { return Action_LoadCommon(); });
}

bool cSceneTransition::Action_LoadCommon() {
  auto* packages = cSystem::ContentPackageMgr.get();
  // The first call sends the requests and returns false, which keeps the routine polled; later
  // calls check for completion until one returns true.
  if (IsFirstActionRoutine(m_NowRoutineId)) {
    m_LoadCountOld = 0;
    m_LoadCountMax = 0;
    m_LoadInfos.clear();
    if (cSystem::DatabaseMgr && packages) {
      if (auto entries = cSystem::DatabaseMgr->GetDefaultReadContentPackageInfo("Main")) {
        for (const auto& entry : *entries) {
          // Entries without a name are left out here, and the completion check below relies on
          // that when it dereferences FileName.
          if (!entry || !entry->FileName || entry->FileName->empty()) continue;
          packages->RequestLoad(*entry->FileName,
                                cContentPackageManager::tagRequestConfig::Create(entry->Hash.ToHash(), entry->CRC));
          m_LoadInfos.push_back(entry);
        }
      }
    }
    m_LoadCountMax = static_cast<float>(m_LoadInfos.size());
    return false;
  }
  // Walks backwards so that erasing does not skip anything: removing index 2 of 4 moves entry 3
  // down, and that one has already been checked. Without a package manager each entry counts as
  // finished.
  for (auto i = m_LoadInfos.size(); i-- > 0;)
    if (!packages || packages->IsLoadFinished(*m_LoadInfos[i]->FileName))
      m_LoadInfos.erase(m_LoadInfos.begin() + static_cast<long>(i));
  const int pools = cSystem::ObjPoolMgr ? cSystem::ObjPoolMgr->LoadCount() : 0;
  // Pooled objects may still be loading after the packages are done, so both must be finished.
  if (m_LoadInfos.empty() && pools == 0) {
    TransitionFSM("TRANSITION");
    return true;
  }
  return false;
}

// ---- Home model ---------------------------------------------------------------------------------

bool cSceneTransition::StartHomeContentPackage() {
  SetStatus("データをロードしてます。");
  m_NowRoutineId = PlayRoutine([this] { return Action_LoadHomeContentPackage(); });
  // With no pool load counted there is nothing to split a step by, so one whole step is added.
  if (m_LoadCountMax == 0) Advance(0, false), m_IsLoadedFinished = false;
  return true;
}

bool cSceneTransition::Action_LoadHomeContentPackage() {
  auto* pools = cSystem::ObjPoolMgr.get();
  // This resource version does not pool the model. The local step that the pool callback would
  // count is counted here instead, and WaitGauge is started directly.
  if (cSystem::m_ResourceVer == "1.0.0") {
    m_LoadCountOld = 0;
    m_LocalLoadCount += 1;
    m_FirstLoadType = eFirstLoadType::PreLoad;
    m_LoadCountMax = pools ? static_cast<float>(pools->LoadCount()) : 0;
    TransitionFSM("TRANSITION");
    WaitGauge();
    return true;
  }
  if (IsFirstActionRoutine(m_NowRoutineId)) {
    m_FirstLoadType = eFirstLoadType::PreLoad;
    m_LoadCountOld = 0;
    m_LoadCountMax = 0;
    if (pools) {
      // The callback may run after this scene is gone. The model is still created then, and just
      // the scene's counter is left alone.
      engine::Ref<cSceneTransition> self(this);
      pools->SetObjectPool(kHomeModelPackage, kHomeModelAsset, engine::Template::StaticType(), false,
                           cObjectPoolData::Bind([self](cObjectPoolData* entry) {
                             // The step is counted even when no entry arrives; otherwise the local
                             // count would stay one short.
                             if (entry) entry->CreateSceneObject();
                             if (self) self->m_LocalLoadCount += 1;
                           }),
                           nullptr, nullptr, nullptr, nullptr, {}, false, false, true);
      // Read after the request above, so that it is included; this is the divisor for the progress
      // steps below.
      m_LoadCountMax = static_cast<float>(pools->LoadCount());
    }
    return false;
  }
  const int count = pools ? pools->LoadCount() : 0;
  if (count == 0) {
    // Fills the whole share, so it does not matter how many partial steps were seen before the
    // count reached 0.
    FinishServerPhase();
    m_ConnectInfo.Reset();
    m_NowRoutineId = ROUTINE_ID_NONE;
    TransitionFSM("TRANSITION");
    return true;
  }
  // Progress moves when the count differs from the last one seen. With a maximum of 2 and polls of
  // 2, 2, 1, 0, it advances at the first 2 and at the 1, which adds up to one step, and the 0
  // finishes. Two loads ending between polls advance it once.
  if (static_cast<float>(count) == m_LoadCountOld) return false;
  Advance(m_LoadCountMax, false);
  m_IsLoadedFinished = false;
  m_LoadCountOld = static_cast<float>(count);
  return false;
}

void cSceneTransition::WaitGauge() { StartRoutine(WaitGaugeRoutine()); }

engine::Routine cSceneTransition::WaitGaugeRoutine() {
  // The reference is tested again after each wait, before any member is touched, so the routine
  // ends quietly if the scene was destroyed meanwhile.
  engine::Ref<cSceneTransition> self(this);
  while (self) {
    if (m_WaitFlag) {
      if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel(cSystem::SceneCtrl->NextSceneName, false);
      co_await engine::NextFrame{};
      co_return;
    }
    // The flag takes effect on the next pass: the gauge is seen full in one frame and the scene is
    // loaded in the following one.
    if (m_GAnimFill >= 1) m_WaitFlag = true;
    co_await engine::NextFrame{};
  }
}

// ---- Popups -------------------------------------------------------------------------------------

void cSceneTransition::OnTimeOutApplication() {
  cPopup::cContent content;
  content.caption = "タイムアウトエラー";
  content.body =
      "タイムアウトしました。\nアプリを終了します\n\nロードがうまくいかないときは\nタイトル画面の「データ修復」ボタンを"
      "押して\n"
      "データを再取得してください。";
  // The left button is hidden, and both the right button and the close button quit, so the popup
  // offers no way back into the interrupted load.
  content.left = cPopup::cContentButton::Hide();
  content.right = cPopup::cContentButton::Show("アプリ終了", [] { engine::Application::Quit(); });
  content.close = cPopup::cContentButton::Show(std::nullopt, [] { engine::Application::Quit(); });
  cPopup::FillAndOpen(CreateGeneralPurposePopup(), content);
}

engine::Ref<cPopup> cSceneTransition::CreatePopup_TwinButton(const std::string& caption, const std::string& body,
                                                             const std::string& left_button,
                                                             const std::string& right_button,
                                                             std::function<void()> left_action,
                                                             std::function<void()> right_action) {
  // The actions are moved into the popup and run after the caller has returned, so one that
  // captures the scene must hold a checked Ref, not a bare pointer.
  return cPopup::FillAndOpen(
      CreateGeneralPurposePopup(),
      cPopup::TwinButton(caption, body, left_button, right_button, std::move(left_action), std::move(right_action)));
}

// The shared handling's system-error popup, for a download list the app must not act on.
void cSceneTransition::OpenSystemErrorPopup() {
  cPopup::cContent content;
  content.caption = popup_text::kErrorCaption;
  content.body = popup_text::kSystemError;
  content.left = cPopup::cContentButton::Show(popup_text::kQuitButton, [] { engine::Application::Quit(); });
  content.right = cPopup::cContentButton::Hide();
  // Unlike the timeout popup there is no close button; the left button is the one way on, and it
  // quits.
  content.close = cPopup::cContentButton::Hide();
  content.manualHeight = 600;
  cPopup::FillAndOpen(CreateGeneralPurposePopup(), content);
}

// ---- Observer -----------------------------------------------------------------------------------

bool cSceneTransition::Notify(engine::Ref<cBehaviourEx> subject) {
  if (subject) {
    auto& queue = subject->SubjectData();
    if (dynamic_cast<cServerConnectManager*>(subject.get())) {
      // Each finished connection overwrites the one before it, so the last in the queue stays for
      // the routines that poll m_ConnectInfo. A missing type or connected flag keeps its old
      // value, while missing data empties the field.
      for (int i = 0; i < queue.Count(); ++i) {
        const auto& message = queue.Item(i);
        if (message.Command != qbzDefine::eSendType::ConnectFinished) continue;
        if (const auto* type = message.Get<cServerConnectManager::eConnectType>(0)) m_ConnectInfo.Type = *type;
        m_ConnectInfo.Data = message.ArgumentCount() > 1 ? message.Item(1) : std::any();
        if (const bool* connected = message.Get<bool>(2)) m_ConnectInfo.IsConnect = *connected;
      }
    } else if (dynamic_cast<cContentPackageManager*>(subject.get())) {
      for (int i = 0; i < queue.Count(); ++i) {
        const auto& message = queue.Item(i);
        if (message.Command != qbzDefine::eSendType::ConnectFinished) continue;
        if (const std::string* name = message.Get<std::string>(0)) {
          // The list is keyed by the converted package name, so the raw name from the message
          // would not be found.
          auto found = m_DownloadRemainTimeList.find(cContentPackageManager::ConvertContentPackageName(*name));
          if (found != m_DownloadRemainTimeList.end()) {
            // The size is added before the erase, which invalidates the iterator. A second message
            // for the same package finds no entry, so its size is not counted twice.
            m_DownloadTotalSize += found->second.FileSize;
            m_DownloadRemainTimeList.erase(found);
          }
          if (m_FirstDownloadTime) {
            RecomputeRemainTime();
            SetRemainTimeText();
          }
        }
      }
    }
  }
  // The base class gets the notification in each case, also for a null subject or one of another
  // kind.
  return cScene::Notify(subject);
}
