#pragma once
// A behaviour that writes its hooks to one shared list, and can act at any hook.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace probe {

std::vector<std::string>& Events();
// The events that start with one of the prefixes, in order (e.g. {"a.", "b."} or {".Frame"} by hook).
std::vector<std::string> Only(const std::vector<std::string>& hooks);

class Recorder : public engine::Behaviour {
  ZEFRA_OBJECT(Recorder)
  ~Recorder() override;
  std::string label;  // empty: the object's name
  int pings = 0;
  // Called after each hook is written down, with the hook's name ("Frame").
  std::function<void(Recorder&, const std::string&)> act;
  // Set when this object's memory is freed.
  bool* freed = nullptr;
  void Ping() {
    ++pings;
    Events().push_back(label + ".Ping");
  }

 protected:
  void Note(const char* hook);
  void OnCreate() override { Note("Create"); }
  void OnActivate() override { Note("Activate"); }
  void OnDeactivate() override { Note("Deactivate"); }
  void OnDestroy() override { Note("Destroy"); }
  void OnSceneLoaded() override { Note("SceneLoaded"); }
  void OnFirstFrame() override { Note("FirstFrame"); }
  void OnFrame() override { Note("Frame"); }
  void OnLateFrame() override { Note("LateFrame"); }
  void OnPhysicsStep() override { Note("Physics"); }
};

// A new object named `label` under `parent` (or a root) with a Recorder.
engine::Ref<Recorder> Make(const std::string& label, engine::Transform* parent = nullptr, bool active = true);

}  // namespace probe
