// The scene base in real scenes (start-up, registration, popups, tap rings), the scene controller's
// two roads and its manager reset, the scene loader's held and automatic loads, and the screen fade.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame/cSystem.h"
#include "app/scenes/cFade.h"
#include "app/scenes/cLoad.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cScene.h"
#include "app/scenes/cSceneController.h"
#include "app/scenes/cTapEffect.h"
#include "app/server/cServerConnectManager.h"
#include "app/story/cAudioManager.h"
#include "app/story/cCameraManager.h"
#include "app/ui/cTouch.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "support/PopupTemplate.h"
#include "support/TestHost.h"

// A plain scene of the app: nothing of its own beyond the base.
class cSceneProbe : public cScene {
  ZEFRA_OBJECT(cSceneProbe)
};
ZEFRA_TYPE(cSceneProbe, cScene) {}

using engine::Ref;
using engine::SceneManager;
using engine::SceneObject;

namespace {

// A scene object of a known name ("Scene" + file name) with its fade, popup canvas and tap area.
// Its machine records the last event the scene received in "last".
std::string SceneFile(const std::string& objectName) {
  return R"(
objects:
  - name: )" +
         objectName + R"(
    components:
      - type: cSceneProbe
        m_GeneralPurposePopup: Template/Test/Popup
        m_PopupTarget: ./PopupCanvas#Canvas
        m_TapEffect: Template/UI/TapEffect
        m_TapCanvas: ./PopupCanvas#RectTransform
      - type: StateMachine
        graph:
          start: Idle
          variables: {IsEditor: {bool: true}, IsDebugBuild: {bool: true}, last: string}
          globalTransitions: {BACK: Back, SERVER_ERROR: ServerError, TO_TITLE: ToTitle}
          states:
            Idle: {}
            Back: {actions: [{type: SetVariable, variable: {var: last}, value: BACK}]}
            ServerError: {actions: [{type: SetVariable, variable: {var: last}, value: SERVER_ERROR}]}
            ToTitle: {actions: [{type: SetVariable, variable: {var: last}, value: TO_TITLE}]}
    children:
      - name: Fade
        template: Template/UI/Fade
      - name: PopupCanvas
        components:
          - type: RectTransform
          - type: Canvas
          - type: GraphicRaycaster
        children:
          - name: PopupGuard
            active: false
            components: [{type: RectTransform}]
          - name: Panel
            components: [{type: RectTransform}]
)";
}

std::string Assets() {
  // One folder a process: tests run in parallel processes.
  const auto folder = std::filesystem::temp_directory_path() / ("zefra-scene-flow-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Scenes");
  std::filesystem::create_directories(folder / "Template" / "Test");
  std::ofstream(folder / "Template" / "Test" / "Popup.yaml") << test::kPopupTemplate;
  std::ofstream(folder / "Scenes" / "Garage.yaml") << SceneFile("SceneGarage");
  std::ofstream(folder / "Scenes" / "Lobby.yaml") << SceneFile("SceneLobby");
  std::ofstream(folder / "Scenes" / "Plain.yaml") << "objects: [{name: Marker}]\n";
  std::ofstream(folder / "Scenes" / "Maintenance.yaml") << "objects: [{name: MaintenanceMarker}]\n";
  std::ofstream(folder / "Scenes" / "Transition.yaml") << "objects: [{name: TransitionMarker}]\n";
  return folder.string();
}

std::string ActiveScene() { return SceneManager::ActiveScene()->Name(); }

struct SceneFlow : ::testing::Test {
  SceneFlow() {
    host.Start("Garage");
    host.Frame();
  }
  Ref<cSceneProbe> Current() {
    return cSystem::SceneCtrl ? engine::RefCast<cSceneProbe>(cSystem::SceneCtrl->Scene) : nullptr;
  }

  test::TestHost host{Assets()};
};

