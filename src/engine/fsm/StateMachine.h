#pragma once
// State machines: a component holding a graph of named states with ordered actions, transitions by
// event, global transitions, a start state and typed variables. The graph format is described in
// docs/scene-data.md ("State machines").
//
// Life cycle: the machine enters its start state when its object becomes active (inside OnActivate,
// so before any OnFirstFrame), leaves its state when the object is deactivated or the component
// disabled, and starts again from the start state when it becomes active again. Variables keep their
// values across a restart.
//
// Events: SendEvent takes the transition of the active state for that event, else the global
// transition, else nothing happens. An event sent while the machine runs one of its own steps
// (an action step, entering or leaving a state) is queued and taken when that step returns, in
// order, by a loop rather than by recursion. More than kMaxTransitionsPerFrame transitions in one
// frame is a runaway graph: it is logged as an error naming the machine and its last states, the
// queue is dropped and the machine takes no more transitions in that frame.
//
// Main thread only.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/DataNode.h"
#include "engine/core/Log.h"
#include "engine/fsm/Action.h"
#include "engine/fsm/FsmVariable.h"

namespace engine {

struct FsmState;

struct FsmTransition {
  std::string event;
  std::string target;
  FsmState* to = nullptr;
  SourceLocation where;
};

struct FsmState {
  std::string name;
  std::vector<std::unique_ptr<Action>> actions;
  std::vector<FsmTransition> transitions;
  SourceLocation where;
};

// A graph file, kept as its data tree; each machine that uses it builds its own instance.
class FsmGraphAsset : public Asset {
  ZEFRA_OBJECT(FsmGraphAsset)
  std::shared_ptr<const DataNode> root;
};

// A machine's graph with its own action instances and variables: the "graph" field of StateMachine.
// In scene data it is a graph asset's resource path or the graph written inline.
class FsmGraph {
 public:
  FsmGraph() = default;
  FsmGraph(const FsmGraph&) = delete;
  FsmGraph& operator=(const FsmGraph&) = delete;
  FsmGraph(FsmGraph&&) = default;
  FsmGraph& operator=(FsmGraph&&) = default;

  std::string start;  // the start state's name
  std::vector<std::unique_ptr<FsmState>> states;
  std::vector<FsmTransition> globalTransitions;
  FsmVariables variables;
  std::vector<std::string> events;             // every event the graph knows: declared and in transitions
  std::string source;                          // resource path of the graph asset; empty when inline
  std::shared_ptr<const FsmGraphAsset> asset;  // kept while the graph's data may still be read

  FsmState* FindState(std::string_view name) const;
  FsmState* StartState() const { return FindState(start); }
  bool KnowsEvent(std::string_view event) const;
  bool Empty() const { return states.empty(); }

  // Builds the graph from its data. Throws DataError naming file and line for an unknown action
  // type, field, state, event or variable.
  void Load(const DataNode& node, LoadContext& context);
  // A copy with new action instances whose fields are copied through reflection.
  void CopyFrom(const FsmGraph& source, CopyContext& context);

 private:
  void Clear();
};

template <>
struct FieldTraits<FsmGraph> {
  static void Load(FsmGraph& field, const DataNode& node, LoadContext& context);
  static void Copy(FsmGraph& target, const FsmGraph& source, CopyContext& context);
};

class StateMachine : public Behaviour {
  ZEFRA_OBJECT(StateMachine)
  static constexpr int kMaxTransitionsPerFrame = 1000;
  static constexpr std::size_t kActionLogSize = 100;
  static constexpr std::string_view kFinished = "FINISHED";

  std::string fsmName;  // found by this name on its object
  FsmGraph graph;

  // The active state's name; empty while the machine is not running.
  const std::string& ActiveStateName() const;
  FsmState* ActiveState() const { return active_; }
  bool IsRunning() const { return active_ != nullptr; }

  void SendEvent(std::string_view event);
  // Sends to the machines of a target, from an action of some machine.
  static void SendEvent(const FsmEventTarget& target, std::string_view event, const Action& from);

  FsmVariables& Variables() { return graph.variables; }
  // By name and kind: this machine's, else a global, else a detached variable (never null).
  FsmVariable& GetVariable(std::string_view name, FsmVariableKind kind);
  // By name, any kind: this machine's, else a global; null when neither has it.
  FsmVariable* FindVariable(std::string_view name);

  // The machine of that name on an object (empty name: the first machine); null, after a warning,
  // when there is none.
  static StateMachine* Find(const SceneObject& object, std::string_view fsmName);

  // Replaces the graph with one read from YAML text (for code and tests; scenes set the field). A
  // running machine starts again from the new start state. Throws DataError.
  void LoadGraph(std::string_view yamlText, const std::string& fileName);

  // The action log: transitions and the lines that actions log, newest last.
  struct LogEntry {
    long long frame = 0;
    LogLevel level = LogLevel::Info;
    std::string state;
    std::string action;  // the action's type, or empty for the machine's own lines
    std::string text;
  };
  const std::deque<LogEntry>& ActionLog() const { return log_; }
  void AddLog(LogLevel level, const Action* action, std::string_view text);

  // Every action's ErrorCheck, as "state: Type: text" lines (for the asset lint).
  std::vector<std::string> CheckActions() const;

  // For the debug tree: "Main: Idle".
  std::string DebugText() const;
  // "/Canvas/Popup (Main)": the object's path and the machine's name, for messages.
  std::string Describe() const;

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFrame() override;

 private:
  friend class Action;
  void Attach();
  void Start();
  void Stop();
  void Run();
  void Take(const std::string& event);
  void Enter(FsmState& state);
  void Exit();
  void ActionFinished(Action& action);
  template <class Step>
  void CallStep(Action& action, Step step);

  FsmState* active_ = nullptr;
  std::deque<std::string> queue_;
  bool busy_ = false;          // inside one of its own steps: events queue
  bool finishedSent_ = false;  // FINISHED queued for this entry of the active state
  long long guardFrame_ = -1;
  int transitionsThisFrame_ = 0;
  bool haltedThisFrame_ = false;
  std::deque<std::string> recentStates_;
  std::deque<LogEntry> log_;
};

}  // namespace engine
