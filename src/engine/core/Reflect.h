#pragma once
// Reflection, declared once beside each class. Scene loading, copying, calls by name, state-machine
// action fields and the debug tree all read it.
//
// In the class (first thing in its body; what follows it is public):
//   class cPopup : public cActor {
//     ZEFRA_OBJECT(cPopup)
//     std::string m_Caption;
//     void Open();
//   };
// In its source file, inside the class's namespace:
//   ZEFRA_TYPE(cPopup, cActor) {
//     type.Field("m_Caption", &cPopup::m_Caption)
//         .Operation("Open", &cPopup::Open);
//   }
// A field's C++ type must have FieldTraits (below): numbers, bool, enums, strings, the Math types,
// Ref<T>, std::shared_ptr<SomeAsset>, std::vector of those, records (base/Record.h), CallList,
// AnimationCurve. An operation takes no argument or one that a Value converts to, and returns void
// or something a Value holds. Both are checked when the file compiles.
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "base/Record.h"
#include "engine/core/DataNode.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Value.h"

namespace engine {

class Asset;
class TypeInfo;
template <class T>
class TypeBuilder;

// What field loading needs from the loader; implemented by the scene loader and by tests.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Resolves a reference once every object of the tree exists: a path ("/Canvas/Button", "../Label",
  // "." for the owner), optionally "#Type" for a component of that type. assign is called with the
  // target (null for a YAML null); an unresolvable path is a DataError at the node.
  virtual void ResolveReference(const DataNode& node, const TypeInfo& wanted, std::function<void(Object*)> assign) = 0;
  // Loads a resource by path ("Texture/Icon", "Atlas/Home#star" for a sub-asset); null node gives null.
  virtual std::shared_ptr<Asset> LoadAsset(const DataNode& node, const TypeInfo& wanted) = 0;
  // Named colours of the palette ("teal", "navy") and "#RRGGBB[AA]".
  virtual Color ParseColor(const DataNode& node) = 0;
};

// What copying needs: the copy's counterpart of an object inside the copied tree, else the original.
class CopyContext {
 public:
  virtual ~CopyContext() = default;
  virtual Object* Remap(Object* original) = 0;
};

// Names of an enum's members for scene data; specialise EnumNames<E> to allow names besides numbers.
struct EnumName {
  std::string_view name;
  int value;
};
template <class E>
struct EnumNames {
  static constexpr std::span<const EnumName> names{};
};

// A list of calls by name, bound in scene data ("onClick: [{target: /Home, call: OnMenu, arg: 1}]").
// The target's type must have the operation; that is checked when the scene loads.
struct CallList {
  struct Entry {
    Ref<Object> target;
    std::string operation;
    Value argument;  // None: the operation's own argument (the caller's value) or none
  };
  std::vector<Entry> entries;
  // Invokes every entry in order; an entry whose target is gone is skipped. argument is passed to
  // entries that bind none.
  void Invoke(const Value& argument = {}) const;
  bool Empty() const { return entries.empty(); }
};

struct FieldInfo {
  std::string name;
  const std::type_info* type = nullptr;
  const TypeInfo* owner = nullptr;  // the declaring type: owner->Cast(object) is the `self` below
  // Reads scene data into the field of object `self` (a pointer to the declaring class).
  std::function<void(void* self, const DataNode& node, LoadContext& context)> load;
  // Copies the field from one object to another of the same type.
  std::function<void(void* target, const void* source, CopyContext& context)> copy;
  // As a Value, for state machines, tweens and the debug tree; None when the type has no Value form.
  std::function<Value(const void* self)> get;
  // Sets from a Value; false when the value does not convert.
  std::function<bool(void* self, const Value& value)> set;
};

struct OperationInfo {
  std::string name;
  int arity = 0;  // 0 or 1
  // What the argument converts from (None: any Value, or no argument when arity is 0); scene data
  // reads a call list's `arg` as this kind.
  ValueKind argumentKind = ValueKind::None;
  const TypeInfo* owner = nullptr;  // the declaring type: owner->Cast(object) is the `self` below
  std::function<Value(void* self, const Value& argument)> invoke;
};

class TypeInfo {
 public:
  std::string_view Name() const { return name_; }
  const TypeInfo* Base() const { return base_; }
  bool IsA(const TypeInfo& other) const;
  // A new default-constructed instance; null for abstract types.
  std::unique_ptr<Object> Create() const { return create_ ? create_() : nullptr; }
  bool IsCreatable() const { return static_cast<bool>(create_); }

