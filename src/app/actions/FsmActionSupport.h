#pragma once
// Steps shared by the app's state-machine actions: activation of objects and subtrees, and the look-up
// of another machine through a one-object cache.
#include <string_view>

#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"

namespace fsm_actions {

// Sets the state on the object and then, depth first in child order, on every descendant.
void SetActiveRecursively(engine::SceneObject& object, bool state);

// The activation step. Not recursive: the object's own flag is set only when it differs. Recursive:
// the object and every descendant get the state, each only where it differs. Answers whether any
// object that was visited already had the state.
bool Activate(engine::SceneObject& object, bool state, bool recursive);

// The machine named fsmName on object, kept in fsm while the object stays the one in goLastFrame:
// a new object is stored in goLastFrame and its machine looked up (null, after the package's
// warning, when it has none). Null for a missing object.
engine::StateMachine* CachedMachine(engine::Ref<engine::SceneObject>& goLastFrame,
                                    engine::Ref<engine::StateMachine>& fsm,
                                    const engine::Ref<engine::SceneObject>& object, std::string_view fsmName);

// A machine's bool by name (a detached stand-in reads false and ignores writes).
bool ReadBool(engine::StateMachine& machine, std::string_view name);
void WriteBool(engine::StateMachine& machine, std::string_view name, bool value);

}  // namespace fsm_actions
