/*
 * Registers the action, graph asset and state machine types, reads graphs from data, copies them,
 * and runs them. A graph becomes states that own their actions; transitions are resolved to state
 * pointers and action fields are bound to variables before a machine uses them. At run time events
 * go into a queue that one loop empties, so a transition never starts inside an action's step: the
 * `busy_` flag makes nested calls only queue. `Attach` must give actions their machine and state
 * before any step runs. The last part resolves references and assets named in graph text and loads
 * the global variables.
 */
#include "engine/fsm/StateMachine.h"

#include <algorithm>
#include <exception>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/fsm/FsmBuild.h"
#include "engine/fsm/FsmSystem.h"

namespace engine {

// The root of the action types: with no base type, the field searches that follow `Base()` end
// here.
ZEFRA_TYPE(Action, void) {}
ZEFRA_TYPE(FsmGraphAsset, Asset) {}
// `graph` is an ordinary reflected field, but its reading and copying go through
// `FieldTraits<FsmGraph>` below, which also accepts the name of a graph asset.
ZEFRA_TYPE(StateMachine, Behaviour) {
  type.Field("fsmName", &StateMachine::fsmName)
      .Field("graph", &StateMachine::graph)
      .Operation("SendEvent", [](StateMachine& machine, std::string event) { machine.SendEvent(event); })
      .Operation("ActiveStateName", [](StateMachine& machine) { return machine.ActiveStateName(); });
}
ZEFRA_ENGINE_SYSTEM(FsmSystem);

namespace {

// The field of an action's type (or of one of its bases) and the type that declares it.
const FieldInfo* FindActionField(const TypeInfo& type, std::string_view name, const TypeInfo*& declaring) {
  for (const TypeInfo* t = &type; t; t = t->Base())
    for (const auto& f : t->OwnFields())
      if (f.name == name) {
        declaring = t;
        return &f;
      }
  return nullptr;
}

// Returns null when the created object is not an `Action`; `object` then still owns it and
// destroys it. Otherwise ownership passes to the returned pointer, which is why `release` comes
// only after the cast has succeeded.
std::unique_ptr<Action> CreateAction(const TypeInfo& type) {
  std::unique_ptr<Object> object = type.Create();
  auto* action = dynamic_cast<Action*>(object.get());
  if (!action) return nullptr;
  object.release();
  return std::unique_ptr<Action>(action);
}

// Builds one action from its map. Any problem fails at the node that caused it, so the error
// points to the offending value and not just to the action.
std::unique_ptr<Action> LoadAction(const DataNode& node, LoadContext& context) {
  if (!node.IsMap()) node.Fail("an action is a map with `type:` and its fields");
  const DataNode* typeNode = node.Find("type");
  if (!typeNode || !typeNode->IsScalar()) node.Fail("an action needs `type:`");
  const TypeInfo* type = TypeInfo::Find(typeNode->scalar);
  if (!type || !type->IsA(Action::StaticType()) || !type->IsCreatable())
    typeNode->Fail("unknown action type '" + typeNode->scalar + "'");
  auto action = CreateAction(*type);
  if (!action) typeNode->Fail("unknown action type '" + typeNode->scalar + "'");
  // Defaults come before the data: a field the map leaves out keeps what `Reset` gave it. Calling
  // it after the loop would wipe the loaded values.
  action->Reset();
  for (const auto& [key, value] : node.entries) {
    if (key == "type") continue;
    const TypeInfo* declaring = nullptr;
    const FieldInfo* field = FindActionField(*type, key, declaring);
    if (!field) value.Fail("unknown field '" + key + "' of " + typeNode->scalar);
    // The loader works on the declaring type's part of the object, so the action is cast to that
    // type first, not to its own most derived type.
    field->load(declaring->Cast(action.get()), value, context);
  }
  return action;
}

// Ties each field that names a variable to the variable itself. Strict mode, used for graphs read
// from data, throws on an unknown name or a wrong kind; otherwise, as for copies, the field gets a
// detached variable.
void Bind(std::vector<FsmBindable*>& bindings, FsmVariables& variables, bool strict) {
  FsmVariables& globals = FsmGlobals::Variables();
  for (FsmBindable* field : bindings) {
    // The name alone decides which variable is meant. If the machine has an int `speed` and the
    // globals a float `speed`, a float field fails in strict mode and does not fall back on the
    // global. `GetVariable` differs: it looks up name and kind together.
    FsmVariable* v = variables.Find(field->VariableName());
    if (!v) v = globals.Find(field->VariableName());
    if (v && field->AcceptsKind(v->Kind())) {
      field->BindVariable(*v);
      continue;
    }
    if (strict) {
      const SourceLocation& where = field->Where();
      if (!v) throw DataError(where, "unknown variable '" + field->VariableName() + "'");
      throw DataError(where, "variable '" + field->VariableName() + "' is a " + std::string(KindName(v->Kind())) +
                                 ", not a " + std::string(field->KindText()));
    }
    FsmVariableKind kind{};
    // A field whose kind text is not the name of a single kind stays unbound.
    if (ParseKindName(field->KindText(), kind)) field->BindVariable(variables.Detached(field->VariableName(), kind));
  }
}

}  // namespace

// ---- Graphs -------------------------------------------------------------------------------------

FsmState* FsmGraph::FindState(std::string_view name) const {
  for (auto& s : states)
    if (s->name == name) return s.get();
  return nullptr;
}

// The finished event counts as known in every graph, so transitions may use it without its being
// added to `events`.
bool FsmGraph::KnowsEvent(std::string_view event) const {
  return event == StateMachine::kFinished || std::find(events.begin(), events.end(), event) != events.end();
}

void FsmGraph::Clear() {
  start.clear();
  states.clear();
  globalTransitions.clear();
  variables.Clear();
  events.clear();
  source.clear();
  asset.reset();
}

// Replaces the whole graph. The steps are ordered: names and states first, then transition
// targets, then event and variable checks, and last the actions' own checks. An error throws
// midway and leaves this graph partly filled, so a caller that must keep its old graph loads into
// a temporary, as `LoadGraph` does.
void FsmGraph::Load(const DataNode& node, LoadContext& context) {
  Clear();
  if (node.IsNull()) return;
  if (!node.IsMap()) node.Fail("a state machine graph is a map of start, variables, events, globalTransitions, states");
  // Must exist before the first action is built: it is not passed to `LoadAction`, yet its events
  // and bindings are read below once the actions are loaded.
  fsm_detail::Collector collector;
  const DataNode* startNode = nullptr;
  const DataNode* statesNode = nullptr;
  const DataNode* globalNode = nullptr;
  // States and global transitions are only noted here and read after the loop. The `events` list
  // therefore comes first whatever the order of the keys, and transitions add only the names it
  // lacks.
  for (const auto& [key, value] : node.entries) {
    if (key == "start")
      startNode = &value;
    else if (key == "variables")
      variables.Load(value, context);
    else if (key == "events") {
      if (!value.IsNull() && !value.IsSequence()) value.Fail("events are a list of names");
      for (const auto& e : value.items) events.push_back(e.AsString());
    } else if (key == "globalTransitions")
      globalNode = &value;
    else if (key == "states")
      statesNode = &value;
    else
      value.Fail("unknown graph key '" + key + "'");
  }

  auto addEvent = [&](const std::string& e) {
    if (!KnowsEvent(e)) events.push_back(e);
  };
  auto readTransitions = [&](const DataNode& map, std::vector<FsmTransition>& out) {
    if (map.IsNull()) return;
    if (!map.IsMap()) map.Fail("transitions are a map of EVENT: State");
    for (const auto& [event, target] : map.entries) {
      // The target state may not have been read yet, so the pointer stays null and the name and
      // location are kept for `resolve`.
      out.push_back({event, target.AsString(), nullptr, target.where});
      addEvent(event);
    }
  };

  if (statesNode) {
    if (!statesNode->IsMap()) statesNode->Fail("states are a map of name: {actions, transitions}");
    for (const auto& [name, body] : statesNode->entries) {
      // Names must be unique because transitions and `start` find states by name. It also keeps
      // one state per entry, which the index in the last loop relies on.
      if (FindState(name)) body.Fail("state '" + name + "' is declared twice");
      auto state = std::make_unique<FsmState>();
      state->name = name;
      state->where = body.where;
      if (!body.IsNull()) {
        if (!body.IsMap()) body.Fail("a state is a map of actions and transitions");
        for (const auto& [key, value] : body.entries) {
          if (key == "actions") {
            if (!value.IsNull() && !value.IsSequence()) value.Fail("actions are a list");
            for (const auto& a : value.items) state->actions.push_back(LoadAction(a, context));
          } else if (key == "transitions") {
            readTransitions(value, state->transitions);
          } else {
            value.Fail("unknown state key '" + key + "'");
          }
        }
      }
      states.push_back(std::move(state));
    }
  }
  if (globalNode) readTransitions(*globalNode, globalTransitions);

  // Runs once every state exists, so a transition can name a state declared further down. The
  // pointers stay good while `states` grows or moves, since each state is allocated on its own.
  auto resolve = [&](FsmTransition& t) {
    t.to = FindState(t.target);
    if (!t.to) throw DataError(t.where, "unknown state '" + t.target + "'");
  };
  for (auto& s : states)
    for (auto& t : s->transitions) resolve(t);
  for (auto& t : globalTransitions) resolve(t);

  if (startNode) {
    start = startNode->AsString();
    if (!FindState(start)) startNode->Fail("unknown state '" + start + "'");
  } else if (!states.empty()) {
    start = states.front()->name;
  }

  // Comes after all transitions have added their events, so a name needs listing under `events:`
  // only when no transition of this graph takes it.
  for (const auto& [event, where] : collector.events)
    if (!KnowsEvent(event))
      throw DataError(where, "unknown event '" + event +
                                 "': no transition takes it (list events for other machines under `events:`)");
  Bind(collector.bindings, variables, true);

  // Let each action check its fields against the data.
  if (statesNode) {
    // States and entries run in step: entry 0 made `states[0]`, and item `i` of its `actions` made
    // action `i`. Skipping an entry or item while loading would hand actions the wrong data here.
    // Variables are bound by now, but object references read through `ObjectContext` are still
    // pending.
    std::size_t index = 0;
    for (const auto& entry : statesNode->entries) {
      FsmState& state = *states[index++];
      if (const DataNode* actions = entry.value.IsMap() ? entry.value.Find("actions") : nullptr)
        for (std::size_t i = 0; i < state.actions.size(); ++i) state.actions[i]->OnLoaded(actions->items[i]);
    }
  }
}

// Builds new states and actions, so that two machines with the same graph never share an action's
// running state. `OnLoaded` is not called for the copies.
void FsmGraph::CopyFrom(const FsmGraph& source_, CopyContext& context) {
  Clear();
  fsm_detail::Collector collector;
  start = source_.start;
  source = source_.source;
  asset = source_.asset;
  events = source_.events;
  variables.CopyFrom(source_.variables, context);
  for (const auto& s : source_.states) {
    auto state = std::make_unique<FsmState>();
    state->name = s->name;
    state->where = s->where;
    state->transitions = s->transitions;
    for (const auto& a : s->actions) {
      const TypeInfo& type = a->Type();
      auto copy = CreateAction(type);
      if (!copy) continue;
      // Starts from the defaults, then copies fields type by type up the base chain, so inherited
      // fields are included.
      copy->Reset();
      for (const TypeInfo* t = &type; t; t = t->Base())
        for (const auto& f : t->OwnFields())
          f.copy(t->Cast(copy.get()), t->Cast(const_cast<Action*>(a.get())), context);
      state->actions.push_back(std::move(copy));
    }
    states.push_back(std::move(state));
  }
  globalTransitions = source_.globalTransitions;
  // The copied transitions still point into the source graph's states. They are looked up again by
  // name so that they lead to this graph's own states.
  for (auto& s : states)
    for (auto& t : s->transitions) t.to = FindState(t.target);
  for (auto& t : globalTransitions) t.to = FindState(t.target);
  Bind(collector.bindings, variables, false);
}

// A scalar names a graph asset; anything else is the graph written in place. The asset holds only
// the parsed data, and each field builds its own states and actions from it.
void FieldTraits<FsmGraph>::Load(FsmGraph& field, const DataNode& node, LoadContext& context) {
  if (node.IsScalar()) {
    auto asset = std::dynamic_pointer_cast<FsmGraphAsset>(context.LoadAsset(node, FsmGraphAsset::StaticType()));
    if (!asset || !asset->root) node.Fail("no state machine graph '" + node.scalar + "'");
    field.Load(*asset->root, context);
    // Set after `Load`, because `Load` begins with `Clear`, which empties both `source` and
    // `asset`.
    field.source = node.scalar;
    field.asset = asset;
    return;
  }
  field.Load(node, context);
}

void FieldTraits<FsmGraph>::Copy(FsmGraph& target, const FsmGraph& source, CopyContext& context) {
  target.CopyFrom(source, context);
}

// ---- Actions ------------------------------------------------------------------------------------

Action::Action() = default;
Action::~Action() = default;

// Throws while the action is not attached to a machine, for example during `Reset` or `OnLoaded`
// of a new action. `Owner` goes through here and throws in the same case.
StateMachine& Action::Fsm() const {
  if (!machine_) throw DeadObjectError{};
  return *machine_;
}
SceneObject& Action::Owner() const { return Fsm().sceneObject(); }
const FsmState& Action::State() const {
  if (!state_) throw DeadObjectError{};
  return *state_;
}

// Only the first call counts until the state is entered again. The flag is set before the machine
// is told, because `ActionFinished` checks it on every action of the state, this one included.
void Action::Finish() {
  if (finished_) return;
  finished_ = true;
  if (machine_) machine_->ActionFinished(*this);
}

void Action::SendEvent(const FsmEvent& event) {
  if (event.IsNone() || !machine_) return;
  machine_->SendEvent(event.Name());
}

// Sends to the machines the target selects, which need not include this one; the action is passed
// along so that the target can be worked out from it.
void Action::SendEvent(const FsmEventTarget& target, const FsmEvent& event) {
  if (event.IsNone() || !machine_) return;
  StateMachine::SendEvent(target, event.Name(), *this);
}

namespace {
// Writes to the engine log and, when attached, to the machine's own log. An action with no machine
// yet can still log: its line then carries just the type name.
void ActionLine(Action& action, StateMachine* machine, LogLevel level, std::string_view text) {
  std::string line = "[FSM] ";
  if (machine) line += machine->Describe() + " " + (action.HasMachine() ? action.State().name : std::string()) + ": ";
  line += std::string(action.Type().Name()) + ": " + std::string(text);
  if (level == LogLevel::Warning)
    Log::Warning(line);
  else if (level == LogLevel::Error)
    Log::Error(line);
  else
    Log::Info(line);
  if (machine) machine->AddLog(level, &action, text);
}
}  // namespace

void Action::LogInfo(std::string_view text) { ActionLine(*this, machine_, LogLevel::Info, text); }
void Action::LogWarning(std::string_view text) { ActionLine(*this, machine_, LogLevel::Warning, text); }
void Action::LogError(std::string_view text) { ActionLine(*this, machine_, LogLevel::Error, text); }

// ---- Machines -----------------------------------------------------------------------------------

const std::string& StateMachine::ActiveStateName() const {
  // A static empty string, so that the returned reference stays valid when no state is active.
  static const std::string none;
  return active_ ? active_->name : none;
}

std::string StateMachine::Describe() const {
  return sceneObject().Path() + " (" + (fsmName.empty() ? std::string("StateMachine") : fsmName) + ")";
}

// Unlike `Describe`, does not ask for the scene object.
std::string StateMachine::DebugText() const {
  return (fsmName.empty() ? std::string("StateMachine") : fsmName) + ": " +
         (active_ ? active_->name : std::string("(stopped)"));
}

// Gives each action its back pointers. Newly built actions have none, so this runs after each
// change of graph; repeating it does no harm.
void StateMachine::Attach() {
  for (auto& s : graph.states)
    for (auto& a : s->actions) {
      a->machine_ = this;
      a->state_ = s.get();
    }
}

void StateMachine::OnCreate() { Attach(); }

void StateMachine::OnActivate() {
  Attach();
  Start();
}

void StateMachine::OnDeactivate() { Stop(); }

// Restarts from the start state, leaving the current one first. If called from inside a step,
// `busy_` is already true and is put back to true, so the final `Run` returns at once and the
// outer loop takes the queued events.
void StateMachine::Start() {
  Stop();
  FsmState* first = graph.StartState();
  if (!first) return;
  const bool wasBusy = busy_;
  busy_ = true;
  recentStates_.clear();
  recentStates_.push_back(first->name);
  AddLog(LogLevel::Info, nullptr, "start: " + first->name);
  Enter(*first);
  busy_ = wasBusy;
  Run();
}

// The state is left while `active_` is still set, so exit steps can see and log it. Events they
// send are queued, because `busy_` is true, and then dropped with the rest of the queue.
void StateMachine::Stop() {
  if (!active_) return;
  const bool wasBusy = busy_;
  busy_ = true;
  Exit();
  active_ = nullptr;
  queue_.clear();
  busy_ = wasBusy;
}

// Events reach only a running machine; they are not kept for a later start. From inside a step the
// call returns before the event is taken, otherwise its transition is done on return.
void StateMachine::SendEvent(std::string_view event) {
  if (event.empty()) return;
  if (!active_) {
    AddLog(LogLevel::Info, nullptr, "event " + std::string(event) + " ignored: not running");
    return;
  }
  queue_.emplace_back(event);
  Run();
}

void StateMachine::SendEvent(const FsmEventTarget& target, std::string_view event, const Action& from) {
  if (event.empty()) return;
  // A receiver that is not busy takes its transitions before the next machine gets the event; one
  // that is in a step just queues it.
  for (StateMachine* m : target.Machines(from)) m->SendEvent(event);
}

// The single place where events are taken, in the order they were sent. Events that a transition
// adds are handled by the same loop, without recursion.
void StateMachine::Run() {
  if (busy_) return;  // the step that is running takes the queue when it returns
  busy_ = true;
  while (active_ && !queue_.empty()) {
    // Moved out of the queue first, since `Take` may clear or erase from the queue while it still
    // uses the name.
    std::string event = std::move(queue_.front());
    queue_.pop_front();
    Take(event);
  }
  if (!active_) queue_.clear();
  busy_ = false;
}

// Performs at most one transition. The state's own transitions win over the global ones, and the
// first match in each list is used.
void StateMachine::Take(const std::string& event) {
  FsmTransition* transition = nullptr;
  for (auto& t : active_->transitions)
    if (t.event == event) {
      transition = &t;
      break;
    }
  if (!transition)
    for (auto& t : graph.globalTransitions)
      if (t.event == event) {
        transition = &t;
        break;
      }
  if (!transition || !transition->to) {
    AddLog(LogLevel::Info, nullptr, event + ": no transition from " + active_->name);
    return;
  }

  // The counters belong to one frame and are reset by the first transition of a new one, so a
  // halted machine can move again in the next frame.
  const long long frame = Time::FrameCount();
  if (frame != guardFrame_) {
    guardFrame_ = frame;
    transitionsThisFrame_ = 0;
    haltedThisFrame_ = false;
  }
  if (haltedThisFrame_) {
    queue_.clear();
    return;
  }
  // With a limit of 3, transitions one to three happen; the fourth sets the flag, logs the error
  // and leaves the state active. Further transitions in that frame end at the check above without
  // another log line.
  if (++transitionsThisFrame_ > kMaxTransitionsPerFrame) {
    haltedThisFrame_ = true;
    queue_.clear();
    std::string states;
    for (const auto& s : recentStates_) states += (states.empty() ? "" : " -> ") + s;
    const std::string text = "runaway graph: more than " + std::to_string(kMaxTransitionsPerFrame) +
                             " transitions in one frame, stopped in " + active_->name + " (last states: " + states +
                             ")";
    Log::Error("[FSM] " + Describe() + ": " + text);
    AddLog(LogLevel::Error, nullptr, text);
    return;
  }

  FsmState* from = active_;
  recentStates_.push_back(transition->to->name);
  while (recentStates_.size() > 8) recentStates_.pop_front();
  AddLog(LogLevel::Info, nullptr, event + ": " + from->name + " -> " + transition->to->name);
  FsmState* to = transition->to;
  // A FINISHED still queued belongs to the state being left.
  std::erase(queue_, std::string(kFinished));
  Exit();
  if (active_ != from) return;  // stopped while leaving
  // An action that finishes in its exit step must not end the state that comes next.
  std::erase(queue_, std::string(kFinished));
  Enter(*to);
}

// Runs the entry steps in order, stopping as soon as one of them stops the machine or queues an
// event.
void StateMachine::Enter(FsmState& state) {
  active_ = &state;
  finishedSent_ = false;
  // All flags are cleared before the first step, so marks left from an earlier visit cannot make
  // the state look finished too soon.
  for (auto& a : state.actions) {
    a->entered_ = false;
    a->finished_ = false;
  }
  // Events may already be waiting, so the test is for growth: with 1 queued, an action that sends
  // another makes it 2 and ends the entry.
  const std::size_t pending = queue_.size();
  for (auto& a : state.actions) {
    // Set before the call, so that an action finishing inside `OnEnter` is counted and one that
    // throws there still gets its exit step.
    a->entered_ = true;
    CallStep(*a, &Action::OnEnter);
    if (active_ != &state) return;        // stopped inside the step
    if (queue_.size() > pending) return;  // an event: the rest of the state is not entered
  }
  // Covers a state without actions, for which `all_of` is true: it finishes at once. When the last
  // action finishes in its own entry step, `ActionFinished` has already queued the event.
  if (!finishedSent_ && std::all_of(state.actions.begin(), state.actions.end(), [](auto& a) { return a->finished_; })) {
    finishedSent_ = true;
    queue_.emplace_back(kFinished);
  }
}

void StateMachine::Exit() {
  FsmState* state = active_;
  if (!state) return;
  for (auto& a : state->actions) {
    // Entry can stop halfway, so only actions that were entered are exited, finished or not.
    if (!a->entered_) continue;
    CallStep(*a, &Action::OnExit);
    a->entered_ = false;
  }
}

// Queues the finished event once per visit, when all actions of the active state are entered and
// finished. Calls from actions of another state are ignored.
void StateMachine::ActionFinished(Action& action) {
  if (!active_ || action.state_ != active_ || finishedSent_) return;
  for (auto& a : active_->actions)
    if (!a->entered_ || !a->finished_) return;
  finishedSent_ = true;
  // During a step, `Run` returns at once and the event waits; outside one, the transition happens
  // here.
  queue_.emplace_back(kFinished);
  Run();
}

// Updates entered, unfinished actions in order. Once one of them queues an event or stops the
// machine, the rest get no update this frame; the event is taken after the loop.
void StateMachine::OnFrame() {
  if (!active_ || busy_) return;
  FsmState* state = active_;
  busy_ = true;
  const std::size_t pending = queue_.size();
  for (auto& a : state->actions) {
    if (!a->entered_ || a->finished_) continue;
    CallStep(*a, &Action::OnUpdate);
    if (active_ != state || queue_.size() > pending) break;
  }
  busy_ = false;
  Run();
}

// Keeps an exception from leaving the machine with `busy_` set, which would block all later
// events. The action is not marked finished, so after a failed entry it still gets updates.
template <class Step>
void StateMachine::CallStep(Action& action, Step step) {
  try {
    (action.*step)();
  } catch (const std::exception& e) {
    Log::Exception(Describe() + " " + active_->name + ": " + std::string(action.Type().Name()), e.what());
    AddLog(LogLevel::Exception, &action, e.what());
  } catch (...) {
    Log::Exception(Describe() + " " + active_->name + ": " + std::string(action.Type().Name()), "unknown exception");
    AddLog(LogLevel::Exception, &action, "unknown exception");
  }
}

// Looks in the machine, then in the globals, then makes a detached variable, so callers always get
// a usable reference.
FsmVariable& StateMachine::GetVariable(std::string_view name, FsmVariableKind kind) {
  if (auto* v = graph.variables.Find(name, kind)) return *v;
  if (auto* v = FsmGlobals::Variables().Find(name, kind)) return *v;
  return graph.variables.Detached(name, kind);
}

FsmVariable* StateMachine::FindVariable(std::string_view name) {
  if (auto* v = graph.variables.Find(name)) return v;
  return FsmGlobals::Variables().Find(name);
}

// An empty name takes the object's first machine. A miss is logged as a warning and returns null.
StateMachine* StateMachine::Find(const SceneObject& object, std::string_view name) {
  for (auto& m : object.GetComponents<StateMachine>())
    if (name.empty() || m->fsmName == name) return m.get();
  Log::Warning("[FSM] no state machine" + (name.empty() ? std::string() : " named '" + std::string(name) + "'") +
               " on " + object.Path());
  return nullptr;
}

void StateMachine::AddLog(LogLevel level, const Action* action, std::string_view text) {
  LogEntry entry;
  // Frames exist only with a runtime; entries made without one get frame 0.
  entry.frame = Runtime::Exists() ? Time::FrameCount() : 0;
  entry.level = level;
  entry.state = active_ ? active_->name : std::string();
  // The type name is copied, so an entry stays readable after its action is gone.
  if (action) entry.action = std::string(action->Type().Name());
  entry.text = std::string(text);
  log_.push_back(std::move(entry));
  while (log_.size() > kActionLogSize) log_.pop_front();
}

std::vector<std::string> StateMachine::CheckActions() const {
  // A machine that was only built (no hooks have run) attaches its actions first, so that their
  // checks can reach the owning object.
  const_cast<StateMachine*>(this)->Attach();
  std::vector<std::string> out;
  for (const auto& s : graph.states)
    for (const auto& a : s->actions)
      if (auto message = a->ErrorCheck())
        out.push_back(s->name + ": " + std::string(a->Type().Name()) + ": " + *message);
  return out;
}

// ---- Graphs from text ---------------------------------------------------------------------------

namespace {

// References of a graph read by StateMachine::LoadGraph: paths from the machine's object, resolved
// once the whole graph is read.
class ObjectContext final : public LoadContext {
 public:
  explicit ObjectContext(SceneObject& owner) : owner_(owner) {}

