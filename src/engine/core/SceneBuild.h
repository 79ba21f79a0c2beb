#pragma once
// Building object trees from scene and template data (docs/scene-data.md). Not for app code.
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"

namespace engine::internal {

// Builds a template's whole tree detached, with fields set and references resolved inside it; no
// hook runs. Throws DataError naming file and line.
std::unique_ptr<SceneObject> BuildTemplate(const Template& source);

}  // namespace engine::internal
