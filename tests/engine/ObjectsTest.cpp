// Life cycle, destruction and handles.
#include <gtest/gtest.h>

#include "engine/Recorder.h"
#include "engine/core/Application.h"
#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "support/TestHost.h"

using namespace engine;
using probe::Events;
using probe::Make;
using probe::Only;
using probe::Recorder;
using Strings = std::vector<std::string>;

namespace {

struct Objects : ::testing::Test {
  Objects() { Events().clear(); }
  test::TestHost host;
};

TEST_F(Objects, LifeCycleOrderAcrossATree) {
  host.Start();
  auto a = Make("a");
  auto b = Make("b", &a->transform());
  // OnCreate and OnActivate inside the add; OnFirstFrame before the first OnFrame.
  EXPECT_EQ(Events(), (Strings{"a.Create", "a.Activate", "b.Create", "b.Activate"}));
  Events().clear();
  host.Frame();
  EXPECT_EQ(Only({".FirstFrame", ".Frame", ".LateFrame"}),
            (Strings{"a.FirstFrame", "b.FirstFrame", "a.Frame", "b.Frame", "a.LateFrame", "b.LateFrame"}));

  // A component added to an inactive object waits for it; a subtree activates every OnCreate first.
  auto c = Make("c", &a->transform(), false);
  auto d = Make("d", &c->transform());
  auto late = c->sceneObject().AddComponent<Recorder>();
  late->label = "late";
  Events().clear();
  host.Frame();
  EXPECT_EQ(Only({"c.", "d.", "late."}), Strings{});
  Events().clear();
  c->sceneObject().SetActive(true);
  EXPECT_EQ(Events(), (Strings{"c.Create", "late.Create", "d.Create", "c.Activate", "late.Activate", "d.Activate"}));
  Events().clear();
  host.Frame();
  EXPECT_EQ(Only({"d.F", "d.L"}), (Strings{"d.FirstFrame", "d.Frame", "d.LateFrame"}));

  // Deactivation runs OnDeactivate only; activating again does not create or start again.
  Events().clear();
  c->sceneObject().SetActive(false);
  EXPECT_EQ(Events(), (Strings{"c.Deactivate", "late.Deactivate", "d.Deactivate"}));
  Events().clear();
  c->sceneObject().SetActive(true);
  host.Frame();
  EXPECT_EQ(Only({"d.A", "d.F", "d.L"}), (Strings{"d.Activate", "d.Frame", "d.LateFrame"}));

  // A disabled behaviour is created but not activated.
  auto e = SceneObject::Create("e");
  Events().clear();
  auto r = internal::AddDetachedComponent(*e, Recorder::StaticType());
  static_cast<Recorder*>(r)->label = "e";
  EXPECT_TRUE(Events().empty());  // the internal add runs no hook
  Object::DestroyNow(e);

  Events().clear();
  Object::DestroyNow(&a->sceneObject());
  EXPECT_EQ(Only({"a.", "b."}), (Strings{"a.Deactivate", "b.Deactivate", "a.Destroy", "b.Destroy"}));
}

TEST_F(Objects, ALoadedTreeIsCreatedWholeBeforeAnyActivation) {
  host.Start();
  auto root = internal::NewDetachedObject("root");
  auto child = internal::NewDetachedObject("child");
  auto* r1 = static_cast<Recorder*>(internal::AddDetachedComponent(*root, Recorder::StaticType()));
  auto* r2 = static_cast<Recorder*>(internal::AddDetachedComponent(*child, Recorder::StaticType()));
  r1->label = "root";
  r2->label = "child";
  // root's OnCreate sees its child's fields in place.
  std::string seen;
  r1->act = [&](Recorder&, const std::string& hook) {
    if (hook == "Create") seen = r2->label;
  };
  internal::AttachDetachedChild(*root, std::move(child));
  std::vector<std::unique_ptr<SceneObject>> roots;
  roots.push_back(std::move(root));
  internal::Adopt(*SceneManager::ActiveScene(), std::move(roots), nullptr, true);
  EXPECT_EQ(seen, "child");
  EXPECT_EQ(Events(), (Strings{"root.Create", "child.Create", "root.Activate", "child.Activate", "root.SceneLoaded",
                               "child.SceneLoaded"}));
}

// Destruction from inside a hook: what is destroyed, and whether at once.
struct DestroyCase {
  const char* name;
  const char* target;  // "self", "object", "parent", "sibling"
  bool now;
  Strings frame;  // the OnFrame/OnDestroy events of that frame
};

TEST_F(Objects, DestructionFromInsideACallback) {
  const DestroyCase cases[] = {
      {"self later", "self", false, {"p.Frame", "x.Frame", "y.Frame", "x.Destroy"}},
      {"self now", "self", true, {"p.Frame", "x.Frame", "x.Destroy", "y.Frame"}},
      {"own object now", "object", true, {"p.Frame", "x.Frame", "x.Destroy", "y.Frame"}},
      {"parent now", "parent", true, {"p.Frame", "x.Frame", "p.Destroy", "x.Destroy", "y.Destroy"}},
      {"sibling not yet run, now", "sibling", true, {"p.Frame", "x.Frame", "y.Destroy"}},
      {"sibling not yet run, later", "sibling", false, {"p.Frame", "x.Frame", "y.Frame", "y.Destroy"}},
  };
  host.Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Make("p");
    auto x = Make("x", &p->transform());
    auto y = Make("y", &p->transform());
    host.Frame();
    bool xFreed = false;
    x->freed = &xFreed;
    Ref<Recorder> keep = x;
    std::string target = c.target;
    bool now = c.now;
    x->act = [&, target, now](Recorder& self, const std::string& hook) {
      if (hook != "Frame") return;
      Object* victim = target == "self"     ? static_cast<Object*>(&self)
                       : target == "object" ? static_cast<Object*>(&self.sceneObject())
                       : target == "parent" ? static_cast<Object*>(&p->sceneObject())
                                            : static_cast<Object*>(y.get());
      if (now) {
        Object::DestroyNow(victim);
        EXPECT_FALSE(IsMissing(&self) && target == "sibling");
        // Still running inside the hook: the memory is there.
        self.pings += 0;
      } else {
        Object::Destroy(victim);
        EXPECT_FALSE(IsMissing(victim));  // marked at the end of the frame
      }
    };
    Events().clear();
    host.Frame();
    EXPECT_EQ(Only({".Frame", ".Destroy"}), c.frame);
    bool xDies = target == "self" || target == "object" || target == "parent";
    EXPECT_EQ(!keep, xDies);
    EXPECT_EQ(xFreed, xDies);  // freed between frames
    if (!xDies) x->act = nullptr;
    if (p) Object::DestroyNow(&p->sceneObject());
    host.Frame();
  }
}

