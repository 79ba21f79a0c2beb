/*
 * Keeps one listener list per fade event and raises it in the order of attachment, calling either
 * a stored function or a named operation on a scene object.
 */
#include "app/story/cFadeEvents.h"

#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

// The order must follow eFadeEvent, whose values serve as indexes into tables of this size.
const std::array<std::string_view, kFadeEventCount> kFadeEventNames = {
    "FadeInStart", "FadeInUpdate", "FadeInComplete", "FadeOutStart", "FadeOutUpdate", "FadeOutComplete"};

// An empty function is dropped here, since Invoke tells the two kinds of listener apart by whether
// the callback is set.
void cFadeEvents::Attach(eFadeEvent event, std::function<void()> callback) {
  if (callback) m_Lists[Index(event)].push_back({std::move(callback), {}, {}});
}

void cFadeEvents::Attach(eFadeEvent event, const engine::Ref<engine::SceneObject>& target, std::string method) {
  if (target && !method.empty()) m_Lists[Index(event)].push_back({nullptr, target, std::move(method)});
}

void cFadeEvents::Clear(eFadeEvent event) { m_Lists[Index(event)].clear(); }

void cFadeEvents::Invoke(eFadeEvent event) const {
  const auto snapshot = m_Lists[Index(event)];
  for (const auto& listener : snapshot) {
    if (listener.callback) {
      listener.callback();
      continue;
    }
    if (!listener.target) continue;
    // Behaviours gathered first: a called operation may add or remove components.
    std::vector<engine::Ref<engine::Behaviour>> receivers;
    for (const auto& component : listener.target->Components())
      if (auto* behaviour = dynamic_cast<engine::Behaviour*>(component.get());
          behaviour && behaviour->Enabled() && behaviour->Type().FindOperation(listener.method))
        receivers.emplace_back(behaviour);
    // Each receiver is tested again just before its call, because an earlier one may have
    // destroyed it.
    for (const auto& receiver : receivers)
      if (receiver) engine::CallByName(*receiver, listener.method);
  }
}
