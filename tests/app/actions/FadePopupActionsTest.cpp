// The fade actions on a scene's fade (and on a fresh copy of the built-in one) with their late
// finish event, and the popup action opening the current scene's general-purpose popup whose
// buttons come back as events.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FsmFixture.h"
#include "app/actions/FadePopupActions.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cFade.h"
#include "app/scenes/cScene.h"
#include "app/scenes/cSceneController.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "support/PopupTemplate.h"

// The scene of these tests: the base only.
class cActionsScene : public cScene {
  ZEFRA_OBJECT(cActionsScene)
};
// The empty body adds no fields, so the m_GeneralPurposePopup and m_PopupTarget set in kScene are
// fields of the base.
ZEFRA_TYPE(cActionsScene, cScene) {}

namespace actions_test {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Value;

// "SceneLobby": a scene the controller knows, with its fade and a popup canvas.
constexpr const char* kScene = R"(
objects:
  - name: SceneLobby
    components:
      - type: cActionsScene
        m_GeneralPurposePopup: Template/ActionsTest/Popup
        m_PopupTarget: ./PopupCanvas#Canvas
    children:
      - name: Fade
        template: Template/UI/Fade
      - name: PopupCanvas
        components: [{type: RectTransform}, {type: Canvas}, {type: GraphicRaycaster}]
)";

// The process id keeps test processes that run side by side out of each other's folder. Within one
// process every fixture uses the same folder again: existing directories are accepted and both
// files are simply written anew.
std::string Assets() {
  const auto folder =
      std::filesystem::temp_directory_path() / ("zefra-fade-popup-actions-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Scenes");
  std::filesystem::create_directories(folder / "Template" / "ActionsTest");
  // Each stream is a temporary that is closed at the end of its statement, so the files are
  // complete on disk before the path is returned.
  std::ofstream(folder / "Template" / "ActionsTest" / "Popup.yaml") << test::kPopupTemplate;
  std::ofstream(folder / "Scenes" / "Lobby.yaml") << kScene;
  return folder.string();
}

std::string TextOf(const Ref<SceneObject>& part) {
  auto text = part ? part->GetComponentInChildren<engine::Text>(true) : Ref<engine::Text>();
  return text ? text->text : std::string("<none>");
}

struct FadePopupActions : FsmFixture {
  // Assets() is evaluated before the base is constructed, so the files exist by the time the test
  // host receives their folder.
  FadePopupActions() : FsmFixture(Assets()) {}
  // This replaces the base SetUp without calling it, because the host has to start on Lobby and
  // not on the empty scene. A failed ASSERT in here makes googletest skip the test body, so the
  // tests may use scene and fade without checking them.
  void SetUp() override {
    host.Start("Lobby");  // the scene creates the root and every manager
    host.Frame();
    scene = engine::RefCast<cActionsScene>(cSystem::SceneCtrl->Scene);
    ASSERT_TRUE(scene);
    fade = SceneObject::Find("/SceneLobby/Fade/Image")->GetComponent<cFade>();
    ASSERT_TRUE(fade);
  }
  // Collects the popups of the scene's container that are open right now; null entries and closed
  // popups are passed over.
  std::vector<Ref<cPopup>> Open() {
    std::vector<Ref<cPopup>> open;
    for (const auto& [id, popup] : scene->PopupContainer())
      if (popup && popup->IsOpen()) open.push_back(popup);
    return open;
  }

  Ref<cActionsScene> scene;
  Ref<cFade> fade;
};

TEST_F(FadePopupActions, AFadeFinishesAtOnceAndSendsItsEventWhenItHasRun) {
  fade->ForceFadeFinish();
  fade->FadeIn();  // uncovered, so that the fade-out runs its whole time
  host.Frame();
  ASSERT_FLOAT_EQ(fade->Alpha(), 0);
  // Two events are kept apart here. FINISHED comes from the actions being done, COVERED and SHOWN
  // from the fade itself, and each has a state of its own to wait in. Cover is set in the setup
  // callback because the start state already uses it on entry.
  auto& m =
      Machine(R"(
variables: {Cover: sceneObject}
states:
  Out:
    actions: [{type: VQX_FadeOut, sceneObject: {var: Cover}, fadeColor: "#FF0000", time: 0.3, finishEvent: COVERED}]
    transitions: {FINISHED: Waiting}
  Waiting:
    transitions: {COVERED: Covered}
  Covered:
    actions: [{type: VQX_FadeIn, sceneObject: {var: Cover}, time: 0.2, finishEvent: SHOWN}]
    transitions: {FINISHED: Waiting2}
  Waiting2:
    transitions: {SHOWN: Shown}
  Shown: {}
)",
              [&](engine::StateMachine& sm) { SetVar(sm, "Cover", Value(Ref<SceneObject>(&fade->sceneObject()))); });
  host.Frame();
  EXPECT_EQ(m.ActiveStateName(), "Waiting") << "the action finished on entry";
  EXPECT_EQ(fade->FadeColor(), (engine::Color{1, 0, 0, 1}));
  // With the frame above, four frames have now passed, and they must not be enough for a fade of
  // 0.3.
  host.Frame(3);
  EXPECT_EQ(m.ActiveStateName(), "Waiting") << "the fade still runs";
  // COVERED arrives when the machine has already left Out, so the event must outlive the state
  // whose action asked for it. It leads through Covered, whose fade-in finishes on entry like the
  // fade-out did, and on to Waiting2.
  ASSERT_TRUE(host.RunUntil([&] { return m.ActiveStateName() == "Waiting2"; }, 30)) << "the event came after the fade";
  EXPECT_TRUE(fade->IsFadeOutFinish());
  ASSERT_TRUE(host.RunUntil([&] { return m.ActiveStateName() == "Shown"; }, 30));
  EXPECT_TRUE(fade->IsFadeInFinish());
  // Only red, green and blue are compared, as alpha is replaced by 1 on the left side. The fade-in
  // names no colour, so the red of the fade-out must not be carried over.
  const engine::Color unset = fade->FadeColor();
  EXPECT_EQ((engine::Color{unset.r, unset.g, unset.b, 1}), engine::Color::Black()) << "no colour given: black";
}

