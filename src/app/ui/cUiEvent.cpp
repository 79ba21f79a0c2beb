/*
 * Runs an event's scene-data calls and code listeners, and finds or removes listeners by key.
 */
#include "app/ui/cUiEvent.h"

#include <algorithm>

namespace Library::UI {

// The key is null, so RemoveListener and HasListener never match this listener. The target is
// tested when the call runs, not here.
cCallback cCallback::ByName(const engine::Ref<engine::SceneObject>& target, std::string method) {
  return cCallback(nullptr, [target, method = std::move(method)] {
    if (target) target->SendCall(method);
  });
}

void cEvent::Invoke() const {
  calls.Invoke();
  const auto snapshot = listeners;  // listeners may change the list while they run
  for (const auto& l : snapshot)
    if (l.call) l.call();
}

void cEvent::RemoveListener(const cCallback& c) {
  std::erase_if(listeners, [&](const cCallback& l) { return l == c; });
}

bool cEvent::HasListener(const cCallback& c) const {
  return std::any_of(listeners.begin(), listeners.end(), [&](const cCallback& l) { return l == c; });
}

}  // namespace Library::UI
