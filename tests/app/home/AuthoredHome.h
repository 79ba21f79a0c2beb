#pragma once
// The home scene as authored, entered on the test host as the app enters it: a first home starts
// the root and loads the save, and the home is then entered again with the save set up by the test.
// The transfer queue stays paused, so nothing leaves: the tests hand the home its replies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "app/frame/cSystem.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/cSceneController.h"
#include "app/server/cConnectionManager.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cStoryScript.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "support/TestHost.h"

namespace test {

// A folder with an empty talk table for each level, so that the home's table load finds one.
inline std::string EmptyTalkTables() {
  static const std::string folder = [] {
    auto dir = std::filesystem::temp_directory_path() / ("home-tables-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Story/m");
    for (int level = 1; level <= 6; ++level)
      std::ofstream(dir / ("Story/m/FlavorData" + std::to_string(level) + ".txt"));
    return dir.string();
  }();
  return folder;
}

class AuthoredHome : public ::testing::Test {
 protected:
  AuthoredHome() : host(EmptyTalkTables()) {
    cSystem::m_ResourceVer = "1.0.0";  // the built-in content: her model is a resource
    cSystem::m_WebViewCloseNext = 0;
    cSystem::m_WebViewError = 0;
    cSystem::m_WebViewEnable = false;
    cSystem::m_ConnectWait = false;
    cSystem::m_OnChangeDate = false;
    cSystem::m_NewArrivelNews = 0;
    cSystem::now_bgm_type = cSystem::eBgmType::None;
  }

  using SetUp = std::function<void(cSaveDataInfo&, cUserDataInfo::cUserInfo&)>;
  // Enters the home; `before` fills the save and the login user before it is loaded. No frame of
  // the new home has run yet.
  void Enter(const SetUp& before) {
    if (!cSystem::SceneCtrl) {
      host.Start("Home");
      ASSERT_TRUE(host.RunUntil([] { return cSystem::PrefMgr && cSystem::PrefMgr->IsLoadedSaveData; }));
    }
    cSystem::ConnectMgr->PauseNetwork = true;
    // The first home would go on with its own start-up (rolling its points, its login check).
    Find("SceneHome")->SetActive(false);
    if (before) before(*cSystem::PrefMgr->SaveData, *cSystem::PrefMgr->UserData->Basic);
    cSystem::SceneCtrl->LoadLevel("Home", false);
    ASSERT_TRUE(host.RunUntil([&] { return bool(Find("SceneHome")); }));
    home = Find("SceneHome")->GetComponent<cSceneHome>();
    ASSERT_TRUE(home);
  }

  std::string State() const { return home->m_MainFsm->ActiveStateName(); }

  // One message from the API client, as it delivers them.
  void Deliver(Library::Common::qbzDefine::eSendType command, std::initializer_list<std::any> arguments) {
    cSystem::ServerMgr->SubjectData().Add(command, arguments);
    home->Notify(engine::Ref<cBehaviourEx>(cSystem::ServerMgr.get()));
    cSystem::ServerMgr->SubjectData().Clear();
  }
  // A finished reply of call kind `kind`.
  void Finished(cServerConnectManager::eConnectType kind, std::any reply) {
    Deliver(Library::Common::qbzDefine::eSendType::ConnectFinished, {kind, std::move(reply), true});
  }
  // Runs frames until the machine is in `state`. On the way the box-selection bonus step that the
  // home asks after its start (state "LoginBonus") is told that no bonus is due.
  bool UntilState(const std::string& state, int maxFrames = 300) {
    return host.RunUntil(
        [&] {
          if (State() == "LoginBonus" && !home->m_FsmInvokeInit && state != "LoginBonus")
            Finished(cServerConnectManager::eConnectType::GetLoginBonusInfo,
                     std::make_shared<cServerConnectManager::cReceiveGetLoginBonusInfo>());
          return State() == state;
        },
        maxFrames);
  }
  // Reads the talk that shows to its end as a reader does: a tap on the window while it waits for
  // one, the first answer whenever she asks.
  bool ReadTheTalkToItsEnd() {
    auto story = home->m_goMessage->GetComponent<cStoryScript>();
    return host.RunUntil(
        [&] {
          if (!home->m_goMessage->ActiveSelf()) return true;
          if (story->CheckFsmName("Message")) story->OnMessageCheck();
          if (auto* choices = home->m_goMessage->transform().Find("MessageObjs/Choice"))
            for (auto* child : choices->Children())
              if (child->sceneObject().ActiveInHierarchy())
                if (auto choice = child->sceneObject().GetComponent<cStoryChoice>()) {
                  choice->OnClick();
                  break;
                }
          return false;
        },
        6000);
  }
  // An object by its path under the home, or none.
  engine::Ref<engine::SceneObject> Object(std::string_view path) const {
    auto* found = home->sceneObject().transform().Find(path);
    return found ? engine::Ref<engine::SceneObject>(&found->sceneObject()) : engine::Ref<engine::SceneObject>();
  }
  bool Shown(std::string_view path) const {
    auto object = Object(path);
    return object && object->ActiveInHierarchy();
  }

  TestHost host;
  engine::Ref<cSceneHome> home;

 private:
  static engine::Ref<engine::SceneObject> Find(const char* name) { return engine::SceneObject::Find(name); }
};

}  // namespace test
