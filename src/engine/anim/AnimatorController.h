#pragma once
// Animator controllers: parameters, layers of states with clips or blend trees, transitions with
// conditions, and state behaviours. An asset read from "<path>.controller.yaml":
//
//   parameters:                 # name: kind, or name: {kind: default}; kinds trigger, bool, int, float
//     Wait1: trigger
//     Wait2flag: bool
//     TalkParam: {float: 0}
//   layers:                     # the first is the base layer; each later one blends over those before
//     - name: Base
//       weight: 1               # 0..1; default 1 (the base layer is always 1)
//       defaultState: Idle      # default: the first state
//       anyStateTransitions:    # checked before the current state's own, from whatever state
//         - {to: Hurt, conditions: [Hit]}
//       states:
//         Idle:
//           clip: Anim/Nuvia/Idle          # an AnimationClip resource; none: an empty state
//           speed: 1                       # default 1
//           behaviours:                    # StateMachineBehaviour types, fields by their reflected names
//             - {type: cAnimStateController}
//           transitions:
//             - to: Wave
//               conditions:                # all must hold
//                 - Wait2                  # a trigger (consumed when taken) or a bool that must be true
//                 - {parameter: Wait2flag, equals: false}   # bool or int
//                 - {parameter: TalkParam, greater: 0.5}    # float or int; also less:
//               exitTime: 0.9              # normalised time of this state; none: any time
//               duration: 0.25             # cross-fade seconds; default 0
//         Talk:
//           blendTree:                     # a 1D blend on a float parameter
//             parameter: TalkParam
//             children: [{threshold: 0, clip: Anim/Nuvia/Rest}, {threshold: 1, clip: Anim/Nuvia/Talk}]
//
// A transition needs conditions, an exit time or both. Any-state transitions never lead to the state
// that is current or being entered. Unknown keys, states, parameters, clips, behaviour types and
// fields, and a condition that does not fit its parameter's kind, are errors naming the file and line.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Asset.h"

namespace engine {

class Animator;

enum class AnimatorParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

// What a state is doing, as the animator reports it and hands it to state behaviours.
struct AnimatorStateInfo {
  int nameHash = 0;  // Animator::StringToHash(name)
  std::string name;
  float normalizedTime = 0;  // 0 at the start; the integer part counts completed loops
  float length = 0;          // seconds of one run at speed 1
  float speed = 1;           // the state's speed
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

// A behaviour attached to states of a controller. Each animator gets its own instances, made from the
// controller's data, so a behaviour may keep per-character state in its fields.
class StateMachineBehaviour : public Object {
  ZEFRA_OBJECT(StateMachineBehaviour)
  // When the state is entered (at the start of a transition into it).
  virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layerIndex) {}
  // Every animator update while the state is current or being entered, after the pose is written.
  virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layerIndex) {}
  // When the state is left: at the end of a transition out of it, or when Play or CrossFade replace it.
  virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state, int layerIndex) {}
};

struct AnimatorCondition {
  enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
  int parameter = -1;  // index into the controller's parameters
  Mode mode = Mode::If;
  float threshold = 0;  // Greater, Less, Equals (ints compare exactly)
};

struct AnimatorTransition {
  int destination = -1;  // state index in the layer
  std::vector<AnimatorCondition> conditions;
  std::optional<float> exitTime;  // normalised
  float duration = 0;             // seconds
};

struct BlendTreeChild {
  float threshold = 0;
  std::shared_ptr<AnimationClip> clip;
};

struct AnimatorState {
  std::string name;
  int nameHash = 0;
  std::shared_ptr<AnimationClip> clip;  // or a blend tree (children not empty)
  int blendParameter = -1;
  std::vector<BlendTreeChild> blendChildren;  // by increasing threshold
  float speed = 1;
  std::vector<AnimatorTransition> transitions;
  std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;  // prototypes; animators copy them
  SourceLocation where;
};

struct AnimatorLayer {
  std::string name;
  float weight = 1;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> anyStateTransitions;
  int FindState(std::string_view name) const;  // -1 when none
};

class AnimatorController : public Asset {
  ZEFRA_OBJECT(AnimatorController)
  std::vector<AnimatorControllerParameter> parameters;
  std::vector<AnimatorLayer> layers;

  int FindParameter(std::string_view name) const;  // -1 when none

  // Reads a controller; clips load as resources. A DataError names the file and line.
  static std::shared_ptr<AnimatorController> Parse(std::string_view yamlText, const std::string& fileName);
  static std::shared_ptr<AnimatorController> FromData(const DataNode& root);
};

}  // namespace engine
