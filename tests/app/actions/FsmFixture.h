#pragma once
// Machines built from graph text on new objects of the test host's empty scene.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "support/TestHost.h"

namespace actions_test {

class FsmFixture : public ::testing::Test {
 protected:
  // extraAssets: a folder searched before the app's assets (scenes and templates of a test).
  explicit FsmFixture(std::string extraAssets = {}) : host(std::move(extraAssets)) {}
  void SetUp() override { host.Start(); }

  engine::Ref<engine::SceneObject> Object(std::string name, bool active = true, engine::SceneObject* parent = nullptr) {
    auto o = engine::SceneObject::Create(std::move(name), parent ? &parent->transform() : nullptr);
    o->SetActive(active);
    return o;
  }

  // A machine on `object` (a new one when null); `setup` runs before the object becomes active, so
  // variables can be given their objects before the start state is entered.
  engine::StateMachine& Machine(std::string_view yaml, const std::function<void(engine::StateMachine&)>& setup = {},
                                engine::Ref<engine::SceneObject> object = {}) {
    if (!object) object = Object("Machine");
    object->SetActive(false);
    auto machine = object->AddComponent<engine::StateMachine>();
    machine->fsmName = "Main";
    machine->LoadGraph(yaml, "Test.yaml");
    if (setup) setup(*machine);
    object->SetActive(true);
    return *machine;
  }

  static void SetVar(engine::StateMachine& m, std::string_view name, const engine::Value& value) {
    auto* v = m.FindVariable(name);
    ASSERT_NE(v, nullptr) << name;
    ASSERT_TRUE(v->Set(value)) << name;
  }
  static engine::Value Var(engine::StateMachine& m, std::string_view name) {
    auto* v = m.FindVariable(name);
    return v ? v->Get() : engine::Value();
  }
  // How often the machine was sent an event that its active state had no transition for.
  static int Unhandled(const engine::StateMachine& m, std::string_view event) {
    int n = 0;
    for (const auto& e : m.ActionLog())
      if (e.text.rfind(std::string(event) + ": no transition", 0) == 0) ++n;
    return n;
  }

  static bool Logged(const engine::StateMachine& m, std::string_view text) {
    for (const auto& e : m.ActionLog())
      if (e.text == text) return true;
    return false;
  }

  test::TestHost host;
};

}  // namespace actions_test
