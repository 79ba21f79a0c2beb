// Copies laid out under a parent (rect and plain transforms) and removed on exit; a particle stop.
#include "FsmFixture.h"
#include "app/actions/SceneActions.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"

namespace actions_test {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Value;
using SceneActions = FsmFixture;

TEST_F(SceneActions, CopyOfAnInterfaceTemplateIsLaidOutUnderItsParent) {
  auto canvas = Object("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  // The template is inactive, yet its copy must come out active while the template itself stays as
  // it was.
  auto original = Object("Card", false);
  auto originalRect = original->AddComponent<engine::RectTransform>();
  originalRect->SetAnchoredPosition({5, 5});
  // Both anchoredPosition and position are given. For a copy with a RectTransform the anchored one
  // must win, so (100, 0) is expected below and the nines must not disturb it.
  auto& m = Machine(R"(
variables: {Template: sceneObject, Copy: sceneObject}
states:
  Show:
    actions: [{type: VQX_InstantiateSceneObjct, sceneObject: {var: Template}, storeObject: {var: Copy},
               parent: /Canvas, anchoredPosition: [100, 0], scale: [2, 2, 2], position: [9, 9, 9], removeOnExit: true}]
    transitions: {LEAVE: Gone}
  Gone: {}
)",
                    [&](engine::StateMachine& sm) { SetVar(sm, "Template", Value(original)); });
  // The copy is made on entry, so it can be read from the variable before any frame has run.
  auto copy = Var(m, "Copy").As<Ref<SceneObject>>();
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->ActiveSelf());
  EXPECT_EQ(copy->transform().Parent(), &canvas->transform());
  // The cast succeeds only if copying kept the kind of transform; a plain one would have no
  // anchored position to test.
  auto* rect = dynamic_cast<engine::RectTransform*>(&copy->transform());
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->AnchoredPosition(), (engine::Vector2{100, 0}));
  EXPECT_EQ(copy->transform().LocalScale(), (engine::Vector3{2, 2, 2}));
  EXPECT_EQ(originalRect->AnchoredPosition(), (engine::Vector2{5, 5}));
  EXPECT_FALSE(original->ActiveSelf());
  m.SendEvent("LEAVE");
  // The copy is looked at after one more frame. The reference does not keep it alive and turns
  // false once the object is destroyed.
  host.Frame();
  EXPECT_FALSE(copy);
}

TEST_F(SceneActions, CopyOfAPlainObjectTakesItsPositionAndStays) {
  auto original = Object("Prop");
  // The child starts inactive, so finding it active in the copy shows that activate together with
  // recursive reaches below the top object.
  auto child = Object("Part", false, original.get());
  auto& m = Machine(R"(
variables: {Template: sceneObject, Copy: sceneObject}
states:
  Show:
    actions: [{type: VQX_InstantiateSceneObjct, sceneObject: {var: Template}, storeObject: {var: Copy},
               position: [1, 2, 3], activate: true, recursive: true}]
    transitions: {LEAVE: Gone}
  Gone: {}
)",
                    [&](engine::StateMachine& sm) { SetVar(sm, "Template", Value(original)); });
  auto copy = Var(m, "Copy").As<Ref<SceneObject>>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->transform().LocalPosition(), (engine::Vector3{1, 2, 3}));
  ASSERT_EQ(copy->transform().Children().size(), 1u);
  EXPECT_TRUE(copy->transform().Children()[0]->sceneObject().ActiveSelf());
  // There is no removeOnExit in this graph, so the copy must outlive the state that made it.
  m.SendEvent("LEAVE");
  host.Frame();
  EXPECT_TRUE(copy);
}

TEST_F(SceneActions, WithoutATemplateNothingIsCopiedAndTheActionKeepsRunning) {
  auto& m = Machine(R"(
states:
  Show:
    actions: [{type: VQX_InstantiateSceneObjct}]
)");
  // An unset template must keep the action waiting, so a state that relies on FINISHED does not
  // move on without its copy.
  host.Frame();
  EXPECT_FALSE(m.ActiveState()->actions[0]->IsFinished());
}

TEST_F(SceneActions, StopEndsTheEmission) {
  auto effect = Object("Effect");
  auto particles = effect->AddComponent<engine::ParticleSystem>();
  particles->Play();
  // The effect is already playing when the machine is built, and the action stops it on entry, so
  // the check needs no frame.
  Machine(R"(
variables: {Effect: sceneObject}
states:
  Stop:
    actions: [{type: VQX_StopParticleSystem, particle: {var: Effect}}]
)",
          [&](engine::StateMachine& sm) { SetVar(sm, "Effect", Value(effect)); });
  EXPECT_FALSE(particles->IsPlaying());
}

}  // namespace
}  // namespace actions_test
