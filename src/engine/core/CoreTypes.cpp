// Registrations of the engine's root types. Object is written out by hand: it is abstract and its
// Type() is pure, so it has no ZEFRA_OBJECT.
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

namespace engine {

const TypeInfo& Object::StaticType() {
  static const TypeInfo& info = RegisterType<Object, void>("Object", [](TypeBuilder<Object>&) {});
  return info;
}
[[maybe_unused]] static const bool zefraRegistered_Object = (Object::StaticType(), true);

ZEFRA_TYPE(Component, Object) {}

ZEFRA_TYPE(Behaviour, Component) { type.Property("enabled", &Behaviour::Enabled, &Behaviour::SetEnabled); }

// Placement is read and copied through the setters, so a loaded or copied transform is marked changed.
ZEFRA_TYPE(Transform, Component) {
  type.Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
      .Property("localRotation", &Transform::LocalRotation, &Transform::SetLocalRotation)
      .Property("localScale", &Transform::LocalScale, &Transform::SetLocalScale);
}

ZEFRA_TYPE(SceneObject, Object) {}

ZEFRA_TYPE(Asset, Object) {}

ZEFRA_TYPE(TextAsset, Asset) {}

ZEFRA_TYPE(Template, Asset) {}

}  // namespace engine
