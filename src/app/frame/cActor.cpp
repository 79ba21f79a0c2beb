/*
 * Runs an actor's step functions once per frame and gives access to its state machine by event and
 * variable name. OnCreate looks up the machine and OnFirstFrame starts the coroutine that calls
 * Pass every frame. PlayRoutine adds a step and returns the id by which the other routine methods
 * find it in m_CoObjectList. Variable reads and writes all go through GetFsmVariable, which checks
 * name and kind. Unknown ids and names raise no error here: such calls do nothing or return a
 * default.
 */
#include "app/frame/cActor.h"

#include <algorithm>

#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

using engine::FsmVariableKind;

ZEFRA_TYPE(cActor, cBehaviourEx) {
  type.Operation("TransitionFSM", [](cActor& self, std::string event) { self.TransitionFSM(event); })
      .Operation("StopRoutine", [](cActor& self, int id) { self.StopRoutine(id); })
      .Operation("PauseRoutine", [](cActor& self, int id) { self.PauseRoutine(id); })
      .Operation("ResumeRoutine", [](cActor& self, int id) { self.ResumeRoutine(id); })
      .Operation("IsFirstActionRoutine", [](cActor& self, int id) { return self.IsFirstActionRoutine(id); });
}

// May be null; the state machine methods below check for that.
void cActor::OnCreate() { m_MainFsm = sceneObject().GetComponent<engine::StateMachine>(); }

void cActor::OnFirstFrame() { StartRoutine(Scheduler()); }

// Never ends by itself. Pass comes before the wait, so the steps run as soon as the coroutine
// does.
engine::Routine cActor::Scheduler() {
  for (;;) {
    Pass();
    co_await engine::NextFrame{};
  }
}

// Steps may add, stop or pause steps while they run, so the loop goes over copied ids and not over
// the list. With A, B and C added in that order, C runs first; if it stops A, A's lookup fails and
// it is skipped. A step added during the pass has no id in the copy and waits for the next frame.
void cActor::Pass() {
  // The ids present at the start, newest first; each is looked up again when its turn comes.
  // Every frame for every actor: a usual list stays on the stack.
  int few[16];
  std::vector<int> many;
  int* ids = few;
  const std::size_t count = m_CoObjectList.size();
  // Up to 16 ids go into few; from 17 on, ids points into many, which must therefore live as long
  // as the loop.
  if (count > 16) {
    many.resize(count);
    ids = many.data();
  }
  std::size_t n = 0;
  for (auto it = m_CoObjectList.rbegin(); it != m_CoObjectList.rend(); ++it) ids[n++] = (*it)->UniqueID;
  for (std::size_t k = 0; k < n; ++k) {
    const int id = ids[k];
    std::shared_ptr<cCoObject> step = FindStep(id);  // kept alive through the call even if stopped
    // A paused step keeps its place and its IsFirstAct flag. A step with an empty Function is
    // never called and stays until it is stopped.
    if (!step || step->IsWait || !step->Function) continue;
    const bool finished = step->Function();
    // Searched afresh, since the call may have changed the list and made earlier iterators
    // invalid.
    auto it = std::find(m_CoObjectList.begin(), m_CoObjectList.end(), step);
    if (it == m_CoObjectList.end()) continue;  // it stopped itself
    // True from the function means done and removes the step. Otherwise the flag is cleared only
    // after the call, so IsFirstActionRoutine does not change its answer in the middle of a step's
    // first run.
    if (finished)
      m_CoObjectList.erase(it);
    else
      step->IsFirstAct = false;
  }
}

// Returns a shared owner, so the step outlives its removal from the list for as long as the caller
// holds the result.
std::shared_ptr<cActor::cCoObject> cActor::FindStep(int id) const {
  if (id == ROUTINE_ID_NONE) return nullptr;
  for (auto it = m_CoObjectList.rbegin(); it != m_CoObjectList.rend(); ++it)
    if ((*it)->UniqueID == id) return *it;
  return nullptr;
}

// Only queues the function; the first call comes from Pass. Ids count upwards and are not handed
// out again after a step ends, so an old id does not reach a newer step.
int cActor::PlayRoutine(std::function<bool()> function) {
  auto step = std::make_shared<cCoObject>();
  step->UniqueID = m_nCoIdCounter++;
  step->Function = std::move(function);
  m_CoObjectList.push_back(step);
  return step->UniqueID;
}

// Also works from inside the step being stopped: Pass holds its own reference, so the running
// function is not destroyed under itself.
void cActor::StopRoutine(int id) {
  if (auto step = FindStep(id)) std::erase(m_CoObjectList, step);
}

