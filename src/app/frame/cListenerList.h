#pragma once
// Listeners without arguments, removed by the id that Add answers (callbacks cannot be compared).
// Raising calls a snapshot of the list, so a listener may add, remove or clear.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Library::Common {

class cListenerList {
 public:
  // -1 for an empty callback, which is not added.
  int Add(std::function<void()> listener) {
    if (!listener) return -1;
    m_Listeners.emplace_back(++m_NextId, std::move(listener));
    return m_NextId;
  }
  void Remove(int id) {
    std::erase_if(m_Listeners, [id](const auto& entry) { return entry.first == id; });
  }
  void Clear() { m_Listeners.clear(); }
  int Count() const { return static_cast<int>(m_Listeners.size()); }
  void Invoke() const {
    const auto snapshot = m_Listeners;
    for (const auto& entry : snapshot) entry.second();
  }

 private:
  std::vector<std::pair<int, std::function<void()>>> m_Listeners;
  int m_NextId = 0;
};

}  // namespace Library::Common