  // Searches this type, then its bases.
  const FieldInfo* FindField(std::string_view name) const;
  const OperationInfo* FindOperation(std::string_view name) const;
  std::span<const FieldInfo> OwnFields() const { return fields_; }
  std::span<const OperationInfo> OwnOperations() const { return operations_; }
  // Base class fields first.
  template <class F>
  void ForEachField(F&& f) const {
    if (base_) base_->ForEachField(f);
    for (const auto& field : fields_) f(field);
  }

  // The object as a pointer to this type's class, for FieldInfo and OperationInfo.
  void* Cast(Object* object) const { return cast_(object); }

  static const TypeInfo* Find(std::string_view name);
  static std::vector<const TypeInfo*> All();

 private:
  template <class T>
  friend class TypeBuilder;
  template <class T, class B>
  friend const TypeInfo& RegisterType(std::string_view name, void (*describe)(TypeBuilder<T>&));
  std::string name_;
  const TypeInfo* base_ = nullptr;
  std::unique_ptr<Object> (*create_)() = nullptr;
  void* (*cast_)(Object*) = nullptr;
  std::vector<FieldInfo> fields_;
  std::vector<OperationInfo> operations_;
};

// ---- Field traits -------------------------------------------------------------------------------

template <class T, class Enable = void>
struct FieldTraits;  // no definition: a field of an unsupported type fails to compile

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Whether a Value holds M as it is (As<M>() gives it back); other numbers go through int or float.
template <class M>
inline constexpr bool kValueHolds =
    std::is_same_v<M, bool> || std::is_same_v<M, int> || std::is_same_v<M, float> || std::is_same_v<M, std::string> ||
    std::is_same_v<M, Vector2> || std::is_same_v<M, Vector3> || std::is_same_v<M, Color> || std::is_same_v<M, Rect> ||
    std::is_same_v<M, Quaternion> || IsRef<M>::value || IsSharedPtr<M>::value;
template <class M>
using ValueNumber = std::conditional_t<std::is_floating_point_v<M>, float, int>;

// The Value kind an operation's argument converts from; None for Value itself (anything).
template <class A>
constexpr ValueKind KindOfValue() {
  if constexpr (std::is_same_v<A, bool>)
    return ValueKind::Bool;
  else if constexpr (std::is_same_v<A, int>)
    return ValueKind::Int;
  else if constexpr (std::is_same_v<A, float>)
    return ValueKind::Float;
  else if constexpr (std::is_same_v<A, std::string>)
    return ValueKind::String;
  else if constexpr (std::is_same_v<A, Vector2>)
    return ValueKind::Vector2;
  else if constexpr (std::is_same_v<A, Vector3>)
    return ValueKind::Vector3;
  else if constexpr (std::is_same_v<A, Color>)
    return ValueKind::Color;
  else if constexpr (std::is_same_v<A, Rect>)
    return ValueKind::Rect;
  else if constexpr (std::is_same_v<A, Quaternion>)
    return ValueKind::Quaternion;
  else if constexpr (IsRef<A>::value)
    return ValueKind::Object;
  else if constexpr (IsSharedPtr<A>::value)
    return ValueKind::Asset;
  else if constexpr (std::is_same_v<A, Value>)
    return ValueKind::None;
  else
    static_assert(sizeof(A) == 0, "an operation's argument must be a type that a Value holds");
}
}  // namespace detail

// Plain values: scalars and the Math types. Loaded by the engine (LoadPlain), copied by assignment.
namespace detail {
// Whole numbers in [min, max]; a DataError at the node otherwise.
long long LoadInteger(const DataNode& node, long long min, long long max);
unsigned long long LoadUnsigned(const DataNode& node, unsigned long long max);
double LoadNumber(const DataNode& node, double limit);  // |value| <= limit
void LoadPlain(bool& field, const DataNode& node, LoadContext& context);
void LoadPlain(std::string& field, const DataNode& node, LoadContext& context);
void LoadPlain(std::optional<std::string>& field, const DataNode& node, LoadContext& context);
void LoadPlain(Vector2& field, const DataNode& node, LoadContext& context);
void LoadPlain(Vector3& field, const DataNode& node, LoadContext& context);
void LoadPlain(Vector4& field, const DataNode& node, LoadContext& context);
void LoadPlain(Rect& field, const DataNode& node, LoadContext& context);
// Three numbers are Euler angles in degrees; four are x, y, z, w (normalised).
void LoadPlain(Quaternion& field, const DataNode& node, LoadContext& context);
void LoadPlain(Color& field, const DataNode& node, LoadContext& context);
// An enum member: a number, or a name of `names`.
int LoadEnum(const DataNode& node, std::span<const EnumName> names, long long min, long long max);
}  // namespace detail

