/*
 * Holds one of a fixed set of kinds in a variant and hands it back by type. The constructors are
 * implicit, so plain values can be passed where a Value is expected, and they widen references and
 * asset pointers to their base type. As() reverses this with a checked cast and falls back to a
 * default instead of throwing.
 */
#pragma once
// A dynamically typed value: the argument of a call by name, a state-machine variable's contents,
// a tween's current value.
#include <memory>
#include <string>
#include <variant>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Asset;

namespace detail {
template <class T>
struct IsRefValue : std::false_type {};
template <class T>
struct IsRefValue<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsAssetValue : std::false_type {};
template <class T>
struct IsAssetValue<std::shared_ptr<T>> : std::true_type {
  using Target = T;
};
}  // namespace detail

// The order has to match the alternatives of Value::Storage, because Kind() casts the variant's
// index: a float sits at index 3, which is Float.
enum class ValueKind { None, Bool, Int, Float, String, Vector2, Vector3, Color, Rect, Quaternion, Object, Asset };

class Value {
 public:
  using Storage = std::variant<std::monostate, bool, int, float, std::string, Vector2, Vector3, Color, Rect, Quaternion,
                               Ref<Object>, std::shared_ptr<Asset>>;
  Value() = default;
  Value(bool v) : storage_(v) {}
  Value(int v) : storage_(v) {}
  Value(float v) : storage_(v) {}
  // Storage has no double, so the value is narrowed: Value(0.1) equals Value(0.1f).
  Value(double v) : storage_(static_cast<float>(v)) {}
  Value(std::string v) : storage_(std::move(v)) {}
  // Without this overload a string literal would turn into a bool, since pointer to bool is a
  // built-in conversion. The pointer must not be null.
  Value(const char* v) : storage_(std::string(v)) {}
  Value(Vector2 v) : storage_(v) {}
  Value(Vector3 v) : storage_(v) {}
  Value(Color v) : storage_(v) {}
  Value(Rect v) : storage_(v) {}
  Value(Quaternion v) : storage_(v) {}
  template <class T>
    requires std::is_base_of_v<Object, T>
  Value(const Ref<T>& v) : storage_(Ref<Object>(v)) {}
  template <class T>
    requires std::is_base_of_v<Asset, T>
  Value(std::shared_ptr<T> v) : storage_(std::shared_ptr<Asset>(std::move(v))) {}

  ValueKind Kind() const { return static_cast<ValueKind>(storage_.index()); }
  bool IsNone() const { return storage_.index() == 0; }
  template <class T>
  bool Is() const {
    // Tests the exact alternative without converting: Is<float>() is false for an int, even though
    // As<float>() would succeed.
    return std::holds_alternative<T>(storage_);
  }
  // The value as T; the default of T when it holds another kind (ints and floats convert).
  template <class T>
  T As() const;
  const Storage& storage() const { return storage_; }
  // The kinds are compared first, so Value(1) and Value(1.0f) differ.
  bool operator==(const Value&) const = default;
  // For logs: "3", "(1, 2, 3)", "#FF7A8AFF", "/Canvas/Button".
  std::string ToString() const;

 private:
  Storage storage_;
};

template <class T>
T Value::As() const {
  // bool stays out of the number conversions in both directions: As<int>() of true gives 0, and
  // As<bool>() of 1 gives false. A float read as an int loses its fraction, 2.9 becoming 2.
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    // Numbers convert between widths and between ints and floats.
    if (auto* i = std::get_if<int>(&storage_)) return static_cast<T>(*i);
    if (auto* f = std::get_if<float>(&storage_)) return static_cast<T>(*f);
    return T{};
  } else if constexpr (std::is_same_v<T, Color>) {
    if (auto* c = std::get_if<Color>(&storage_)) return *c;
    return Color::White();
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    if (auto* q = std::get_if<Quaternion>(&storage_)) return *q;
    return Quaternion::Identity();
  } else if constexpr (detail::IsRefValue<T>::value) {
    if (auto* r = std::get_if<Ref<Object>>(&storage_)) return RefCast<typename detail::IsRefValue<T>::Target>(*r);
    return T{};
  } else if constexpr (detail::IsAssetValue<T>::value) {
    // An asset of another type than the target gives a null pointer, just as a Value of another
    // kind does.
    if (auto* a = std::get_if<std::shared_ptr<Asset>>(&storage_))
      return std::dynamic_pointer_cast<typename detail::IsAssetValue<T>::Target>(*a);
    return T{};
  } else {
    if (auto* v = std::get_if<T>(&storage_)) return *v;
    return T{};
  }
}

}  // namespace engine
