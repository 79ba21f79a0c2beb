/*
 * Loads, copies and reads the fields of state-machine actions, where a field holds either a
 * constant or the name of a variable. Loading tries the binding form first and otherwise parses a
 * constant, with the node's shape choosing the type when the field takes any kind. A bound field
 * starts with a name and no variable; it registers with the current thread's collector so the
 * graph can fill in the pointer later, and until then it reads as empty or default and drops
 * writes. Copying repeats that registration, so a copied field binds inside its own machine, while
 * object references go through the copy context's remapping. Event targets are resolved to
 * machines at the time of sending.
 */
#include "engine/fsm/FsmValue.h"

#include <charconv>
#include <cstdlib>

#include "base/NumberFormat.h"
#include "engine/fsm/Action.h"
#include "engine/fsm/FsmBuild.h"
#include "engine/fsm/StateMachine.h"

namespace engine {

namespace fsm_detail {
namespace {
// Innermost live collector of this thread; null when no graph is being read or copied, in which
// case fields skip registration.
thread_local Collector* current = nullptr;
}
// Collectors nest like a stack: the new one takes over and remembers the one it hides, so they
// must be destroyed in reverse order of construction. Scoped locals guarantee that.
Collector::Collector() : previous_(current) { current = this; }
Collector::~Collector() { current = previous_; }
Collector* Collector::Current() { return current; }
}  // namespace fsm_detail

// ---- Bindings -----------------------------------------------------------------------------------

bool FsmBindable::LoadBinding(const DataNode& node) {
  // False here means "not a binding" and leaves the field untouched, so the caller can go on to
  // read the node as a constant. A map without `var`, such as `{rect: [0, 0, 1, 1]}`, also ends up
  // there.
  if (!node.IsMap()) return false;
  const DataNode* var = node.Find("var");
  if (!var) return false;
  if (node.entries.size() != 1) node.Fail("`{var: name}` takes nothing else");
  if (!var->IsScalar() || var->scalar.empty()) var->Fail("`var:` needs a variable name");
  variableName_ = var->scalar;
  variable_ = nullptr;
  where_ = var->where;
  // The collector keeps the field's address, so the field must not move or be destroyed before the
  // graph has bound it.
  if (auto* c = fsm_detail::Collector::Current()) c->bindings.push_back(this);
  return true;
}

void FsmBindable::CopyBinding(const FsmBindable& source) {
  variableName_ = source.variableName_;
  where_ = source.where_;
  // Drop the old pointer first: during a graph copy the source's variable belongs to another
  // machine, and keeping it would make the copy write there.
  variable_ = nullptr;
  if (auto* c = fsm_detail::Collector::Current()) {
    c->bindings.push_back(this);
  } else {
    variable_ = source.variable_;  // a copy within the same machine keeps its variable
  }
}

// ---- Constants ----------------------------------------------------------------------------------

namespace {
// Parses and hands over the value before returning, unlike the reference kinds below, whose
// callback may run later.
template <class T>
void LoadAs(const DataNode& node, LoadContext& context, const std::function<void(Value)>& assign) {
  T value{};
  FieldTraits<T>::Load(value, node, context);
  assign(Value(value));
}
}  // namespace

void LoadFsmConstant(FsmVariableKind kind, const DataNode& node, LoadContext& context,
                     std::function<void(Value)> assign) {
  switch (kind) {
    case FsmVariableKind::Bool:
      return LoadAs<bool>(node, context, assign);
    case FsmVariableKind::Int:
      return LoadAs<int>(node, context, assign);
    case FsmVariableKind::Float:
      return LoadAs<float>(node, context, assign);
    case FsmVariableKind::String:
      return LoadAs<std::string>(node, context, assign);
    case FsmVariableKind::Color:
      return LoadAs<Color>(node, context, assign);
    case FsmVariableKind::Vector2:
      return LoadAs<Vector2>(node, context, assign);
    case FsmVariableKind::Vector3:
      return LoadAs<Vector3>(node, context, assign);
    case FsmVariableKind::Rect:
      return LoadAs<Rect>(node, context, assign);
    case FsmVariableKind::Quaternion:
      return LoadAs<Quaternion>(node, context, assign);
    case FsmVariableKind::SceneObject:
    case FsmVariableKind::Object: {
      // An object constant is a reference: a path, with "#Type" for a component.
      const bool component = node.IsScalar() && node.scalar.find('#') != std::string::npos;
      // For example `Door#Light` read as an `object` asks for a component, while plain `Door` asks
      // for a scene object. The `sceneObject` kind asks for a scene object whatever the text
      // holds.
      const TypeInfo& wanted =
          component && kind == FsmVariableKind::Object ? Component::StaticType() : SceneObject::StaticType();
      // `assign` is captured by copy because it may run after this function has returned. Both
      // kinds are wrapped as Ref<Object>, the form FsmVariable::Accepts tests for.
      context.ResolveReference(node, wanted, [assign](Object* o) { assign(Value(Ref<Object>(o))); });
      return;
    }
    case FsmVariableKind::Material:
      assign(Value(context.LoadAsset(node, Material::StaticType())));
      return;
    case FsmVariableKind::Texture:
      assign(Value(context.LoadAsset(node, Texture::StaticType())));
      return;
  }
}

// ---- FsmAny -------------------------------------------------------------------------------------

Value FsmAny::Get() const {
  // A bound field whose variable is not resolved yet gives None and does not fall back to the
  // constant.
  if (IsVariable()) return variable_ ? variable_->Get() : Value();
  return constant_;
}

// Unlike FsmValue::Set, this never replaces a constant: an unbound field returns false and keeps
// its value.
bool FsmAny::Set(const Value& value) { return IsVariable() && variable_ && variable_->Set(value); }

namespace {
// A plain scalar as bool, int, float or text.
Value ScalarValue(const DataNode& node) {
  const std::string& s = node.scalar;
  // Quotes force text, so `"12"` and `"true"` stay strings.
  if (node.quoted) return Value(s);
  if (s == "true") return Value(true);
  if (s == "false") return Value(false);
  long long i = 0;
  // The integer must use up the whole text. For `1.5` the parse stops at the dot, so the float
  // branch below takes it; `12` ends here as an int.
  if (auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i); ec == std::errc() && p == s.data() + s.size())
    return Value(static_cast<int>(i));
  if (auto d = base::ParseDouble(s)) return Value(static_cast<float>(*d));
  return Value(s);
}
}  // namespace