  // The node is copied because it is used only later, in `ResolveAll`.
  void ResolveReference(const DataNode& node, const TypeInfo& wanted, std::function<void(Object*)> assign) override {
    pending_.push_back({node, &wanted, std::move(assign)});
  }
  std::shared_ptr<Asset> LoadAsset(const DataNode& node, const TypeInfo& wanted) override {
    if (node.IsNull()) return nullptr;
    auto asset = Resources::Load(node.AsString(), wanted);
    if (!asset) node.Fail("no " + std::string(wanted.Name()) + " '" + node.scalar + "'");
    return asset;
  }
  Color ParseColor(const DataNode& node) override {
    if (node.IsSequence()) {
      const auto f = node.AsFloats();
      if (f.size() == 4) return {f[0], f[1], f[2], f[3]};
      // Three numbers are an opaque colour: `[1, 0, 0]` becomes 1, 0, 0 with alpha 1.
      if (f.size() == 3) return {f[0], f[1], f[2], 1};
    }
    Color c;
    if (node.IsScalar() && Color::FromHex(node.scalar.c_str(), c)) return c;
    node.Fail("a colour here is \"#RRGGBB[AA]\" or [r, g, b, a]");
  }

  void ResolveAll() {
    for (auto& p : pending_) p.assign(Resolve(p.node, *p.wanted));
    pending_.clear();
  }

