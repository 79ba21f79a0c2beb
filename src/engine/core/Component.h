#pragma once
// Components and behaviours: the life-cycle hooks and what a behaviour can schedule.
//
// Hook order for one behaviour: OnCreate (inside AddComponent, or when its object is first active;
// for a loaded scene or a copy, after all fields and references are set), OnActivate, OnSceneLoaded
// (objects of a scene that has just loaded), OnFirstFrame (before its first OnFrame), then per frame
// OnPhysicsStep (0 or more times, steps of 0.02 s), OnFrame, OnLateFrame, OnBeforeRender.
// OnDeactivate when it or its object stops being active; OnDestroy last.
// An exception that leaves a hook is caught at that call, logged with the object's path and kept in
// the crash-report store; the frame goes on.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/core/Value.h"

namespace engine {

class SceneObject;
class Transform;
class Collider2D;
class OverlayPainter;

class Component : public Object {
 public:
  ZEFRA_OBJECT(Component)

  // The owner; valid for the component's whole life (a component never outlives its object).
  SceneObject& sceneObject() const { return *owner_; }
  Transform& transform() const;
  Ref<Component> Self() { return Ref<Component>(this); }

  template <class T>
  Ref<T> GetComponent() const;
  // Path of the owner from its scene root, "/Canvas/Button".
  std::string Path() const;

 private:
  friend class SceneObject;
  friend class Runtime;
  SceneObject* owner_ = nullptr;
};

// One contact of two 2D colliders, handed to both sides.
struct Contact2D {
  Ref<Collider2D> self;
  Ref<Collider2D> other;
  bool isTrigger = false;
};

class Behaviour : public Component {
 public:
  ZEFRA_OBJECT(Behaviour)
  ~Behaviour() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy.
  bool IsActiveAndEnabled() const;

  // Routines run on the main thread; the first step runs inside StartRoutine. They stop when this
  // behaviour is disabled, its object deactivated or either destroyed.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // Delayed calls by operation name (see Reflect.h): after `seconds` of scaled time, and then every
  // `repeatSeconds` when that is above zero. Unknown names are reported at once as errors.
  void CallLater(std::string_view operation, float seconds, float repeatSeconds = 0);
  void CancelCalls(std::string_view operation = {});  // empty: all of this behaviour's calls
  bool IsCallPending(std::string_view operation = {}) const;

 protected:
  friend class Runtime;
  friend class SceneObject;
  friend class PhysicsSystem2D;  // delivers the contact hooks
  virtual void OnCreate() {}
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  virtual void OnDestroy() {}
  virtual void OnSceneLoaded() {}
  virtual void OnFirstFrame() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnPhysicsStep() {}
  virtual void OnBeforeRender() {}
  // Immediate-mode drawing over everything; called once a drawn frame.
  virtual void OnOverlay(OverlayPainter& painter) {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnContactEnter(const Contact2D& contact) {}
  virtual void OnContactStay(const Contact2D& contact) {}
  virtual void OnContactExit(const Contact2D& contact) {}
  // A renderer on this object entered or left every camera's view.
  virtual void OnBecameVisible() {}
  virtual void OnBecameInvisible() {}

 private:
  struct State;
  bool enabled_ = true;
  State* state_ = nullptr;  // routines, created lazily; owned
};

}  // namespace engine
