#pragma once
// The animator: plays a controller's states on its object tree, interface objects included.
// Animators run after routines (FramePhase::AfterFrame), once a frame each:
//   1. each state's time advances by the frame's time (scaled, or unscaled for UnscaledTime) times
//      the animator's and the state's speed; a running cross-fade advances by the same seconds;
//   2. a cross-fade that has run its duration ends: the state left gets OnStateExit;
//   3. without a cross-fade, the first transition that holds is taken (any-state ones first):
//      its triggers are consumed, the new state gets OnStateEnter, and with duration 0 the old one
//      OnStateExit at once;
//   4. the pose is written: each property takes the blend of the states (and, for a blend tree, the
//      clips) that animate it; layers after the first blend over the result by their weight;
//   5. animation events whose time was passed call their operation on the animator's object;
//   6. OnStateUpdate for the current state and the one being entered.
// Play and CrossFade take effect at once. State-behaviour callbacks never nest: a callback that
// changes the state queues the callbacks that follow, and they run when it returns.
//
// Scene data: `controller: Anim/Nuvia` (an AnimatorController resource), `speed`, `updateMode`
// (Normal or UnscaledTime), `cullingMode` (AlwaysAnimate, or CullCompletely: no updates while a
// renderer on this object has reported it invisible).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Runtime.h"

namespace engine {

class Animator : public Behaviour {
  ZEFRA_OBJECT(Animator)
  Animator();
  ~Animator() override;

  enum class UpdateMode { Normal, UnscaledTime };
  enum class CullingMode { AlwaysAnimate, CullCompletely };

  float speed = 1;
  UpdateMode updateMode = UpdateMode::Normal;
  CullingMode cullingMode = CullingMode::AlwaysAnimate;

  const std::shared_ptr<AnimatorController>& Controller() const { return controller_; }
  // Replaces the controller: parameters take their defaults and every layer starts in its default state.
  void SetController(std::shared_ptr<AnimatorController> controller);

  // A stable hash of a state or parameter name.
  static int StringToHash(std::string_view name);

  // Parameters. An unknown name, or one of another kind, is logged as a warning and changes nothing.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetTrigger(std::string_view name) const;  // set and not yet consumed
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  std::span<const AnimatorControllerParameter> Parameters() const;
  int LayerCount() const;

  // Switches a layer to the state at once (the old state gets OnStateExit, the new one OnStateEnter),
  // starting at normalizedTime. An unknown state is logged as an error and changes nothing.
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
  // Cross-fades a layer into the state over `seconds`, from wherever it is (a running cross-fade is
  // cut short: its target becomes the state faded from). 0 seconds is Play.
  void CrossFade(std::string_view state, float seconds, int layer = 0);
  // The length in seconds of a state at speed 1 (a blend tree's at its current blend); 0 when unknown.
  float StateLength(std::string_view state, int layer = 0) const;
  bool HasState(std::string_view state, int layer = 0) const;

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  // The state being entered; a default info (empty name) when no cross-fade runs.
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;

  // Runs one update of `deltaSeconds` now (the system calls it every frame).
  void Update(float deltaSeconds);
  // Binds the clips' curves to the objects again (after objects under the animator were added or renamed).
  void Rebind();

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnBecameVisible() override { visible_ = true; }
  void OnBecameInvisible() override { visible_ = false; }

 private:
  friend class AnimatorSystem;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<AnimatorController> controller_;
  bool visible_ = true;
};

template <>
struct EnumNames<Animator::UpdateMode> {
  static constexpr EnumName list[] = {{"Normal", 0}, {"UnscaledTime", 1}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<Animator::CullingMode> {
  static constexpr EnumName list[] = {{"AlwaysAnimate", 0}, {"CullCompletely", 1}};
  static constexpr std::span<const EnumName> names{list};
};

// Updates every active animator in FramePhase::AfterFrame, in the order they became active.
class AnimatorSystem final : public EngineSystem {
 public:
  void Frame(FramePhase phase) override;
  void Shutdown() override { animators_.clear(); }
  void Add(Animator* animator);
  void Remove(Animator* animator);

 private:
  std::vector<Ref<Animator>> animators_;
  std::vector<Ref<Animator>> work_;
};

}  // namespace engine
