/*
 * Keeps the process-wide table of reflected types, searches it by name, and turns data nodes into
 * typed field values and call lists. Registration creates blank TypeInfo entries here, and the
 * templates in the header fill them in. Field loading goes from FieldTraits to the Load functions
 * below, which report bad data through Fail at the offending node. A call list is loaded in two
 * stages: its shape is checked at once, while operation and argument wait until the target is
 * resolved. Invoke later runs the stored entries through CallByName, which casts the object to the
 * class that declared the operation.
 */
#include "engine/core/Reflect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

// ---- Registry -----------------------------------------------------------------------------------
// Filled by static initialisers (ZEFRA_TYPE) before main, read-only afterwards: no lock needed.

namespace {

// Each TypeInfo sits behind a unique_ptr, so its address stays the same while the vector grows;
// byName, base_ and the owner pointers rely on that. The transparent std::less<> lets a
// string_view be looked up without building a string.
struct Registry {
  std::vector<std::unique_ptr<TypeInfo>> types;  // registration order
  std::map<std::string, TypeInfo*, std::less<>> byName;
};

// Built on first use, so an initialiser in any source file can register a type whatever order the
// files are initialised in.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

// Returns an entry that is blank apart from its key in byName; RegisterType then sets the name,
// base, cast and members. The reference stays valid even when registering the base adds another
// entry in the meantime.
TypeInfo& detail::NewType(std::string_view name) {
  Registry& registry = TheRegistry();
  if (registry.byName.contains(name)) {
    std::fprintf(stderr, "zefra: the type name '%.*s' is registered twice; each type needs a name of its own\n",
                 static_cast<int>(name.size()), name.data());
    std::abort();
  }
  registry.types.push_back(std::make_unique<TypeInfo>());
  TypeInfo* info = registry.types.back().get();
  registry.byName.emplace(std::string(name), info);
  return *info;
}

const TypeInfo* TypeInfo::Find(std::string_view name) {
  const Registry& registry = TheRegistry();
  auto it = registry.byName.find(name);
  return it == registry.byName.end() ? nullptr : it->second;
}

// A type is entered before RegisterType asks for its base, so a derived type can come ahead of its
// base in this list.
std::vector<const TypeInfo*> TypeInfo::All() {
  std::vector<const TypeInfo*> out;
  for (const auto& t : TheRegistry().types) out.push_back(t.get());
  return out;
}

// Compares addresses, which works because each name has exactly one TypeInfo. A type counts as
// being itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base_)
    if (t == &other) return true;
  return false;
}

// The most derived type is searched first, so a field there hides a base field of the same name.
// The result points into the type's own vector and would dangle if fields were added afterwards.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
  for (const TypeInfo* t = this; t; t = t->base_)
    for (const auto& f : t->fields_)
      if (f.name == name) return &f;
  return nullptr;
}

// The operation found may belong to a base, so a caller has to cast the object with the
// operation's owner, not with this type.
const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
  for (const TypeInfo* t = this; t; t = t->base_)
    for (const auto& op : t->operations_)
      if (op.name == name) return &op;
  return nullptr;
}

bool CallByName(Object& object, std::string_view operation, const Value& argument, Value* result) {
  const OperationInfo* op = object.Type().FindOperation(operation);
  if (!op) return false;
  // invoke turns the void pointer straight back into the declaring class. With multiple
  // inheritance that subobject can lie at another address than the Object, so the cast has to go
  // through the owner.
  Value value = op->invoke(op->owner->Cast(&object), argument);
  if (result) *result = std::move(value);
  return true;
}

// ---- Plain values -------------------------------------------------------------------------------

namespace detail {

long long LoadInteger(const DataNode& node, long long min, long long max) {
  long long v = node.AsInt();
  if (v < min || v > max)
    node.Fail("the number " + node.scalar + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) +
              ")");
  return v;
}

unsigned long long LoadUnsigned(const DataNode& node, unsigned long long max) {
  long long v = node.AsInt();
  // The sign is tested before the conversion: -1 as unsigned long long would be
  // 18446744073709551615 and pass for a 64-bit field.
  if (v < 0 || static_cast<unsigned long long>(v) > max)
    node.Fail("the number " + node.scalar + " is out of range (0 to " + std::to_string(max) + ")");
  return static_cast<unsigned long long>(v);
}