template <class T>
  requires(std::is_arithmetic_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, Vector2> ||
           std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> || std::is_same_v<T, Color> ||
           std::is_same_v<T, Rect> || std::is_same_v<T, Quaternion> || std::is_same_v<T, std::optional<std::string>>)
struct FieldTraits<T> {
  static void Load(T& field, const DataNode& node, LoadContext& context) {
    if constexpr (std::is_same_v<T, bool>) {
      detail::LoadPlain(field, node, context);
    } else if constexpr (std::is_floating_point_v<T>) {
      field = static_cast<T>(detail::LoadNumber(node, static_cast<double>(std::numeric_limits<T>::max())));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      field = static_cast<T>(detail::LoadInteger(node, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else if constexpr (std::is_integral_v<T>) {
      field = static_cast<T>(detail::LoadUnsigned(node, std::numeric_limits<T>::max()));
    } else {
      detail::LoadPlain(field, node, context);
    }
  }
  static void Copy(T& target, const T& source, CopyContext&) { target = source; }
};

template <class E>
  requires std::is_enum_v<E>
struct FieldTraits<E> {
  static void Load(E& field, const DataNode& node, LoadContext&) {
    using U = std::underlying_type_t<E>;
    constexpr long long min = std::is_signed_v<U> ? static_cast<long long>(std::numeric_limits<U>::min()) : 0;
    constexpr long long max = std::numeric_limits<U>::max() > static_cast<U>(std::numeric_limits<int>::max())
                                  ? std::numeric_limits<int>::max()
                                  : static_cast<long long>(std::numeric_limits<U>::max());
    field = static_cast<E>(detail::LoadEnum(node, EnumNames<E>::names, min, max));
  }
  static void Copy(E& target, const E& source, CopyContext&) { target = source; }
};

template <class T>
struct FieldTraits<Ref<T>> {
  static void Load(Ref<T>& field, const DataNode& node, LoadContext& context) {
    context.ResolveReference(node, T::StaticType(), [&field](Object* o) { field = Ref<T>(dynamic_cast<T*>(o)); });
  }
  static void Copy(Ref<T>& target, const Ref<T>& source, CopyContext& context) {
    target = Ref<T>(dynamic_cast<T*>(context.Remap(source.get())));
  }
};

template <class T>
  requires std::is_base_of_v<Asset, T>
struct FieldTraits<std::shared_ptr<T>> {
  static void Load(std::shared_ptr<T>& field, const DataNode& node, LoadContext& context) {
    field = std::dynamic_pointer_cast<T>(context.LoadAsset(node, T::StaticType()));
  }
  static void Copy(std::shared_ptr<T>& target, const std::shared_ptr<T>& source, CopyContext&) { target = source; }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static void Load(std::vector<T>& field, const DataNode& node, LoadContext& context) {
    if (node.IsNull()) {
      field.clear();
      return;
    }
    if (!node.IsSequence()) node.Fail("expected a list");
    field.clear();
    field.resize(node.items.size());  // sized first: references resolve into stable elements
    for (std::size_t i = 0; i < node.items.size(); ++i) FieldTraits<T>::Load(field[i], node.items[i], context);
  }
  static void Copy(std::vector<T>& target, const std::vector<T>& source, CopyContext& context) {
    target.clear();
    target.resize(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) FieldTraits<T>::Copy(target[i], source[i], context);
  }
};

template <class T>
  requires(base::Record<T> && !std::is_base_of_v<Object, T>)
struct FieldTraits<T> {
  static void Load(T& field, const DataNode& node, LoadContext& context) {
    if (node.IsNull()) return;
    if (!node.IsMap()) node.Fail("expected a map of members");
    for (const auto& [key, child] : node.entries) {
      bool found = false;
      base::ForEachMember(field, [&](std::string_view name, auto& member) {
        if (!found && name == key) {
          found = true;
          FieldTraits<std::remove_cvref_t<decltype(member)>>::Load(member, child, context);
        }
      });
      if (!found) child.Fail("unknown member '" + key + "'");
    }
  }
  static void Copy(T& target, const T& source, CopyContext& context) {
    std::apply(
        [&](const auto&... m) {
          (FieldTraits<std::remove_cvref_t<decltype(target.*(m.pointer))>>::Copy(target.*(m.pointer),
                                                                                 source.*(m.pointer), context),
           ...);
        },
        T::Members());
  }
};

template <>
struct FieldTraits<CallList> {
  static void Load(CallList& field, const DataNode& node, LoadContext& context);
  static void Copy(CallList& target, const CallList& source, CopyContext& context);
};

// ---- Registration -------------------------------------------------------------------------------

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& Field(std::string_view name, M T::* member) {
    FieldInfo f;
    f.name = std::string(name);
    f.type = &typeid(M);
    f.owner = &info_;
    f.load = [member](void* self, const DataNode& node, LoadContext& context) {
      FieldTraits<M>::Load(static_cast<T*>(self)->*member, node, context);
    };
    f.copy = [member](void* target, const void* source, CopyContext& context) {
      FieldTraits<M>::Copy(static_cast<T*>(target)->*member, static_cast<const T*>(source)->*member, context);
    };
    if constexpr (detail::kValueHolds<M>) {
      f.get = [member](const void* self) { return Value(static_cast<const T*>(self)->*member); };
      f.set = [member](void* self, const Value& v) {
        if (v.IsNone()) return false;
        static_cast<T*>(self)->*member = v.As<M>();
        return true;
      };
    } else if constexpr (std::is_arithmetic_v<M>) {
      using N = detail::ValueNumber<M>;
      f.get = [member](const void* self) { return Value(static_cast<N>(static_cast<const T*>(self)->*member)); };
      f.set = [member](void* self, const Value& v) {
        if (!v.Is<int>() && !v.Is<float>()) return false;
        static_cast<T*>(self)->*member = static_cast<M>(v.As<N>());
        return true;
      };
    } else if constexpr (std::is_enum_v<M>) {
      f.get = [member](const void* self) { return Value(static_cast<int>(static_cast<const T*>(self)->*member)); };
      f.set = [member](void* self, const Value& v) {
        if (!v.Is<int>() && !v.Is<float>()) return false;
        static_cast<T*>(self)->*member = static_cast<M>(v.As<int>());
        return true;
      };
    } else {
      f.get = [](const void*) { return Value(); };
      f.set = [](void*, const Value&) { return false; };
    }
    info_.fields_.push_back(std::move(f));
    return *this;
  }

  // A computed property read and written through a getter and a setter ("localPosition" through
  // LocalPosition and SetLocalPosition). Loading, copying and Values go through the setter. The type
  // must load at once (not a reference, which resolves later).
  template <class M, class G, class S>
  TypeBuilder& Property(std::string_view name, G getter, S setter) {
    static_assert(!detail::IsRef<M>::value, "a property cannot be a reference; declare it as a field");
    FieldInfo f;
    f.name = std::string(name);
    f.type = &typeid(M);
    f.owner = &info_;
    f.load = [getter, setter](void* self, const DataNode& node, LoadContext& context) {
      T& object = *static_cast<T*>(self);
      M value = std::invoke(getter, object);
      FieldTraits<M>::Load(value, node, context);
      std::invoke(setter, object, value);
    };
    f.copy = [getter, setter](void* target, const void* source, CopyContext& context) {
      M value = std::invoke(getter, *static_cast<T*>(target));
      FieldTraits<M>::Copy(value, std::invoke(getter, *static_cast<const T*>(source)), context);
      std::invoke(setter, *static_cast<T*>(target), value);
    };
    if constexpr (detail::kValueHolds<M>) {
      f.get = [getter](const void* self) { return Value(std::invoke(getter, *static_cast<const T*>(self))); };
      f.set = [setter](void* self, const Value& v) {
        if (v.IsNone()) return false;
        std::invoke(setter, *static_cast<T*>(self), v.As<M>());
        return true;
      };
    } else {
      f.get = [](const void*) { return Value(); };
      f.set = [](void*, const Value&) { return false; };
    }
    info_.fields_.push_back(std::move(f));
    return *this;
  }
  template <class G, class S>
  TypeBuilder& Property(std::string_view name, G getter, S setter) {
    using M = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;
    return Property<M, G, S>(name, getter, setter);
  }

  // A member function taking nothing or one argument; or any callable taking (T&) or (T&, Arg).
  template <class F>
  TypeBuilder& Operation(std::string_view name, F function) {
    OperationInfo op;
    op.name = std::string(name);
    op.owner = &info_;
    if constexpr (std::is_invocable_v<F, T&>) {
      op.arity = 0;
      op.invoke = [function](void* self, const Value&) { return Call(function, *static_cast<T*>(self)); };
    } else {
      using Arg = typename FirstArg<F>::type;
      op.arity = 1;
      op.argumentKind = detail::KindOfValue<std::remove_cvref_t<Arg>>();
      op.invoke = [function](void* self, const Value& argument) {
        return Call(function, *static_cast<T*>(self), argument.As<std::remove_cvref_t<Arg>>());
      };
    }
    info_.operations_.push_back(std::move(op));
    return *this;
  }
  // A callable taking (T&, const Value&) that receives the caller's value as it is, whatever it
  // holds, while scene data reads a call list's `arg` as `argumentKind`: an operation that accepts
  // both references and assets from code, and references from scene data.
  template <class F>
    requires std::is_invocable_v<F, T&, const Value&>
  TypeBuilder& Operation(std::string_view name, ValueKind argumentKind, F function) {
    OperationInfo op;
    op.name = std::string(name);
    op.owner = &info_;
    op.arity = 1;
    op.argumentKind = argumentKind;
    op.invoke = [function](void* self, const Value& argument) {
      return Call(function, *static_cast<T*>(self), argument);
    };
    info_.operations_.push_back(std::move(op));
    return *this;
  }

 private:
  template <class F, class... A>
  static Value Call(const F& function, T& self, A&&... args) {
    using R = std::invoke_result_t<const F&, T&, A...>;
    if constexpr (std::is_void_v<R>) {
      std::invoke(function, self, std::forward<A>(args)...);
      return Value();
    } else {
      return Value(std::invoke(function, self, std::forward<A>(args)...));
    }
  }
  template <class F>
  struct FirstArg;
  template <class R, class C, class A>
  struct FirstArg<R (C::*)(A)> {
    using type = A;
  };
  template <class R, class C, class A>
  struct FirstArg<R (C::*)(A) const> {
    using type = A;
  };
  template <class F>
    requires requires { &F::operator(); }
  struct FirstArg<F> : FirstArg<decltype(&F::operator())> {};
  template <class R, class L, class S, class A>
  struct FirstArg<R (L::*)(S, A) const> {
    using type = A;
  };

  TypeInfo& info_;
};

namespace detail {
TypeInfo& NewType(std::string_view name);  // owned by the registry; aborts on a duplicate name
}

template <class T, class B>
const TypeInfo& RegisterType(std::string_view name, void (*describe)(TypeBuilder<T>&)) {
  TypeInfo& info = detail::NewType(name);
  if constexpr (!std::is_void_v<B>) info.base_ = &B::StaticType();
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    info.create_ = []() -> std::unique_ptr<Object> { return std::make_unique<T>(); };
  }
  info.name_ = std::string(name);
  info.cast_ = [](Object* o) -> void* { return dynamic_cast<T*>(o); };
  TypeBuilder<T> builder(info);
  describe(builder);
  return info;
}

// Calls an operation by name on an object; false when its type has no such operation (logged by the
// caller). An exception from the operation propagates.
bool CallByName(Object& object, std::string_view operation, const Value& argument = {}, Value* result = nullptr);

}  // namespace engine

// In a class body: its type information. Members after it are public.
#define ZEFRA_OBJECT(T)                          \
 public:                                         \
  static const ::engine::TypeInfo& StaticType(); \
  const ::engine::TypeInfo& Type() const override { return StaticType(); }

// In a source file, in the class's namespace: registers T (with base B, or void) and describes it.
#define ZEFRA_TYPE(T, B)                                                                          \
  static void ZefraDescribe_##T(::engine::TypeBuilder<T>& type);                                  \
  const ::engine::TypeInfo& T::StaticType() {                                                     \
    static const ::engine::TypeInfo& info = ::engine::RegisterType<T, B>(#T, &ZefraDescribe_##T); \
    return info;                                                                                  \
  }                                                                                               \
  [[maybe_unused]] static const bool zefraRegistered_##T = (T::StaticType(), true);               \
  static void ZefraDescribe_##T([[maybe_unused]] ::engine::TypeBuilder<T>& type)
