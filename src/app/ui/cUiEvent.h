#pragma once
// A parameterless event of the interface toolkit: calls bound in scene data (a call list) plus
// listeners added from code. A code listener has a key (usually the adding object) so that it can be
// found again, removed, or added only once. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

namespace Library::UI {

// One code listener: the function and the key it is known by (null: anonymous, never matched).
struct cCallback {
  const void* key = nullptr;
  std::function<void()> call;
  cCallback() = default;
  cCallback(const void* k, std::function<void()> c) : key(k), call(std::move(c)) {}
  // A listener that calls an operation by name on every enabled behaviour of the object.
  static cCallback ByName(const engine::Ref<engine::SceneObject>& target, std::string method);
  bool operator==(const cCallback& other) const { return key != nullptr && key == other.key; }
};

class cEvent {
 public:
  engine::CallList calls;  // from scene data
  std::vector<cCallback> listeners;

  // Scene-data calls first, then code listeners in the order added. A listener added or removed
  // during the call takes effect from the next Invoke.
  void Invoke() const;
  void AddListener(cCallback c) { listeners.push_back(std::move(c)); }
  // Removes every listener with that key.
  void RemoveListener(const cCallback& c);
  bool HasListener(const cCallback& c) const;
  // Removes every listener, the scene-data ones included.
  void RemoveAllListeners() {
    listeners.clear();
    calls.entries.clear();
  }
  bool Empty() const { return listeners.empty() && calls.Empty(); }
};

}  // namespace Library::UI

template <>
struct engine::FieldTraits<Library::UI::cEvent> {
  static void Load(Library::UI::cEvent& field, const DataNode& node, LoadContext& context) {
    FieldTraits<CallList>::Load(field.calls, node, context);
  }
  static void Copy(Library::UI::cEvent& target, const Library::UI::cEvent& source, CopyContext& context) {
    FieldTraits<CallList>::Copy(target.calls, source.calls, context);
  }
};

namespace Library::UI {

// An event with arguments: scene-data calls receive the first argument, code listeners all of them.
template <class First, class... Rest>
class cEventOf {
 public:
  using Listener = std::function<void(First, Rest...)>;
  engine::CallList calls;
  std::vector<std::pair<const void*, Listener>> listeners;

  void Invoke(First first, Rest... rest) const {
    if constexpr (std::is_constructible_v<engine::Value, First>)
      calls.Invoke(engine::Value(first));
    else
      calls.Invoke();
    const auto snapshot = listeners;
    for (const auto& [key, l] : snapshot)
      if (l) l(first, rest...);
  }
  void AddListener(const void* key, Listener l) { listeners.emplace_back(key, std::move(l)); }
  void RemoveListener(const void* key) {
    std::erase_if(listeners, [&](const auto& p) { return p.first == key; });
  }
  void RemoveAllListeners() {
    listeners.clear();
    calls.entries.clear();
  }
};

}  // namespace Library::UI

template <class First, class... Rest>
struct engine::FieldTraits<Library::UI::cEventOf<First, Rest...>> {
  static void Load(Library::UI::cEventOf<First, Rest...>& field, const DataNode& node, LoadContext& context) {
    FieldTraits<CallList>::Load(field.calls, node, context);
  }
  static void Copy(Library::UI::cEventOf<First, Rest...>& target, const Library::UI::cEventOf<First, Rest...>& source,
                   CopyContext& context) {
    FieldTraits<CallList>::Copy(target.calls, source.calls, context);
  }
};
