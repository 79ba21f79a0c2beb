#pragma once
// A scene object: a name, a layer, a tag, an active flag, a transform and components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class Template;

class SceneObject final : public Object {
  ZEFRA_OBJECT(SceneObject)
  ~SceneObject() override;

  // A new object in the active scene, under `parent` when given (keeping local values). Its
  // transform is a plain Transform until a RectTransform is added.
  static Ref<SceneObject> Create(std::string name, Transform* parent = nullptr);

  int layer = 0;
  std::string tag = "Untagged";

  Transform& transform() const { return *transform_; }
  Scene* scene() const { return scene_; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  // Activation runs OnCreate (first time), OnActivate and OnFirstFrame scheduling for the subtree;
  // deactivation runs OnDeactivate and stops routines.
  void SetActive(bool active);

  // Adds a component: OnCreate runs inside this call when the object is active. Adding a transform
  // type (RectTransform) replaces the plain transform, keeping its placement and children.
  template <class T>
  Ref<T> AddComponent() {
    return Ref<T>(static_cast<T*>(AddComponent(T::StaticType()).get()));
  }
  Ref<Component> AddComponent(const TypeInfo& type);

  template <class T>
  Ref<T> GetComponent() const {
    return Ref<T>(static_cast<T*>(GetComponent(T::StaticType()).get()));
  }
  Ref<Component> GetComponent(const TypeInfo& type) const;
  Ref<Component> GetComponent(std::string_view typeName) const;
  template <class T>
  std::vector<Ref<T>> GetComponents() const {
    std::vector<Ref<T>> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && t->IsAlive()) out.emplace_back(t);
    return out;
  }
  // Depth first from this object; inactive objects only when includeInactive.
  template <class T>
  Ref<T> GetComponentInChildren(bool includeInactive = false) const {
    return Ref<T>(static_cast<T*>(GetComponentInChildren(T::StaticType(), includeInactive).get()));
  }
  Ref<Component> GetComponentInChildren(const TypeInfo& type, bool includeInactive) const;
  template <class T>
  std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<Ref<T>> out;
    for (auto& c : GetComponentsInChildren(T::StaticType(), includeInactive))
      out.emplace_back(static_cast<T*>(c.get()));
    return out;
  }
  std::vector<Ref<Component>> GetComponentsInChildren(const TypeInfo& type, bool includeInactive) const;
  template <class T>
  Ref<T> GetComponentInParent() const {
    return Ref<T>(static_cast<T*>(GetComponentInParent(T::StaticType()).get()));
  }
  Ref<Component> GetComponentInParent(const TypeInfo& type) const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Calls the operation on every enabled behaviour of this object that has it. Returns whether any
  // had it. An exception from one behaviour is caught, logged and does not stop the others.
  bool SendCall(std::string_view operation, const Value& argument = {});

  // Survive scene loads (for a root object; a child is moved to the root first).
  void KeepAcrossScenes();

  // "/Canvas/Panel/Button" from the scene root.
  std::string Path() const;

  // An active object by name or path ("/System", "Canvas/Panel") in any loaded scene; empty when none.
  static Ref<SceneObject> Find(std::string_view nameOrPath);
  static std::vector<Ref<SceneObject>> FindWithTag(std::string_view tag);

  // Copies a tree: named with "(Clone)", fields copied through reflection, references into the
  // original tree pointing into the copy. OnCreate runs after all fields are set.
  static Ref<SceneObject> Instantiate(const SceneObject& original, Transform* parent = nullptr,
                                      bool worldPositionStays = false);
  // Builds a template's object ("Name(Clone)") in the active scene, or under `parent`. Empty, with an
  // error logged, when the template's data is broken.
  static Ref<SceneObject> Instantiate(const Template& original, Transform* parent = nullptr);

 private:
  friend class Runtime;
  friend class Transform;
  friend class Scene;
  SceneObject();
  Transform* transform_ = nullptr;                      // components_[0]; always first
  std::vector<std::unique_ptr<Component>> components_;  // owned; the transform first
  std::vector<std::unique_ptr<SceneObject>> children_;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
};

template <class T>
Ref<T> Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

// Null-safe helpers used throughout the app.
inline bool IsActive(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }

}  // namespace engine
