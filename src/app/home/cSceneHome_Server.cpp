// The home's observer callback: sound packages, connection failures, server errors and the finished
// replies by call kind, and the version check of the user-information reply.

#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/home/HomeShared.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "base/DottedVersion.h"
#include "engine/audio/AudioSource.h"
#include "engine/fsm/StateMachine.h"

namespace {

using Send = Library::Common::qbzDefine::eSendType;
using Kind = cServerConnectManager::eConnectType;

using home::ReplyOf;
using home::Save;

// Takes the server's date from a reply. A reply without result data or without a date leaves the
// stored one as it was.
template <class Reply>
void Stamp(const Reply& reply) {
  if (reply.resultData && reply.resultData->responseDate)
    cSystem::SetServerResponseDate(*reply.resultData->responseDate);
}

}  // namespace

// The local version goes first and the server's second. OnGetInfo offers an update when this is
// true, so swapped arguments would turn the check round.
bool cSceneHome::IsNewerVersion(std::string_view local, std::string_view server) {
  return base::IsNewerStrict(local, server);
}

// The subject's type picks the branch, and a null subject goes straight to the base class. The
// base class is called on every path and its result is returned.
bool cSceneHome::Notify(engine::Ref<cBehaviourEx> subject) {
  if (!subject) return cScene::Notify(subject);
  const auto& queue = subject->SubjectData();

  const bool soundSubject = engine::RefCast<cSceneHome>(subject) || engine::RefCast<cContentPackageManager>(subject);
  if (soundSubject) {
    for (int i = 0; i < queue.Count(); ++i) {
      const auto& message = queue[i];
      // Only these messages carry a sound object, as argument 0. One without an object or an audio
      // source is passed over and the rest are still handled.
      if (message.Command != Send::GetContentPackage) continue;
      const auto* object = message.Get<engine::Ref<engine::SceneObject>>(0);
      if (!object || !*object || !cSystem::AudioMgr) continue;
      auto source = (*object)->GetComponent<engine::AudioSource>();
      if (!source) continue;
      // Background music is recognised by the name prefix. The source is registered before PlayBGM
      // because that call receives only the name; other sounds are registered and not started.
      if ((*object)->name.starts_with("bgm")) {
        cSystem::AudioMgr->ChangeSnapshot(cAudioManager::eSnapshot::Main, 0);
        cSystem::AudioMgr->ActiveListener(true);
        cSystem::AudioMgr->RegisterDirect(source);
        cSystem::AudioMgr->PlayBGM((*object)->name, 0, 0);
      } else {
        cSystem::AudioMgr->RegisterDirect(source);
      }
    }
  } else if (engine::RefCast<cServerConnectManager>(subject)) {
    // Copies: a reply's handling may queue further messages on the same subject.
    const std::deque<Library::DesignPattern::cSubjectData::cData> messages = queue.m_pData;
    for (const auto& message : messages) {
      // Argument 0 is the call kind, 1 the reply data and 2 the connected flag. A lookup can come
      // back null, so each pointer is tested before use.
      const Kind* kind = message.Get<Kind>(0);
      // For these three kinds any command except OnRemove ends the wait, errors included. This has
      // to run before the switch: a finished derbyOutline reply may start a ranking call there and
      // set the wait again.
      if (message.ArgumentCount() > 0 && message.Command != Send::OnRemove && kind &&
          (*kind == Kind::derbyOutline || *kind == Kind::getRanking || *kind == Kind::getHoldFund))
        cSystem::m_ConnectWait = false;
      switch (message.Command) {
        case Send::ConnectError:
        case Send::ConnectSystemError:
        case Send::ConnectTimeOut:
          // Keeps the failed call's kind and data. A message without a kind leaves the previous
          // kind in place, while the data is always replaced.
          if (kind) m_ConnectInfo.Type = *kind;
          m_ConnectInfo.Data = message.ArgumentCount() > 1 ? message.Item(1) : std::any();
          if (popup) popup->Open();
          break;
        case Send::ServerError:
          if (popup) popup->Open();
          break;
        case Send::ConnectFinished: {
          const bool* connected = message.Get<bool>(2);
          if (kind)
            OnFinishedReply(*kind, message.ArgumentCount() > 1 ? message.Item(1) : std::any(), connected && *connected);
          break;
        }
        default:
          break;
      }
    }
  }
  return cScene::Notify(subject);
}

