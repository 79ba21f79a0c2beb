// Objects, components and the scene-object hierarchy.
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/RuntimeImpl.h"
#include "engine/core/Scene.h"

namespace engine {

// ---- Object -------------------------------------------------------------------------------------

namespace {
// Starts at 1, so the first object gets id 1. Atomic, so that objects made on different threads
// get different ids.
std::atomic<std::int64_t> nextInstanceId{1};
}

// The life block is allocated apart from the object and shared, so whoever holds it can still ask
// whether the object is alive after its memory is gone.
Object::Object() : life_(std::make_shared<ObjectLife>()), id_(nextInstanceId.fetch_add(1)) { life_->object = this; }

Object::~Object() {
  life_->alive.store(false, std::memory_order_release);
  life_->object = nullptr;
}

// The object counts as dead from here on while its memory stays. The back pointer is left for the
// destructor to clear.
void Object::MarkDead() { life_->alive.store(false, std::memory_order_release); }

// Just queues the object. A delay above zero is stored with the current frame count; zero or less
// goes to the pending list. A missing object, or no runtime, makes the call do nothing.
void Object::Destroy(Object* object, float delaySeconds) {
  if (IsMissing(object)) return;
  Runtime::Impl* impl = CurrentImpl();
  if (!impl) return;
  if (delaySeconds > 0)
    impl->delayedDestroy.push_back({Ref<Object>(object), delaySeconds, impl->frameCount});
  else
    impl->pendingDestroy.emplace_back(object);
}

// Kills within the call instead of queueing, so the caller must not count on the object
// afterwards.
void Object::DestroyNow(Object* object) {
  if (IsMissing(object)) return;
  if (Runtime::Impl* impl = CurrentImpl()) impl->Kill(object);
}

// ---- Component ----------------------------------------------------------------------------------

Transform& Component::transform() const { return owner_->transform(); }
// A transform that was replaced has no owner any more, hence the test.
std::string Component::Path() const { return owner_ ? owner_->Path() : std::string(); }

// ---- SceneObject --------------------------------------------------------------------------------

namespace {
// Depth first over a tree.
template <class F>
void Walk(SceneObject& o, F&& f) {
  // The object comes before its children. The callback must not add or remove children of an
  // object being walked, since the loop holds iterators into that list.
  f(o);
  for (Transform* child : o.transform().Children()) Walk(child->sceneObject(), f);
}
}  // namespace

SceneObject::SceneObject() = default;
SceneObject::~SceneObject() = default;

Ref<SceneObject> SceneObject::Create(std::string name, Transform* parent) {
  Runtime::Impl& impl = RequireImpl();
  std::unique_ptr<SceneObject> object = internal::NewDetachedObject(std::move(name));
  // Kept because ownership moves into the parent or the scene below.
  SceneObject* raw = object.get();
  if (parent) {
    raw->scene_ = parent->sceneObject().scene_;
    // AttachDetachedChild passes the scene down but not the active state, so that is copied from
    // the parent here.
    raw->activeInHierarchy_ = parent->sceneObject().activeInHierarchy_;
    internal::AttachDetachedChild(parent->sceneObject(), std::move(object));
  } else {
    Scene* scene = impl.activeScene;
    raw->scene_ = scene;
    raw->activeInHierarchy_ = true;
    scene->roots_.push_back(std::move(object));
  }
  return Ref<SceneObject>(raw);
}

// The object's own flag is stored even when it is dying, but the hierarchy is then left alone.
void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active || !IsAlive()) return;
  activeSelf_ = active;
  if (Runtime::Impl::Dying(*this)) return;
  Runtime::Impl* impl = CurrentImpl();
  Transform* parent = transform_->Parent();
  // A root has no parent to ask: it counts as under an active one if it is in a scene, and as
  // inactive while detached.
  bool parentActive = parent ? parent->sceneObject().activeInHierarchy_ : scene_ != nullptr;
  if (impl && scene_)
    impl->RefreshHierarchy(*this, parentActive);
  else
    activeInHierarchy_ = parentActive && activeSelf_;
}

Ref<Component> SceneObject::AddComponent(const TypeInfo& type) {
  if (!IsAlive() || Runtime::Impl::Dying(*this)) {
    Log::Error("AddComponent on a destroyed object");
    return {};
  }
  // Transforms take no part in the behaviour hooks below; AddDetachedComponent does all the work
  // for them.
  bool wasTransform = type.IsA(Transform::StaticType());
  Component* added = internal::AddDetachedComponent(*this, type);
  if (!added) return {};
  // On a detached object no hook runs here; Adopt runs them when the tree is placed.
  if (Runtime::Impl* impl = CurrentImpl(); impl && !wasTransform && scene_) {
    // A behaviour added to an inactive object is not created or activated by this call.
    if (auto* b = dynamic_cast<Behaviour*>(added); b && activeInHierarchy_) {
      Ref<Behaviour> keep(b);
      impl->SyncCreate(b);
      impl->SyncActive(b);
    }
  }
  return Ref<Component>(added);
}