double LoadNumber(const DataNode& node, double limit) {
  double v = node.AsDouble();
  // Checked while still a double, before the caller narrows it: 1e39 fits a double but not a
  // float.
  if (std::fabs(v) > limit) node.Fail("the number " + node.scalar + " is out of range");
  return v;
}

void LoadPlain(bool& field, const DataNode& node, LoadContext&) { field = node.AsBool(); }

void LoadPlain(std::string& field, const DataNode& node, LoadContext&) {
  if (!node.IsScalar() && !node.IsNull()) node.Fail("expected text");
  field = node.scalar;
}

// Null clears the optional, so "no text" stays distinct from an empty string, which the plain
// string overload cannot express.
void LoadPlain(std::optional<std::string>& field, const DataNode& node, LoadContext&) {
  if (node.IsNull()) {
    field.reset();
    return;
  }
  if (!node.IsScalar()) node.Fail("expected text");
  field = node.scalar;
}

namespace {
// Guarantees between minCount and maxCount numbers, so the callers index the result without
// checking. shape is only the wording for the error.
std::vector<float> Numbers(const DataNode& node, std::size_t minCount, std::size_t maxCount, const char* shape) {
  if (!node.IsSequence()) node.Fail(std::string("expected ") + shape);
  std::vector<float> v = node.AsFloats();
  if (v.size() < minCount || v.size() > maxCount)
    node.Fail(std::string("expected ") + shape + ", not " + std::to_string(v.size()) + " numbers");
  return v;
}
}  // namespace

void LoadPlain(Vector2& field, const DataNode& node, LoadContext&) {
  auto v = Numbers(node, 2, 2, "[x, y]");
  field = {v[0], v[1]};
}

void LoadPlain(Vector3& field, const DataNode& node, LoadContext&) {
  auto v = Numbers(node, 2, 3, "[x, y, z]");
  // Two numbers are enough for a position in the plane: [3, 4] gives (3, 4, 0).
  field = {v[0], v[1], v.size() > 2 ? v[2] : 0.0f};
}

void LoadPlain(Vector4& field, const DataNode& node, LoadContext&) {
  auto v = Numbers(node, 4, 4, "[x, y, z, w]");
  field = {v[0], v[1], v[2], v[3]};
}

void LoadPlain(Rect& field, const DataNode& node, LoadContext&) {
  auto v = Numbers(node, 4, 4, "[x, y, width, height]");
  field = {v[0], v[1], v[2], v[3]};
}

void LoadPlain(Quaternion& field, const DataNode& node, LoadContext&) {
  auto v = Numbers(node, 3, 4, "Euler angles [x, y, z] in degrees or [x, y, z, w]");
  if (v.size() == 3) {
    field = Quaternion::Euler(v[0], v[1], v[2]);
    return;
  }
  // Scaled to unit length: [0, 0, 0, 2] has length 2 and becomes [0, 0, 0, 1].
  float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
  // Written as a negated comparison so that a NaN length fails too, before the division.
  if (!(length > 1e-6f)) node.Fail("a rotation [x, y, z, w] must not be all zero");
  field = {v[0] / length, v[1] / length, v[2] / length, v[3] / length};
}

void LoadPlain(Color& field, const DataNode& node, LoadContext& context) { field = context.ParseColor(node); }

// Unquoted text that starts with a digit or a sign is read as a number and checked against the
// range only, not against the names. Everything else, quoted digits included, must match a name
// exactly.
int LoadEnum(const DataNode& node, std::span<const EnumName> names, long long min, long long max) {
  if (node.IsScalar() && !node.quoted && !node.scalar.empty() &&
      (std::isdigit(static_cast<unsigned char>(node.scalar[0])) || node.scalar[0] == '-' || node.scalar[0] == '+'))
    return static_cast<int>(LoadInteger(node, min, max));
  if (node.IsScalar())
    for (const auto& n : names)
      if (n.name == node.scalar) return n.value;
  std::string expected = names.empty() ? "a number" : "a number or one of:";
  for (std::size_t i = 0; i < names.size(); ++i) expected += (i ? ", " : " ") + std::string(names[i].name);
  if (!node.IsScalar()) node.Fail("expected " + expected);
  node.Fail("unknown value '" + node.scalar + "'; expected " + expected);
}

}  // namespace detail