TEST_F(SceneFlow, TheFirstSceneCreatesTheRootAndALoadedSceneRegistersItself) {
  auto root = SceneObject::Find("System");
  ASSERT_TRUE(root);
  ASSERT_TRUE(cSystem::SceneCtrl);
  ASSERT_TRUE(cSystem::ServerMgr);
  auto& controller = *cSystem::SceneCtrl;
  // Found by name at the controller's creation.
  auto first = Current();
  ASSERT_TRUE(first);
  EXPECT_EQ(controller.NextSceneName, "Garage");
  EXPECT_EQ(controller.m_PrevSceneNameList, (std::vector<std::string>{"Garage"}));
  EXPECT_EQ(engine::Time::TargetFrameRate(), 30);
  EXPECT_EQ(engine::Time::VSyncCount(), 0);
  EXPECT_TRUE(first->m_FadeObject);
  EXPECT_FALSE(first->GetBoolFSM("IsEditor"));
  EXPECT_FALSE(first->GetBoolFSM("IsDebugBuild"));
  EXPECT_TRUE(cSystem::ServerMgr->IsInitDomain);  // set before the first frame, no request sent

  controller.SetFrameRate(600);
  ASSERT_TRUE(controller.LoadLevel("Lobby", true));
  ASSERT_TRUE(host.RunUntil([&] { return ActiveScene() == "Lobby" && Current() && Current() != first; }));
  // The root survived and nobody made a second one.
  EXPECT_EQ(SceneObject::Find("System"), root);
  EXPECT_EQ(root->transform().Parent(), nullptr);
  EXPECT_EQ(controller.m_PrevSceneNameList, (std::vector<std::string>{"Garage", "Garage"}));
  EXPECT_EQ(controller.BaseFps(), 30);  // the loaded scene set it back
  EXPECT_EQ(engine::Time::TargetFrameRate(), 30);

  controller.LoadPrevLevel();
  ASSERT_TRUE(host.RunUntil([&] { return ActiveScene() == "Garage"; }));
  EXPECT_EQ(controller.m_PrevSceneNameList, (std::vector<std::string>{"Garage"}));
}

TEST_F(SceneFlow, FramesShownInTheLastSecondAreCounted) {
  auto& controller = *cSystem::SceneCtrl;
  host.Frame(45);  // at 1/30 s a frame: one whole window of 30 has ended
  EXPECT_NEAR(controller.Fps(), 30, 1);
  engine::Time::SetTimeScale(1.5f);  // 20 frames of scaled time make a second
  host.Frame(40);
  EXPECT_NEAR(controller.Fps(), 20, 1);
  engine::Time::SetTimeScale(1);
}