 private:
  // Paths may end in `#Type` to name a component. For `../../Door#Light` the type is `Light`; two
  // steps climb two parents, and `Door` is then searched from there. An empty path or `.` is the
  // owner, and a leading `/` searches the scene.
  Object* Resolve(const DataNode& node, const TypeInfo& wanted) {
    if (node.IsNull()) return nullptr;
    std::string path = node.AsString();
    std::string typeName;
    if (auto hash = path.find('#'); hash != std::string::npos) {
      typeName = path.substr(hash + 1);
      path.resize(hash);
    }
    SceneObject* object = nullptr;
    if (path.empty() || path == ".") {
      object = &owner_;
    } else if (path[0] == '/') {
      object = SceneObject::Find(path).get();
    } else {
      Transform* at = &owner_.transform();
      std::string_view rest = path;
      // Climbing above the root makes `at` null, which ends the loop and is reported as a missing
      // object.
      while (at && (rest.starts_with("../") || rest == ".." || rest.starts_with("./"))) {
        if (rest.starts_with("./")) {
          rest.remove_prefix(2);
          continue;
        }
        at = at->Parent();
        // Removes `../` with its slash, or a final `..`, which is only two characters long.
        rest.remove_prefix(rest.size() >= 3 ? 3 : 2);
      }
      if (at) at = rest.empty() ? at : at->Find(rest);
      object = at ? &at->sceneObject() : nullptr;
    }
    if (!object) node.Fail("no object at '" + path + "'");
    if (!typeName.empty()) {
      auto c = object->GetComponent(typeName);
      if (!c) node.Fail("no " + typeName + " on '" + path + "'");
      return c.get();
    }
    // Without `#Type`, a field that wants a component gets the one of that type on the object;
    // other fields get the object itself.
    if (&wanted != &SceneObject::StaticType() && wanted.IsA(Component::StaticType())) {
      auto c = object->GetComponent(wanted);
      if (!c) node.Fail("no " + std::string(wanted.Name()) + " on '" + path + "'");
      return c.get();
    }
    return object;
  }