// ---- Call lists ---------------------------------------------------------------------------------

namespace {

// Names an object for messages. A component Button on Label under Canvas gives
// "/Canvas/Label#Button"; an object that is neither a scene object nor a component gives just its
// name.
std::string DataPath(const Object& object) {
  const SceneObject* o = dynamic_cast<const SceneObject*>(&object);
  std::string suffix;
  if (const auto* c = dynamic_cast<const Component*>(&object)) {
    o = &c->sceneObject();
    suffix = "#" + std::string(object.Type().Name());
  }
  if (!o) return object.name;
  std::string path;
  for (const Transform* t = &o->transform(); t; t = t->Parent()) path = "/" + t->sceneObject().name + path;
  return path + suffix;
}

// An argument written in data for an operation that takes any Value: the kind follows the text.
Value GuessValue(const DataNode& node) {
  if (node.IsNull()) return {};
  if (node.IsScalar()) {
    // Quotes force text: "1" in quotes stays a string, while a bare 1 becomes an int.
    if (node.quoted) return Value(node.scalar);
    if (node.scalar == "true" || node.scalar == "false") return Value(node.AsBool());
    // Whole numbers are tried before fractions: 3 becomes an int and 2.5 a float. 3000000000
    // exceeds an int and falls through to float; text that is no number ends up as a string.
    try {
      long long i = node.AsInt();
      if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
        return Value(static_cast<int>(i));
    } catch (const DataError&) {
    }
    try {
      return Value(static_cast<float>(node.AsDouble()));
    } catch (const DataError&) {
    }
    return Value(node.scalar);
  }
  if (node.IsSequence()) {
    auto v = node.AsFloats();
    if (v.size() == 2) return Value(Vector2{v[0], v[1]});
    if (v.size() == 3) return Value(Vector3{v[0], v[1], v[2]});
  }
  node.Fail("cannot tell what kind of value this argument is");
}

// Reads `node` as the argument kind an operation takes; sets it through `assign` (references later).
void LoadArgument(const DataNode& node, ValueKind kind, LoadContext& context, std::function<void(Value)> assign) {
  switch (kind) {
    case ValueKind::None:
      assign(GuessValue(node));
      return;
    case ValueKind::Bool:
      assign(Value(node.AsBool()));
      return;
    case ValueKind::Int:
      assign(Value(static_cast<int>(
          detail::LoadInteger(node, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))));
      return;
    case ValueKind::Float: {
      float f = 0;
      FieldTraits<float>::Load(f, node, context);
      assign(Value(f));
      return;
    }
    case ValueKind::String: {
      std::string s;
      detail::LoadPlain(s, node, context);
      assign(Value(std::move(s)));
      return;
    }
    case ValueKind::Vector2: {
      Vector2 v;
      detail::LoadPlain(v, node, context);
      assign(Value(v));
      return;
    }
    case ValueKind::Vector3: {
      Vector3 v;
      detail::LoadPlain(v, node, context);
      assign(Value(v));
      return;
    }
    case ValueKind::Color:
      assign(Value(context.ParseColor(node)));
      return;
    case ValueKind::Rect: {
      Rect r;
      detail::LoadPlain(r, node, context);
      assign(Value(r));
      return;
    }
    case ValueKind::Quaternion: {
      Quaternion q;
      detail::LoadPlain(q, node, context);
      assign(Value(q));
      return;
    }
    case ValueKind::Object:
      // The callback may run after this function has returned, so it holds its own copy of assign.
      context.ResolveReference(node, Object::StaticType(), [assign](Object* o) { assign(Value(Ref<Object>(o))); });
      return;
    case ValueKind::Asset:
      assign(Value(context.LoadAsset(node, Asset::StaticType())));
      return;
  }
}

}  // namespace