// A pass over the behaviours runs those that were active when it began: one switched off by an
// earlier one in the same pass is passed over, and one switched on waits for the next pass. Enough
// of them are switched off that the list closes its holes before the next pass.
TEST_F(Objects, BehavioursSwitchedDuringAPassTakeEffectFromTheNextPass) {
  host.Start();
  auto first = Make("first");
  std::vector<Ref<Recorder>> later;
  for (int i = 0; i < 8; ++i) later.push_back(Make("later" + std::to_string(i)));
  auto woken = Make("woken");
  woken->SetEnabled(false);
  host.Frame();
  first->act = [&](Recorder&, const std::string& hook) {
    if (hook != "Frame") return;
    for (auto& r : later) r->SetEnabled(false);
    woken->SetEnabled(true);
  };
  Events().clear();
  host.Frame();
  EXPECT_EQ(Only({".Frame"}), Strings{"first.Frame"});
  first->act = nullptr;
  later[3]->SetEnabled(true);
  Events().clear();
  host.Frame();
  EXPECT_EQ(Only({".Frame"}), (Strings{"first.Frame", "woken.Frame", "later3.Frame"}));
}

// A behaviour waits for its first frame in a list of its own; one destroyed and freed before that
// frame comes is passed over there (under AddressSanitizer a raw pointer left in it is a read of
// freed memory).
TEST_F(Objects, ABehaviourFreedBeforeItsFirstFrameIsPassedOver) {
  host.Start();
  auto early = Make("early");
  bool freed = false;
  early->freed = &freed;
  Object::DestroyNow(&early->sceneObject());
  Application::CollectGarbage();  // between frames: the memory goes at once
  ASSERT_TRUE(freed);
  auto other = Make("other");
  Events().clear();
  host.Frame();
  EXPECT_EQ(Only({".FirstFrame"}), Strings{"other.FirstFrame"});
}