// Gives the first living component, in list order, of the type or a type derived from it.
Ref<Component> SceneObject::GetComponent(const TypeInfo& type) const {
  for (auto& c : components_)
    if (c->IsAlive() && c->Type().IsA(type)) return Ref<Component>(c.get());
  return {};
}

Ref<Component> SceneObject::GetComponent(std::string_view typeName) const {
  const TypeInfo* type = TypeInfo::Find(typeName);
  return type ? GetComponent(*type) : Ref<Component>();
}

// An inactive object ends the search of its whole branch, since nothing below it can be active.
// The object itself is tried before its children.
Ref<Component> SceneObject::GetComponentInChildren(const TypeInfo& type, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return {};
  if (auto c = GetComponent(type)) return c;
  for (Transform* child : transform_->Children())
    if (auto c = child->sceneObject().GetComponentInChildren(type, includeInactive)) return c;
  return {};
}

std::vector<Ref<Component>> SceneObject::GetComponentsInChildren(const TypeInfo& type, bool includeInactive) const {
  std::vector<Ref<Component>> out;
  // Walk takes a mutable object, hence the cast. It does not prune, but objects under an inactive
  // one carry a false flag too and are skipped one by one.
  Walk(const_cast<SceneObject&>(*this), [&](SceneObject& o) {
    if (!includeInactive && !o.activeInHierarchy_) return;
    for (auto& c : o.components_)
      if (c->IsAlive() && c->Type().IsA(type)) out.emplace_back(c.get());
  });
  return out;
}

// Starts at this object. Inactive ones are passed over rather than ending the search, so an active
// ancestor can still answer.
Ref<Component> SceneObject::GetComponentInParent(const TypeInfo& type) const {
  for (const SceneObject* o = this; o; o = o->transform_->Parent() ? &o->transform_->Parent()->sceneObject() : nullptr)
    if (o->activeInHierarchy_)
      if (auto c = o->GetComponent(type)) return c;
  return {};
}

bool SceneObject::SendCall(std::string_view operation, const Value& argument) {
  // Collected before any call, because an operation may add or destroy components and so upset a
  // loop over the component list.
  std::vector<Ref<Behaviour>> targets;
  for (auto& c : components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get());
        b && b->IsAlive() && b->Enabled() && b->Type().FindOperation(operation))
      targets.emplace_back(b);
  Runtime::Impl* impl = CurrentImpl();
  for (auto& target : targets) {
    // An earlier call may have destroyed this target. The result still counts it, as it says
    // whether there were targets, not whether all ran.
    if (!target) continue;
    auto call = [&] { CallByName(*target.get(), operation, argument); };
    if (impl)
      impl->Guard(target.get(), "SendCall", call);
    else
      call();
  }
  return !targets.empty();
}

void SceneObject::KeepAcrossScenes() {
  Runtime::Impl* impl = CurrentImpl();
  if (!impl || !IsAlive() || !scene_) return;
  // Made a root first, because ownership is taken from the scene's root list below.
  if (transform_->Parent()) transform_->SetParent(nullptr, true);
  Scene* kept = impl->keptScene.get();
  if (scene_ == kept) return;
  auto& roots = scene_->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [&](auto& r) { return r.get() == this; });
  if (it == roots.end()) return;
  // Ownership is taken out before the erase, which would otherwise destroy the object.
  std::unique_ptr<SceneObject> self = std::move(*it);
  roots.erase(it);
  // The whole tree moves with its root, so each object in it gets the new scene.
  Walk(*this, [&](SceneObject& o) { o.scene_ = kept; });
  kept->roots_.push_back(std::move(self));
}

std::string SceneObject::Path() const {
  std::string path;
  for (const Transform* t = transform_; t; t = t->Parent()) path.insert(0, "/" + t->sceneObject().name);
  return path;
}

namespace {
// Loaded scenes come first and the kept one last, so on equal names an object in a loaded scene is
// found first.
std::vector<Scene*> SearchOrder(Runtime::Impl& impl) {
  std::vector<Scene*> out;
  for (auto& s : impl.scenes) out.push_back(s.get());
  out.push_back(impl.keptScene.get());
  return out;
}

// The parts are views into the caller's string and are good while it lives. Empty parts are
// dropped, so "/Robot//Arm" gives Robot and Arm.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}
}  // namespace

