// The logo, transition, maintenance and message scenes in their real scene files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/frame/CVal.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cSceneController.h"
#include "app/scenes/cSceneLogo.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "support/TestHost.h"

using engine::SceneManager;

namespace {

// Stand-ins for the scenes the flow leads to, in a folder searched after assets/.
std::string Assets() {
  const auto folder = std::filesystem::temp_directory_path() / ("zefra-flow-scenes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Scenes");
  std::ofstream(folder / "Scenes" / "Title.yaml") << "objects: [{name: TitleMarker}]\n";
  return folder.string();
}

std::string ActiveScene() { return SceneManager::ActiveScene()->Name(); }

engine::Ref<cSceneLogo> Logo() {
  auto object = engine::SceneObject::Find("SceneLogo");
  return object ? object->GetComponent<cSceneLogo>() : nullptr;
}

}  // namespace

TEST(LogoScene, WaitsForTheSaveDataThenLoadsTheTitleAtOnce) {
  test::TestHost host{Assets()};
  host.Start("Logo");
  host.Frame();
  auto logo = Logo();
  ASSERT_TRUE(logo);
  // The logo leaves the domains to the title, so an environment button still decides them.
  ASSERT_TRUE(cSystem::ServerMgr);
  EXPECT_FALSE(cSystem::ServerMgr->IsInitDomain);
  ASSERT_TRUE(logo->m_MainFsm);
  // A development build offers the environments once the save data is in, and waits for one.
  auto* panelTransform = logo->sceneObject().transform().Find("Canvas/Environment");
  ASSERT_TRUE(panelTransform);
  engine::Ref<engine::SceneObject> panel(panelTransform->sceneObject());
  ASSERT_TRUE(panel);
  ASSERT_TRUE(host.RunUntil([&] { return panel->ActiveInHierarchy(); }, 600));
  EXPECT_TRUE(cSystem::PrefMgr->IsLoadedSaveData);
  host.Frame(30);
  EXPECT_EQ(ActiveScene(), "Logo");
  auto staging = engine::SceneObject::Find("SceneLogo/Canvas/Environment/Stg");
  ASSERT_TRUE(staging);
  staging->GetComponent<engine::Button>()->Press();
  ASSERT_TRUE(host.RunUntil([] { return ActiveScene() == "Title"; }, 600));
  EXPECT_TRUE(cSystem::PrefMgr->IsLoadedSaveData);
  EXPECT_EQ(cSystem::SceneCtrl->NextSceneName, "Title");
  EXPECT_EQ(cSystem::SceneCtrl->PrevSceneName(), "Logo");
}
