#pragma once
// The field kinds of state-machine actions. Each is set in graph data either as a constant or, with
// `{var: name}`, bound to a variable of the owning machine (or a global one); the binding is made
// when the graph loads, so an unknown name is a load error with file and line.
//
//   FsmBool activate = true;          // YAML: `activate: false` or `activate: {var: IsOpen}`
//   if (activate.Get()) ...;
//   storeResult.Set(42);              // writes into the bound variable
//
// An unset field ("none": absent, or `null` in the data) reads as the kind's default (false, 0, "",
// white, zero, null) and ignores writes; IsNone() tells it apart.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/DataNode.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/FsmVariable.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {

class Action;
class StateMachine;

// A field that may be bound to a variable.
class FsmBindable {
 public:
  virtual ~FsmBindable() = default;
  bool IsVariable() const { return !variableName_.empty(); }
  const std::string& VariableName() const { return variableName_; }
  FsmVariable* Variable() const { return variable_; }
  // Where the binding was written, for load errors.
  const SourceLocation& Where() const { return where_; }
  // Binds to a variable by hand (code that builds actions itself); the name is taken from it.
  void BindVariable(FsmVariable& variable) {
    variableName_ = variable.Name();
    variable_ = &variable;
  }
  // Whether a variable of this kind can be bound here.
  virtual bool AcceptsKind(FsmVariableKind kind) const = 0;
  virtual std::string_view KindText() const = 0;

 protected:
  FsmBindable() = default;
  FsmBindable(const FsmBindable&) = default;
  FsmBindable& operator=(const FsmBindable&) = default;
  // Reads `{var: name}`; true when the node was one. Registers the field for binding.
  bool LoadBinding(const DataNode& node);
  // Copies the binding's name and registers the field for rebinding in the copy's machine.
  void CopyBinding(const FsmBindable& source);
  void ClearBinding() {
    variableName_.clear();
    variable_ = nullptr;
  }

  std::string variableName_;
  FsmVariable* variable_ = nullptr;
  SourceLocation where_;

  friend class FsmGraph;
};

namespace detail {
template <class T>
struct FsmKindOf;
template <>
struct FsmKindOf<bool> {
  static constexpr auto kind = FsmVariableKind::Bool;
};
template <>
struct FsmKindOf<int> {
  static constexpr auto kind = FsmVariableKind::Int;
};
template <>
struct FsmKindOf<float> {
  static constexpr auto kind = FsmVariableKind::Float;
};
template <>
struct FsmKindOf<std::string> {
  static constexpr auto kind = FsmVariableKind::String;
};
template <>
struct FsmKindOf<Color> {
  static constexpr auto kind = FsmVariableKind::Color;
};
template <>
struct FsmKindOf<Vector2> {
  static constexpr auto kind = FsmVariableKind::Vector2;
};
template <>
struct FsmKindOf<Vector3> {
  static constexpr auto kind = FsmVariableKind::Vector3;
};
template <>
struct FsmKindOf<Rect> {
  static constexpr auto kind = FsmVariableKind::Rect;
};
template <>
struct FsmKindOf<Quaternion> {
  static constexpr auto kind = FsmVariableKind::Quaternion;
};
template <>
struct FsmKindOf<Ref<SceneObject>> {
  static constexpr auto kind = FsmVariableKind::SceneObject;
};
template <>
struct FsmKindOf<std::shared_ptr<Material>> {
  static constexpr auto kind = FsmVariableKind::Material;
};
template <>
struct FsmKindOf<std::shared_ptr<Texture>> {
  static constexpr auto kind = FsmVariableKind::Texture;
};
template <>
struct FsmKindOf<Ref<Object>> {
  static constexpr auto kind = FsmVariableKind::Object;
};
}  // namespace detail

// A constant of type T or a binding to a variable of the matching kind.
template <class T>
class FsmValue final : public FsmBindable {
 public:
  static constexpr FsmVariableKind kKind = detail::FsmKindOf<T>::kind;

  FsmValue() = default;
  FsmValue(T constant) : constant_(std::move(constant)), hasConstant_(true) {}
  FsmValue& operator=(T constant) {
    ClearBinding();
    constant_ = std::move(constant);
    hasConstant_ = true;
    return *this;
  }

  bool IsNone() const { return !hasConstant_ && !IsVariable(); }
  bool IsConstant() const { return hasConstant_ && !IsVariable(); }

  // The constant, the bound variable's value, or the kind's default.
  T Get() const {
    if (IsVariable()) return variable_ ? variable_->Get().template As<T>() : Default();
    return hasConstant_ ? constant_ : Default();
  }
  // Writes into the bound variable, or replaces the constant; a none field stays none.
  void Set(const T& value) {
    if (IsVariable()) {
      if (variable_) variable_->Set(engine::Value(value));
    } else if (hasConstant_) {
      constant_ = value;
    }
  }
  // Makes the field none.
  void Clear() {
    ClearBinding();
    constant_ = Default();
    hasConstant_ = false;
  }

  bool AcceptsKind(FsmVariableKind kind) const override {
    if (kind == kKind) return true;
    // Materials and textures are engine objects too.
    return kKind == FsmVariableKind::Object && (kind == FsmVariableKind::SceneObject ||
                                                kind == FsmVariableKind::Material || kind == FsmVariableKind::Texture);
  }
  std::string_view KindText() const override { return KindName(kKind); }

