#include "monkey/MonkeyLife.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "app/frame/CVal.h"
#include "app/frame/cSystem.h"
#include "app/home/cSceneHome.h"
#include "app/server/cConnectionManager.h"
#include "app/server/cServerConnectManager.h"
#include "drive/Scene.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "engine/net/NetSystem.h"
#include "engine/net/Network.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "monkey/FaultProxy.h"
#include "support/TestHost.h"

namespace monkey {
namespace {

using engine::SceneObject;

// Error lines that a dealt fault explains (once the proxy has dealt one): the network layer's and the API client's
// reports of a failed transfer, a refused reply or a damaged package. Anything else, and every exception, fails.
const char* const kFaultErrors[] = {
    "[NETWORK]", "Request timeout",
    "[ERROR] 通信エラー (",    // a package transfer that failed
    "[ERROR] タイムアウト (",  // a package transfer that timed out
};

bool ExplainedByFaults(std::string_view line) {
  for (const char* pattern : kFaultErrors)
    if (line.find(pattern) != std::string_view::npos) return true;
  return false;
}

std::string ActiveScene() {
  engine::Scene* scene = engine::SceneManager::ActiveScene();
  return scene ? scene->Name() : std::string();
}

// A button that a finger can press now: active, interactable, on an overlay canvas, on screen.
struct Target {
  engine::Ref<SceneObject> object;
  engine::Rect rect;
  std::string label;  // its first visible label, if any
};

// Whether a press at the rectangle's middle reaches the object: the front hit is it or inside it,
// and no popup or guard lies over it.
bool Reachable(SceneObject& object, const engine::Rect& rect) {
  auto* events = engine::EventSystem::Current();
  if (!events) return false;
  engine::PointerEventData data;
  data.position = engine::Vector2{rect.x + rect.width / 2, rect.y + rect.height / 2};
  std::vector<engine::RaycastResult> hits;
  events->RaycastAll(data, hits);
  if (hits.empty() || !hits.front().gameObject) return false;
  for (engine::Transform* at = &hits.front().gameObject->transform(); at; at = at->Parent())
    if (&at->sceneObject() == &object) return true;
  return false;
}

std::vector<Target> Targets() {
  std::vector<Target> targets;
  const engine::Rect screen{0, 0, static_cast<float>(engine::Screen::Width()),
                            static_cast<float>(engine::Screen::Height())};
  for (engine::Scene* scene : engine::SceneManager::LoadedScenes())
    for (const auto& root : scene->RootObjects()) {
      if (!root || !root->ActiveInHierarchy()) continue;
      for (const auto& button : root->GetComponentsInChildren<engine::Button>(false)) {
        if (!button || !button->IsActiveAndEnabled() || !button->IsInteractable()) continue;
        auto rect = drive::ScreenRect(button->sceneObject());
        if (!rect || rect->width < 1 || rect->height < 1 || !rect->Overlaps(screen)) continue;
        if (!Reachable(button->sceneObject(), *rect)) continue;
        Target target{engine::Ref<SceneObject>(&button->sceneObject()), *rect, {}};
        for (const auto& text : button->sceneObject().GetComponentsInChildren<engine::Text>(false))
          if (text && text->IsActiveAndEnabled() && !text->text.empty()) {
            target.label = drive::StripRichText(text->text);
            break;
          }
        targets.push_back(std::move(target));
      }
    }
  return targets;
}

class Monkey {
 public:
  Monkey(const LifePlan& plan, test::TestHost& host, FaultProxy& proxy)
      : plan_(plan),
        host_(host),
        proxy_(proxy),
        random_(plan.seed * 2654435761u + static_cast<std::uint32_t>(plan.life)) {
    listener_ = engine::Log::AddListener([this](engine::LogLevel level, std::string_view line) {
      if (level != engine::LogLevel::Error && level != engine::LogLevel::Exception) return;
      if (level == engine::LogLevel::Error && proxy_.AnyDealt() && ExplainedByFaults(line)) {
        ++explained_;
        if (plan_.verbose)
          std::fprintf(stderr, "  explained error: %.*s\n", static_cast<int>(line.size()), line.data());
        return;
      }
      unexplained_.emplace_back(line);
    });
  }
  ~Monkey() { engine::Log::RemoveListener(listener_); }

