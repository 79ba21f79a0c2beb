#include "AppRun.h"

#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "Scene.h"
#include "app/AppMain.h"
#include "app/frame/cSystem.h"
#include "app/home/cSceneHome.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cStoryScript.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/WorkersKeepPace.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/Button.h"

namespace bench {
namespace {

constexpr double kFrameSeconds = test::TestHost::kFrameSeconds;

// The labels on the screen, for a failure's message.
std::string Labels() {
  std::string out;
  for (const auto& label : drive::VisibleLabels()) out += " [" + label.text + "]";
  return out;
}

bool SceneIs(const char* name) { return drive::ActiveSceneName() == name; }

// Requests still out to the server or the content server: while there are some, frames follow real
// time, so that no transfer times out on the virtual clock.
bool NetworkBusy() {
  return (cSystem::ServerMgr && cSystem::ServerMgr->RequestCount() > 0) ||
         (cSystem::ContentPackageMgr && cSystem::ContentPackageMgr->RequestCount() > 0);
}

}  // namespace

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(samples.size())));
  return samples[std::min(samples.size() - 1, rank == 0 ? 0 : rank - 1)];
}

AppRun::AppRun(const std::string& server, const std::string& caFile) {
  auto& device = host_.runtime().platform().device;
  device.developmentBuild = false;
  device.extraCaFile = caFile;
  // A frame's time is the app's own: the workers run beside it, as on the real clock.
  engine::SetWorkersKeepPace(host_.runtime(), 0);
  zefra_app_start(host_.runtime(), AppOptions{server});
  host_.Start("Logo");
}

AppRun::~AppRun() = default;

double AppRun::Frame() {
  host_.runtime().WaitForBackgroundWork(10.0);
  host_.clock().now += kFrameSeconds;
  CALLGRIND_ZERO_STATS;  // under callgrind, a dump after the frame holds the frame alone
  const double start = Now();
  host_.runtime().StepFrame(kFrameSeconds);
  return Now() - start;
}

