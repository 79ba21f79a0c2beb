#include "app/actions/FsmActionSupport.h"

#include <vector>

namespace fsm_actions {

namespace {
// Handles to the children first: activation hooks may add or remove children while we walk.
std::vector<engine::Ref<engine::SceneObject>> ChildrenOf(const engine::SceneObject& object) {
  std::vector<engine::Ref<engine::SceneObject>> out;
  for (engine::Transform* child : object.transform().Children()) out.emplace_back(&child->sceneObject());
  return out;
}
}  // namespace

void SetActiveRecursively(engine::SceneObject& object, bool state) {
  object.SetActive(state);
  for (auto& child : ChildrenOf(object))
    if (child) SetActiveRecursively(*child, state);
}

bool Activate(engine::SceneObject& object, bool state, bool recursive) {
  bool already = object.ActiveSelf() == state;
  if (!already) object.SetActive(state);
  if (!recursive) return already;
  for (auto& child : ChildrenOf(object))
    if (child && Activate(*child, state, true)) already = true;
  return already;
}

engine::StateMachine* CachedMachine(engine::Ref<engine::SceneObject>& goLastFrame,
                                    engine::Ref<engine::StateMachine>& fsm,
                                    const engine::Ref<engine::SceneObject>& object, std::string_view fsmName) {
  if (!object) return nullptr;
  if (object != goLastFrame || !goLastFrame) {
    goLastFrame = object;
    fsm = engine::Ref<engine::StateMachine>(engine::StateMachine::Find(*object, fsmName));
  }
  return fsm.get();
}

bool ReadBool(engine::StateMachine& machine, std::string_view name) {
  return machine.GetVariable(name, engine::FsmVariableKind::Bool).GetBool();
}

void WriteBool(engine::StateMachine& machine, std::string_view name, bool value) {
  machine.GetVariable(name, engine::FsmVariableKind::Bool).Set(engine::Value(value));
}

}  // namespace fsm_actions
