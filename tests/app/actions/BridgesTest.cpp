// The sender writes only variables of the matching kind; the resetter restores creation-time values
// on disable (or on Exec alone) and survives a graph that was loaded again.
#include <memory>

#include "FsmFixture.h"
#include "app/actions/cFsmSender.h"
#include "app/actions/cFsmVariableResetter.h"
#include "engine/core/DataNode.h"
#include "engine/core/Internal.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"

namespace actions_test {
namespace {

using engine::Color;
using engine::Ref;
using engine::SceneObject;
using engine::Value;
using Bridges = FsmFixture;

// One sender serves every case by having its variable name changed between sends. Each refused
// send is checked by reading the variable back, so it must still hold what the step before left
// there.
TEST_F(Bridges, SenderWritesOnlyAVariableOfTheMatchingKind) {
  auto object = Object("Controls");
  auto& m = Machine("variables: {Count: {int: 3}, Speed: float, Skin: material, Any: object}\nstates: {Idle: {}}\n", {},
                    object);
  auto sender = object->AddComponent<cFsmSender>();
  sender->m_Target = engine::Ref<engine::StateMachine>(&m);

  sender->m_VariableName = "Count";
  // A float sent to the int variable must leave the starting 3 alone; a truncating conversion
  // would show up here as 2. The integer 7 that follows is of the right kind and goes through.
  sender->SendFloat(2.5f);
  EXPECT_EQ(Var(m, "Count"), Value(3));
  sender->SendInteger(7);
  EXPECT_EQ(Var(m, "Count"), Value(7));

  auto material = std::make_shared<engine::Material>();
  sender->m_VariableName = "Skin";
  sender->SendObject(std::shared_ptr<engine::Asset>(material));
  EXPECT_EQ(Var(m, "Skin"), Value(material));
  sender->m_VariableName = "Speed";
  // Speed has no value in the graph, so it starts at 0. A material must neither replace that nor
  // change the variable's kind.
  sender->SendObject(std::shared_ptr<engine::Asset>(material));
  EXPECT_EQ(Var(m, "Speed"), Value(0.0f));
  sender->m_VariableName = "Missing";
  sender->SendFloat(1);  // no such variable: nothing

  // Without a target there is no machine to look the name up in, so Variable() gives null and a
  // send has to be a no-op. Count still holds the 7 from above, which shows the 9 never arrived.
  sender->m_Target = nullptr;
  sender->m_VariableName = "Count";
  EXPECT_EQ(sender->Variable(), nullptr);
  sender->SendInteger(9);
  EXPECT_EQ(Var(m, "Count"), Value(7));
}

TEST_F(Bridges, SenderIsCalledByNameFromSceneData) {
  auto object = Object("Controls");
  auto& m = Machine("variables: {Label: {string: old}}\nstates: {Idle: {}}\n", {}, object);
  auto sender = object->AddComponent<cFsmSender>();
  sender->m_Target = engine::Ref<engine::StateMachine>(&m);
  sender->m_VariableName = "Label";
  // The method is found through its name as text, which is how an onClick entry in scene data
  // calls it. The variable starts as "old", so reading "new" proves that the call also passed its
  // argument on.
  ASSERT_TRUE(engine::CallByName(*sender, "SendString", Value("new")));
  EXPECT_EQ(Var(m, "Label"), Value("new"));
}

// A control whose click sends its child to the machine's object variable, by name from scene data.
constexpr const char* kControls = R"(
objects:
  - name: Controls
    components:
      - type: StateMachine
        graph:
          variables: {Any: object, Skin: material, Picture: texture}
          states: {Idle: {}}
      - type: cFsmSender
        m_Target: ".#StateMachine"
        m_VariableName: Any
      - type: Button
        onClick: [{target: ".#cFsmSender", call: SendObject, arg: ./Target}]
    children:
      - name: Target
)";

// "SendObject" by name takes what the caller gives: an object into an object variable, a material
// or a texture into its own kind of variable too; a control in scene data names an object.
TEST_F(Bridges, SendObjectByNameReachesObjectMaterialAndTextureVariables) {
  // The YAML is first built into objects and then adopted into the active scene, which takes over
  // the built result. kControls has a single root with Target as its child, so one root must come
  // back before roots[0] may be used below.
  auto built = engine::internal::BuildScene(engine::ParseYaml(kControls, "Scenes/Test.yaml"));
  auto roots = engine::internal::Adopt(*engine::SceneManager::ActiveScene(), std::move(built), nullptr, false);
  ASSERT_EQ(roots.size(), 1u);
  auto& m = *roots[0]->GetComponent<engine::StateMachine>();
  auto sender = roots[0]->GetComponent<cFsmSender>();
  // The press runs the onClick entry of kControls: SendObject on the sender beside the button,
  // with ./Target as its argument. The value therefore travels button, sender, machine, and ends
  // in Any as a reference to the child object.
  roots[0]->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(Var(m, "Any"), Value(Ref<SceneObject>(&roots[0]->transform().Find("Target")->sceneObject())));

  auto material = std::make_shared<engine::Material>();
  auto texture = std::make_shared<engine::Texture>();
  // The rows run in order on one machine and the last two depend on earlier ones. Skin still holds
  // the material of the first row when it is sent a texture, and Picture still holds the texture
  // of the second row when it is sent an object. Moving a row changes what has to be expected.
  struct Case {
    const char* variable;
    Value sent;
    Value expected;
  } cases[] = {
      {"Skin", Value(material), Value(material)},
      {"Picture", Value(texture), Value(texture)},
      {"Any", Value(texture), Value(texture)},
      {"Skin", Value(texture), Value(material)},  // a texture is no material: unchanged
      {"Picture", Value(Ref<SceneObject>(roots[0])), Value(texture)},
  };
  for (const auto& c : cases) {
    sender->m_VariableName = c.variable;
    // The result only tells that the method was found and called. It is true for the two refused
    // rows as well, so the variable itself has to be compared afterwards.
    ASSERT_TRUE(engine::CallByName(*sender, "SendObject", c.sent));
    EXPECT_EQ(Var(m, c.variable), c.expected) << c.variable << " <- " << c.sent.ToString();
  }
}

// GO moves every variable away from its start: Open from false to true, Tint from green to red,
// Title to "changed". A variable the resetter forgets is then visible in the checks.
constexpr const char* kScreen = R"(
variables: {Open: bool, Tint: {color: [0, 1, 0, 1]}, Title: string}
states:
  Idle: {transitions: {GO: Changed}}
  Changed:
    actions:
      - {type: SetVariable, variable: {var: Open}, value: true}
      - {type: SetVariable, variable: {var: Tint}, value: [1, 0, 0, 1]}
      - {type: SetVariable, variable: {var: Title}, value: changed}
)";