  LifeOutcome Run() {
    LifeOutcome out;
    int actions = plan_.actions;
    for (; actions > 0; --actions) {
      if (engine::Application::IsQuitting()) return End(out, LifeEnd::Quit, actions);
      Act();
      if (!unexplained_.empty()) return Fail(out, "an error no fault explains");
    }
    proxy_.StopFaults();
    Say("faults stop");
    const double until = host_.clock().now + kRecoverySeconds;
    double idleSince = -1;
    while (host_.clock().now < until) {
      if (engine::Application::IsQuitting()) return End(out, LifeEnd::Quit, 0);
      if (!unexplained_.empty()) return Fail(out, "an error no fault explains");
      if (HomeIdle()) {
        if (idleSince < 0) idleSince = host_.clock().now;
        if (host_.clock().now - idleSince >= 3) return End(out, LifeEnd::Home, 0);
        Frames(10);
        continue;
      }
      idleSince = -1;
      Guide();
      if (retryingSince_ >= 0 && host_.clock().now - retryingSince_ >= kGiveUpRetrySeconds) {
        Say("guide gives up retrying: the app is closed and started again");
        return End(out, LifeEnd::Quit, 0);
      }
      Frames(15);
    }
    return Fail(out,
                "no idle home " + std::to_string(int(kRecoverySeconds)) + " virtual seconds after the faults stopped");
  }

  int Explained() const { return explained_; }

 private:
  LifeOutcome& End(LifeOutcome& out, LifeEnd end, int actionsLeft) {
    out.end = end;
    out.actionsLeft = actionsLeft;
    out.virtualSeconds = host_.clock().now;
    Say(end == LifeEnd::Home ? "idle home" : end == LifeEnd::Quit ? "the app quit" : "failed");
    return out;
  }
  LifeOutcome& Fail(LifeOutcome& out, const std::string& why) {
    std::ostringstream text;
    text << why << " (life " << plan_.life << ", " << host_.clock().now << " virtual s, scene " << ActiveScene() << ")";
    for (const auto& line : unexplained_) text << "\n  error: " << line;
    text << "\n  pages: enable " << cSystem::m_WebViewEnable << " open " << cSystem::m_WebViewOpenOk << " closeOk "
         << cSystem::m_WebViewCloseOk << " closeNext " << cSystem::m_WebViewCloseNext << " error "
         << cSystem::m_WebViewError;
    if (cSystem::ConnectMgr)
      text << "\n  transfers: " << cSystem::ConnectMgr->RequestCount() << " queued"
           << (cSystem::ConnectMgr->PauseNetwork ? ", paused" : "") << "; API calls "
           << (cSystem::ServerMgr ? cSystem::ServerMgr->RequestCount() : 0);
    text << "\n  machines:";
    for (engine::Scene* scene : engine::SceneManager::LoadedScenes())
      for (const auto& root : scene->RootObjects()) {
        if (!root || !root->ActiveInHierarchy()) continue;
        for (const auto& machine : root->GetComponentsInChildren<engine::StateMachine>(false))
          if (machine && machine->IsActiveAndEnabled())
            text << " " << machine->sceneObject().name << "="
                 << (machine->IsRunning() ? machine->ActiveStateName() : "-");
      }
    text << "\n  labels:";
    for (const auto& label : drive::VisibleLabels())
      if (label.onScreen) text << " [" << label.text << "]";
    text << "\n  last actions:";
    for (const auto& action : recent_) text << "\n    " << action;
    out.why = text.str();
    return End(out, LifeEnd::Failed, 0);
  }

  void Say(const std::string& what) {
    std::ostringstream line;
    line << host_.clock().now << " " << ActiveScene() << ": " << what;
    recent_.push_back(line.str());
    if (recent_.size() > 12) recent_.erase(recent_.begin());
    if (!plan_.verbose) return;
    std::fprintf(stderr, "monkey %s\n", line.str().c_str());
    std::string labels;
    for (const auto& label : drive::VisibleLabels())
      if (label.onScreen) labels += " [" + label.text + "]";
    if (labels != shownLabels_) std::fprintf(stderr, "  shows%s\n", labels.c_str());
    shownLabels_ = labels;
  }

