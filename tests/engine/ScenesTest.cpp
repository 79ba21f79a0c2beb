// Scene loading at once, in the background, additively; kept objects; unknown names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/Recorder.h"
#include "engine/core/Internal.h"
#include "engine/core/Scene.h"
#include "support/TestHost.h"

using namespace engine;
using probe::Events;
using probe::Only;
using probe::Recorder;
using Strings = std::vector<std::string>;

namespace {

// Scenes of one root object with a Recorder, named after the scene, in a folder of their own.
std::string WriteOneObjectScenes() {
  // The process id keeps test processes that run side by side out of each other's folder. Within
  // one process the path is the same for each test, so the folder has to be gone before the next
  // fixture is built.
  auto folder = std::filesystem::temp_directory_path() / ("zefra-scenes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Scenes");
  // For "First" this writes Scenes/First.yaml with one object called FirstRoot, and the expected
  // events below take their prefix from that object name, as in "FirstRoot.Create".
  for (const char* name : {"First", "Second", "Extra"}) {
    std::ofstream(folder / "Scenes" / (std::string(name) + ".yaml"))
        << "objects:\n  - name: " << name << "Root\n    components:\n      - type: Recorder\n";
  }
  return folder.string();
}

// The order of the members matters: folder is initialised first, writing the scene files, and host
// is then built from its path. The constructor body runs after both, so the event log starts empty
// whatever an earlier test left in it.
struct Scenes : ::testing::Test {
  Scenes() { Events().clear(); }
  // This body runs before the members are destroyed, so the files go while the host still exists.
  ~Scenes() override { std::filesystem::remove_all(folder); }
  std::string folder = WriteOneObjectScenes();
  test::TestHost host{folder};
};

TEST_F(Scenes, LoadAtOnceTakesEffectAtTheEndOfTheFrame) {
  host.Start("First");
  EXPECT_EQ(SceneManager::ActiveScene()->Name(), "First");
  EXPECT_EQ(Events(), (Strings{"FirstRoot.Create", "FirstRoot.Activate", "FirstRoot.SceneLoaded"}));
  // Kept as a handle on purpose: after the scene change it has to test as false, which shows that
  // the component is gone.
  auto first = SceneObject::Find("FirstRoot")->GetComponent<Recorder>();
  auto kept = probe::Make("System");
  kept->sceneObject().KeepAcrossScenes();

  bool carriedOn = false;
  // The action is called with the name of a hook and ignores all but "Frame". It clears itself
  // after its one run, so the scene is asked for once.
  first->act = [&](Recorder&, const std::string& hook) {
    if (hook != "Frame") return;
    EXPECT_TRUE(SceneManager::Load("Second"));
    carriedOn = SceneManager::ActiveScene()->Name() == "First";  // the caller carries on in the old scene
    first->act = nullptr;
  };
  // Drops the events of the first scene's start, so the checks below see what the change of scene
  // caused.
  Events().clear();
  host.Frame();
  EXPECT_TRUE(carriedOn);
  EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Second");
  EXPECT_EQ(SceneManager::SceneCount(), 1);
  EXPECT_FALSE(first);
  EXPECT_TRUE(kept);
  EXPECT_TRUE(SceneObject::Find("System"));
  // The list is compared in order: the old root is destroyed before the new one is created.
  // "SecondRoot.Activate" is not asked for here, so this check says nothing about it.
  EXPECT_EQ(Only({"FirstRoot.Destroy", "SecondRoot.Create", "SecondRoot.SceneLoaded"}),
            (Strings{"FirstRoot.Destroy", "SecondRoot.Create", "SecondRoot.SceneLoaded"}));
  host.Frame();
  // The log has not been cleared since before the change, so this counts over both frames: exactly
  // one first frame, and no destruction of the kept object.
  EXPECT_EQ(Only({"SecondRoot.FirstFrame"}).size(), 1u);
  EXPECT_EQ(Only({"System.Destroy"}).size(), 0u);

  // An unknown name: an error, and the current scene stays.
  host.ExpectErrors(2);
  // The two ways of loading account for one expected error each. Load answers false, while
  // LoadInBackground still returns an object, with its failed flag set.
  EXPECT_FALSE(SceneManager::Load("Nowhere"));
  auto failed = SceneManager::LoadInBackground("Nowhere");
  EXPECT_TRUE(failed->failed);
  host.Frame();
  EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Second");
  EXPECT_TRUE(SceneObject::Find("SecondRoot"));
}

TEST_F(Scenes, BackgroundLoadHeldAtNinetyPercent) {
  host.Start("First");
  auto load = SceneManager::LoadInBackground("Second");
  // Has to be set before a frame runs, or the load could complete and switch scenes by itself.
  load->allowActivation = false;
  host.Frame(10);
  EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
  EXPECT_FALSE(load->IsDone());
  EXPECT_EQ(SceneManager::ActiveScene()->Name(), "First");
  EXPECT_EQ(Only({"SecondRoot."}), Strings{});  // built, but no hook has run
  // The held scene needs one more frame after its release, and in that frame it replaces the first
  // one.
  load->allowActivation = true;
  host.Frame();
  EXPECT_TRUE(load->IsDone());
  EXPECT_FLOAT_EQ(load->Progress(), 1.0f);
  EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Second");
  EXPECT_FALSE(SceneObject::Find("FirstRoot"));
}

TEST_F(Scenes, AdditiveAndUnload) {
  host.Start("First");
  EXPECT_TRUE(SceneManager::Load("Extra", LoadSceneMode::Additive));
  host.Frame();
  EXPECT_EQ(SceneManager::SceneCount(), 2);
  EXPECT_EQ(SceneManager::ActiveScene()->Name(), "First");  // an additive scene does not take over
  EXPECT_TRUE(SceneObject::Find("FirstRoot"));
  EXPECT_TRUE(SceneObject::Find("ExtraRoot"));
  auto created = SceneObject::Create("Loose");
  // A new object goes to the active scene, which is still First although Extra was loaded later.
  EXPECT_EQ(created->scene(), SceneManager::FindScene("First"));

  SceneManager::Unload("Extra");
  // The unload is checked after a frame has run, as with the loads above.
  host.Frame();
  EXPECT_EQ(SceneManager::SceneCount(), 1);
  EXPECT_FALSE(SceneObject::Find("ExtraRoot"));
  EXPECT_EQ(Only({"ExtraRoot.Destroy"}).size(), 1u);
  host.ExpectErrors(1);
  SceneManager::Unload("Extra");  // no longer loaded
}

}  // namespace