TEST_F(Bridges, ResetterRestoresCreationValuesOnDisable) {
  auto object = Object("Screen");
  auto& m = Machine(kScreen, {}, object);
  // The resetter joins after the graph has loaded but before GO is sent, so at that moment the
  // variables still hold their starting values.
  auto resetter = object->AddComponent<cFsmVariableResetter>();
  m.SendEvent("GO");
  EXPECT_EQ(Var(m, "Open"), Value(true));
  // Disabling the component alone is enough, the object stays active. m_ResetOnDisable is left as
  // it is, so this also pins that resetting on disable is the default.
  resetter->SetEnabled(false);
  EXPECT_EQ(Var(m, "Open"), Value(false));
  EXPECT_EQ(Var(m, "Tint"), Value(Color{0, 1, 0, 1}));
  EXPECT_EQ(Var(m, "Title"), Value(std::string()));
}

TEST_F(Bridges, ResetterWithoutResetOnDisableRestoresOnlyOnExec) {
  auto object = Object("Screen");
  auto& m = Machine(kScreen, {}, object);
  auto resetter = object->AddComponent<cFsmVariableResetter>();
  resetter->m_ResetOnDisable = false;
  m.SendEvent("GO");
  // Deactivating the whole object disables the resetter too, yet with the flag cleared Open has to
  // keep the true that GO gave it.
  object->SetActive(false);
  EXPECT_EQ(Var(m, "Open"), Value(true));
  // Exec is called while the object is still inactive and must restore the values all the same; it
  // does not depend on the flag.
  resetter->Exec();
  EXPECT_EQ(Var(m, "Open"), Value(false));
}

TEST_F(Bridges, ResetterSkipsVariablesOfAGraphLoadedAgain) {
  auto object = Object("Screen");
  auto& m = Machine(kScreen, {}, object);
  auto resetter = object->AddComponent<cFsmVariableResetter>();
  // The second graph replaces Open, Tint and Title by Fresh alone, while the resetter was added
  // for the first graph. Exec must cope with the three being gone and leave Fresh untouched; its
  // true start would expose a blanket reset to false.
  m.LoadGraph("variables: {Fresh: {bool: true}}\nstates: {Idle: {}}\n", "Again.yaml");
  resetter->Exec();
  EXPECT_EQ(Var(m, "Fresh"), Value(true));
}

}  // namespace
}  // namespace actions_test