bool AppRun::Until(const std::function<bool()>& condition, double seconds) {
  const double deadline = Now() + seconds;
  double last = Now();
  while (Now() < deadline) {
    if (condition()) return true;
    if (!NetworkBusy()) {
      Frame();
      last = Now();
      continue;
    }
    // As the window's host does: a frame when the runtime's rate says one is due, on a clock that
    // moves with real time.
    host_.runtime().WaitForBackgroundWork(0.001);
    const double now = Now();
    host_.clock().now += now - last;
    last = now;
    if (!host_.runtime().Update()) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return condition();
}

bool AppRun::TapLabel(const std::string& text) {
  const auto label = drive::FindLabel(text);
  if (!label || !label->onScreen) return false;
  host_.Tap({label->screen.x + label->screen.width / 2, label->screen.y + label->screen.height / 2});
  return true;
}

bool AppRun::ClosePopups() {
  for (const char* button : {"閉じる", "OK", "とじる"})
    if (TapLabel(button)) return true;
  return false;
}

cSceneHome* AppRun::Home() const {
  if (!SceneIs("Home")) return nullptr;
  auto object = engine::SceneObject::Find("SceneHome");
  if (!object) return nullptr;
  auto home = object->GetComponent<cSceneHome>();
  return home ? home.get() : nullptr;
}

bool AppRun::HomeIdle() const {
  cSceneHome* home = Home();
  return home && home->IsHomeIdleAndLoginChecked() && home->m_goMessage && !home->m_goMessage->ActiveSelf() &&
         cSystem::m_CameraControllerFlag;
}

void AppRun::MarkTutorialDone() {
  if (!cSystem::PrefMgr || !cSystem::PrefMgr->SaveData) return;
  // The status itself comes with the registration.
  cSystem::PrefMgr->SaveData->AddTutorialFlag(Library::Common::qbzDefine::eTutorialType::TutorialFinish);
}

bool AppRun::ToHome(std::string& why) {
  if (!Until([] { return SceneIs("Title") && drive::FindLabel("タップしてスタート").has_value(); })) {
    why = "the title's start did not show (scene " + drive::ActiveSceneName() + "):" + Labels();
    return false;
  }
  // Every start after the first: the tutorial is done.
  MarkTutorialDone();
  Frame();
  if (!TapLabel("タップしてスタート")) {
    why = "the title's start could not be tapped";
    return false;
  }
  // The download question comes on a first start (or a new content version); then the update.
  const double questionDeadline = Now() + 30;
  while (Now() < questionDeadline && !SceneIs("Home") && !SceneIs("Transition")) {
    if (drive::FindLabel("ダウンロードサイズ")) {
      Until([] { return false; }, 0.3);  // the popup's opening
      const double start = Now();
      if (!TapLabel("はい")) {
        why = "the download question could not be answered";
        return false;
      }
      const std::string wanted = cSystem::m_ResourceVer;
      if (!Until([&] { return cSystem::PrefMgr && cSystem::PrefMgr->SaveData->ResourceVersion == wanted; }, 600)) {
        why = "the content update did not end";
        return false;
      }
      downloadSeconds = Now() - start;
      break;
    }
    Until([] { return false; }, 0.05);
  }
  if (!Until([] { return SceneIs("Home") || SceneIs("Transition"); }, 120)) {
    why = "the title did not lead on (scene " + drive::ActiveSceneName() + "):" + Labels();
    return false;
  }
  MarkTutorialDone();
  const double deadline = Now() + 120;
  while (Now() < deadline) {
    // The greeting plays first.
    if (cSceneHome* home = Home(); home && home->m_goMessage && home->m_goMessage->ActiveSelf()) PlayOut(20);
    if (Until([this] { return HomeIdle(); }, 1.0)) {
      // At rest for a while: no bonus popup on its way in.
      if (Until([this] { return !HomeIdle(); }, 1.0)) continue;
      return true;
    }
    ClosePopups();
  }
  why = "the home did not come to rest (scene " + drive::ActiveSceneName() + "):" + Labels();
  return false;
}

bool AppRun::RoundTrip(std::string& why) {
  cSceneHome* home = Home();
  if (!home) {
    why = "not on the home";
    return false;
  }
  home->OnBtnBack();
  if (!Until([] { return SceneIs("Title"); })) {
    why = "the home did not go back to the title";
    return false;
  }
  return ToHome(why);
}

bool AppRun::Talk(int framesPerLine, const std::function<void(double)>& onFrame) {
  cSceneHome* home = nullptr;
  // After a talk she finishes her movement before she listens again.
  for (int i = 0; i < 900; ++i) {
    home = Home();
    if (home && HomeIdle()) {
      home->GetTouchMessage();
      if (home->m_goMessage->ActiveSelf()) break;
    }
    Frame();
    home = nullptr;
  }
  if (!home) return false;
  return PlayOut(framesPerLine, onFrame);
}

bool AppRun::PlayOut(int framesPerLine, const std::function<void(double)>& onFrame) {
  cSceneHome* home = Home();
  if (!home || !home->m_goMessage) return false;
  auto message = home->m_goMessage;
  auto story = message->GetComponent<cStoryScript>();
  auto fsm = message->GetComponent<engine::StateMachine>();
  int onLine = 0;
  bool read = false;  // a talk that closes before its first line (its script missing) measures nothing
  for (int frame = 0; frame < 20000; ++frame) {
    const double seconds = Frame();
    if (onFrame) onFrame(seconds);
    if (!message || !message->ActiveSelf()) return read;
    const std::string state = fsm && fsm->IsRunning() ? fsm->ActiveStateName() : "";
    if (state == "Message") {
      read = true;
      if (++onLine >= framesPerLine) {
        story->OnMessageCheck();
        onLine = 0;
      }
    } else if (state == "Choice" && ++onLine >= framesPerLine) {
      onLine = 0;
      if (auto* choice = message->transform().Find("MessageObjs/Choice"))
        for (auto* child : choice->Children())
          if (child->sceneObject().name == "Choices" && child->sceneObject().IsAlive()) {
            if (auto button = child->sceneObject().GetComponent<engine::Button>()) button->Press();
            break;
          }
    }
  }
  return false;
}

}  // namespace bench
