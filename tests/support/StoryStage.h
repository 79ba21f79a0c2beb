#pragma once
// A talk window on the test host, as the home carries it: the message template under a canvas with
// its scenario player, and a main machine standing in for the home's (the name entry waits in its
// state "NameInput"). Templates come from the built-in resources; the reader is "ミナ" at speed 5.
//
//   test::TestHost host;
//   test::StoryStage stage(host, "states:\n  TouchStart: {}\n");  // starts the host's empty scene
//   stage.story->m_StoryScriptFileName = "story1_3";
//   stage.message->SetActive(true);
//
// The stage sets the save, pool and sound managers of the root state and clears them again.
#include <string>
#include <vector>

#include "app/frame/cSystem.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "app/story/cStoryScript.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "support/TestHost.h"

namespace test {

struct StoryStage {
  // Starts the host with its empty scene; `mainGraph` is the main machine's graph. Runs one frame,
  // so that both machines have started.
  StoryStage(TestHost& host, const std::string& mainGraph) {
    host.Start();
    cSystem::LoadGlobalSetting();  // the save's cipher settings: closeness gains are saved
    SetManagers();
    // The package files are also built-in resources at the same paths.
    cStoryScript::s_LoadTemplate = [](const std::string&, const std::string& asset) {
      return engine::Resources::Load<engine::Template>(asset);
    };
    ownsManagers_ = true;
    Open(*Canvas(), mainGraph, "test main");
    host.Frame();
  }
  // The pieces, for a caller that keeps its managers and canvas over many talk windows.
  StoryStage() = default;

  // The player's managers on the root state, the reader "ミナ" at speed 5.
  static void SetManagers() {
    cSystem::ObjPoolMgr = cObjectPoolManager::Instance();
    cSystem::PrefMgr = cPreferenceManager::Instance();
    cSystem::AudioMgr = cAudioManager::Instance();
    cSystem::PrefMgr->SaveData->MessageSpeed = 5;
    cSystem::PrefMgr->SaveData->UserName = "ミナ";
  }
  static engine::Ref<engine::SceneObject> Canvas() {
    auto canvas = engine::SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    return canvas;
  }
  // The talk window under `canvas`, its player tied to a new main machine of `mainGraph`. Nothing
  // runs before the next frame.
  void Open(engine::SceneObject& canvas, const std::string& mainGraph, const std::string& graphName) {
    message = engine::SceneObject::Instantiate(
        *engine::Resources::Load<engine::Template>("Template/Story/StoryMessage"), &canvas.transform());
    story = message->GetComponent<cStoryScript>();
    fsm = message->GetComponent<engine::StateMachine>();
    mainFsm = engine::SceneObject::Create("Home")->AddComponent<engine::StateMachine>();
    mainFsm->LoadGraph(mainGraph, graphName);
    story->m_MainSceneFsm = mainFsm;
  }
  ~StoryStage() {
    if (!ownsManagers_) return;
    cStoryScript::s_LoadTemplate = nullptr;
    cSystem::ObjPoolMgr = {};
    cSystem::PrefMgr = {};
    cSystem::AudioMgr = {};
  }
  StoryStage(const StoryStage&) = delete;

  // The talk window's machine state, "" once it stopped.
  std::string State() const { return fsm->IsRunning() ? fsm->ActiveStateName() : ""; }
  // The choice buttons on offer, in order.
  std::vector<engine::Ref<engine::SceneObject>> Choices() const {
    std::vector<engine::Ref<engine::SceneObject>> out;
    for (auto* child : message->transform().Find("MessageObjs/Choice")->Children())
      if (child->sceneObject().name == "Choices" && child->sceneObject().IsAlive())
        out.emplace_back(&child->sceneObject());
    return out;
  }

  engine::Ref<engine::SceneObject> message;
  engine::Ref<cStoryScript> story;
  engine::Ref<engine::StateMachine> fsm;
  engine::Ref<engine::StateMachine> mainFsm;

 private:
  bool ownsManagers_ = false;  // the full stage sets the managers and clears them again
};

}  // namespace test
