// The navigation bar in a loaded scene with its own state machine, the immediate scene load it
// leads to, and the clipboard helper on the test host's services.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame/SceneObjectExt.h"
#include "app/frame/cSystem.h"
#include "app/scenes/CClipBoard.h"
#include "app/scenes/cSceneController.h"
#include "app/scenes/cUISetting.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneManager;
using engine::SceneObject;
using Transition = Library::Common::qbzDefine::eMainTransition;

namespace {

// The bar's machine waits for "TRANSITION", loads the named scene and waits again.
constexpr const char* kBarScene = R"(
objects:
  - name: Canvas
    components:
      - type: RectTransform
      - type: Canvas
        renderMode: Overlay
    children:
      - name: Bar
        components:
          - type: RectTransform
          - type: cUISetting
          - type: StateMachine
            graph:
              start: Idle
              states:
                Idle:
                  transitions: {TRANSITION: Change}
                Change:
                  actions:
                    - type: CallOperation
                      operation: ChangeScene
                  transitions: {FINISHED: Idle}
        children:
          - name: TopUI
            components: [{type: RectTransform}]
            children:
              - name: Name
                components: [{type: RectTransform}, {type: Text, text: ""}]
              - name: Zuvik
                components: [{type: RectTransform}]
                children:
                  - name: ZuvikShop
                    components:
                      - type: RectTransform
                      - type: Image
                      - type: Button
                        onClick: [{target: /Canvas/Bar, call: OnGotoMonetize}]
          - name: UnderUI
            components: [{type: RectTransform}]
            children:
              - name: HomeButton
                components:
                  - type: RectTransform
                  - type: Image
                  - type: Button
                    onClick: [{target: /Canvas/Bar, call: OnGotoHome}]
                children:
                  - name: Image
                    components: [{type: RectTransform}, {type: Image}]
              - name: ChallengeButton
                components: [{type: RectTransform}, {type: Image}]
                children:
                  - name: Image
                    components: [{type: RectTransform}, {type: Image}]
)";

// Writes the two scene files that the host loads and returns their folder. It runs while the
// fixture's host member is being built, so both files exist before the constructor body asks for
// "Bar".
std::string Assets() {
  // One folder a process: tests run in parallel processes, and one must never read another's half-written file.
  const auto folder = std::filesystem::temp_directory_path() / ("zefra-navigation-bar-" + std::to_string(::getpid()));
  // An existing folder is no error here, so every test in the process can call this again and
  // simply overwrite the same two files.
  std::filesystem::create_directories(folder / "Scenes");
  // The stream is a temporary that dies at the semicolon, which flushes and closes the file. A
  // named stream would still hold unwritten text while the next lines run.
  std::ofstream(folder / "Scenes" / "Bar.yaml") << kBarScene;
  std::ofstream(folder / "Scenes" / "Main.yaml") << "objects: []\n";
  return folder.string();
}

// Starts each test in scene Bar with the controller, user name and transition set to known values.
// The tests run a frame before they check anything, so the bar has these values by then.
class NavigationBar : public ::testing::Test {
 protected:
  NavigationBar() {
    host.Start("Bar");
    // The two managers the bar reads, without the whole root start-up.
    cSystem::SceneCtrl = cSceneController::Instance();
    cSystem::PrefMgr = cPreferenceManager::Instance();
    // Loading Main replaces Bar, and the first test goes on calling the controller afterwards, so
    // its object has to outlive the scene change.
    cSystem::SceneCtrl->sceneObject().KeepAcrossScenes();  // as under "System"
    cSystem::PrefMgr->UserData->Basic->Name = "ゆうき";
    // This is static and outlives a test. Several tests change it, so it is set again here instead
    // of trusting what the previous test left.
    cSystem::MainTransition = Transition::Home;
    // Matches the scene just started. After the move to Main the first test expects this same name
    // as the previous scene.
    cSystem::SceneCtrl->NextSceneName = "Bar";
  }
  Ref<SceneObject> Find(const char* path) { return SceneObject::Find(path); }
  // Looked up anew on every call, because a bar fetched before a scene change belongs to the scene
  // that went. Use it only while Bar is loaded, as the found object is used without a check.
  Ref<cUISetting> Bar() { return Find("/Canvas/Bar")->GetComponent<cUISetting>(); }
  std::string Active() { return SceneManager::ActiveScene()->Name(); }

  test::TestHost host{Assets()};
};

