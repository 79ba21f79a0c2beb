/*
 * Recorder hooks append "label.Hook" lines to one shared list, which tests clear and filter to
 * check order.
 */
#include "engine/Recorder.h"

namespace probe {

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

std::vector<std::string> Only(const std::vector<std::string>& hooks) {
  std::vector<std::string> out;
  for (auto& e : Events())
    for (auto& h : hooks)
      if (e.find(h) != std::string::npos) {
        out.push_back(e);
        // One match is enough: an event that matches two hooks is listed once.
        break;
      }
  return out;
}

Recorder::~Recorder() {
  if (freed) *freed = true;
}

void Recorder::Note(const char* hook) {
  Events().push_back((label.empty() ? sceneObject().name : label) + "." + hook);
  if (act) act(*this, hook);
}

ZEFRA_TYPE(Recorder, engine::Behaviour) { type.Operation("Ping", &Recorder::Ping); }

engine::Ref<Recorder> Make(const std::string& label, engine::Transform* parent, bool active) {
  auto o = engine::SceneObject::Create(label, parent);
  // Switched off before the add, so the Recorder's OnCreate waits until the object is activated.
  if (!active) o->SetActive(false);
  return o->AddComponent<Recorder>();
}

}  // namespace probe