// A text with '/' is a path from a root; without one it is a name at any depth. "/Robot" finds
// just a root of that name, "Robot" also a child. Inactive objects are not returned.
Ref<SceneObject> SceneObject::Find(std::string_view nameOrPath) {
  Runtime::Impl* impl = CurrentImpl();
  if (!impl || nameOrPath.empty()) return {};
  if (nameOrPath.find('/') != std::string_view::npos) {
    auto parts = SplitPath(nameOrPath);
    if (parts.empty()) return {};
    for (Scene* scene : SearchOrder(*impl))
      for (auto& root : scene->roots_) {
        if (!root->IsAlive() || root->name != parts[0]) continue;
        Transform* t = &root->transform();
        // Takes the first child of the name at each level and does not go back to try a later
        // sibling. If the path fails, the next root of the same name is tried.
        for (std::size_t i = 1; t && i < parts.size(); ++i) {
          Transform* next = nullptr;
          for (Transform* c : t->Children())
            if (c->sceneObject().name == parts[i]) {
              next = c;
              break;
            }
          t = next;
        }
        if (t && t->sceneObject().ActiveInHierarchy()) return Ref<SceneObject>(&t->sceneObject());
      }
    return {};
  }
  Ref<SceneObject> found;
  for (Scene* scene : SearchOrder(*impl))
    for (auto& root : scene->roots_) {
      Walk(*root, [&](SceneObject& o) {
        // The walk cannot stop early, so the test on `found` keeps the first match.
        if (!found && o.IsAlive() && o.activeInHierarchy_ && o.name == nameOrPath) found = Ref<SceneObject>(&o);
      });
      if (found) return found;
    }
  return found;
}

// Results come in scene order, then depth first within each root; inactive objects are left out.
std::vector<Ref<SceneObject>> SceneObject::FindWithTag(std::string_view tag) {
  std::vector<Ref<SceneObject>> out;
  Runtime::Impl* impl = CurrentImpl();
  if (!impl) return out;
  for (Scene* scene : SearchOrder(*impl))
    for (auto& root : scene->roots_)
      Walk(*root, [&](SceneObject& o) {
        if (o.IsAlive() && o.activeInHierarchy_ && o.tag == tag) out.emplace_back(&o);
      });
  return out;
}

// ---- Scene --------------------------------------------------------------------------------------

std::vector<Ref<SceneObject>> Scene::RootObjects() const {
  std::vector<Ref<SceneObject>> out;
  // A dead root can still be in the list, so it is filtered out here.
  for (auto& r : roots_)
    if (r->IsAlive()) out.emplace_back(r.get());
  return out;
}

// ---- Building trees without hooks ---------------------------------------------------------------

std::unique_ptr<SceneObject> Runtime::Impl::NewDetached(std::string name) {
  std::unique_ptr<SceneObject> object(new SceneObject());
  object->name = std::move(name);
  auto transform = std::make_unique<Transform>();
  transform->owner_ = object.get();
  object->transform_ = transform.get();
  // The transform is put in first and stays in slot 0; AddDetached relies on that when it replaces
  // it.
  object->components_.push_back(std::move(transform));
  return object;
}

// Adds a component without running hooks; the object owns it and the caller gets a plain pointer.
// A transform type replaces the existing transform instead of being added.
Component* Runtime::Impl::AddDetached(SceneObject& object, const TypeInfo& type) {
  if (!type.IsA(Component::StaticType()) || !type.IsCreatable()) {
    Log::Error("cannot add a component of type " + std::string(type.Name()) + " to " + object.Path());
    return nullptr;
  }
  if (type.IsA(Transform::StaticType())) {
    Transform* old = object.transform_;
    // If the present transform already is of the type or derived from it, it is kept, so asking
    // for a plain Transform changes nothing.
    if (old->Type().IsA(type)) return old;
    std::unique_ptr<Object> created = type.Create();
    auto* fresh = dynamic_cast<Transform*>(created.get());
    if (!fresh) return nullptr;
    // Ownership is let go after the cast has succeeded; on a failed cast the created object is
    // still freed.
    created.release();
    std::unique_ptr<Component> owned(fresh);
    fresh->owner_ = &object;
    // The new transform takes over the placement and the links both ways. The parent's list and
    // the children hold plain pointers to the old one, so each is redirected.
    fresh->localPosition_ = old->localPosition_;
    fresh->localRotation_ = old->localRotation_;
    fresh->localScale_ = old->localScale_;
    fresh->parent_ = old->parent_;
    fresh->children_ = std::move(old->children_);
    old->children_.clear();
    for (Transform* child : fresh->children_) child->parent_ = fresh;
    if (fresh->parent_)
      for (Transform*& sibling : fresh->parent_->children_)
        if (sibling == old) sibling = fresh;
    object.transform_ = fresh;
    std::unique_ptr<Component> previous = std::move(object.components_[0]);
    object.components_[0] = std::move(owned);
    // Marked dead, so that references to the old transform read as missing. With a runtime its
    // memory is handed to the graveyard; without one it is freed on return.
    previous->MarkDead();
    previous->owner_ = nullptr;
    if (Runtime::Impl* impl = CurrentImpl()) impl->graveyard.push_back(std::move(previous));
    // Announced last, when the owner, parent and children all agree on the new transform.
    fresh->MarkChanged();
    fresh->OnHierarchyChanged();
    return fresh;
  }
  std::unique_ptr<Object> created = type.Create();
  auto* component = dynamic_cast<Component*>(created.get());
  if (!component) return nullptr;
  created.release();
  component->owner_ = &object;
  object.components_.emplace_back(component);
  return component;
}