  struct Pending {
    DataNode node;
    const TypeInfo* wanted;
    std::function<void(Object*)> assign;
  };
  SceneObject& owner_;
  std::vector<Pending> pending_;
};

// For global variables: assets only.
class AssetOnlyContext final : public LoadContext {
 public:
  void ResolveReference(const DataNode& node, const TypeInfo&, std::function<void(Object*)> assign) override {
    if (node.IsNull()) return assign(nullptr);
    node.Fail("global variables cannot refer to scene objects");
  }
  std::shared_ptr<Asset> LoadAsset(const DataNode& node, const TypeInfo& wanted) override {
    if (node.IsNull()) return nullptr;
    auto asset = Resources::Load(node.AsString(), wanted);
    if (!asset) node.Fail("no " + std::string(wanted.Name()) + " '" + node.scalar + "'");
    return asset;
  }
  Color ParseColor(const DataNode& node) override {
    Color c;
    if (node.IsScalar() && Color::FromHex(node.scalar.c_str(), c)) return c;
    // Takes exactly four numbers, alpha included.
    if (node.IsSequence() && node.AsFloats().size() == 4) {
      const auto f = node.AsFloats();
      return {f[0], f[1], f[2], f[3]};
    }
    node.Fail("a colour here is \"#RRGGBB[AA]\" or [r, g, b, a]");
  }
};

}  // namespace

// Parsing comes before `Stop`, so text that does not parse leaves the machine running. The rest is
// built in `loaded` and its references resolved before the move, so a later error leaves the old
// graph in place but stopped. The new graph starts only if the component is active and enabled.
void StateMachine::LoadGraph(std::string_view yamlText, const std::string& fileName) {
  DataNode root = ParseYaml(yamlText, fileName);
  Stop();
  ObjectContext context(sceneObject());
  FsmGraph loaded;
  loaded.Load(root, context);
  context.ResolveAll();
  graph = std::move(loaded);
  Attach();
  if (IsActiveAndEnabled()) Start();
}

// ---- The package's system -----------------------------------------------------------------------

FsmVariables& FsmSystem::Globals() {
  if (!loaded_) {
    // Set before loading, so a broken file is reported once and not at every look-up.
    loaded_ = true;
    try {
      if (Resources::Exists(kGlobalsPath)) {
        auto asset = Resources::Load<FsmGraphAsset>(kGlobalsPath);
        if (asset && asset->root) {
          AssetOnlyContext context;
          const DataNode* variables = asset->root->Find("variables");
          if (!variables) asset->root->Fail("the global variables file has one key, `variables:`");
          globals_.Load(*variables, context);
        }
      }
    } catch (const std::exception& e) {
      Log::Error(std::string("[FSM] global variables: ") + e.what());
      // Drops whatever was read before the error; the globals start empty rather than half loaded.
      globals_.Clear();
    }
  }
  return globals_;
}

FsmSystem::FsmSystem() {
  // Graph files are YAML; registered once per process, after every static initialiser has run.
  static const bool registered = [] {
    Resources::RegisterLoader(
        AssetLoader{&FsmGraphAsset::StaticType(),
                    {".yaml"},
                    [](std::string_view resourcePath, std::span<const std::uint8_t> bytes,
                       std::vector<std::shared_ptr<Asset>>&) -> std::shared_ptr<Asset> {
                      auto asset = std::make_shared<FsmGraphAsset>();
                      asset->name = std::string(resourcePath);
                      const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                      // The path has no extension, so `.yaml` is added to make errors name the
                      // real file. Only the text is parsed here; states and actions are built when
                      // a graph field loads the asset.
                      asset->root = std::make_shared<DataNode>(ParseYaml(text, std::string(resourcePath) + ".yaml"));
                      return asset;
                    }});
    return true;
  }();
  (void)registered;
}

}  // namespace engine
