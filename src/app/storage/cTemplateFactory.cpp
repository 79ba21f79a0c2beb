/*
 * Copies scene objects and templates into the scene and destroys them, treating an empty reference
 * as nothing to do. The placed and timed copies are built on the plain scene-object copy and add
 * their own step only when a copy came back. The destroy calls for an object empty the caller's
 * reference whatever it held; those for a component act on the scene object that owns it.
 */
#include "app/storage/cTemplateFactory.h"

#include "engine/core/Template.h"

engine::Ref<engine::SceneObject> cTemplateFactory::Create(const engine::Ref<engine::SceneObject>& original) {
  if (!original) return {};
  return engine::SceneObject::Instantiate(*original);
}

engine::Ref<engine::SceneObject> cTemplateFactory::Create(const std::shared_ptr<engine::Template>& original) {
  if (!original) return {};
  return engine::SceneObject::Instantiate(*original);
}

engine::Ref<engine::SceneObject> cTemplateFactory::Create(const engine::Ref<engine::SceneObject>& original,
                                                          engine::Vector3 position, engine::Quaternion rotation) {
  // This goes through the virtual Create, so a subclass that overrides it also changes the placed
  // and timed copies.
  auto copy = Create(original);
  if (copy) {
    copy->transform().SetPosition(position);
    copy->transform().SetRotation(rotation);
  }
  return copy;
}

engine::Ref<engine::SceneObject> cTemplateFactory::Create(const engine::Ref<engine::SceneObject>& original,
                                                          float remainTime) {
  auto copy = Create(original);
  if (copy) engine::Object::Destroy(copy, remainTime);
  return copy;
}

engine::Ref<engine::SceneObject> cTemplateFactory::Create(const engine::Ref<engine::SceneObject>& original,
                                                          engine::Vector3 position, engine::Quaternion rotation,
                                                          float remainTime) {
  auto copy = Create(original, position, rotation);
  if (copy) engine::Object::Destroy(copy, remainTime);
  return copy;
}

void cTemplateFactory::Destroy(engine::Ref<engine::SceneObject>& object) {
  if (object) engine::Object::Destroy(object);
  // Cleared outside the test: the object may live until the end of the frame, but the caller can
  // no longer reach it through this reference.
  object = nullptr;
}

void cTemplateFactory::Destroy(engine::Ref<engine::SceneObject>& object, float remainTime) {
  if (object) engine::Object::Destroy(object, remainTime);
  object = nullptr;
}

void cTemplateFactory::DestroyImmediate(engine::Ref<engine::SceneObject>& object, bool) {
  if (object) engine::Object::DestroyNow(object);
  object = nullptr;
}

void cTemplateFactory::Destroy(const engine::Ref<engine::Component>& component) {
  // The whole scene object goes, with its other components, not just the one passed in.
  if (component) engine::Object::Destroy(&component->sceneObject());
}

void cTemplateFactory::Destroy(const engine::Ref<engine::Component>& component, float remainTime) {
  if (component) engine::Object::Destroy(&component->sceneObject(), remainTime);
}

void cTemplateFactory::DestroyImmediate(const engine::Ref<engine::Component>& component, bool) {
  if (component) engine::Object::DestroyNow(&component->sceneObject());
}