void cSceneHome::OnFinishedReply(eConnectType kind, const std::any& data, bool connected) {
  m_ConnectInfo.Type = kind;
  m_ConnectInfo.Data = data;
  m_ConnectInfo.IsConnect = connected;

  // The daily login check holds the machine until its reply: one that brings no record (a server
  // error text, or the kind switched off) must still let the home become idle again.
  auto releaseLoginWait = [this, kind] {
    // Other kinds never hold the machine, so they must not unlock touches or send an event here.
    if (kind != Kind::consecutiveLogin) return;
    cSystem::m_CameraControllerFlag = true;
    if (m_MainFsm) m_MainFsm->SendEvent("TRANSITION");
  };
  // Server errors arrive as text. In "serror_5_x" the first underscore is at 6, so the code is the
  // part from 7 up to the next underscore, "5", which opens popup 7. "serror_10" has no second
  // underscore and the code runs to the end, giving popup 8. Any other code opens popup 10.
  if (const auto* text = std::any_cast<std::string>(&data)) {
    const std::size_t underscore = text->find('_');
    if (underscore != std::string::npos) {
      // Must come before OnInitPopup, which switches the touch lock off. In the other order the
      // home would accept touches beneath the open error popup.
      releaseLoginWait();
      if (text->substr(0, underscore) == "serror") {
        const std::string code = text->substr(underscore + 1, text->find('_', underscore + 1) - underscore - 1);
        OnInitPopup(code == "5" ? 7 : code == "10" ? 8 : 10);
      }
      return;
    }
  }
  auto* save = Save();
  switch (kind) {
    case Kind::getInfo:
      if (auto* reply = ReplyOf<cServerConnectManager::cReceiveGetInfo>(data)) OnGetInfo(*reply);
      break;
    case Kind::derbyOutline:
      if (auto* reply = ReplyOf<cServerConnectManager::cReceiveDerbyOutline>(data)) {
        Stamp(*reply);
        if (reply->resultData && reply->resultData->derbyStatus == 1) {
          if (cSystem::ServerMgr)
            cSystem::ServerMgr->Connect_GetRanking(engine::Ref<cBehaviourEx>(this), save ? save->UUID : "",
                                                   reply->resultData->derbyId, 1);
          // Provisional value: the ranking reply replaces it once it contains a row for this user.
          m_DerbyMessageIndex = 1;
          cSystem::m_ConnectWait = true;
        } else {
          m_DerbyMessageIndex = 0;
        }
      }
      break;
    case Kind::getRanking:
      if (auto* reply = ReplyOf<cServerConnectManager::cReceiveGetRanking>(data)) {
        Stamp(*reply);
        // The first row with this user's id is used and the search stops. A rankBeforeRatio of 2
        // gives message index 3; without a matching row the index and the saved rank stay
        // unchanged.
        if (reply->resultData && reply->resultData->derbyRecordList && save)
          for (const auto& row : *reply->resultData->derbyRecordList)
            if (row.userId == static_cast<std::int64_t>(save->UserID)) {
              m_RankBeforeRatio = row.rankBeforeRatio;
              save->DerbyRank = row.rank;
              home::StoreSave();
              m_DerbyMessageIndex = m_RankBeforeRatio + 1;
              break;
            }
      }
      cSystem::m_ConnectWait = false;
      break;
    case Kind::getHoldFund:
      if (auto* reply = ReplyOf<cServerConnectManager::cReceiveGetHoldFund>(data)) {
        Stamp(*reply);
        const double ratio = reply->resultData ? reply->resultData->previousDayRatio : 0;
        m_PreviousDayRatio = ratio;
        // OnConsecutiveLogin sets m_Renjitu when the login follows on from the day before.
        // Clearing it here makes the streak move once per such login, however many fund replies
        // arrive.
        if (m_Renjitu && save) {
          m_Renjitu = false;
          // The saved field holds a signed count of days, not a ratio: positive for a run of
          // rises, negative for a run of falls. From 3, a rise gives 4, a fall gives -1 and no
          // change gives 0.
          double& streak = save->previousDayRatio;
          if (ratio > 0)
            streak = streak >= 0 ? streak + 1 : 1;
          else if (ratio < 0)
            streak = streak <= 0 ? streak - 1 : -1;
          else
            streak = 0;
        }
        home::StoreSave();
      }
      break;
    case Kind::consecutiveLogin:
      // OnConsecutiveLogin unlocks and sends the event itself, so the release is needed only when
      // no record could be read.
      if (auto* reply = ReplyOf<cServerConnectManager::cReceiveConsecutiveLogin>(data))
        OnConsecutiveLogin(*reply);
      else
        releaseLoginWait();
      break;
    case Kind::putTutorial:
      // The finished tutorial is recorded and stored first, then the user information is requested
      // again.
      if (auto* reply = ReplyOf<cServerConnectManager::cReceivePutTutorial>(data)) {
        Stamp(*reply);
        if (save) save->UserStatus = 1;
        home::StoreSave();
        if (cSystem::ServerMgr)
          cSystem::ServerMgr->Connect_GetInfo(engine::Ref<cBehaviourEx>(this), save ? save->UUID : "");
      }
      break;
    case Kind::updateTermsOfService:
      if (auto* reply = ReplyOf<cServerConnectManager::cReceiveUpdateTermsOfService>(data)) Stamp(*reply);
      break;
    default:
      break;
  }
}

