#pragma once
// Lookups below a transform or scene object, descendant lists, layer changes, destroying objects held
// in fields, and numbers into text labels. Main thread only. A missing receiver gives null, an empty
// list, or nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {
class Text;
}

struct TransformExt {
  // `key` as a path below ths first, then the same search in each child in turn, depth first
  // (inactive children included); the first match wins.
  static engine::Ref<engine::Transform> Child(const engine::Ref<engine::Transform>& ths, std::string_view key);
  static engine::Ref<engine::Component> GetComponentInChild(const engine::Ref<engine::Transform>& ths,
                                                            std::string_view pth, const engine::TypeInfo& type);
  template <class T>
  static engine::Ref<T> GetComponentInChild(const engine::Ref<engine::Transform>& ths, std::string_view pth) {
    auto child = Child(ths, pth);
    return child ? child->sceneObject().GetComponent<T>() : engine::Ref<T>();
  }
  // On the child and its active descendants; nullopt when there is no such child.
  template <class T>
  static std::optional<std::vector<engine::Ref<T>>> GetComponentsInChildren(const engine::Ref<engine::Transform>& ths,
                                                                            std::string_view pth) {
    auto child = Child(ths, pth);
    if (!child) return std::nullopt;
    return child->sceneObject().GetComponentsInChildren<T>(false);
  }
  static void SetLocalPositionX(const engine::Ref<engine::Transform>& ths, float x);
  static void SetLocalPositionY(const engine::Ref<engine::Transform>& ths, float y);
  static void SetLocalPositionZ(const engine::Ref<engine::Transform>& ths, float z);
};

struct SceneObjectExt {
  static engine::Ref<engine::SceneObject> Child(const engine::Ref<engine::SceneObject>& ths, std::string_view key);
  static engine::Ref<engine::Component> GetComponentInChild(const engine::Ref<engine::SceneObject>& ths,
                                                            std::string_view pth, const engine::TypeInfo& type);
  template <class T>
  static engine::Ref<T> GetComponentInChild(const engine::Ref<engine::SceneObject>& ths, std::string_view pth) {
    return TransformExt::GetComponentInChild<T>(TransformOf(ths), pth);
  }
  template <class T>
  static std::optional<std::vector<engine::Ref<T>>> GetComponentsInChildren(const engine::Ref<engine::SceneObject>& ths,
                                                                            std::string_view pth) {
    return TransformExt::GetComponentsInChildren<T>(TransformOf(ths), pth);
  }
  // Active descendants, depth first, without the object itself.
  static std::vector<engine::Ref<engine::SceneObject>> AllChildren(const engine::Ref<engine::SceneObject>& ths);
  // The object and every descendant, active or not.
  static void ChangeLayers(const engine::Ref<engine::SceneObject>& ths, int layer);
  // By a layer name of Settings/Layers; an unknown name changes nothing and logs a warning.
  static void ChangeLayers(const engine::Ref<engine::SceneObject>& ths, std::string_view name);

 private:
  static engine::Ref<engine::Transform> TransformOf(const engine::Ref<engine::SceneObject>& o) {
    return o ? engine::Ref<engine::Transform>(&o->transform()) : engine::Ref<engine::Transform>();
  }
};

struct ComponentExtensions {
  // Objects of every transform below the component's, without its own.
  static std::vector<engine::Ref<engine::SceneObject>> GetChildren(const engine::Ref<engine::Component>& self,
                                                                   bool includeInactive = false);
  static std::vector<engine::Ref<engine::Transform>> GetDeepChildren(const engine::Ref<engine::Component>& ths,
                                                                     bool includeInactive = false);
  static engine::Ref<engine::SceneObject> Go(const engine::Ref<engine::Component>& ths);
};

// Destroys what a field holds (at the end of the frame) and clears the field at once.
struct SCENEOBJECT {
  static void Destroy(engine::Ref<engine::SceneObject>& go);
  static void Destroy(std::vector<engine::Ref<engine::SceneObject>>& gos);
  // The component's whole scene object.
  template <class T>
  static void Destroy(engine::Ref<T>& comp)
    requires std::is_base_of_v<engine::Component, T>
  {
    if (!comp) return;
    engine::Object::Destroy(&comp->sceneObject());
    comp = nullptr;
  }
  template <class T>
  static void Destroy(std::vector<engine::Ref<T>>& comps)
    requires std::is_base_of_v<engine::Component, T>
  {
    for (auto& c : comps) Destroy(c);
  }
};

struct TextExt {
  // The number in a custom format ("0.00", "#,##0", "0%"), or its shortest form without one.
  static void Text(const engine::Ref<engine::Text>& ths, float val,
                   const std::optional<std::string>& fmt = std::nullopt);
  static std::string Format(double val, std::string_view fmt);
};

struct Ary0 {
  static inline const std::vector<int> Int{};
  static inline const std::vector<std::string> String{};
};