TEST_F(Objects, RefTurnsFalse) {
  host.Start();
  auto r = Make("r");
  Ref<SceneObject> object(&r->sceneObject());
  Ref<Component> asComponent = r;
  EXPECT_TRUE(RefCast<Recorder>(asComponent));
  EXPECT_FALSE(RefCast<Transform>(asComponent));
  EXPECT_EQ(asComponent, r);
  Object::Destroy(object);
  EXPECT_TRUE(object);  // until the end of the frame
  host.Frame();
  EXPECT_FALSE(object);
  EXPECT_FALSE(r);
  EXPECT_TRUE(r == nullptr);
  EXPECT_EQ(r.get(), nullptr);
  EXPECT_THROW(r->Ping(), DeadObjectError);
  EXPECT_TRUE(SceneManager::ActiveScene()->RootObjects().empty());

  // A delayed destroy counts scaled time.
  auto later = Make("later");
  Object::Destroy(Ref<Object>(&later->sceneObject()), 1.0f);
  host.Frame(29);
  EXPECT_TRUE(later);
  host.Frame(2);
  EXPECT_FALSE(later);
}

TEST_F(Objects, AnExceptionInAHookIsCaughtAndTheFrameGoesOn) {
  host.Start();
  auto bad = Make("bad");
  auto good = Make("good");
  bad->act = [](Recorder&, const std::string& hook) {
    if (hook == "Frame") throw std::runtime_error("boom");
  };
  host.ExpectErrors(2);
  Events().clear();
  host.Frame(2);
  EXPECT_EQ(Only({"good.Frame"}).size(), 2u);
  ASSERT_FALSE(host.ErrorLines().empty());
  EXPECT_NE(host.ErrorLines()[0].find("/bad"), std::string::npos);
  EXPECT_NE(host.ErrorLines()[0].find("boom"), std::string::npos);
}

TEST_F(Objects, HierarchyAndLookups) {
  host.Start();
  auto canvas = SceneObject::Create("Canvas");
  auto panel = SceneObject::Create("Panel", &canvas->transform());
  auto button = SceneObject::Create("Button", &panel->transform());
  button->tag = "Player";
  EXPECT_EQ(button->Path(), "/Canvas/Panel/Button");
  EXPECT_EQ(SceneObject::Find("/Canvas/Panel/Button"), button);
  EXPECT_EQ(SceneObject::Find("Button"), button);
  EXPECT_EQ(canvas->transform().Find("Panel/Button"), &button->transform());
  EXPECT_EQ(canvas->transform().Find("Button"), &button->transform());
  EXPECT_EQ(SceneObject::FindWithTag("Player").size(), 1u);
  panel->SetActive(false);
  EXPECT_FALSE(SceneObject::Find("Button"));
  EXPECT_FALSE(button->ActiveInHierarchy());
  panel->SetActive(true);

  canvas->transform().SetLocalPosition({10, 0, 0});
  canvas->transform().SetLocalEulerAngles({0, 90, 0});
  panel->transform().SetLocalPosition({0, 0, 5});
  Vector3 world = panel->transform().Position();
  EXPECT_NEAR(world.x, 15, 1e-4);
  EXPECT_NEAR(world.z, 0, 1e-4);
  panel->transform().SetParent(nullptr, true);
  EXPECT_NEAR(panel->transform().Position().x, 15, 1e-4);
  EXPECT_NEAR(panel->transform().EulerAngles().y, 90, 1e-3);
  EXPECT_EQ(button->Path(), "/Panel/Button");
  panel->transform().SetParent(&canvas->transform(), false);
  EXPECT_NEAR(panel->transform().LocalPosition().x, 15, 1e-4);
  EXPECT_FALSE(canvas->transform().IsChildOf(&panel->transform()));
  host.ExpectErrors(1);
  canvas->transform().SetParent(&button->transform());  // a loop: refused with an error
  EXPECT_EQ(canvas->transform().Parent(), nullptr);
}

}  // namespace