  // Lets the transfers in flight finish in real time, the clock held, so that a reply is never
  // late in virtual time; those the proxy holds on purpose are left to time out.
  void Settle() {
    auto* net = engine::net::NetSystem::Current();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (net && static_cast<int>(net->RunningCount()) > proxy_.Held() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      host_.runtime().WaitForBackgroundWork(1.0);
      host_.runtime().StepFrame(0);
    }
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      Settle();
      host_.Frame();
      if (engine::Application::IsQuitting()) return;
    }
  }
  void Tap(engine::Vector2 point) {
    engine::InputEvent press;
    press.type = engine::InputEvent::Type::Pointer;
    press.position = point;
    engine::InputEvent release = press;
    release.phase = engine::TouchPhase::Ended;
    host_.runtime().PushInput(press);
    Frames(1);
    host_.runtime().PushInput(release);
    Frames(1);
  }
  void Tap(const Target& target, const std::string& why) {
    Say(why + " " + (target.label.empty() ? target.object ? target.object->name : "?" : target.label));
    Tap(engine::Vector2{target.rect.x + target.rect.width / 2, target.rect.y + target.rect.height / 2});
  }
  void Key(engine::Key key) {
    engine::InputEvent event;
    event.type = engine::InputEvent::Type::Key;
    event.key = key;
    host_.runtime().PushInput(event);
    Frames(1);
    event.pressed = false;
    host_.runtime().PushInput(event);
    Frames(1);
  }
  void Type(const std::string& text) {
    engine::InputEvent event;
    event.type = engine::InputEvent::Type::Text;
    event.text = text;
    host_.runtime().PushInput(event);
    Frames(1);
  }
  int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }

  void Act() {
    const int roll = Below(100);
    if (roll < 42) {
      const auto targets = Targets();
      if (!targets.empty()) Tap(targets[Below(static_cast<int>(targets.size()))], "tap");
    } else if (roll < 60) {
      const engine::Vector2 point{static_cast<float>(Below(engine::Screen::Width())),
                                  static_cast<float>(Below(engine::Screen::Height()))};
      Say("touch " + std::to_string(int(point.x)) + "," + std::to_string(int(point.y)));
      Tap(point);
    } else if (roll < 67) {
      Say("back key");
      Key(engine::Key::Back);
    } else if (roll < 71) {
      // Away for a while: the clock runs on without frames, as for an app in the background.
      const int seconds = 1 + Below(120);
      Say("pause " + std::to_string(seconds) + " s");
      host_.runtime().SetPaused(true);
      Frames(1);
      host_.clock().now += seconds;
      host_.runtime().SetPaused(false);
    } else if (roll < 75) {
      static const char* const texts[] = {"さくら",       "ばか", "😀🐒",
                                          "ａｂｃ１２３", "a\tb", "とてもながいなまえをいれてみます"};
      const char* text = texts[Below(static_cast<int>(std::size(texts)))];
      Say(std::string("type ") + text);
      Type(text);
    } else if (roll < 80) {
      const int frames = 150 + Below(750);
      Say("wait " + std::to_string(frames) + " frames");
      Frames(frames);
      return;
    }
    Frames(Below(30));
  }

  bool HomeIdle() {
    if (ActiveScene() != "Home" || cSystem::m_WebViewEnable) return false;
    auto object = SceneObject::Find("SceneHome");
    auto home = object ? object->GetComponent<cSceneHome>() : engine::Ref<cSceneHome>();
    return home && home->IsHomeIdleAndLoginChecked() && home->CurrentPopupCount() == 0;
  }

