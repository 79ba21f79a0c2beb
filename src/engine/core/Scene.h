#pragma once
// Scenes: trees of scene objects read from scene data (assets/Scenes/NAME.yaml).
//
// Loading "at once" takes effect at the end of the current frame (the caller carries on). A
// background load reads and builds the scene on the main thread in slices, reports progress, and
// with allowActivation false stops at 0.9 until it is set. Single mode destroys every scene object
// that is not kept across scenes; additive mode adds a scene beside the loaded ones.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

class Scene {
 public:
  const std::string& Name() const { return name_; }
  bool IsLoaded() const { return loaded_; }
  std::vector<Ref<SceneObject>> RootObjects() const;
  int Handle() const { return handle_; }

 private:
  friend class Runtime;
  friend class SceneObject;
  friend class Transform;
  std::string name_;
  int handle_ = 0;
  bool loaded_ = false;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

// The progress of a background load, shared between the loader and whoever asked.
class SceneLoad {
 public:
  float Progress() const { return progress_; }  // 0..1; stays at 0.9 while activation is held
  bool IsDone() const { return done_; }
  bool failed = false;
  bool allowActivation = true;

 private:
  friend class Runtime;
  float progress_ = 0;
  bool done_ = false;
};

struct SceneManager {
  // False, with an error logged, when no scene of that name exists; the current scene stays.
  static bool Load(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<SceneLoad> LoadInBackground(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static void Unload(std::string_view name);
  static Scene* ActiveScene();
  static Scene* FindScene(std::string_view name);
  static int SceneCount();
  // Every loaded scene in load order, then the scene of the objects kept across scene loads.
  static std::vector<Scene*> LoadedScenes();
  static bool Exists(std::string_view name);
};

}  // namespace engine