void FieldTraits<CallList>::Load(CallList& field, const DataNode& node, LoadContext& context) {
  field.entries.clear();
  if (node.IsNull()) return;
  if (!node.IsSequence()) node.Fail("expected a list of calls ({target: path, call: Operation, arg: value})");
  field.entries.resize(node.items.size());  // sized first: the entries must not move while references resolve
  for (std::size_t i = 0; i < node.items.size(); ++i) {
    const DataNode& item = node.items[i];
    if (!item.IsMap()) item.Fail("expected a call ({target: path, call: Operation, arg: value})");
    // Rejecting other keys makes a misspelt "arg" an error at load instead of a call that silently
    // lacks its argument.
    for (const auto& e : item.entries)
      if (e.key != "target" && e.key != "call" && e.key != "arg") e.value.Fail("unknown key '" + e.key + "' in a call");
    const DataNode& call = item.At("call");
    if (!call.IsScalar() || call.scalar.empty()) call.Fail("expected an operation name");
    const DataNode* arg = item.Find("arg");
    CallList::Entry* entry = &field.entries[i];
    entry->operation = call.scalar;
    // The argument's kind depends on the operation, and the operation on the target's type, so
    // both wait for the target. The callback keeps pointers to the entry and the nodes and a
    // reference to the context: all of them must outlive resolution, and the entries must not be
    // resized before it.
    context.ResolveReference(item.At("target"), Object::StaticType(), [entry, &call, arg, &context](Object* target) {
      if (!target) return;  // an explicit null target: the entry does nothing
      const OperationInfo* op = target->Type().FindOperation(entry->operation);
      if (!op) {
        // An object as the target stands for its first component that has the operation.
        if (auto* object = dynamic_cast<SceneObject*>(target)) {
          for (const auto& c : object->Components())
            if ((op = c->Type().FindOperation(entry->operation))) {
              // From here on the entry is bound to the component itself. The scene object's own
              // operations were tried first and win.
              target = c.get();
              break;
            }
        }
        if (!op) call.Fail("no operation '" + entry->operation + "' on " + DataPath(*target));
      }
      entry->target = Ref<Object>(target);
      if (op->arity == 0) {
        if (arg && !arg->IsNull()) arg->Fail("the operation '" + entry->operation + "' takes no argument");
        return;
      }
      // Without an arg the entry's argument stays None, and Invoke passes the caller's value
      // instead. An object argument calls ResolveReference again from inside this callback, so a
      // context has to accept new references while it is resolving.
      if (arg) LoadArgument(*arg, op->argumentKind, context, [entry](Value v) { entry->argument = std::move(v); });
    });
  }
}

void FieldTraits<CallList>::Copy(CallList& target, const CallList& source, CopyContext& context) {
  target.entries.clear();
  for (const auto& e : source.entries) {
    CallList::Entry copy;
    // Remapping keeps calls inside a copied tree: a button that closes its own popup closes the
    // copied popup, not the original. Targets outside the tree stay as they are.
    copy.target = Ref<Object>(context.Remap(e.target.get()));
    copy.operation = e.operation;
    copy.argument = e.argument;
    // An object bound as the argument needs the same remapping, or the copy would pass on an
    // object of the original tree.
    if (auto* r = std::get_if<Ref<Object>>(&e.argument.storage()))
      copy.argument = Value(Ref<Object>(context.Remap(r->get())));
    target.entries.push_back(std::move(copy));
  }
}

void CallList::Invoke(const Value& argument) const {
  // A copy: an operation may change the list it was called from (a button rebinding itself).
  const std::vector<Entry> calls = entries;
  for (const auto& entry : calls) {
    Object* target = entry.target.get();
    if (!target) continue;
    // Caught per entry, so one failing operation does not stop the calls after it.
    try {
      // A bound argument wins over the caller's: after Invoke(5), an entry with arg 1 receives 1
      // and an entry without one receives 5.
      if (!CallByName(*target, entry.operation, entry.argument.IsNone() ? argument : entry.argument))
        Log::Error("no operation '" + entry.operation + "' on " + DataPath(*target));
    } catch (const std::exception& e) {
      Log::Exception(DataPath(*target) + " " + entry.operation, e.what());
    }
  }
}

}  // namespace engine