void FieldTraits<FsmAny>::Load(FsmAny& field, const DataNode& node, LoadContext& context) {
  field.ClearBinding();
  field.constant_ = Value();
  if (node.IsNull()) return;
  if (field.LoadBinding(node)) return;
  if (node.IsScalar()) {
    field.constant_ = ScalarValue(node);
    return;
  }
  if (node.IsSequence()) {
    // Length alone picks the type: `[1, 2]` is a Vector2, `[1, 2, 3]` a Vector3 and `[1, 1, 1,
    // 0.5]` a Color. Rects and quaternions also have four numbers, hence their need for the
    // `{kind: value}` form.
    const auto f = node.AsFloats();
    if (f.size() == 2)
      field.constant_ = Value(Vector2{f[0], f[1]});
    else if (f.size() == 3)
      field.constant_ = Value(Vector3{f[0], f[1], f[2]});
    else if (f.size() == 4)
      field.constant_ = Value(Color{f[0], f[1], f[2], f[3]});
    else
      node.Fail("a list value has 2, 3 or 4 numbers; write {rect: [...]} and the like for other kinds");
    return;
  }
  FsmVariableKind kind{};
  if (node.entries.size() != 1 || !ParseKindName(node.entries[0].key, kind))
    node.Fail("a value is a constant, {var: name} or {kind: value}");
  // The callback holds the field's address and may fire after loading, once references resolve, so
  // the field has to stay in place until then.
  FsmAny* target = &field;
  LoadFsmConstant(kind, node.entries[0].value, context, [target](Value v) { target->constant_ = std::move(v); });
}

void FieldTraits<FsmAny>::Copy(FsmAny& target, const FsmAny& source, CopyContext& context) {
  target.ClearBinding();
  // A reference is remapped so that a copied graph points at the copied objects where the context
  // knows them; other constants are taken over as they are.
  if (source.constant_.Is<Ref<Object>>()) {
    target.constant_ = Value(Ref<Object>(context.Remap(source.constant_.As<Ref<Object>>().get())));
  } else {
    target.constant_ = source.constant_;
  }
  if (source.IsVariable()) target.CopyBinding(source);
}

// ---- Owner or object ----------------------------------------------------------------------------

Ref<SceneObject> FsmOwnerDefault::Get(const Action& action) const {
  // An action without a machine has no owner to ask, so it gets a null reference, which callers
  // must check for.
  if (mode == Mode::Owner) return action.HasMachine() ? Ref<SceneObject>(&action.Owner()) : Ref<SceneObject>();
  return object.Get();
}

void FieldTraits<FsmOwnerDefault>::Load(FsmOwnerDefault& field, const DataNode& node, LoadContext& context) {
  field.object.Clear();
  // Only the unquoted word means the owner; a quoted `"owner"` is read as the path of an object
  // with that name.
  if (node.IsNull() || (node.IsScalar() && !node.quoted && node.scalar == "owner")) {
    field.mode = FsmOwnerDefault::Mode::Owner;
    return;
  }
  field.mode = FsmOwnerDefault::Mode::Object;
  FieldTraits<FsmObject>::Load(field.object, node, context);
}