 private:
  static T Default() {
    if constexpr (std::is_same_v<T, Color>)
      return Color::White();
    else
      return T{};
  }
  template <class U, class E>
  friend struct FieldTraits;

  T constant_ = Default();
  bool hasConstant_ = false;
};

using FsmBool = FsmValue<bool>;
using FsmInt = FsmValue<int>;
using FsmFloat = FsmValue<float>;
using FsmString = FsmValue<std::string>;
using FsmColor = FsmValue<Color>;
using FsmVector2 = FsmValue<Vector2>;
using FsmVector3 = FsmValue<Vector3>;
using FsmRect = FsmValue<Rect>;
using FsmQuaternion = FsmValue<Quaternion>;
using FsmObject = FsmValue<Ref<SceneObject>>;  // an "object variable": a scene object
using FsmMaterial = FsmValue<std::shared_ptr<Material>>;
using FsmTexture = FsmValue<std::shared_ptr<Texture>>;
using FsmEngineObject = FsmValue<Ref<Object>>;  // any engine object

// A value of any kind: a constant (bool, number, text, vector, colour, or `{kind: value}`) or a
// binding to a variable of any kind. Used by the generic set and compare actions.
class FsmAny final : public FsmBindable {
 public:
  FsmAny() = default;
  FsmAny(Value constant) : constant_(std::move(constant)) {}
  bool IsNone() const { return constant_.IsNone() && !IsVariable(); }
  // The bound variable's value (None when unbound) or the constant.
  Value Get() const;
  // Writes into the bound variable; false when there is none or it refuses the value.
  bool Set(const Value& value);
  bool AcceptsKind(FsmVariableKind) const override { return true; }
  std::string_view KindText() const override { return "any"; }

 private:
  friend struct FieldTraits<FsmAny>;
  Value constant_;
};

// An "owner-or-object" field: the owning machine's object (the default; `owner` in graph data),
// an object variable (`{var: name}`), or an object given by path.
class FsmOwnerDefault {
 public:
  enum class Mode { Owner, Object };
  Mode mode = Mode::Owner;
  FsmObject object;  // for Mode::Object

  // The object for an action: its machine's object, or the bound one (null when absent).
  Ref<SceneObject> Get(const Action& action) const;
};

// One event by name; empty is none (sends nothing).
class FsmEvent {
 public:
  FsmEvent() = default;
  FsmEvent(std::string name) : name_(std::move(name)) {}
  FsmEvent(const char* name) : name_(name) {}
  bool IsNone() const { return name_.empty(); }
  const std::string& Name() const { return name_; }

 private:
  friend struct FieldTraits<FsmEvent>;
  std::string name_;
  SourceLocation where_;
};

// Which machines receive an event.
//   self                                   the owning machine (the default)
//   {object: O, fsmName: Name}             the machine of that name on O (empty name: O's first)
//   {object: O, all: true}                 every machine on O
//   {object: O, children: true}            every machine on O and its active descendants
//                                          (`excludeSelf: true` leaves out O's own)
// O is an owner-or-object value.
class FsmEventTarget {
 public:
  enum class Kind { Self, Machine, AllOnObject, Children };
  Kind kind = Kind::Self;
  FsmOwnerDefault object;
  FsmString fsmName;
  bool excludeSelf = false;

  // The machines that receive an event sent by `action`, in component order.
  std::vector<StateMachine*> Machines(const Action& action) const;
  // The one machine this target names (Self or Machine), else null.
  StateMachine* Machine(const Action& action) const;
};

template <class T>
struct FieldTraits<FsmValue<T>> {
  static void Load(FsmValue<T>& field, const DataNode& node, LoadContext& context) {
    field.Clear();
    if (node.IsNull()) return;
    if (field.LoadBinding(node)) return;
    FieldTraits<T>::Load(field.constant_, node, context);
    field.hasConstant_ = true;
  }
  static void Copy(FsmValue<T>& target, const FsmValue<T>& source, CopyContext& context) {
    target.Clear();
    FieldTraits<T>::Copy(target.constant_, source.constant_, context);
    target.hasConstant_ = source.hasConstant_;
    if (source.IsVariable()) target.CopyBinding(source);
  }
};

template <>
struct FieldTraits<FsmAny> {
  static void Load(FsmAny& field, const DataNode& node, LoadContext& context);
  static void Copy(FsmAny& target, const FsmAny& source, CopyContext& context);
};
template <>
struct FieldTraits<FsmOwnerDefault> {
  static void Load(FsmOwnerDefault& field, const DataNode& node, LoadContext& context);
  static void Copy(FsmOwnerDefault& target, const FsmOwnerDefault& source, CopyContext& context);
};
template <>
struct FieldTraits<FsmEvent> {
  static void Load(FsmEvent& field, const DataNode& node, LoadContext& context);
  static void Copy(FsmEvent& target, const FsmEvent& source, CopyContext& context);
};
template <>
struct FieldTraits<FsmEventTarget> {
  static void Load(FsmEventTarget& field, const DataNode& node, LoadContext& context);
  static void Copy(FsmEventTarget& target, const FsmEventTarget& source, CopyContext& context);
};

// Reads a constant of a variable kind from graph data (variable declarations, `{kind: value}`).
// Object references resolve later, through `assign`.
void LoadFsmConstant(FsmVariableKind kind, const DataNode& node, LoadContext& context,
                     std::function<void(Value)> assign);

}  // namespace engine