// Called during a pass, this already holds back a step whose turn has not come yet in the same
// frame.
void cActor::PauseRoutine(int id) {
  if (auto step = FindStep(id)) step->IsWait = true;
}

void cActor::ResumeRoutine(int id) {
  if (auto step = FindStep(id)) step->IsWait = false;
}

// False also for an id that is no longer in the list.
bool cActor::IsFirstActionRoutine(int id) const {
  auto step = FindStep(id);
  return step && step->IsFirstAct;
}

cActor::cCoObject* cActor::GetRoutineInfo(int id) const {
  int position = -1;
  return GetRoutineInfo(id, position);
}

// The pointer does not own the step and is good only while the step stays in the list. position is
// the index counted from the oldest step, or -1 when there is none, and shifts when an earlier
// step is removed.
cActor::cCoObject* cActor::GetRoutineInfo(int id, int& position) const {
  position = -1;
  if (id == ROUTINE_ID_NONE) return nullptr;
  for (int i = static_cast<int>(m_CoObjectList.size()) - 1; i >= 0; --i) {
    if (m_CoObjectList[static_cast<std::size_t>(i)]->UniqueID == id) {
      position = i;
      return m_CoObjectList[static_cast<std::size_t>(i)].get();
    }
  }
  return nullptr;
}

// ---- State machine -------------------------------------------------------------------------------

void cActor::TransitionFSM(const std::string& eventName) {
  if (m_MainFsm) m_MainFsm->SendEvent(eventName);
}

// Null without a machine, for an unknown name, or when the variable is of another kind.
engine::FsmVariable* cActor::GetFsmVariable(std::string_view name, FsmVariableKind kind) {
  if (!m_MainFsm) return nullptr;
  engine::FsmVariable* variable = nullptr;
  if (auto it = m_RegisterFsmVariable.find(name); it != m_RegisterFsmVariable.end()) {
    // A graph reload replaces the machine's variables; a cached one counts only while the machine
    // still answers it for that name.
    if (m_MainFsm->FindVariable(name) == it->second)
      variable = it->second;
    else
      m_RegisterFsmVariable.erase(it);
  }
  if (variable == nullptr) {
    variable = m_MainFsm->FindVariable(name);
    if (variable == nullptr) return nullptr;
    // emplace does not replace an existing key, so the outdated entry has to be erased above
    // before the new pointer can be stored.
    m_RegisterFsmVariable.emplace(std::string(name), variable);
  }
  // Checked after caching, so a request with the wrong kind gets null but leaves the entry for
  // later calls with the right one.
  return variable->Kind() == kind ? variable : nullptr;
}

// Nothing is converted to fit: an int written to a Float variable fails the kind check and is
// dropped silently.
void cActor::SetVariable(std::string_view name, FsmVariableKind kind, const engine::Value& value) {
  if (engine::FsmVariable* variable = GetFsmVariable(name, kind)) variable->Set(value);
}

// Points into the variable itself, so the getters below copy the value out at once and do not keep
// the pointer.
const engine::Value* cActor::VariableValue(std::string_view name, FsmVariableKind kind) {
  engine::FsmVariable* variable = GetFsmVariable(name, kind);
  return variable ? &variable->Get() : nullptr;
}

// The overload chosen by the argument's type fixes the kind of variable that can be written: 1
// reaches only an Int variable, 1.0f only a Float one.
void cActor::SetValueFSM(std::string_view name, int value) { SetVariable(name, FsmVariableKind::Int, value); }
void cActor::SetValueFSM(std::string_view name, float value) { SetVariable(name, FsmVariableKind::Float, value); }
void cActor::SetValueFSM(std::string_view name, bool value) { SetVariable(name, FsmVariableKind::Bool, value); }
void cActor::SetValueFSM(std::string_view name, const engine::Ref<engine::SceneObject>& value) {
  SetVariable(name, FsmVariableKind::SceneObject, engine::Value(value));
}
void cActor::SetValueFSM(std::string_view name, const std::string& value) {
  SetVariable(name, FsmVariableKind::String, value);
}
void cActor::SetValueFSM(std::string_view name, engine::Vector2 value) {
  SetVariable(name, FsmVariableKind::Vector2, value);
}
void cActor::SetValueFSM(std::string_view name, engine::Vector3 value) {
  SetVariable(name, FsmVariableKind::Vector3, value);
}
void cActor::SetValueFSM(std::string_view name, engine::Color value) {
  SetVariable(name, FsmVariableKind::Color, value);
}
void cActor::SetValueFSM(std::string_view name, engine::Rect value) { SetVariable(name, FsmVariableKind::Rect, value); }
void cActor::SetValueFSM(std::string_view name, const std::shared_ptr<engine::Material>& value) {
  SetVariable(name, FsmVariableKind::Material, engine::Value(value));
}
void cActor::SetValueFSM(std::string_view name, const std::shared_ptr<engine::Texture>& value) {
  SetVariable(name, FsmVariableKind::Texture, engine::Value(value));
}
void cActor::SetValueFSM(std::string_view name, engine::Quaternion value) {
  SetVariable(name, FsmVariableKind::Quaternion, value);
}
void cActor::SetValueFSM(std::string_view name, const engine::Ref<engine::Object>& value) {
  SetVariable(name, FsmVariableKind::Object, engine::Value(value));
}

