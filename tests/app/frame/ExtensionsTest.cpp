// Extension operations (null safety, activation, re-parenting, delayed calls, collections) and
// scene-object lookups.
#include <gtest/gtest.h>

#include <map>
#include <ranges>
#include <string>
#include <vector>

#include "app/frame/SceneObjectExt.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cUtility.h"
#include "engine/core/Reflect.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;

namespace {

// Counts its activations.
class ActivationProbe : public engine::Behaviour {
  // Pairs with the ZEFRA_TYPE line for this class further down, which names the base class.
  ZEFRA_OBJECT(ActivationProbe)
  int activations = 0;
  void OnActivate() override { ++activations; }
};

// AB is the union of A and B (1 | 2 = 3), which lets the flag test tell "all bits" from "some
// bits".
enum class eFlags : unsigned { None = 0, A = 1, B = 2, AB = 3 };
// X has the same number as eFlags::A, so only the enum type differs in the mismatch check.
enum class eOther { X = 1 };

struct Extensions : ::testing::Test {
  Extensions() { host.Start(); }
  // An empty parent reference becomes a null transform, which makes the new object a root.
  Ref<SceneObject> Make(const char* name, const Ref<SceneObject>& parent = {}) {
    return SceneObject::Create(name, parent ? &parent->transform() : nullptr);
  }
  test::TestHost host;
};

TEST_F(Extensions, ActivationFollowsItsRules) {
  auto parent = Make("parent");
  auto child = Make("child", parent);
  auto probe = child->AddComponent<ActivationProbe>();
  // Adding the component to an object that is already active calls OnActivate at once, so the
  // count starts from 1.
  EXPECT_EQ(probe->activations, 1);
  cExtensions::SafeSetActivate(child, true);  // already on: no activation call
  EXPECT_EQ(probe->activations, 1);

  child->SetActive(false);
  cExtensions::SafeSetActivate(child, true, true);  // check_hierarchy never activates
  EXPECT_FALSE(child->ActiveSelf());
  // The component overload acts on the object that holds the component; without the hierarchy flag
  // it does activate.
  cExtensions::SafeSetActivate(Ref<engine::Component>(probe), true);
  EXPECT_TRUE(child->ActiveSelf());

  parent->SetActive(false);
  // The child's own flag is on, but its parent is off. With the hierarchy check the call sees
  // nothing active to switch off and leaves the flag alone.
  cExtensions::SafeSetActivate(child, false, true);  // not active in the hierarchy: left on
  EXPECT_TRUE(child->ActiveSelf());
  // Switching goes by the object's own flag, not by the hierarchy: on becomes off even under an
  // inactive parent.
  cExtensions::SafeSwitchActivate(child);
  EXPECT_FALSE(child->ActiveSelf());

  // A reference to a destroyed object is a different case from an empty one; the calls below cover
  // both and must simply return.
  Ref<SceneObject> gone = Make("gone");
  engine::Object::DestroyNow(gone);
  cExtensions::SafeSetActivate(gone, false);
  cExtensions::SafeSwitchActivate(Ref<engine::Component>());
  cExtensions::SafeSetParent(gone, parent);
  cExtensions::SetLayerRecursively(gone, 3);
}

TEST_F(Extensions, SafeSetParentResetsPlacementAndTakesTheLayer) {
  auto parent = Make("parent");
  parent->layer = 5;
  parent->transform().SetLocalPosition({9, 9, 9});
  auto child = Make("child");
  auto grandchild = Make("grandchild", child);
  child->transform().SetLocalPosition({3, 4, 5});
  child->transform().SetLocalScale({2, 2, 2});
  // The child lands exactly on its new parent: local position goes from (3,4,5) to the origin and
  // scale from 2 to 1, whatever the parent's own position.
  cExtensions::SafeSetParent(child, parent);
  EXPECT_EQ(child->transform().Parent(), &parent->transform());
  EXPECT_EQ(child->transform().LocalPosition(), (engine::Vector3{0, 0, 0}));
  EXPECT_EQ(child->transform().LocalScale(), (engine::Vector3{1, 1, 1}));
  EXPECT_EQ(child->layer, 5);
  // Only the moved object takes the parent's layer; its descendants need SetLayerRecursively.
  EXPECT_EQ(grandchild->layer, 0);

  auto other = Make("other");
  other->transform().SetLocalPosition({1, 2, 3});
  // With no parent given, the object is a root and its placement is not reset, unlike in the case
  // above.
  cExtensions::SafeSetParent(other, Ref<SceneObject>());
  EXPECT_EQ(other->transform().Parent(), nullptr);
  EXPECT_EQ(other->transform().LocalPosition(), (engine::Vector3{1, 2, 3}));

  cExtensions::SetLayerRecursively(child, 7);
  EXPECT_EQ(grandchild->layer, 7);
}

TEST_F(Extensions, DelayMethodCallsOnlyAfterItsWait) {
  auto o = Make("runner");
  auto probe = o->AddComponent<ActivationProbe>();
  int calls = 0;
  // Making the routine runs none of it; the callback can come only after StartRoutine, and even a
  // delay of 0 does not call it inside that start.
  auto routine = cExtensions::DelayMethod(probe.get(), 0, [&] { ++calls; });
  EXPECT_EQ(calls, 0);
  probe->StartRoutine(std::move(routine));
  EXPECT_EQ(calls, 0);  // the wait is the first step
  host.RunUntil([&] { return calls == 1; }, 5);

  std::string got;
  // This form carries the argument along and hands it to the callback once the wait is over.
  probe->StartRoutine(cExtensions::DelayMethod<std::string>(probe.get(), 0.5f, [&](std::string s) { got = s; }, "x"));
  host.RunUntil([&] { return got == "x"; }, 30);
}

TEST_F(Extensions, FlagsAndCollections) {
  EXPECT_TRUE(cExtensions::HasFlag(eFlags::AB, eFlags::B));
  // Every bit of the flag must be present: 1 & 3 is 1, not 3. A flag of None asks for no bits, so
  // the next check holds.
  EXPECT_FALSE(cExtensions::HasFlag(eFlags::A, eFlags::AB));
  EXPECT_TRUE(cExtensions::HasFlag(eFlags::A, eFlags::None));
  // The number would match, but a flag of another enum type is refused with an exception.
  EXPECT_THROW(cExtensions::HasFlag(eFlags::A, eOther::X), std::invalid_argument);

  // Both values are 2 away from 5; on a tie the earlier one in the list wins, as the swapped order
  // below confirms.
  EXPECT_EQ(cExtensions::Nearest({7, 3}, 5), 7);
  EXPECT_EQ(cExtensions::Nearest({3, 7}, 5), 3);
  EXPECT_THROW(cExtensions::Nearest({}, 5), std::invalid_argument);

  std::vector<int> s{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Pages count from 0. With 12 items and a size of 10, page 0 holds items 0 to 9 and page 1 the
  // last two; page 5 would begin at 50, past the end, and is empty.
  auto first = cExtensions::Paging(s, 0, 10);
  EXPECT_EQ(std::ranges::distance(first), 10);
  auto second = cExtensions::Paging(s, 1, 10);
  EXPECT_EQ(std::vector<int>(second.begin(), second.end()), (std::vector<int>{10, 11}));
  EXPECT_TRUE(std::ranges::empty(cExtensions::Paging(s, 5, 10)));

  struct P {
    int a, b;
  };
  std::vector<P> ps{{1, 2}, {0, 5}, {1, 1}, {0, 7}};
  // Keys apply in order, each with its own direction: false sorts a upwards, true sorts b
  // downwards within equal a. The result is {0,7}, {0,5}, {1,2}, {1,1}.
  cExtensions::Sort<P, int>(ps, {false, true}, {[](const P& p) { return p.a; }, [](const P& p) { return p.b; }});
  EXPECT_EQ(ps[0].b, 7);
  EXPECT_EQ(ps[3].b, 1);
  cExtensions::OrderDescending(ps, [](const P& p) { return p.b; });
  EXPECT_EQ(ps[0].b, 7);
  // FindMin and FindMax return the element itself, not the key they compared.
  EXPECT_EQ(cExtensions::FindMin(ps, [](const P& p) { return p.a; }).a, 0);
  EXPECT_EQ(cExtensions::FindMax(ps, [](const P& p) { return p.b; }).b, 7);

  std::map<std::string, int> m{{"k", 4}};
  int seen = 0;
  // For a missing key the callback is not called, so seen keeps its 0.
  cExtensions::SafeCall(m, "absent", [&](int v) { seen = v; });
  EXPECT_EQ(seen, 0);
  // The callback receives the removed value, and the entry is gone afterwards.
  cExtensions::Remove(m, "k", [&](int v) { seen = v; });
  EXPECT_EQ(seen, 4);
  EXPECT_TRUE(m.empty());

  // A direction only just short of straight up gives 0 while the exact one gives 90, so near
  // values are not rounded to the axis.
  EXPECT_EQ(cExtensions::GetForwardDiffPoint({0, 0.9999f}), 0);
  EXPECT_EQ(cExtensions::GetForwardDiffPoint({0, 1}), 90);
  auto o = Make("turn");
  // The last argument says which local direction should point at the target. The target is
  // straight up, so an object facing +x must turn by 90 degrees and one facing +y not at all.
  cExtensions::LookAt2D(Ref<engine::Transform>(&o->transform()), engine::Vector3{0, 5, 0}, {1, 0});
  EXPECT_NEAR(o->transform().EulerAngles().z, 90, 1e-3f);
  cExtensions::LookAt2D(Ref<engine::Transform>(&o->transform()), engine::Vector3{0, 5, 0}, {0, 1});
  // Brings a full turn to 0 before comparing: 360 + 360 leaves no remainder.
  EXPECT_NEAR(std::fmod(o->transform().EulerAngles().z + 360, 360), 0, 1e-3f);
}

TEST_F(Extensions, LookupsFindByPathThenDepthFirst) {
  auto root = Make("root");
  auto a = Make("A", root);
  auto check1 = Make("Check", Make("Deep", a));
  auto b = Make("B", root);
  auto check2 = Make("Check", b);
  auto icon = Make("Icon", b);
  // Switched off so that the lookups below show which of them reach inactive objects.
  b->SetActive(false);

  EXPECT_EQ(SceneObjectExt::Child(root, "Icon"), icon);       // a grandchild, inactive too
  EXPECT_EQ(SceneObjectExt::Child(root, "Check"), check1);    // under the earlier child
  EXPECT_EQ(SceneObjectExt::Child(root, "B/Check"), check2);  // the path first
  EXPECT_FALSE(SceneObjectExt::Child(root, "Nope"));
  EXPECT_FALSE(SceneObjectExt::GetComponentInChild<engine::Text>(root, "Nope"));
  EXPECT_FALSE(SceneObjectExt::Child(Ref<SceneObject>(), "A"));
  {
    // A path names direct children: A/Deep/Check is no match for "A/Check", the later C/A/Check is.
    auto other = Make("other");
    // This branch comes first in the search, so a match that allowed levels in between would
    // wrongly return its Check.
    Make("Check", Make("Deep", Make("A", other)));
    auto strict = Make("Check", Make("A", Make("C", other)));
    EXPECT_EQ(SceneObjectExt::Child(other, "A/Check"), strict);
    EXPECT_EQ(SceneObjectExt::Child(other, "C/A/Check"), strict);
    // C's Check sits one level lower, under A, so the path does not fit.
    EXPECT_FALSE(SceneObjectExt::Child(other, "C/Check/"));
  }
  // Counts A, Deep and the first Check. The call with true further down adds B, its Check and its
  // Icon, which makes 6; root itself is not counted in either.
  EXPECT_EQ(SceneObjectExt::AllChildren(root).size(), 3u);  // B's subtree is inactive
  EXPECT_TRUE(SceneObjectExt::AllChildren(icon).empty());
  EXPECT_EQ(ComponentExtensions::GetChildren(Ref<engine::Component>(&root->transform()), true).size(), 6u);

  using Library::Common::cUtility;
  EXPECT_EQ(cUtility::GetHierarchyName(check1), "root/A/Deep/Check");
  EXPECT_EQ(cUtility::GetHierarchyName(Ref<SceneObject>()), "");
  // There is no object called x, yet the first Check is found: this lookup is looser about the
  // path than SceneObjectExt::Child.
  EXPECT_EQ(cUtility::GetChild(root, "x/Check"), check1);
  EXPECT_EQ(cUtility::GetChildren(root, "Check", {}).size(), 2u);
  // The search climbs past B, whose name does not fit, up to root.
  EXPECT_EQ(cUtility::GetParent(check2, "root", {"Transform"}), root);
  // Deep, A and root: the starting object is not among its own parents.
  EXPECT_EQ(cUtility::GetParentsByScript(check1, {}).size(), 3u);

  // The layer is given by name, which stands for number 5 here, and it reaches Icon although B is
  // inactive.
  SceneObjectExt::ChangeLayers(root, "UI");
  EXPECT_EQ(icon->layer, 5);

  // A second reference to A; it tests false right after Destroy, with no frame run in between.
  Ref<SceneObject> field = a;
  SCENEOBJECT::Destroy(field);
  EXPECT_FALSE(field);
}

TEST_F(Extensions, TextLabelsTakeFormattedNumbers) {
  auto o = Make("label");
  auto text = o->AddComponent<engine::Text>();
  TextExt::Text(text, 0.5f, "0.00");
  EXPECT_EQ(text->text, "0.50");
  TextExt::Text(text, 0.5f);
  EXPECT_EQ(text->text, "0.5");
  TextExt::Text(text, 1.005f, "0.00");
  EXPECT_EQ(text->text, "1.01");
  // The comma groups the whole digits in threes, and the single decimal rounds .891 up to .9.
  EXPECT_EQ(TextExt::Format(1234567.891, "#,##0.0"), "1,234,567.9");
  // The minus sign does not use up one of the three digit places.
  EXPECT_EQ(TextExt::Format(-3, "000"), "-003");
  // The percent sign multiplies by 100 before the digits are written.
  EXPECT_EQ(TextExt::Format(0.25, "0%"), "25%");
  // Halves go away from zero, on the number as written rather than its binary neighbour.
  struct Half {
    double value;
    const char* format;
    const char* text;
  };
  // 1.005 is stored as a double slightly below itself, so rounding the binary value would give
  // 1.00. 9.995 carries into a new whole digit, -0.004 loses its sign once it rounds to zero, and
  // 1e20 does not fit in a 64-bit integer.
  const Half halves[] = {{2.5, "0", "3"},          {-2.5, "0", "-3"},
                         {0.125, "0.00", "0.13"},  {1.005, "0.00", "1.01"},
                         {9.995, "0.00", "10.00"}, {0.004, "0.00", "0.00"},
                         {-0.004, "0.00", "0.00"}, {1e20, "#,##0", "100,000,000,000,000,000,000"}};
  for (const auto& h : halves) EXPECT_EQ(TextExt::Format(h.value, h.format), h.text) << h.value;
  TextExt::Text(Ref<engine::Text>(), 1);
}

}  // namespace

// Stands outside the unnamed namespace, whose names remain visible in the rest of this source
// file.
ZEFRA_TYPE(ActivationProbe, engine::Behaviour) {}

TEST_F(Extensions, MaterialsByShaderNameComeFromRenderersAndGraphicsDepthFirst) {
  // One material shared by two renderers: a search that collected distinct shared materials would
  // find one, not two.
  auto toon = std::make_shared<engine::Material>();
  toon->shader = "Toon/Lit";
  auto root = SceneObject::Create("Model");
  root->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(toon);
  auto child = SceneObject::Create("Hair", &root->transform());
  child->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(toon);
  auto label = SceneObject::Create("Label", &root->transform());
  label->AddComponent<engine::Image>()->material = std::make_shared<engine::Material>();  // "UI/Default"

  auto found = Library::Common::cUtility::GetMaterialByShaderNameInChildren(root, "Toon/Lit");
  // Stops the test here if the count is wrong, because the next checks index both entries.
  ASSERT_EQ(found.size(), 2u);
  // Each renderer's own copy: changing one leaves the shared material and the other renderer alone.
  EXPECT_NE(found[0], toon);
  EXPECT_NE(found[0], found[1]);
  // This match comes from the Image, not from a mesh renderer, so both kinds of component are
  // searched.
  EXPECT_EQ(Library::Common::cUtility::GetMaterialByShaderNameInChildren(root, "UI/Default").size(), 1u);
  EXPECT_TRUE(Library::Common::cUtility::GetMaterialByShaderNameInChildren({}, "Toon/Lit").empty());
}
