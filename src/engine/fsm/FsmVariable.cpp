/*
 * Holds the named, typed variables that action fields bind to, both per machine and global. A
 * variable's kind decides its default and which values it takes, and Set converts numbers so that
 * the stored type follows the kind. A collection keeps each variable in its own heap allocation,
 * because bound fields and pending load callbacks hold raw pointers to it; Clear ends those
 * pointers. Declarations are read in two steps, first the variable with its default, then its
 * value, which for object references may arrive later. The globals live in the runtime's system,
 * or in a static set when there is none.
 */
#include "engine/fsm/FsmVariable.h"

#include <utility>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/FsmSystem.h"
#include "engine/fsm/FsmValue.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
// Used in both directions, for parsing graph data and for messages. A new kind needs a row here as
// well as a case in DefaultOf, Accepts and LoadFsmConstant.
constexpr std::pair<FsmVariableKind, std::string_view> kKindNames[] = {
    {FsmVariableKind::Bool, "bool"},
    {FsmVariableKind::Int, "int"},
    {FsmVariableKind::Float, "float"},
    {FsmVariableKind::String, "string"},
    {FsmVariableKind::Color, "color"},
    {FsmVariableKind::Vector2, "vector2"},
    {FsmVariableKind::Vector3, "vector3"},
    {FsmVariableKind::Rect, "rect"},
    {FsmVariableKind::Quaternion, "quaternion"},
    {FsmVariableKind::SceneObject, "sceneObject"},
    {FsmVariableKind::Material, "material"},
    {FsmVariableKind::Texture, "texture"},
    {FsmVariableKind::Object, "object"},
};
}  // namespace

std::string_view KindName(FsmVariableKind kind) {
  for (auto& [k, n] : kKindNames)
    if (k == kind) return n;
  return "?";
}

// The match is exact, including case: `sceneObject` is found, `SceneObject` is not. `out` is left
// alone on failure.
bool ParseKindName(std::string_view text, FsmVariableKind& out) {
  for (auto& [k, n] : kKindNames)
    if (n == text) {
      out = k;
      return true;
    }
  return false;
}

// Not every default is zero: colours start white and rotations as identity.
Value FsmVariable::DefaultOf(FsmVariableKind kind) {
  switch (kind) {
    case FsmVariableKind::Bool:
      return Value(false);
    case FsmVariableKind::Int:
      return Value(0);
    case FsmVariableKind::Float:
      return Value(0.0f);
    case FsmVariableKind::String:
      return Value(std::string());
    case FsmVariableKind::Color:
      return Value(Color::White());
    case FsmVariableKind::Vector2:
      return Value(Vector2{});
    case FsmVariableKind::Vector3:
      return Value(Vector3{});
    case FsmVariableKind::Rect:
      return Value(Rect{});
    case FsmVariableKind::Quaternion:
      return Value(Quaternion::Identity());
    default:
      return Value();  // object kinds: null
  }
}

FsmVariable::FsmVariable(std::string name, FsmVariableKind kind)
    : name_(std::move(name)), kind_(kind), value_(DefaultOf(kind)) {}

// Numbers are interchangeable between int and float, but a bool is not taken as a number.
bool FsmVariable::Accepts(const Value& v) const {
  switch (kind_) {
    case FsmVariableKind::Bool:
      return v.Is<bool>();
    case FsmVariableKind::Int:
    case FsmVariableKind::Float:
      return v.Is<int>() || v.Is<float>();
    case FsmVariableKind::String:
      return v.Is<std::string>();
    case FsmVariableKind::Color:
      return v.Is<Color>();
    case FsmVariableKind::Vector2:
      return v.Is<Vector2>();
    case FsmVariableKind::Vector3:
      return v.Is<Vector3>();
    case FsmVariableKind::Rect:
      return v.Is<Rect>();
    case FsmVariableKind::Quaternion:
      return v.Is<Quaternion>();
    case FsmVariableKind::SceneObject:
      if (v.IsNone()) return true;
      if (!v.Is<Ref<Object>>()) return false;
      // A null reference passes, since it clears the variable. A non-null one passes only if it
      // converts to a scene object.
      return !v.As<Ref<Object>>() || v.As<Ref<SceneObject>>();
    case FsmVariableKind::Material:
      if (v.IsNone()) return true;
      // Same pattern for assets: the value is held as a plain Asset pointer, and a texture offered
      // to a material variable converts to null and is refused.
      return v.Is<std::shared_ptr<Asset>>() && (!v.As<std::shared_ptr<Asset>>() || v.As<std::shared_ptr<Material>>());
    case FsmVariableKind::Texture:
      if (v.IsNone()) return true;
      return v.Is<std::shared_ptr<Asset>>() && (!v.As<std::shared_ptr<Asset>>() || v.As<std::shared_ptr<Texture>>());
    case FsmVariableKind::Object:
      return v.IsNone() || v.Is<Ref<Object>>() || v.Is<std::shared_ptr<Asset>>();
  }
  return false;
}

bool FsmVariable::Set(const Value& v) {
  // A refused write leaves the old value and reports false. Detached variables refuse everything,
  // so they keep their default.
  if (detached_ || !Accepts(v)) return false;
  switch (kind_) {
    case FsmVariableKind::Int:
      // Store the number in the variable's own type: an int 3 written to a float variable is held
      // as 3.0f, so later type tests on the value match the kind.
      value_ = Value(v.As<int>());
      break;
    case FsmVariableKind::Float:
      value_ = Value(v.As<float>());
      break;
    default:
      value_ = v;
      break;
  }
  return true;
}

