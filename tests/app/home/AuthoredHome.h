#pragma once
// The home scene as authored, entered on the test host as the app enters it: a first home starts
// the root and loads the save, and the home is then entered again with the save set up by the test.
// The talk tables are empty, one for every level; the transfer queue stays paused, so nothing leaves.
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
#include "app/storage/cPreferenceManager.h"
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