// Follows one press through the whole chain: the button calls OnGotoHome, the machine leaves Idle
// on TRANSITION, its Change state calls ChangeScene, and the controller loads Main.
TEST_F(NavigationBar, ShowsTheUserNameAndTheHomeButtonLoadsMainKeepingTheBarOnTheStack) {
  host.Frame();
  EXPECT_EQ(Find("/Canvas/Bar/TopUI/Name")->GetComponent<engine::Text>()->text, "ゆうき");

  // The fixture already set Home, so another value is needed here for the check below to prove
  // that the press resets it.
  cSystem::MainTransition = Transition::Challenge;
  Find("/Canvas/Bar/UnderUI/HomeButton")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(cSystem::MainTransition, Transition::Home);
  // Read before any frame runs: the handler stores the name at once, and after the load this bar
  // is no longer there to ask.
  EXPECT_EQ(Bar()->m_next_scene, "Main");
  host.RunUntil([&] { return Active() == "Main"; });
  EXPECT_EQ(cSystem::SceneCtrl->NextSceneName, "Main");
  EXPECT_EQ(cSystem::SceneCtrl->PrevSceneName(), "Bar");

  // Back again without pushing: the stack is empty afterwards.
  cSystem::SceneCtrl->LoadPrevLevel();
  host.RunUntil([&] { return Active() == "Bar"; });
  EXPECT_EQ(cSystem::SceneCtrl->NextSceneName, "Bar");
  // The way out pushed "Bar" and the way back took it off. Had the way back pushed as well, "Main"
  // would be here and a second step back would leave Bar again.
  EXPECT_FALSE(cSystem::SceneCtrl->PrevSceneName());
  cSystem::SceneCtrl->LoadPrevLevel();  // empty stack: nothing
  host.Frame();
  EXPECT_EQ(Active(), "Bar");
}

TEST_F(NavigationBar, EachHandlerNamesItsSceneAndAMissingSceneLeavesTheControllerAsItWas) {
  host.Frame();
  // Pairs each handler with the scene it must name, since the two can differ: OnGotoGreen leads to
  // "ShopMenu".
  const std::vector<std::pair<void (cUISetting::*)(), std::string>> handlers = {
      {&cUISetting::OnGotoGarage, "Garage"},     {&cUISetting::OnGotoGreen, "ShopMenu"},
      {&cUISetting::OnGotoDiary, "TravelDiary"}, {&cUISetting::OnGotoMenu, "Menu"},
      {&cUISetting::OnGotoMonetize, "IC_Shop"},
  };
  // None of these scenes exists here: the engine refuses each load with an error.
  host.ExpectErrors(static_cast<int>(handlers.size()));
  // All rounds use the same bar, so each later one relies on FINISHED having taken the machine
  // back to Idle after the refused load.
  for (const auto& [handler, scene] : handlers) {
    cSystem::MainTransition = Transition::Challenge;
    (Bar().get()->*handler)();
    // The handler only names the scene and signals the machine; this frame lets the machine try
    // the load, so the checks below see its outcome.
    host.Frame();
    EXPECT_EQ(Bar()->m_next_scene, scene);
    EXPECT_EQ(cSystem::MainTransition, Transition::Challenge) << scene << ": only the home button resets it";
    EXPECT_EQ(Active(), "Bar");
    EXPECT_EQ(cSystem::SceneCtrl->NextSceneName, "Bar") << scene;
    EXPECT_FALSE(cSystem::SceneCtrl->PrevSceneName()) << scene;
  }
}

TEST_F(NavigationBar, ChangeSceneWithoutANameDoesNothing) {
  host.Frame();
  // Called directly instead of through a handler, so no scene name has been stored yet. The frame
  // that follows gives a wrongly started load time to show.
  Bar()->ChangeScene();
  host.Frame();
  EXPECT_EQ(Active(), "Bar");
  EXPECT_FALSE(cSystem::SceneCtrl->PrevSceneName());
}