TEST_F(FadePopupActions, WithoutAnObjectFadeOutCopiesTheBuiltInFadeEachTimeAndFadeInWaits) {
  // Neither state handles FINISHED, so the machine moves only on AGAIN: Out, In, Out. Out is
  // therefore entered twice.
  auto& m = Machine(R"(
states:
  Out:
    actions: [{type: VQX_FadeOut, time: 0.1}]
    transitions: {AGAIN: In}
  In:
    actions: [{type: VQX_FadeIn}]
    transitions: {AGAIN: Out}
)");
  m.SendEvent("AGAIN");
  host.Frame();
  EXPECT_FALSE(m.ActiveState()->actions[0]->IsFinished()) << "fade-in without an object";
  m.SendEvent("AGAIN");
  host.Frame();
  int copies = 0;
  // Renaming each hit lets the next search find another object; without it the loop would return
  // the same one forever. Only copies at the top level of the scene are counted.
  for (Ref<SceneObject> found = SceneObject::Find("Fade(Clone)"); found; found = SceneObject::Find("Fade(Clone)")) {
    if (found->transform().Parent() == nullptr) ++copies;
    found->name = "counted";
  }
  EXPECT_EQ(copies, 2) << "one copy per entry, left in the scene";
}

TEST_F(FadePopupActions, ThePopupOpensWithItsDefaultsAndItsButtonsComeBackAsEvents) {
  auto& m = Machine(R"(
states:
  Ask:
    actions: [{type: VQX_OpenPopup, caption: お知らせ, body: 続けますか？, leftButtonEvent: LEFT, rightButtonEvent: RIGHT,
               closeButtonEvent: CLOSE}]
    transitions: {FINISHED: Waiting}
  Waiting:
    transitions: {LEFT: Left, RIGHT: Right, CLOSE: Closed}
  Left: {transitions: {AGAIN: Ask}}
  Right: {}
  Closed: {}
)");
  host.Frame(2);
  ASSERT_EQ(Open().size(), 1u);
  auto popup = Open()[0];
  // The graph gives neither a popup type, a height setting nor button labels, so this check, the
  // next one and the "Yes!" and "No..." below pin the action's defaults.
  EXPECT_EQ(popup->PopType, cPopup::ePopType::ScaleFade);
  EXPECT_TRUE(popup->IsManualHeightChange);
  EXPECT_EQ(TextOf(popup->m_Caption.m_Data), "お知らせ");
  EXPECT_EQ(TextOf(popup->m_Message.m_Data), "続けますか？");
  EXPECT_EQ(TextOf(popup->m_LeftButton.m_Data), "Yes!");
  EXPECT_EQ(TextOf(popup->m_RightButton.m_Data), "No...");
  for (const Ref<SceneObject>& part : {popup->m_Caption.m_Data, popup->m_Message.m_Data, popup->m_LeftButton.m_Data,
                                       popup->m_RightButton.m_Data, popup->m_CloseButton.m_Data})
    EXPECT_TRUE(part && part->ActiveSelf());
  EXPECT_EQ(m.ActiveStateName(), "Waiting");
  // The click handler is called directly, without pointer input. The machine is in Waiting by now,
  // so LEFT has to reach it although the state that opened the popup has been left.
  popup->OnClick_LeftButton();
  host.Frame();
  EXPECT_EQ(m.ActiveStateName(), "Left");
}

TEST_F(FadePopupActions, WithoutASceneThePopupActionWaits) {
  // The scene is taken away before the machine is built, because Ask is entered, and its action
  // started, inside Machine().
  cSystem::SceneCtrl->Scene = nullptr;
  auto& m = Machine("states: {Ask: {actions: [{type: VQX_OpenPopup}]}}");
  host.Frame();
  EXPECT_FALSE(m.ActiveState()->actions[0]->IsFinished());
}

}  // namespace
}  // namespace actions_test