TEST_F(SceneFlow, BackgroundLoadsChooseTheirRoadAndResetTheManagers) {
  auto& controller = *cSystem::SceneCtrl;
  auto loader = [&] { return controller.sceneObject().GetComponent<cLoad>(); };
  EXPECT_EQ(controller.Progress(), 1.0f);  // no loader
  // A registered sound and a cached camera, kept across scenes as the managers' own are.
  auto hold = [](const char* name) {
    auto object = SceneObject::Create(name);
    object->KeepAcrossScenes();
    auto source = object->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    cSystem::AudioMgr->RegisterDirect(source);
    cSystem::CameraMgr->GetValue(name);
  };
  // An immediate load keeps them.
  hold("held");
  ASSERT_EQ(cSystem::CameraMgr->Count(), 1);
  ASSERT_TRUE(controller.LoadLevel("Lobby", false));
  EXPECT_TRUE(cSystem::AudioMgr->IsRegister("held"));
  EXPECT_EQ(cSystem::CameraMgr->Count(), 1);
  ASSERT_TRUE(host.RunUntil([&] { return ActiveScene() == "Lobby"; }));
  controller.m_PrevSceneNameList.clear();

  struct Step {
    const char* name;
    bool sameScene;
    const char* loaded;  // what the loader is set to load
    std::vector<std::string> stack;
  };
  const Step steps[] = {
      {"Home", false, "Transition", {"Lobby"}},         // a new target: through the transition
      {"Home", false, "Home", {"Lobby"}},               // already the target: itself, nothing pushed
      {"Home", true, "Transition", {"Home", "Lobby"}},  // the same scene again, by request
      {"Plain", false, "Transition", {"Home", "Home", "Lobby"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    hold(s.name);
    controller.LoadScene(s.name, true, true, s.sameScene);
    EXPECT_FALSE(cSystem::AudioMgr->IsRegister(s.name));
    EXPECT_FALSE(cSystem::AudioMgr->IsRegister("held"));
    EXPECT_EQ(cSystem::CameraMgr->Count(), 0);
    EXPECT_EQ(controller.NextSceneName, s.name);
    ASSERT_TRUE(loader());
    EXPECT_EQ(loader()->SceneName(), s.loaded);
    EXPECT_EQ(loader()->LoadType(), cLoad::eLoadType::BackGround);
    EXPECT_EQ(controller.m_PrevSceneNameList, s.stack);
  }
  // All four calls came in one frame: one loader, set to the last target only.
  EXPECT_EQ(controller.sceneObject().GetComponents<cLoad>().size(), 1u);
  ASSERT_TRUE(host.RunUntil([&] { return ActiveScene() == "Transition"; }));
  EXPECT_FALSE(loader());
}

TEST_F(SceneFlow, AHeldLoadWaitsForTransitionAndALaterConfigurationChangesNothing) {
  auto& controller = *cSystem::SceneCtrl;
  auto held = controller.sceneObject().AddComponent<cLoad>();
  held->SetLoadConfiguration("Lobby", cLoad::eLoadType::BackGround, false);
  ASSERT_TRUE(host.RunUntil([&] { return controller.Progress() == 1.0f; }));
  held->SetLoadConfiguration("Plain", cLoad::eLoadType::Default, true);  // the routine runs already
  host.Frame(10);
  EXPECT_EQ(ActiveScene(), "Garage");
  EXPECT_TRUE(held);
  EXPECT_EQ(controller.Progress(), 1.0f);

  controller.Transition();
  ASSERT_TRUE(host.RunUntil([&] { return ActiveScene() == "Lobby"; }));
  host.Frame();
  EXPECT_FALSE(held);

  // Automatic activation: the loader is gone after its first frame; an empty name loads nothing.
  auto automatic = controller.sceneObject().AddComponent<cLoad>();
  automatic->SetLoadConfiguration("Plain", cLoad::eLoadType::BackGround, true);
  host.Frame();
  EXPECT_FALSE(automatic);
  EXPECT_EQ(controller.Progress(), 1.0f);
  ASSERT_TRUE(host.RunUntil([&] { return ActiveScene() == "Plain"; }));
  auto empty = controller.sceneObject().AddComponent<cLoad>();
  empty->SetLoadConfiguration("", cLoad::eLoadType::Default, true);
  host.Frame(2);
  EXPECT_FALSE(empty);
  EXPECT_EQ(ActiveScene(), "Plain");
}

TEST_F(SceneFlow, PopupsAreFiledByIdAndForgottenWhenDestroyed) {
  auto scene = Current();
  ASSERT_TRUE(scene);
  auto a = scene->CreateGeneralPurposePopup();
  auto b = scene->CreateGeneralPurposePopup();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->UniqueID, 0);
  EXPECT_EQ(b->UniqueID, 1);
  EXPECT_EQ(scene->CurrentPopupCount(), 2);
  EXPECT_EQ(a->sceneObject().transform().Parent(), &scene->m_PopupTarget->transform());
  EXPECT_FALSE(a->IsOpen());  // handed back closed

  b->UniqueKey = "ONE";
  EXPECT_TRUE(scene->IsShowingPopup("ONE"));
  EXPECT_FALSE(scene->IsShowingPopup("OTHER"));
  engine::Object::Destroy(a);
  host.Frame();
  EXPECT_EQ(scene->CurrentPopupCount(), 1);
  EXPECT_EQ(scene->PopupContainer().begin()->first, 1);
  EXPECT_EQ(scene->CreateGeneralPurposePopup()->UniqueID, 2);

  // Without a template the factory gives nothing.
  scene->m_GeneralPurposePopup = nullptr;
  EXPECT_FALSE(scene->CreateGeneralPurposePopup());

  // The built-in templates: the simulator's page goes under the panel, behind the guard.
  auto canvas = SceneObject::Find("/SceneGarage/PopupCanvas");
  struct Case {
    Ref<cPopup> popup;
    const char* name;
    const char* parent;
  };
  const Case cases[] = {{scene->CreateWebViewPopup(1), "WebViewPopupSimlator(Clone)", "Panel"},
                        {scene->CreateWebViewPopup(0), "WebViewPopup(Clone)", "PopupCanvas"},
                        {scene->CreateWebViewPopup(5), "WebViewPopup(Clone)", "PopupCanvas"},
                        {scene->CreateConfigPopup(), "ConfigPopup(Clone)", "PopupCanvas"},
                        {scene->CreateLoginPopup(), "LoginPopup(Clone)", "PopupCanvas"}};
  int id = 3;
  for (const Case& c : cases) {
    ASSERT_TRUE(c.popup) << c.name;
    EXPECT_EQ(c.popup->sceneObject().name, c.name);
    EXPECT_EQ(c.popup->sceneObject().transform().Parent()->sceneObject().name, c.parent) << c.name;
    EXPECT_EQ(c.popup->UniqueID, id++);
  }
  EXPECT_TRUE(SceneObject::Find("/SceneGarage/PopupCanvas/PopupGuard"));  // found only when active
  EXPECT_EQ(scene->CurrentPopupCount(), 7);
}

TEST_F(SceneFlow, EveryTouchThatBeginsLeavesOneRingThatRemovesItself) {
  auto scene = Current();
  auto rings = [&] {
    return static_cast<int>(scene->m_TapCanvas->sceneObject().GetComponentsInChildren<cTapEffect>(true).size());
  };
  host.Tap({100, 200});  // press (a ring) and release (none)
  EXPECT_EQ(rings(), 1);
  ASSERT_TRUE(host.RunUntil([&] { return rings() == 0; }, 60));
}

}  // namespace