void FieldTraits<FsmOwnerDefault>::Copy(FsmOwnerDefault& target, const FsmOwnerDefault& source, CopyContext& context) {
  target.mode = source.mode;
  FieldTraits<FsmObject>::Copy(target.object, source.object, context);
}

// ---- Events -------------------------------------------------------------------------------------

void FieldTraits<FsmEvent>::Load(FsmEvent& field, const DataNode& node, LoadContext&) {
  field.name_.clear();
  if (node.IsNull()) return;
  if (!node.IsScalar()) node.Fail("an event is a name");
  field.name_ = node.scalar;
  field.where_ = node.where;
  // Registers the name with its position, so that the graph can check it once everything is read
  // and report where it was written.
  if (auto* c = fsm_detail::Collector::Current()) c->events.emplace_back(field.name_, field.where_);
}

// Nothing is registered here, unlike in CopyBinding: an event is held by name and has no pointer
// to rebind.
void FieldTraits<FsmEvent>::Copy(FsmEvent& target, const FsmEvent& source, CopyContext&) {
  target.name_ = source.name_;
  target.where_ = source.where_;
}

void FieldTraits<FsmEventTarget>::Load(FsmEventTarget& field, const DataNode& node, LoadContext& context) {
  // Start from the defaults, so a reloaded field keeps nothing from before and a map without
  // `object:` targets the owner's object.
  field = FsmEventTarget{};
  if (node.IsNull() || (node.IsScalar() && node.scalar == "self")) return;
  if (!node.IsMap()) node.Fail("an event target is `self` or a map with `object:` (see docs/scene-data.md)");
  bool all = false, children = false;
  for (const auto& [key, value] : node.entries) {
    if (key == "object")
      FieldTraits<FsmOwnerDefault>::Load(field.object, value, context);
    else if (key == "fsmName")
      FieldTraits<FsmString>::Load(field.fsmName, value, context);
    else if (key == "all")
      all = value.AsBool();
    else if (key == "children")
      children = value.AsBool();
    else if (key == "excludeSelf")
      field.excludeSelf = value.AsBool();
    else
      value.Fail("unknown event target key '" + key + "'");
  }
  // Decided after the loop so that key order doesn't matter. `children` wins over `all`, and with
  // neither the target is one machine, looked up by `fsmName`.
  field.kind = children ? FsmEventTarget::Kind::Children
               : all    ? FsmEventTarget::Kind::AllOnObject
                        : FsmEventTarget::Kind::Machine;
}

void FieldTraits<FsmEventTarget>::Copy(FsmEventTarget& target, const FsmEventTarget& source, CopyContext& context) {
  target.kind = source.kind;
  target.excludeSelf = source.excludeSelf;
  FieldTraits<FsmOwnerDefault>::Copy(target.object, source.object, context);
  FieldTraits<FsmString>::Copy(target.fsmName, source.fsmName, context);
}

// The result may be empty, but holds no null pointers. The pointers are not owning, so use them at
// once and don't store them.
std::vector<StateMachine*> FsmEventTarget::Machines(const Action& action) const {
  std::vector<StateMachine*> out;
  if (kind == Kind::Self) {
    if (action.HasMachine()) out.push_back(&action.Fsm());
    return out;
  }
  auto object = this->object.Get(action);
  if (!object) return out;
  switch (kind) {
    case Kind::Machine:
      if (auto* m = StateMachine::Find(*object, fsmName.Get())) out.push_back(m);
      break;
    case Kind::AllOnObject:
      for (auto& m : object->GetComponents<StateMachine>()) out.push_back(m.get());
      break;
    case Kind::Children:
      // `excludeSelf` leaves out every machine on the target object itself, not just the one that
      // sends.
      for (auto& m : object->GetComponentsInChildren<StateMachine>(false))
        if (m && (!excludeSelf || &m->sceneObject() != object.get())) out.push_back(m.get());
      break;
    case Kind::Self:
      break;
  }
  return out;
}

StateMachine* FsmEventTarget::Machine(const Action& action) const {
  if (kind == Kind::Self) return action.HasMachine() ? &action.Fsm() : nullptr;
  // Targets that can name several machines give null, even if just one machine would match.
  if (kind != Kind::Machine) return nullptr;
  auto object = this->object.Get(action);
  return object ? StateMachine::Find(*object, fsmName.Get()) : nullptr;
}

}  // namespace engine
