#pragma once
// The base of components that run long operations as step routines and talk to the state machine
// on their own object.
//
// Steps: functions without arguments returning bool, called once per scheduler pass until they
// return true. The scheduler starts in OnFirstFrame (first pass at once) and makes one pass a frame
// while the component is active; deactivation stops it for good. A pass walks the steps newest
// first. A step may stop, pause, resume or add steps (itself included) while it runs; the pass stays
// consistent: a step stopped before the pass reaches it is not called, a step paused before the
// pass reaches it is skipped, a step added during the pass waits for the next pass, and the outcome
// of a call (removal on true, IsFirstAct cleared on false) applies only to the step that was called
// and only if it is still listed.
//
// State machine: every access does nothing, or answers the kind's default, when the object has no
// state machine. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "engine/fsm/FsmVariable.h"
#include "engine/fsm/StateMachine.h"

namespace engine {
class Material;
class Texture;
class Sprite;
}  // namespace engine

class cActor : public cBehaviourEx {
  ZEFRA_OBJECT(cActor)
  static constexpr int ROUTINE_ID_NONE = -1;

  struct cCoObject {
    int UniqueID = ROUTINE_ID_NONE;
    std::function<bool()> Function;  // true: finished
    bool IsWait = false;             // paused
    bool IsFirstAct = true;          // not called yet
  };

  engine::Ref<engine::StateMachine> m_MainFsm;             // found in OnCreate; empty when the object has none
  int m_nCoIdCounter = 0;                                  // id of the next step; never reused
  std::vector<std::shared_ptr<cCoObject>> m_CoObjectList;  // in the order added
  std::map<std::string, engine::FsmVariable*, std::less<>> m_RegisterFsmVariable;

  // Steps. PlayRoutine answers the new step's id; it is first called at the next pass.
  int PlayRoutine(std::function<bool()> function);
  void StopRoutine(int id);
  void PauseRoutine(int id);
  void ResumeRoutine(int id);
  bool IsFirstActionRoutine(int id) const;
  // The step with that id (searched newest first), or null; `position` is its index or -1.
  cCoObject* GetRoutineInfo(int id) const;
  cCoObject* GetRoutineInfo(int id, int& position) const;

  // State machine.
  void TransitionFSM(const std::string& eventName);
  void SetValueFSM(std::string_view name, int value);
  void SetValueFSM(std::string_view name, float value);
  void SetValueFSM(std::string_view name, bool value);
  void SetValueFSM(std::string_view name, const engine::Ref<engine::SceneObject>& value);
  void SetValueFSM(std::string_view name, const std::string& value);
  void SetValueFSM(std::string_view name, const char* value) { SetValueFSM(name, std::string(value)); }
  void SetValueFSM(std::string_view name, engine::Vector2 value);
  void SetValueFSM(std::string_view name, engine::Vector3 value);
  void SetValueFSM(std::string_view name, engine::Color value);
  void SetValueFSM(std::string_view name, engine::Rect value);
  void SetValueFSM(std::string_view name, const std::shared_ptr<engine::Material>& value);
  void SetValueFSM(std::string_view name, const std::shared_ptr<engine::Texture>& value);
  void SetValueFSM(std::string_view name, engine::Quaternion value);
  void SetValueFSM(std::string_view name, const engine::Ref<engine::Object>& value);

  int GetIntFSM(std::string_view name);
  float GetFloatFSM(std::string_view name);
  bool GetBoolFSM(std::string_view name);
  engine::Ref<engine::SceneObject> GetSceneObjectFSM(std::string_view name);
  std::string GetStringFSM(std::string_view name);  // "" when absent
  engine::Vector2 GetVector2SM(std::string_view name);
  engine::Vector3 GetVector3FSM(std::string_view name);
  engine::Color GetColorFSM(std::string_view name);  // white when absent
  engine::Rect GetRectFSM(std::string_view name);
  std::shared_ptr<engine::Material> GetMaterialFSM(std::string_view name);
  std::shared_ptr<engine::Texture> GetTextureFSM(std::string_view name);
  engine::Quaternion GetQueaternionFSM(std::string_view name);  // identity when absent
  engine::Object* GetObjectFSM(std::string_view name);

  // The variable of that name when it is of that kind; null otherwise or without a state machine.
  // Found names are cached; a name not found is searched again next time.
  engine::FsmVariable* GetFsmVariable(std::string_view name, engine::FsmVariableKind kind);
  template <engine::FsmVariableKind K>
  engine::FsmVariable* GetFsmVariable(std::string_view name) {
    return GetFsmVariable(name, K);
  }

  // The sprite of that exact name among the sprites of a built-in resource; null when none.
  static std::shared_ptr<engine::Sprite> GetAtlasSprite(std::string_view atlasPath, std::string_view spriteName);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  engine::Routine Scheduler();
  void Pass();
  std::shared_ptr<cCoObject> FindStep(int id) const;
  void SetVariable(std::string_view name, engine::FsmVariableKind kind, const engine::Value& value);
  const engine::Value* VariableValue(std::string_view name, engine::FsmVariableKind kind);
};
