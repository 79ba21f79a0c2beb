#pragma once
// Stand-ins for the reflection registry, the scene loader and the crash-report store while those
// are not in this tree yet: scenes are C++ builders registered by name.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace doubles {
using SceneBuilder = std::function<std::vector<std::unique_ptr<engine::SceneObject>>()>;
void RegisterScene(const std::string& name, SceneBuilder builder);
int CrashReportCount();
}  // namespace doubles