// As is reached only once the kind has matched. A result of 0 may mean a stored 0 or no such
// variable; the other getters' defaults are just as ambiguous.
int cActor::GetIntFSM(std::string_view name) {
  auto* v = VariableValue(name, FsmVariableKind::Int);
  return v ? v->As<int>() : 0;
}
float cActor::GetFloatFSM(std::string_view name) {
  auto* v = VariableValue(name, FsmVariableKind::Float);
  return v ? v->As<float>() : 0.0f;
}
bool cActor::GetBoolFSM(std::string_view name) {
  auto* v = VariableValue(name, FsmVariableKind::Bool);
  return v ? v->As<bool>() : false;
}
// Uses the variable's own accessor instead of VariableValue, as do the material, texture and
// object getters.
engine::Ref<engine::SceneObject> cActor::GetSceneObjectFSM(std::string_view name) {
  engine::FsmVariable* variable = GetFsmVariable(name, FsmVariableKind::SceneObject);
  return variable ? variable->GetSceneObject() : engine::Ref<engine::SceneObject>();
}
std::string cActor::GetStringFSM(std::string_view name) {
  auto* v = VariableValue(name, FsmVariableKind::String);
  return v ? v->As<std::string>() : std::string();
}
engine::Vector2 cActor::GetVector2SM(std::string_view name) {
  auto* v = VariableValue(name, FsmVariableKind::Vector2);
  return v ? v->As<engine::Vector2>() : engine::Vector2{};
}
engine::Vector3 cActor::GetVector3FSM(std::string_view name) {
  auto* v = VariableValue(name, FsmVariableKind::Vector3);
  return v ? v->As<engine::Vector3>() : engine::Vector3{};
}
engine::Color cActor::GetColorFSM(std::string_view name) {
  auto* v = VariableValue(name, FsmVariableKind::Color);
  // The default is white, not a colour of all zeros.
  return v ? v->As<engine::Color>() : engine::Color::White();
}
engine::Rect cActor::GetRectFSM(std::string_view name) {
  auto* v = VariableValue(name, FsmVariableKind::Rect);
  return v ? v->As<engine::Rect>() : engine::Rect{};
}
std::shared_ptr<engine::Material> cActor::GetMaterialFSM(std::string_view name) {
  engine::FsmVariable* variable = GetFsmVariable(name, FsmVariableKind::Material);
  return variable ? variable->GetMaterial() : nullptr;
}
std::shared_ptr<engine::Texture> cActor::GetTextureFSM(std::string_view name) {
  engine::FsmVariable* variable = GetFsmVariable(name, FsmVariableKind::Texture);
  return variable ? variable->GetTexture() : nullptr;
}
engine::Quaternion cActor::GetQueaternionFSM(std::string_view name) {
  auto* v = VariableValue(name, FsmVariableKind::Quaternion);
  // Falls back to no rotation; a quaternion of all zeros would not be a valid one.
  return v ? v->As<engine::Quaternion>() : engine::Quaternion::Identity();
}
engine::Object* cActor::GetObjectFSM(std::string_view name) {
  engine::FsmVariable* variable = GetFsmVariable(name, FsmVariableKind::Object);
  return variable ? variable->GetObject() : nullptr;
}

// Goes through all sprites under the path on each call and keeps nothing, so callers that need a
// sprite often should hold on to the result. The first exact name match wins.
std::shared_ptr<engine::Sprite> cActor::GetAtlasSprite(std::string_view atlasPath, std::string_view spriteName) {
  for (auto& sprite : engine::Resources::LoadAll<engine::Sprite>(atlasPath))
    if (sprite && sprite->name == spriteName) return sprite;
  return nullptr;
}