  // One step towards the home, as a patient user would take it.
  void Guide() {
    const double retryingSince = retryingSince_ >= 0 ? retryingSince_ : host_.clock().now;
    retryingSince_ = -1;  // any other step ends a run of retries
    const auto targets = Targets();
    auto labelled = [&](std::string_view text) -> const Target* {
      for (const auto& target : targets)
        if (target.label.find(text) != std::string::npos) return &target;
      return nullptr;
    };
    // A development build's logo waits for an environment: every one of them is the proxy.
    if (ActiveScene() == "Logo")
      for (const auto& target : targets)
        if (target.object && target.object->transform().Parent() &&
            target.object->transform().Parent()->sceneObject().name == "Environment")
          return Tap(target, "guide environment");
    // The maintenance screen and a system error end the road: quit, and the next start is a new life.
    if (ActiveScene() == "Maintenance" || drive::FindLabel("アプリケーションを終了します")) {
      if (const Target* quit = labelled("終了")) return Tap(*quit, "guide");
    }
    // A name to give in the home's tutorial: an empty field gets one. (The title's transfer form
    // is left by its cancel button below.)
    for (engine::Scene* scene : engine::SceneManager::LoadedScenes())
      for (const auto& root : scene->RootObjects()) {
        if (!root || !root->ActiveInHierarchy() || ActiveScene() != "Home") continue;
        for (const auto& field : root->GetComponentsInChildren<engine::InputField>(false)) {
          if (!field || !field->IsActiveAndEnabled() || !field->IsInteractable() || !field->text.empty()) continue;
          auto rect = drive::ScreenRect(field->sceneObject());
          if (!rect || !Reachable(field->sceneObject(), *rect)) continue;  // a popup over it comes first
          Tap(Target{engine::Ref<SceneObject>(&field->sceneObject()), *rect, "name field"}, "guide");
          Type("さくら");
          return;
        }
      }
    for (const char* text :
         {"同意する", "はい", "再試行", "OK", "確認", "けってい", "閉じる", "タイトルへ", "キャンセル"})
      if (const Target* target = labelled(text)) {
        if (std::string_view(text) == "再試行") retryingSince_ = retryingSince;
        return Tap(*target, "guide");
      }
    // The talk first: turning the tutorial's pictures does not move it on.
    for (const char* path :
         {"/SceneHome/HomeCanvas/MessageObject/Window", "/SceneHome/BGCanvas/Panel/TutorialObj/Next"}) {
      auto object = SceneObject::Find(path);
      if (!object || !object->ActiveInHierarchy()) continue;
      if (auto rect = drive::ScreenRect(*object)) return Tap(Target{object, *rect, path}, "guide");
    }
    if (auto label = drive::FindLabel("タップしてスタート"); label && label->onScreen) {
      Say("guide start text");
      return Tap(
          engine::Vector2{label->screen.x + label->screen.width / 2, label->screen.y + label->screen.height / 2});
    }
    // Nothing to answer: wait, then try the middle of the screen now and then.
    if (Below(4) == 0) {
      Say("guide touch middle");
      Tap(engine::Vector2{engine::Screen::Width() / 2.0f, engine::Screen::Height() / 2.0f});
    }
  }

  const LifePlan& plan_;
  test::TestHost& host_;
  FaultProxy& proxy_;
  std::mt19937 random_;
  int listener_ = 0;
  int explained_ = 0;
  std::vector<std::string> unexplained_;
  std::vector<std::string> recent_;
  std::string shownLabels_;
  double retryingSince_ = -1;  // virtual time of the first of the guide's retries in a row
};

}  // namespace

LifeOutcome RunLife(const LifePlan& plan) {
  const std::string own = plan.folder + "/life-" + std::to_string(plan.life);
  std::filesystem::create_directories(own);
  FaultProxy proxy(plan.serverPort, plan.serverCa,
                   plan.seed ^ (0x9e3779b9u * static_cast<std::uint32_t>(plan.life + 1)));
  proxy.verbose = plan.verbose;
  LifeOutcome out;
  if (!proxy.Start(own + "/ca.pem")) {
    out.why = "the fault proxy did not start";
    return out;
  }
  if (plan.actions == 0) proxy.StopFaults();
  // As the app's start does with --server: every environment at the proxy.
  CVal::UseServer(proxy.Url());
  engine::Network::SetServerUrl(proxy.Url());
  {
    test::TestHost host({}, plan.folder + "/app");
    auto& device = host.runtime().platform().device;
    device.extraCaFile = own + "/ca.pem";
    device.developmentBuild = plan.development;  // off: the app as a user runs it
    host.Start("Logo");
    Monkey monkey(plan, host, proxy);
    out = monkey.Run();
    // The host's own check counts every error line: those the faults explain are expected.
    host.ExpectErrors(monkey.Explained());
    if (out.end == LifeEnd::Failed) host.ExpectErrors(static_cast<int>(host.ErrorsSoFar() - monkey.Explained()));
  }
  std::ostringstream faults;
  for (const auto& [fault, count] : proxy.Dealt()) faults << FaultName(fault) << "=" << count << ";";
  out.faults = faults.str();
  if (out.end != LifeEnd::Failed && ::testing::Test::HasFailure()) {
    out.end = LifeEnd::Failed;
    out.why = "a check of the test host failed (see the life's log)";
  }
  return out;
}

}  // namespace monkey