void cSceneHome::OnGetInfo(const cServerConnectManager::cReceiveGetInfo& reply) {
  Stamp(reply);
  if (!reply.resultData) return;
  const auto& info = *reply.resultData;
  // An unreadable time is logged and skipped, so the points, versions and maintenance state of the
  // same reply still take effect.
  if (info.nowDateTime) {
    try {
      cSystem::SetServerTime(*info.nowDateTime);
    } catch (const cServerTimeFormatError& e) {
      Debug::LogWarning(std::string("[NETWORK] home: ") + e.what(), this);
    }
  }
  ZefraPointTerget = info.zefraPoint;
  if (ShownPoints() != ZefraPointTerget) ZefraPointSe = OnPlaySEResources("se9");
  if (cSystem::PrefMgr && cSystem::PrefMgr->UserData && cSystem::PrefMgr->UserData->Basic)
    cSystem::PrefMgr->UserData->Basic->TotalLogin = info.totalLogin;
  cSystem::m_NewArrivelNews = info.newArrivalNews;

  // At most one outcome is chosen, in this order: maintenance, new application, new resources,
  // changed day. The first two set stop, which keeps the later popups away.
  bool stop = false;
  if (info.maintenanceStatus == 1) {
    cSystem::MaintenanceEndTime = info.maintenanceTime.value_or("");
    if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel("Maintenance", true);
    stop = true;
  } else if (IsNewerVersion(cSystem::ApplicationVersion, info.appVersion.value_or(""))) {
    OnInitPopup(3);
    stop = true;
  }
  cSystem::m_ResourceVer = info.resourceVersion.value_or("");
  if (!stop) {
    auto* save = Save();
    // The server's resource version has to be stored before this comparison. With no saved
    // resource version there is no offer, and the date check gets its turn.
    if (save && !save->ResourceVersion.empty() && IsNewerVersion(save->ResourceVersion, cSystem::m_ResourceVer))
      OnInitPopup(4);
    else if (m_HanteiCheck && cSystem::m_HanteiTime.Day() != cSystem::GetServerDate().Day())
      OnInitPopup(1);
  }
  UpdateUIParam();
}

void cSceneHome::OnConsecutiveLogin(const cServerConnectManager::cReceiveConsecutiveLogin& reply) {
  Stamp(reply);
  const int flag = reply.resultData ? reply.resultData->todayLoginFlag : 0;
  if (flag == 1) {
    // A flag of 1 can only have come from present result data, so this dereference needs no test
    // of its own.
    const auto& login = *reply.resultData;
    SetButtonEnable(false);
    m_LoginBonusNum = login.consecutiveLogin;
    m_LoginBonusStr = login.getPresent.value_or("");
    m_LoginBonusList = login.consecutiveLoginPointList.value_or(std::vector<std::int32_t>{});
    // Popup 2 is not a forced one, so OnInitPopup would return at once with the lock off. The
    // bonus fields above must be filled by then too, since FillPopup passes them to the popup.
    cSystem::m_CameraControllerFlag = true;
    OnInitPopup(2);
    if (auto* save = Save()) {
      // TotalAssets holds the date of the last bonus login as an OLE Automation date number.
      const base::DateTime last = base::DateTime::FromOADate(save->TotalAssets);
      const base::DateTime now = cSystem::GetServerDate();
      const base::TimeSpan span = now - last;
      if (span.TotalDays() >= 2) {
        save->previousDayRatio = 0;
      } else {
        // Within two days, a step from the 30th to the 1st gives -29 and still counts as the next
        // day. From the 1st at 23:00 to the 3rd at 01:00 gives 2, which resets the streak, as does
        // 0.
        const int difference = now.Day() - last.Day();
        if (difference == 1 || difference < 0)
          m_Renjitu = true;
        else
          save->previousDayRatio = 0;
      }
      save->TotalAssets = now.ToOADate();
      home::StoreSave();
    }
  } else {
    // Without a bonus the greeting starts here; with one, it starts when the bonus popup is
    // closed.
    cSystem::m_CameraControllerFlag = true;
    GetHomeMessage();
  }
  if (m_MainFsm) m_MainFsm->SendEvent("TRANSITION");
}
