#pragma once
// For the engine's own loaders (scene data, templates, copies): building object trees without
// running any hook, then handing them to the runtime, which runs the life cycle once every object,
// field and reference of the tree is in place. Not for app code.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine::internal {

// A new object belonging to no scene. Its transform is plain until a transform type is added.
std::unique_ptr<SceneObject> NewDetachedObject(std::string name);
// Adds a component without hooks; a transform type (RectTransform) replaces the plain transform.
Component* AddDetachedComponent(SceneObject& object, const TypeInfo& type);
void AttachDetachedChild(SceneObject& parent, std::unique_ptr<SceneObject> child);
void SetDetachedActive(SceneObject& object, bool active);

// Puts built roots into the scene (under `parent` when given, keeping local values) and runs the life
// cycle for the active ones: OnCreate of every behaviour once all are in place, then OnActivate, and
// for a scene load OnSceneLoaded; OnFirstFrame follows before their first frame.
std::vector<Ref<SceneObject>> Adopt(Scene& scene, std::vector<std::unique_ptr<SceneObject>> roots, Transform* parent,
                                    bool sceneLoad);

// Calls OnOverlay on every active and enabled behaviour of the loaded scenes, in scene and hierarchy
// order, catching exceptions as for any hook. Implemented by the runtime; the overlay system runs it
// once a drawn frame.
void RunOverlayHooks(OverlayPainter& painter);

// Scene data, implemented by the scene loader.
bool SceneExists(std::string_view name);
// Reads and checks a scene file; throws DataError naming file and line.
std::shared_ptr<const DataNode> ReadScene(std::string_view name);
// Builds every object of the scene data, with fields set and references resolved; no hooks run.
std::vector<std::unique_ptr<SceneObject>> BuildScene(const DataNode& data);

}  // namespace engine::internal
