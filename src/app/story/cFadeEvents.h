#pragma once
// The six events of an alpha fade (start, update and completion of a fade-in and of a fade-out), as
// one table: each event is a list of listeners, either a callback or a call by operation name on
// a scene object (every enabled behaviour of it that has the operation, in component order).
// Raising calls a snapshot of the list, so a listener may attach or clear. Main thread only.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class SceneObject;
}

enum class eFadeEvent { FadeInStart = 0, FadeInUpdate, FadeInComplete, FadeOutStart, FadeOutUpdate, FadeOutComplete };
inline constexpr int kFadeEventCount = 6;
// The events' names as the Attach/Clear operations spell them ("FadeInStart").
extern const std::array<std::string_view, kFadeEventCount> kFadeEventNames;

class cFadeEvents {
 public:
  void Attach(eFadeEvent event, std::function<void()> callback);
  // A target that is gone when the event is raised is skipped.
  void Attach(eFadeEvent event, const engine::Ref<engine::SceneObject>& target, std::string method);
  void Clear(eFadeEvent event);
  void Invoke(eFadeEvent event) const;
  int Count(eFadeEvent event) const { return static_cast<int>(m_Lists[Index(event)].size()); }

 private:
  struct Listener {
    std::function<void()> callback;
    engine::Ref<engine::SceneObject> target;
    std::string method;
  };
  static std::size_t Index(eFadeEvent event) { return static_cast<std::size_t>(event); }
  std::array<std::vector<Listener>, kFadeEventCount> m_Lists;
};
