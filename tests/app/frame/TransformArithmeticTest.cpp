// The transform arithmetic family: every name of the word table, checked against an independent
// reference of each operation, on both receivers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/frame/cExtensions.h"
#include "support/TestHost.h"

using engine::RectTransform;
using engine::Ref;
using engine::SceneObject;
using engine::Vector3;

namespace {

enum class Op { Set, Add, Sub, Mul, Div, Rem };
// Works out one component independently of the code under test: c is the value before the call, a
// the argument. Div and Rem replace a zero divisor by 1, so c = 10 with a = 0 gives 10 for Div and
// fmod(10, 1) = 0 for Rem. The other operations use a as it is, so Mul by 0 gives 0.
float Reference(Op op, float c, float a) {
  const float d = a == 0 ? 1.0f : a;
  switch (op) {
    case Op::Set:
      return a;
    case Op::Add:
      return c + a;
    case Op::Sub:
      return c - a;
    case Op::Mul:
      return c * a;
    case Op::Div:
      return c / d;
    case Op::Rem:
      // fmod keeps the sign of the dividend: -1.25 by 1 leaves -0.25, not 0.75.
      return std::fmod(c, d);
  }
  // Reached when op holds a value outside the enum, since the enumerators above return from the
  // switch.
  return 0;
}

enum class Target {
  Position,
  LocalPosition,
  Angle,
  LocalAngle,
  LocalScale,
  AnchoredPosition,
  AnchoredPosition3D,
  SizeDelta
};

// Reads a target back through the engine's getters, not through cExtensions, so a wrong write
// cannot be hidden by an equally wrong read. The anchored and size targets dereference rt
// unchecked, so o must carry a RectTransform for them.
Vector3 Read(const Ref<SceneObject>& o, Target t) {
  auto& tr = o->transform();
  auto* rt = dynamic_cast<RectTransform*>(&tr);
  switch (t) {
    case Target::Position:
      return tr.Position();
    case Target::LocalPosition:
      return tr.LocalPosition();
    case Target::Angle:
      return tr.EulerAngles();
    case Target::LocalAngle:
      return tr.LocalEulerAngles();
    case Target::LocalScale:
      return tr.LocalScale();
    case Target::AnchoredPosition:
      return Vector3(rt->AnchoredPosition());
    case Target::AnchoredPosition3D:
      // This target has no getter of its own here: x and y come from the anchored position and z
      // from the local position.
      return {rt->AnchoredPosition().x, rt->AnchoredPosition().y, tr.LocalPosition().z};
    case Target::SizeDelta:
      return Vector3(rt->SizeDelta());
  }
  return {};
}

// One name: what it is and both of its receivers, called with one float (single-component and
// uniform forms) or three (components form; a 2-component target ignores z).
struct Entry {
  std::string name;
  Op op;
  Target target;
  int axis;  // -1: every component
  // Number of components compared after the call, 3 or 2. It stays 3 for a single-axis name of a
  // 3-component target, so the two untouched axes are compared as well.
  int dims;
  std::function<void(const Ref<SceneObject>&, float, float, float)> onObject;
  std::function<void(const Ref<SceneObject>&, float, float, float)> onReceiver;  // component or rect transform
};

// The static type of the returned Ref picks the overload, so the transform is handed over as a
// plain Component even when it is a RectTransform.
Ref<engine::Component> ComponentOf(const Ref<SceneObject>& o) { return Ref<engine::Component>(&o->transform()); }
// Gives an empty Ref when the object's transform is not a RectTransform, because the cast then
// yields null.
Ref<RectTransform> RectOf(const Ref<SceneObject>& o) {
  return Ref<RectTransform>(dynamic_cast<RectTransform*>(&o->transform()));
}
template <class R>
auto Receiver(const Ref<SceneObject>& o) {
  // The choice has to be made at compile time: the two branches return different types, and a
  // deduced return type allows one per instantiation.
  if constexpr (std::is_same_v<R, RectTransform>)
    return RectOf(o);
  else
    return ComponentOf(o);
}

// Builds the entries from the same word lists that name the operations and targets, so a name
// added there gets its entry here without an edit. Its words must then exist in Op and Target, or
// the expansion does not compile, and the expected count in the test below has to follow.
std::vector<Entry> Table() {
  std::vector<Entry> out;
// Four entries for one operation on a 3-component target. Set with Position pastes to
// cExtensions::SetPosition and then to its X, Y and Z forms, while stringizing gives the names for
// failure messages. The object form takes three floats and the receiver form one Vector3, so both
// signatures get called. remove_cvref_t strips Recv down to the bare type that Receiver compares.
#define T_NAMES3(OpW, Name, Recv, Arg, Trait)                                                                      \
  out.push_back({#OpW #Name, Op::OpW, Target::Name, -1, 3,                                                         \
                 [](const Ref<SceneObject>& o, float x, float y, float z) { cExtensions::OpW##Name(o, x, y, z); }, \
                 [](const Ref<SceneObject>& o, float x, float y, float z) {                                        \
                   cExtensions::OpW##Name(Receiver<std::remove_cvref_t<Recv>>(o), Vector3{x, y, z});               \
                 }});                                                                                              \
  out.push_back({#OpW #Name "X", Op::OpW, Target::Name, 0, 3,                                                      \
                 [](const Ref<SceneObject>& o, float x, float, float) { cExtensions::OpW##Name##X(o, x); },        \
                 [](const Ref<SceneObject>& o, float x, float, float) {                                            \
                   cExtensions::OpW##Name##X(Receiver<std::remove_cvref_t<Recv>>(o), x);                           \
                 }});                                                                                              \
  out.push_back({#OpW #Name "Y", Op::OpW, Target::Name, 1, 3,                                                      \
                 [](const Ref<SceneObject>& o, float y, float, float) { cExtensions::OpW##Name##Y(o, y); },        \
                 [](const Ref<SceneObject>& o, float y, float, float) {                                            \
                   cExtensions::OpW##Name##Y(Receiver<std::remove_cvref_t<Recv>>(o), y);                           \
                 }});                                                                                              \
  out.push_back({#OpW #Name "Z", Op::OpW, Target::Name, 2, 3,                                                      \
                 [](const Ref<SceneObject>& o, float z, float, float) { cExtensions::OpW##Name##Z(o, z); },        \
                 [](const Ref<SceneObject>& o, float z, float, float) {                                            \
                   cExtensions::OpW##Name##Z(Receiver<std::remove_cvref_t<Recv>>(o), z);                           \
                 }});
// Three entries for a 2-component target: no Z form, a Vector2 for the receiver, and dims 2, so
// the third float is dropped and z is not compared.
#define T_NAMES2(OpW, Name, Recv, Arg, Trait)                                                                 \
  out.push_back({#OpW #Name, Op::OpW, Target::Name, -1, 2,                                                    \
                 [](const Ref<SceneObject>& o, float x, float y, float) { cExtensions::OpW##Name(o, x, y); }, \
                 [](const Ref<SceneObject>& o, float x, float y, float) {                                     \
                   cExtensions::OpW##Name(Receiver<std::remove_cvref_t<Recv>>(o), engine::Vector2{x, y});     \
                 }});                                                                                         \
  out.push_back({#OpW #Name "X", Op::OpW, Target::Name, 0, 2,                                                 \
                 [](const Ref<SceneObject>& o, float x, float, float) { cExtensions::OpW##Name##X(o, x); },   \
                 [](const Ref<SceneObject>& o, float x, float, float) {                                       \
                   cExtensions::OpW##Name##X(Receiver<std::remove_cvref_t<Recv>>(o), x);                      \
                 }});                                                                                         \
  out.push_back({#OpW #Name "Y", Op::OpW, Target::Name, 1, 2,                                                 \
                 [](const Ref<SceneObject>& o, float y, float, float) { cExtensions::OpW##Name##Y(o, y); },   \
                 [](const Ref<SceneObject>& o, float y, float, float) {                                       \
                   cExtensions::OpW##Name##Y(Receiver<std::remove_cvref_t<Recv>>(o), y);                      \
                 }});
// Pastes Dim onto T_NAMES, so a target listed with 3 is expanded by T_NAMES3 and one with 2 by
// T_NAMES2, once per operation.
#define T_TARGET(Name, Dim, Recv, Arg, Trait) ZEFRA_TA_OPS(T_NAMES##Dim, Name, Recv, Arg, Trait)
  ZEFRA_TA_TARGETS(T_TARGET)
#undef T_TARGET
#undef T_NAMES2
#undef T_NAMES3
  return out;
}

struct TransformArithmetic : ::testing::Test {
  TransformArithmetic() { host.Start(); }
  // Gives the axes of each vector different, non-zero values, so that a mixed-up axis or a skipped
  // write shows in the result.
  Ref<SceneObject> MakeRect() {
    auto o = SceneObject::Create("rect");
    o->AddComponent<RectTransform>();
    // Has to follow AddComponent: RectOf casts the object's transform, which must be a
    // RectTransform by now, and the result is dereferenced at once.
    auto* rt = RectOf(o).get();
    rt->SetAnchoredPosition({10, 20});
    rt->SetSizeDelta({40, 50});
    // x and y repeat the anchored position set above, so both views of the place start from 10 and
    // 20, and z gives AnchoredPosition3D its third component.
    o->transform().SetLocalPosition({10, 20, 30});
    o->transform().SetLocalEulerAngles({10, 20, 30});
    o->transform().SetLocalScale({2, 4, 6});
    return o;
  }
  test::TestHost host;
};

TEST_F(TransformArithmetic, EveryNameAppliesItsOperationToItsComponents) {
  const auto table = Table();
  // 180 names: 6 operations × (6 targets × 4 + 2 targets × 3).
  EXPECT_EQ(table.size(), 180u);
  // Single-axis forms receive args[0] = 2 whatever their axis, so the zero is reached by the z of
  // the 3-component forms: DivPosition turns (10, 20, 30) into (5, 6.667, 30). With these
  // arguments no angle leaves the range 0 to 60, so reading Euler angles back does not wrap them.
  const float args[3] = {2, 3, 0};  // 0 exercises the zero divisor of Div and Rem
  for (const auto& e : table) {
    for (int receiver = 0; receiver < 2; ++receiver) {
      // A fresh object for each call keeps one operation's result from becoming the next one's
      // input.
      auto o = MakeRect();
      // Read back instead of taken from MakeRect, so the expectation starts from what the getter
      // reports, rounding included.
      const Vector3 before = Read(o, e.target);
      (receiver == 0 ? e.onObject : e.onReceiver)(o, args[0], args[1], args[2]);
      const Vector3 after = Read(o, e.target);
      for (int i = 0; i < e.dims; ++i) {
        const float b = i == 0 ? before.x : (i == 1 ? before.y : before.z);
        const float a = i == 0 ? after.x : (i == 1 ? after.y : after.z);
        // Stays at the old value for axes the name does not address: MulPositionZ must give (10,
        // 20, 60), and a change in x or y fails too.
        float expected = b;
        if (e.axis < 0)
          expected = Reference(e.op, b, args[i]);
        else if (e.axis == i)
          expected = Reference(e.op, b, args[0]);
        // The tolerance leaves room for the rounding of angles that are stored in another form and
        // converted back.
        EXPECT_NEAR(a, expected, 2e-3f) << e.name << " receiver " << receiver << " component " << i;
      }
      // Without this, 360 objects would pile up in the host before the test ends.
      engine::Object::DestroyNow(o);
    }
  }
}

TEST_F(TransformArithmetic, UniformFormsAndDocumentedCases) {
  auto o = MakeRect();
  cExtensions::SetLocalScale(o, 0.65f);
  EXPECT_EQ(o->transform().LocalScale(), (Vector3{0.65f, 0.65f, 0.65f}));
  // y becomes 0.65 / 2 = 0.325, while x and z are divided by 1 and keep 0.65.
  cExtensions::DivLocalScale(o, 0, 2, 0);  // zero components act as 1
  EXPECT_EQ(o->transform().LocalScale(), (Vector3{0.65f, 0.325f, 0.65f}));
  o->transform().SetPosition({2.5f, -1.25f, 3});
  // Zero acts as 1 here too, which leaves the fractions: 2.5 gives 0.5, -1.25 gives -0.25 and 3
  // gives 0.
  cExtensions::RemPosition(o, 0, 0, 0);
  EXPECT_EQ(o->transform().Position(), (Vector3{0.5f, -0.25f, 0}));
  cExtensions::SubPosition(o, 5);
  EXPECT_EQ(o->transform().Position(), (Vector3{-4.5f, -5.25f, -5}));
  // The height 50 leaves 2 after 12 times 4, and the width keeps its 40.
  cExtensions::RemSizeDeltaY(RectOf(o), 4);
  EXPECT_EQ(RectOf(o)->SizeDelta(), (engine::Vector2{40, 2}));
  // Set anew because the position calls above have moved the rectangle; the multiplication then
  // starts from a known 10 and 20.
  cExtensions::SetAnchoredPosition(RectOf(o), {10, 20});
  cExtensions::MulAnchoredPosition(o, 3);
  EXPECT_EQ(RectOf(o)->AnchoredPosition(), (engine::Vector2{30, 60}));
}

TEST_F(TransformArithmetic, MissingAndNonRectReceiversChangeNothing) {
  // Has an ordinary transform, so the rect-only calls below find nothing to write to and must not
  // fall back to the local position.
  auto plain = SceneObject::Create("plain");
  plain->transform().SetLocalPosition({1, 2, 3});
  cExtensions::SetAnchoredPosition(plain, 1, 2);
  cExtensions::AddSizeDeltaX(plain, 5);
  cExtensions::SetAnchoredPosition3D(plain, {7, 8, 9});
  EXPECT_EQ(plain->transform().LocalPosition(), (Vector3{1, 2, 3}));

  Ref<SceneObject> gone = SceneObject::Create("gone");
  // The Ref outlives its object, which is a different case from the Refs below that were empty
  // from the start.
  engine::Object::DestroyNow(gone);
  cExtensions::SetPosition(gone, {1, 1, 1});
  cExtensions::AddLocalScaleX(Ref<engine::Component>(), 1);
  cExtensions::SetSizeDelta(Ref<RectTransform>(), {1, 1});
  // There is no value left to compare: the test passes by getting here without a crash or an
  // exception.
  SUCCEED();
}

}  // namespace
