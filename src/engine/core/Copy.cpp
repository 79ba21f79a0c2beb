// Copies of live trees and of templates. Both are built detached, every reflected field set, and
// only then handed to the runtime (internal::Adopt), so OnCreate sees a finished copy.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "engine/assets/AssetStore.h"
#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/SceneBuild.h"

namespace engine {

namespace {

// Maps every object and component of the original tree to its counterpart in the copy; anything
// outside the tree stays as it is.
class TreeMap : public CopyContext {
 public:
  Object* Remap(Object* original) override {
    auto it = map.find(original);
    return it == map.end() ? original : it->second;
  }
  std::unordered_map<const Object*, Object*> map;
  std::vector<std::pair<Component*, const Component*>> components;  // copy, original
};

std::unique_ptr<SceneObject> CopyObjects(const SceneObject& original, TreeMap& tree) {
  auto copy = internal::NewDetachedObject(original.name);
  copy->layer = original.layer;
  copy->tag = original.tag;
  internal::SetDetachedActive(*copy, original.ActiveSelf());
  tree.map[&original] = copy.get();

  const Transform& transform = original.transform();
  Component* copiedTransform = &transform.Type() == &Transform::StaticType()
                                   ? &copy->transform()
                                   : internal::AddDetachedComponent(*copy, transform.Type());
  tree.map[&transform] = copiedTransform;
  tree.components.emplace_back(copiedTransform, &transform);

  for (const auto& component : original.Components()) {
    if (component.get() == &transform || !component->IsAlive()) continue;
    const TypeInfo& type = component->Type();
    Component* added = type.IsCreatable() ? internal::AddDetachedComponent(*copy, type) : nullptr;
    if (!added) {
      Log::Error("cannot copy a " + std::string(type.Name()) + " of " + original.Path());
      continue;
    }
    tree.map[component.get()] = added;
    tree.components.emplace_back(added, component.get());
  }
  for (Transform* child : transform.Children())
    if (child->sceneObject().IsAlive()) internal::AttachDetachedChild(*copy, CopyObjects(child->sceneObject(), tree));
  return copy;
}

void CopyFields(Component& target, const Component& source, TreeMap& tree) {
  std::vector<const TypeInfo*> chain;  // base first, as fields are declared
  for (const TypeInfo* t = &source.Type(); t; t = t->Base()) chain.push_back(t);
  std::reverse(chain.begin(), chain.end());
  Object* from = const_cast<Component*>(&source);  // Cast needs a mutable pointer; copy only reads it
  for (const TypeInfo* type : chain)
    for (const auto& field : type->OwnFields()) field.copy(type->Cast(&target), type->Cast(from), tree);
}

Ref<SceneObject> Place(std::unique_ptr<SceneObject> root, Transform* parent) {
  Scene* scene = parent ? parent->sceneObject().scene() : SceneManager::ActiveScene();
  if (!scene) {
    Log::Error("no scene to put a copy of " + root->name + " in");
    return {};
  }
  std::vector<std::unique_ptr<SceneObject>> roots;
  roots.push_back(std::move(root));
  auto adopted = internal::Adopt(*scene, std::move(roots), parent, false);
  return adopted.empty() ? Ref<SceneObject>() : adopted.front();
}

}  // namespace

Ref<SceneObject> SceneObject::Instantiate(const SceneObject& original, Transform* parent, bool worldPositionStays) {
  if (!original.IsAlive()) {
    Log::Error("cannot copy the destroyed object " + original.name);
    return {};
  }
  TreeMap tree;
  auto root = CopyObjects(original, tree);
  for (auto& [copy, source] : tree.components) CopyFields(*copy, *source, tree);
  root->name += "(Clone)";

  // Without a parent, or when asked, the copy keeps the original's place in the world.
  const Transform& from = original.transform();
  if (!parent || worldPositionStays) {
    Vector3 position = from.Position();
    Quaternion rotation = from.Rotation();
    Vector3 scale = from.LossyScale();
    if (parent) {
      position = parent->InverseTransformPoint(position);
      rotation = parent->Rotation().Inverse() * rotation;
      Vector3 parentScale = parent->LossyScale();
      auto divide = [](float a, float b) { return b == 0 ? a : a / b; };
      scale = {divide(scale.x, parentScale.x), divide(scale.y, parentScale.y), divide(scale.z, parentScale.z)};
    }
    root->transform().SetLocalPosition(position);
    root->transform().SetLocalRotation(rotation);
    root->transform().SetLocalScale(scale);
  }
  return Place(std::move(root), parent);
}

Ref<SceneObject> SceneObject::Instantiate(const Template& original, Transform* parent) {
  std::unique_ptr<SceneObject> root;
  // A template out of a content package looks its assets up in that package first.
  const std::shared_ptr<internal::AssetOverlay> package = original.source.lock();
  std::optional<internal::ScopedAssetOverlay> inPackage;
  if (package) inPackage.emplace(*package);
  try {
    root = internal::BuildTemplate(original);
  } catch (const DataError& e) {
    Log::Error(e.what());
    return {};
  }
  root->name += "(Clone)";
  return Place(std::move(root), parent);
}

}  // namespace engine
