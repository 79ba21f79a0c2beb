// Shadow colour channels and their undo, the tweened colour left on exit, eased colours and camera
// sizes with their finish one frame after the end, and material textures.
#include <memory>

#include "FsmFixture.h"
#include "app/actions/LookActions.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace actions_test {
namespace {

using engine::Color;
using engine::Value;
using LookActions = FsmFixture;

// Channels are compared with a small tolerance because the expected colours come out of float
// arithmetic.
void ExpectColor(Color actual, Color expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-5f);
  EXPECT_NEAR(actual.g, expected.g, 1e-5f);
  EXPECT_NEAR(actual.b, expected.b, 1e-5f);
  EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

engine::Ref<engine::Image> AddImage(engine::SceneObject& object, Color color) {
  object.AddComponent<engine::RectTransform>();
  auto image = object.AddComponent<engine::Image>();
  image->SetColor(color);
  return image;
}

TEST_F(LookActions, ShadowChannelsReplaceOnlyTheirOwnAndReturnOnExit) {
  auto object = Object("Label");
  AddImage(*object, Color::White());
  auto shadow = object->AddComponent<engine::Shadow>();
  shadow->SetEffectColor({0.2f, 0.4f, 0.6f, 1});
  // The colour is set before the machine is built, since the start state is entered inside
  // Machine() and the colour found on entry is the one to return to. Only alpha is given, so the
  // other three channels must pass through.
  auto& m = Machine(R"(
states:
  Dim:
    actions: [{type: UiShadowSetColor, alpha: 0.5, resetOnExit: true, everyFrame: true}]
    transitions: {LEAVE: Done}
  Done: {}
)",
                    {}, object);
  ExpectColor(shadow->EffectColor(), {0.2f, 0.4f, 0.6f, 0.5f});
  // A write from outside changes alpha to 0.9; everyFrame has to bring it back to 0.5 in the next
  // frame.
  shadow->SetEffectColor({0.2f, 0.4f, 0.6f, 0.9f});
  host.Frame();
  ExpectColor(shadow->EffectColor(), {0.2f, 0.4f, 0.6f, 0.5f});
  // The exit runs within SendEvent, so no frame is needed before the check. Alpha returns to the 1
  // found on entry and not to the 0.9 written meanwhile.
  m.SendEvent("LEAVE");
  ExpectColor(shadow->EffectColor(), {0.2f, 0.4f, 0.6f, 1});
}

