#pragma once
// A template: the data of one root object with its components and children, read from a YAML file
// whose top key is `object:` ("Template/UI/Button"). Scene data includes it with `template:` and
// `overrides:`; code builds copies with SceneObject::Instantiate(*Resources::Load<Template>(path)).
#include <memory>

#include "engine/core/Asset.h"
#include "engine/core/DataNode.h"

namespace engine {

namespace internal {
class AssetOverlay;
}

class Template : public Asset {
  ZEFRA_OBJECT(Template)
  // The whole file, shared: includes and copies keep it while they build.
  std::shared_ptr<const DataNode> data;
  // The root object's data (the `object:` map).
  const DataNode& Root() const { return data->At("object"); }
  // The content package the template came from, when one did: its copies find the package's own
  // files (a model's meshes, a sound's clip) before the built-in ones, while it is loaded.
  std::weak_ptr<internal::AssetOverlay> source;
};

}  // namespace engine