// Links the child twice: the transform's list holds plain pointers, the object's list owns. Both
// are appended to together. The active state is not touched.
void Runtime::Impl::AttachChild(SceneObject& parent, std::unique_ptr<SceneObject> child) {
  Transform& t = child->transform();
  t.parent_ = &parent.transform();
  parent.transform().children_.push_back(&t);
  Walk(*child, [&](SceneObject& o) { o.scene_ = parent.scene_; });
  // `t` stays good, since the move passes on the pointer and not the object.
  parent.children_.push_back(std::move(child));
  t.MarkChanged();
  t.OnHierarchyChanged();
}

void Runtime::Impl::SetDetachedActive(SceneObject& object, bool active) { object.activeSelf_ = active; }

// Places finished trees in a scene or under a parent and brings them to life in three passes:
// ownership and scene, active state, then hooks. The order lets a hook see complete trees.
std::vector<Ref<SceneObject>> Runtime::Impl::Adopt(Scene& scene, std::vector<std::unique_ptr<SceneObject>> roots,
                                                   Transform* parent, bool sceneLoad) {
  Runtime::Impl& impl = *this;
  std::vector<Ref<SceneObject>> out;
  std::vector<SceneObject*> placed;
  for (auto& root : roots) {
    SceneObject* raw = root.get();
    out.emplace_back(raw);
    placed.push_back(raw);
    if (parent) {
      AttachChild(parent->sceneObject(), std::move(root));
    } else {
      Walk(*raw, [&](SceneObject& o) { o.scene_ = &scene; });
      raw->transform_->parent_ = nullptr;
      scene.roots_.push_back(std::move(root));
    }
  }
  // Activation state first, then the hooks over every object of every root.
  std::vector<Behaviour*> behaviours;
  for (SceneObject* root : placed) {
    Transform* p = root->transform_->Parent();
    // Under an inactive parent the whole tree comes out inactive and no behaviour is collected,
    // whatever the objects' own flags say.
    bool parentActive = p ? p->sceneObject().activeInHierarchy_ : true;
    // Depth first, keeping order: recursion through a lambda.
    auto visit = [&](auto& self, SceneObject& o, bool up) -> void {
      o.activeInHierarchy_ = up && o.activeSelf_;
      if (o.activeInHierarchy_)
        for (auto& c : o.components_)
          if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.push_back(b);
      for (Transform* child : o.transform_->Children()) self(self, child->sceneObject(), o.activeInHierarchy_);
    };
    visit(visit, *root, parentActive);
  }
  std::vector<Ref<Behaviour>> keep(behaviours.begin(), behaviours.end());
  // All behaviours are created before the first is activated, so activation code can rely on the
  // others having been through creation.
  for (Behaviour* b : behaviours) impl.SyncCreate(b);
  for (Behaviour* b : behaviours) impl.SyncActive(b);
  // Runs after all activations. Earlier hooks may have destroyed or switched off a behaviour, so
  // its state is tested again.
  if (sceneLoad)
    for (Behaviour* b : behaviours)
      if (b->IsAlive() && b->state_ && b->state_->activated)
        impl.Guard(b, "OnSceneLoaded", [b] { b->OnSceneLoaded(); });
  return out;
}

namespace internal {
std::unique_ptr<SceneObject> NewDetachedObject(std::string name) { return Runtime::Impl::NewDetached(std::move(name)); }
Component* AddDetachedComponent(SceneObject& object, const TypeInfo& type) {
  return Runtime::Impl::AddDetached(object, type);
}
void AttachDetachedChild(SceneObject& parent, std::unique_ptr<SceneObject> child) {
  Runtime::Impl::AttachChild(parent, std::move(child));
}
void SetDetachedActive(SceneObject& object, bool active) { Runtime::Impl::SetDetachedActive(object, active); }
std::vector<Ref<SceneObject>> Adopt(Scene& scene, std::vector<std::unique_ptr<SceneObject>> roots, Transform* parent,
                                    bool sceneLoad) {
  // Needs a running runtime, unlike NewDetached, AttachChild and SetDetachedActive, which work
  // without one.
  return RequireImpl().Adopt(scene, std::move(roots), parent, sceneLoad);
}
}  // namespace internal

}  // namespace engine