TEST_F(LookActions, TweenedColourIsInPlaceAfterLeaving) {
  // The end colour is the source's colour plus vectorColor: 0.5 + 0.25 gives red 0.75, the others
  // stay 0.5 and alpha 1. With neither of them given the end is opaque black.
  struct Case {
    const char* vectorColor;
    bool withSource;
    Color expected;
  } cases[] = {{"null", false, {0, 0, 0, 1}}, {"[0.25, 0, 0, 0]", true, {0.75f, 0.5f, 0.5f, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vectorColor);
    auto source = Object("Source");
    AddImage(*source, {0.5f, 0.5f, 0.5f, 1});
    auto object = Object("Panel");
    auto image = AddImage(*object, Color::White());
    auto& m = Machine(
        std::string(R"(
variables: {Source: sceneObject}
states:
  Tween:
    actions: [{type: TweenColorToUiGraphic, time: 10, transformColor: {var: Source}, vectorColor: )") +
            c.vectorColor + "}]\n    transitions: {LEAVE: Done}\n  Done: {}\n",
        [&](engine::StateMachine& sm) {
          // In the first row the variable stays null, although the source object exists in the
          // scene.
          if (c.withSource) SetVar(sm, "Source", Value(source));
        },
        object);
    // Two frames are only the beginning of a tween of length 10, so the image can show the end
    // colour only if leaving the state puts it there.
    host.Frame(2);
    m.SendEvent("LEAVE");
    ExpectColor(image->GetColor(), c.expected);
  }
}

TEST_F(LookActions, EasedColourEndsOnItsStartWhenReversedAndFinishesAFrameLater) {
  auto object = Object("Panel");
  auto image = AddImage(*object, Color::White());
  auto& m = Machine(R"(
states:
  Ease:
    actions: [{type: UiGraphicAnimateColor, fromValue: [1, 0, 0, 1], toValue: [0, 0, 1, 1], time: 0.1, reverse: true,
               finishEvent: DONE}]
    transitions: {DONE: Done}
  Done: {}
)",
                    {}, object);
  // Reversed, the ease ends on fromValue, which is red. The image starts white, so the wait cannot
  // end before the action has worked. The exact comparison requires the last step to land on the
  // end colour itself.
  host.RunUntil([&] { return image->GetColor() == Color{1, 0, 0, 1}; }, 30);
  EXPECT_EQ(m.ActiveStateName(), "Ease");
  host.Frame();
  EXPECT_EQ(m.ActiveStateName(), "Done");
  ExpectColor(image->GetColor(), {1, 0, 0, 1});
}

TEST_F(LookActions, CameraSizeEasesToItsEndAndIsReadBack) {
  auto object = Object("Camera");
  auto camera = object->AddComponent<engine::Camera>();
  // The graph names no camera; the one to use sits on the machine's own object. Reaching Read
  // requires DONE, and the second action then stores the size that the first one left.
  auto& m = Machine(R"(
variables: {Size: float}
states:
  Zoom:
    actions: [{type: VQX_CameraAnimateOrthographicSize, fromValue: 5, toValue: 10, time: 0.1, finishEvent: DONE}]
    transitions: {DONE: Read}
  Read:
    actions: [{type: VQX_GetCameraOrthographicSize, value: {var: Size}}]
)",
                    {}, object);
  host.RunUntil([&] { return m.ActiveStateName() == "Read"; }, 30);
  EXPECT_FLOAT_EQ(camera->orthographicSize, 10);
  EXPECT_EQ(Var(m, "Size"), Value(10.0f));
}

TEST_F(LookActions, CameraSizeWithoutACameraNeverFinishes) {
  // DONE and FINISHED both lead to Done, so remaining in Zoom shows that neither was sent.
  auto& m = Machine(R"(
states:
  Zoom:
    actions: [{type: VQX_CameraAnimateOrthographicSize, fromValue: 5, toValue: 10, time: 0.05, finishEvent: DONE}]
    transitions: {DONE: Done, FINISHED: Done}
  Done: {}
)");
  host.Frame(10);
  EXPECT_EQ(m.ActiveStateName(), "Zoom");
}

TEST_F(LookActions, OnlyTheFirstMaterialGetsItsTexture) {
  auto first = std::make_shared<engine::Material>(), second = std::make_shared<engine::Material>();
  auto t1 = std::make_shared<engine::Texture>(), t2 = std::make_shared<engine::Texture>();
  // The lists are read in pairs by position. The null pair in front is skipped, M1 with T1 is
  // applied, and M2 with T2 is not reached, so "first" means the first material that is set.
  Machine(R"(
variables: {M1: material, M2: material, T1: texture, T2: texture}
states:
  Set:
    actions: [{type: YRD_ChangeMaterialTextures, material: [null, {var: M1}, {var: M2}], texture: [null, {var: T1}, {var: T2}]}]
)",
          [&](engine::StateMachine& sm) {
            SetVar(sm, "M1", Value(first));
            SetVar(sm, "M2", Value(second));
            SetVar(sm, "T1", Value(t1));
            SetVar(sm, "T2", Value(t2));
          });
  // The action has run during activation inside Machine(), so the textures can be checked without
  // a frame.
  EXPECT_EQ(first->GetTexture("_MainTex"), t1);
  EXPECT_EQ(second->GetTexture("_MainTex"), nullptr);
}

}  // namespace
}  // namespace actions_test