TEST_F(NavigationBar, HighlightFollowsMainTransitionOnlyWhileMainIsLoading) {
  host.Frame();
  // Both images are fetched once and held, so no lookup has to reach an object that a case has
  // switched off.
  auto home = Find("/Canvas/Bar/UnderUI/HomeButton/Image");
  auto challenge = Find("/Canvas/Bar/UnderUI/ChallengeButton/Image");
  struct Case {
    const char* next;
    Transition transition;
    bool home, challenge;
  };
  // The order matters. The Garage case expects home off and challenge on, which is what the
  // Challenge case before it left: with a next scene other than Main the images keep their state,
  // even though the transition is Home.
  for (const Case& c :
       {Case{"Main", Transition::Challenge, false, true}, Case{"Main", Transition::Home, true, false},
        Case{"Main", Transition::VSEvent, true, false}, Case{"Main", Transition::Challenge, false, true},
        Case{"Garage", Transition::Home, false, true}}) {
    // Only the name is set and nothing is loaded, so the bar stays in place while it is told that
    // Main comes next.
    cSystem::SceneCtrl->NextSceneName = c.next;
    cSystem::MainTransition = c.transition;
    Bar()->SetDownUIEffect();
    EXPECT_EQ(home->ActiveSelf(), c.home) << c.next << " " << static_cast<int>(c.transition);
    EXPECT_EQ(challenge->ActiveSelf(), c.challenge) << c.next << " " << static_cast<int>(c.transition);
  }
}

TEST_F(NavigationBar, ShopButtonCanBeSwitchedOffAndMissingObjectsAreSkipped) {
  host.Frame();
  auto shop = Find("/Canvas/Bar/TopUI/Zuvik/ZuvikShop")->GetComponent<engine::Button>();
  // Off comes before on, so the second check proves that the call enables the button again and not
  // merely that it started enabled.
  Bar()->SetTopUIButtonsEnabled(false);
  EXPECT_FALSE(shop->interactable);
  Bar()->SetTopUIButtonsEnabled(true);
  EXPECT_TRUE(shop->interactable);

  // A bare bar: nothing to find, nothing breaks.
  auto bare = SceneObject::Create("Bare")->AddComponent<cUISetting>();
  host.Frame();
  bare->SetTopUI();
  bare->SetTopUIButtonsEnabled(false);
  cSystem::SceneCtrl->NextSceneName = "Main";
  // "Main" is the name that makes this call switch the images, so the bare bar really meets the
  // missing ones. Under another name it would leave them alone anyway.
  bare->SetDownUIEffect();
  bare->OnGotoMenu();  // no state machine: only the name changes
  EXPECT_EQ(bare->m_next_scene, "Menu");
}

TEST(ClipBoard, TheLastTextWinsAndTheBoardIsMadeOncePerRuntime) {
  // Compared only inside the block. A later board could land at the same address, so the second
  // runtime is checked with IsCurrent instead.
  IBoard* first = nullptr;
  {
    // Lives only to the end of the block, so the first runtime is gone before the second host is
    // made.
    test::TestHost host;
    host.Start();
    for (const std::string text : {"", "コピー", "TAKEOVER-1234"}) {
      CClipBoard::SetText(text);
      EXPECT_EQ(host.services().clipboard, text);
    }
    first = &CClipBoard::board();
    CClipBoard::SetText("again");
    EXPECT_EQ(&CClipBoard::board(), first) << "kept between calls";
    EXPECT_EQ(host.services().clipboard, "again");

    // Used directly, without CClipBoard, and still ends in the same host clipboard.
    EditorBoard editor;
    editor.SetText("editor");
    EXPECT_EQ(host.services().clipboard, "editor");
  }
  // A later runtime: the board is made again for its services instead of writing through the
  // services of the runtime that is gone.
  test::TestHost host;
  host.Start();
  CClipBoard::SetText("second runtime");
  EXPECT_EQ(host.services().clipboard, "second runtime");
  // The cast is unchecked and holds only as long as board() makes an AndroidBoard on this host.
  EXPECT_TRUE(static_cast<AndroidBoard&>(CClipBoard::board()).IsCurrent());
}

// Scene data reaches the clipboard by the type's name, with no object to call it on.
TEST(ClipBoard, AStateMachineCallsItByName) {
  test::TestHost host;
  host.Start();
  auto fsm = SceneObject::Create("Transfer")->AddComponent<engine::StateMachine>();
  // The text passes from the literal into the variable and from there into the argument, so
  // SetVariable has to stand before the call. The component key names the type to call, where the
  // bar's graph gives only an operation.
  fsm->LoadGraph(R"(start: Copy
variables: {code: string}
states:
  Copy:
    actions:
      - {type: SetVariable, variable: {var: code}, value: TAKEOVER-77}
      - {type: CallOperation, component: CClipBoard, operation: SetText, argument: {var: code}}
)",
                 "transfer code");
  host.Frame();
  EXPECT_EQ(host.services().clipboard, "TAKEOVER-77");
}

}  // namespace
