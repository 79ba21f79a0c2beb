#pragma once
// The transform arithmetic family of cExtensions: one template per form and one table of words.
// Each name is an operation word, a target word and optionally a component letter (AddLocalScaleY).
//
//   vector       Op<Target>(self, Vector v)                 all
//   components   Op<Target>(self, x, y[, z])                all
//   uniform      Op<Target>(self, value)                    Add..Rem on every target, Set on LocalScale
//   single       Op<Target><X|Y|Z>(self, float)             all
//
// Receivers: a component (its transform) or a scene object for the transform targets; a rect
// transform or a scene object (only when its transform is a rect transform) for the rect targets.
// Div and Rem treat a zero argument component as 1; Rem is the truncated remainder (sign of the value).
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace frame_detail {

enum class ArithOp { Set, Add, Sub, Mul, Div, Rem };

template <ArithOp op>
inline float Combine(float c, float a) {
  if constexpr (op == ArithOp::Set)
    return a;
  else if constexpr (op == ArithOp::Add)
    return c + a;
  else if constexpr (op == ArithOp::Sub)
    return c - a;
  else if constexpr (op == ArithOp::Mul)
    return c * a;
  else if constexpr (op == ArithOp::Div)
    return c / (a == 0 ? 1.0f : a);
  else
    return std::fmod(c, a == 0 ? 1.0f : a);
}

inline float& Axis(engine::Vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
inline float& Axis(engine::Vector2& v, int i) { return i == 0 ? v.x : v.y; }
template <class Vec>
inline constexpr int kDims = sizeof(Vec) / sizeof(float);

// ---- Targets: what each word reads and writes ----
struct PositionTarget {
  using Host = engine::Transform;
  using Vec = engine::Vector3;
  static Vec Read(const Host& t) { return t.Position(); }
  static void Write(Host& t, Vec v) { t.SetPosition(v); }
};
struct LocalPositionTarget {
  using Host = engine::Transform;
  using Vec = engine::Vector3;
  static Vec Read(const Host& t) { return t.LocalPosition(); }
  static void Write(Host& t, Vec v) { t.SetLocalPosition(v); }
};
struct AngleTarget {
  using Host = engine::Transform;
  using Vec = engine::Vector3;
  static Vec Read(const Host& t) { return t.EulerAngles(); }
  static void Write(Host& t, Vec v) { t.SetEulerAngles(v); }
};
struct LocalAngleTarget {
  using Host = engine::Transform;
  using Vec = engine::Vector3;
  static Vec Read(const Host& t) { return t.LocalEulerAngles(); }
  static void Write(Host& t, Vec v) { t.SetLocalEulerAngles(v); }
};
struct LocalScaleTarget {
  using Host = engine::Transform;
  using Vec = engine::Vector3;
  static Vec Read(const Host& t) { return t.LocalScale(); }
  static void Write(Host& t, Vec v) { t.SetLocalScale(v); }
};
struct AnchoredPositionTarget {
  using Host = engine::RectTransform;
  using Vec = engine::Vector2;
  static Vec Read(const Host& t) { return t.AnchoredPosition(); }
  static void Write(Host& t, Vec v) { t.SetAnchoredPosition(v); }
};
// The anchored position with the local z.
struct AnchoredPosition3DTarget {
  using Host = engine::RectTransform;
  using Vec = engine::Vector3;
  static Vec Read(const Host& t) {
    const engine::Vector2 a = t.AnchoredPosition();
    return {a.x, a.y, t.LocalPosition().z};
  }
  static void Write(Host& t, Vec v) {
    t.SetAnchoredPosition({v.x, v.y});
    engine::Vector3 local = t.LocalPosition();
    if (local.z != v.z) {
      local.z = v.z;
      t.SetLocalPosition(local);
    }
  }
};
struct SizeDeltaTarget {
  using Host = engine::RectTransform;
  using Vec = engine::Vector2;
  static Vec Read(const Host& t) { return t.SizeDelta(); }
  static void Write(Host& t, Vec v) { t.SetSizeDelta(v); }
};

// ---- Receivers ----
template <class Target>
typename Target::Host* Resolve(const engine::Ref<engine::Component>& self) {
  return self ? &self->transform() : nullptr;
}
template <class Target>
typename Target::Host* Resolve(const engine::Ref<engine::RectTransform>& self) {
  return self.get();
}
template <class Target>
typename Target::Host* Resolve(const engine::Ref<engine::SceneObject>& self) {
  if (!self) return nullptr;
  if constexpr (std::is_same_v<typename Target::Host, engine::Transform>)
    return &self->transform();
  else
    return dynamic_cast<typename Target::Host*>(&self->transform());
}

// ---- Forms ----
// Every component combined with the argument's; one read, one write.
template <ArithOp op, class Target>
void Apply(typename Target::Host* t, typename Target::Vec a) {
  if (!t || !t->IsAlive()) return;
  typename Target::Vec v = op == ArithOp::Set ? a : Target::Read(*t);
  if constexpr (op != ArithOp::Set)
    for (int i = 0; i < kDims<typename Target::Vec>; ++i) Axis(v, i) = Combine<op>(Axis(v, i), Axis(a, i));
  Target::Write(*t, v);
}
// One component; the others as they are.
template <ArithOp op, class Target, int axis>
void ApplyOne(typename Target::Host* t, float a) {
  if (!t || !t->IsAlive()) return;
  typename Target::Vec v = Target::Read(*t);
  Axis(v, axis) = Combine<op>(Axis(v, axis), a);
  Target::Write(*t, v);
}

}  // namespace frame_detail

// ---- The word tables ----
// Targets: name, component count, receiver besides the scene object, vector argument name, trait.
#define ZEFRA_TA_TARGETS(X)                                                                        \
  X(Position, 3, ::engine::Component, pos, ::frame_detail::PositionTarget)                         \
  X(LocalPosition, 3, ::engine::Component, pos, ::frame_detail::LocalPositionTarget)               \
  X(Angle, 3, ::engine::Component, angle, ::frame_detail::AngleTarget)                             \
  X(LocalAngle, 3, ::engine::Component, angle, ::frame_detail::LocalAngleTarget)                   \
  X(LocalScale, 3, ::engine::Component, scale, ::frame_detail::LocalScaleTarget)                   \
  X(AnchoredPosition, 2, ::engine::RectTransform, pos, ::frame_detail::AnchoredPositionTarget)     \
  X(AnchoredPosition3D, 3, ::engine::RectTransform, pos, ::frame_detail::AnchoredPosition3DTarget) \
  X(SizeDelta, 2, ::engine::RectTransform, size, ::frame_detail::SizeDeltaTarget)
// Operations, in declaration order; those with a uniform form on every target.
#define ZEFRA_TA_OPS(X, ...) \
  X(Set, __VA_ARGS__)        \
  X(Add, __VA_ARGS__) X(Sub, __VA_ARGS__) X(Mul, __VA_ARGS__) X(Div, __VA_ARGS__) X(Rem, __VA_ARGS__)
#define ZEFRA_TA_UNIFORM_OPS(X, ...) \
  X(Add, __VA_ARGS__) X(Sub, __VA_ARGS__) X(Mul, __VA_ARGS__) X(Div, __VA_ARGS__) X(Rem, __VA_ARGS__)

// ---- The templates, per receiver ----
#define ZEFRA_TA_CALL_(Op, Trait, ...) \
  ::frame_detail::Apply<::frame_detail::ArithOp::Op, Trait>(::frame_detail::Resolve<Trait>(self), __VA_ARGS__)
#define ZEFRA_TA_ONE_(Op, Trait, axis, arg) \
  ::frame_detail::ApplyOne<::frame_detail::ArithOp::Op, Trait, axis>(::frame_detail::Resolve<Trait>(self), arg)
// One name with one parameter list (in parentheses), for both receivers.
#define ZEFRA_TA_FN2_(Recv, Name, Params, Body)                                         \
  static void Name(const ::engine::Ref<Recv>& self, ZEFRA_TA_UNPAREN_ Params) { Body; } \
  static void Name(const ::engine::Ref<::engine::SceneObject>& self, ZEFRA_TA_UNPAREN_ Params) { Body; }
#define ZEFRA_TA_UNPAREN_(...) __VA_ARGS__

#define ZEFRA_TA_NAMES3(Op, Name, Recv, Arg, Trait)                                                                 \
  ZEFRA_TA_FN2_(Recv, Op##Name, (::engine::Vector3 Arg), ZEFRA_TA_CALL_(Op, Trait, Arg))                            \
  ZEFRA_TA_FN2_(Recv, Op##Name, (float x, float y, float z), ZEFRA_TA_CALL_(Op, Trait, ::engine::Vector3{x, y, z})) \
  ZEFRA_TA_FN2_(Recv, Op##Name##X, (float x), ZEFRA_TA_ONE_(Op, Trait, 0, x))                                       \
  ZEFRA_TA_FN2_(Recv, Op##Name##Y, (float y), ZEFRA_TA_ONE_(Op, Trait, 1, y))                                       \
  ZEFRA_TA_FN2_(Recv, Op##Name##Z, (float z), ZEFRA_TA_ONE_(Op, Trait, 2, z))
#define ZEFRA_TA_NAMES2(Op, Name, Recv, Arg, Trait)                                                     \
  ZEFRA_TA_FN2_(Recv, Op##Name, (::engine::Vector2 Arg), ZEFRA_TA_CALL_(Op, Trait, Arg))                \
  ZEFRA_TA_FN2_(Recv, Op##Name, (float x, float y), ZEFRA_TA_CALL_(Op, Trait, ::engine::Vector2{x, y})) \
  ZEFRA_TA_FN2_(Recv, Op##Name##X, (float x), ZEFRA_TA_ONE_(Op, Trait, 0, x))                           \
  ZEFRA_TA_FN2_(Recv, Op##Name##Y, (float y), ZEFRA_TA_ONE_(Op, Trait, 1, y))
#define ZEFRA_TA_UNIFORM3(Op, Name, Recv, Param, Trait) \
  ZEFRA_TA_FN2_(Recv, Op##Name, (float Param), ZEFRA_TA_CALL_(Op, Trait, ::engine::Vector3{Param, Param, Param}))
#define ZEFRA_TA_UNIFORM2(Op, Name, Recv, Param, Trait) \
  ZEFRA_TA_FN2_(Recv, Op##Name, (float Param), ZEFRA_TA_CALL_(Op, Trait, ::engine::Vector2{Param, Param}))

#define ZEFRA_TA_TARGET_(Name, Dim, Recv, Arg, Trait)       \
  ZEFRA_TA_OPS(ZEFRA_TA_NAMES##Dim, Name, Recv, Arg, Trait) \
  ZEFRA_TA_UNIFORM_OPS(ZEFRA_TA_UNIFORM##Dim, Name, Recv, value, Trait)

// 538 operations: 180 names with their forms and receivers.
#define ZEFRA_TRANSFORM_ARITHMETIC   \
  ZEFRA_TA_TARGETS(ZEFRA_TA_TARGET_) \
  ZEFRA_TA_UNIFORM3(Set, LocalScale, ::engine::Component, scale, ::frame_detail::LocalScaleTarget)