Ref<SceneObject> FsmVariable::GetSceneObject() const { return value_.As<Ref<SceneObject>>(); }
std::shared_ptr<Material> FsmVariable::GetMaterial() const { return value_.As<std::shared_ptr<Material>>(); }
std::shared_ptr<Texture> FsmVariable::GetTexture() const { return value_.As<std::shared_ptr<Texture>>(); }
// The pointer is not owning. An asset stays alive after the local shared pointer goes because
// value_ still holds it, so the result is good only until the variable changes.
Object* FsmVariable::GetObject() const {
  if (auto r = value_.As<Ref<Object>>()) return r.get();
  if (auto a = value_.As<std::shared_ptr<Asset>>()) return a.get();
  return nullptr;
}

// ---- Collections --------------------------------------------------------------------------------

FsmVariable& FsmVariables::Add(std::string name, FsmVariableKind kind) {
  for (auto& v : variables_)
    if (v->name_ == name) {
      // Adding an existing name returns the same variable at the same address. Its value survives
      // if the kind is unchanged and is reset to the new kind's default otherwise.
      if (v->kind_ != kind) {
        v->kind_ = kind;
        v->value_ = FsmVariable::DefaultOf(kind);
      }
      return *v;
    }
  variables_.push_back(std::make_unique<FsmVariable>(std::move(name), kind));
  return *variables_.back();
}

FsmVariable* FsmVariables::Find(std::string_view name) const {
  for (auto& v : variables_)
    if (v->name_ == name) return v.get();
  return nullptr;
}

FsmVariable* FsmVariables::Find(std::string_view name, FsmVariableKind kind) const {
  FsmVariable* v = Find(name);
  // The kind must be identical; the int/float leniency of Accepts does not apply here.
  return v && v->kind_ == kind ? v : nullptr;
}

// Gives a stand-alone variable that reads as the kind's default and ignores writes. It is kept in
// a separate list, so Find and CopyFrom don't see it, and repeated requests for the same name and
// kind share one.
FsmVariable& FsmVariables::Detached(std::string_view name, FsmVariableKind kind) {
  for (auto& v : detached_)
    if (v->name_ == name && v->kind_ == kind) return *v;
  detached_.push_back(std::make_unique<FsmVariable>(std::string(name), kind));
  detached_.back()->detached_ = true;
  return *detached_.back();
}

// Destroys the variables, so pointers from Add, Find or Detached must not be used afterwards.
void FsmVariables::Clear() {
  variables_.clear();
  detached_.clear();
}

void FsmVariables::Load(const DataNode& node, LoadContext& context) {
  if (node.IsNull()) return;
  if (!node.IsMap()) node.Fail("variables are a map of name: kind or name: {kind: value}");
  for (const auto& [name, decl] : node.entries) {
    // Checked before Add, which would otherwise quietly reuse the earlier variable. Since Load
    // does not clear first, names already present from before count as duplicates too.
    if (Find(name)) decl.Fail("variable '" + name + "' is declared twice");
    FsmVariableKind kind{};
    const DataNode* valueNode = nullptr;
    if (decl.IsScalar()) {
      if (!ParseKindName(decl.scalar, kind)) decl.Fail("unknown variable kind '" + decl.scalar + "'");
    } else if (decl.IsMap() && decl.entries.size() == 1) {
      if (!ParseKindName(decl.entries[0].key, kind)) decl.Fail("unknown variable kind '" + decl.entries[0].key + "'");
      valueNode = &decl.entries[0].value;
    } else {
      decl.Fail("a variable is declared as `kind` or `{kind: value}`");
    }
    // For `speed: {float: 2}` this adds a float at 0, and the callback below then sets it to 2.
    // For `speed: float` or a null value the default stays.
    FsmVariable& variable = Add(name, kind);
    if (valueNode && !valueNode->IsNull()) {
      // Points at the heap object, which stays put while later declarations grow the list. The set
      // must not be cleared before pending references resolve.
      FsmVariable* target = &variable;
      LoadFsmConstant(kind, *valueNode, context, [target](Value v) { target->Set(v); });
    }
  }
}

void FsmVariables::CopyFrom(const FsmVariables& source, CopyContext& context) {
  // Clearing comes first, so `source` must be a different collection from this one.
  Clear();
  for (const auto& v : source.variables_) {
    FsmVariable& copy = Add(v->name_, v->kind_);
    // The test is on the stored type, not on `r`, so a null reference is handled in this branch
    // too. Values are written directly, as they already fit the kind.
    if (auto r = v->value_.As<Ref<Object>>(); v->value_.Is<Ref<Object>>()) {
      copy.value_ = Value(Ref<Object>(context.Remap(r.get())));
    } else {
      copy.value_ = v->value_;
    }
  }
}

// ---- Globals ------------------------------------------------------------------------------------

FsmVariables& FsmGlobals::Variables() {
  if (Runtime::Exists())
    if (auto* system = Runtime::Current().System<FsmSystem>()) return system->Globals();
  // Created at the first call without a runtime or its system, then shared by later such calls for
  // the rest of the process. What is stored here does not carry over to a runtime's globals.
  static FsmVariables withoutRuntime;
  return withoutRuntime;
}

}  // namespace engine
