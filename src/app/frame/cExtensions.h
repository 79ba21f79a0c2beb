#pragma once
// Extension operations on scene objects, components, transforms, enums and collections, and the
// arithmetic on single placement values of transforms (SetPositionX, AddLocalScale, ...).
//
// A receiver is missing when it is null or destroyed; every operation on a missing receiver does
// nothing. Main thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <ranges>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "app/frame/detail/TransformArithmetic.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

struct cExtensions {
  // ---- Activation and parents ----
  // Sets the own active flag when it differs; with check_hierarchy only an object active in the
  // hierarchy is changed (so only ever deactivated).
  static void SafeSetActivate(const engine::Ref<engine::SceneObject>& self, bool value, bool check_hierarchy = false);
  static void SafeSetActivate(const engine::Ref<engine::Component>& self, bool value, bool check_hierarchy = false);
  static void SafeSwitchActivate(const engine::Ref<engine::SceneObject>& self, bool check_hierarchy = false);
  static void SafeSwitchActivate(const engine::Ref<engine::Component>& self, bool check_hierarachy = false);
  // Attaches without keeping world placement, resets local position, rotation and scale, and gives
  // the child (only) the parent's layer.
  static void SafeSetParent(const engine::Ref<engine::SceneObject>& self,
                            const engine::Ref<engine::SceneObject>& parent);
  static void SafeSetParent(const engine::Ref<engine::Component>& ths, const engine::Ref<engine::SceneObject>& parent);
  static void SafeSetParent(const engine::Ref<engine::SceneObject>& self, const engine::Ref<engine::Transform>& parent);
  static void SafeSetParent(const engine::Ref<engine::Component>& self, const engine::Ref<engine::Component>& parent);
  // The object and every descendant, active or not, depth first.
  static void SetLayerRecursively(const engine::Ref<engine::SceneObject>& self, int layer);

  // ---- Delayed calls: a routine, not started, that waits wait_time seconds of game time and then
  // calls the action once. The behaviour argument is not used; the caller starts the routine. ----
  static engine::Routine DelayMethod(engine::Behaviour* behaviour, float wait_time, std::function<void()> action);
  template <class T>
  static engine::Routine DelayMethod(engine::Behaviour*, float wait_time, std::function<void(T)> action, T t) {
    co_await engine::Seconds{wait_time};
    if (action) action(t);
  }
  template <class T1, class T2>
  static engine::Routine DelayMethod(engine::Behaviour*, float wait_time, std::function<void(T1, T2)> action, T1 t1,
                                     T2 t2) {
    co_await engine::Seconds{wait_time};
    if (action) action(t1, t2);
  }

  // ---- Enums ----
  // Every bit of flag set in self. Values of two enum types throw std::invalid_argument, a negative
  // underlying value std::overflow_error.
  template <class E, class F>
    requires std::is_enum_v<E> && std::is_enum_v<F>
  static bool HasFlag(E self, F flag) {
    if constexpr (!std::is_same_v<E, F>) {
      throw std::invalid_argument("flag の型が、現在のインスタンスの型と異なっています。");
    } else {
      using U = std::underlying_type_t<E>;
      const U s = static_cast<U>(self), f = static_cast<U>(flag);
      if constexpr (std::is_signed_v<U>)
        if (s < 0 || f < 0) throw std::overflow_error("a negative flag value has no unsigned form");
      const auto us = static_cast<std::uint64_t>(s), uf = static_cast<std::uint64_t>(f);
      return (us & uf) == uf;
    }
  }

  // ---- Collections ----
  // The first element closest to target; throws std::invalid_argument for an empty sequence.
  static int Nearest(const std::vector<int>& self, int target);
  // Elements pageNumber × countPerPage onwards, at most countPerPage of them, produced on demand.
  template <std::ranges::viewable_range R>
  static auto Paging(R&& self, int pageNumber, int countPerPage) {
    const auto skip = static_cast<std::int64_t>(std::max(pageNumber, 0)) * std::max(countPerPage, 0);
    return std::views::all(std::forward<R>(self)) | std::views::drop(static_cast<std::ptrdiff_t>(skip)) |
           std::views::take(static_cast<std::ptrdiff_t>(std::max(countPerPage, 0)));
  }
  // In place by the selected key, ascending (unstable).
  template <class TSource, class Selector>
  static void Sort(std::vector<TSource>& self, Selector selector) {
    std::sort(self.begin(), self.end(), [&](const TSource& a, const TSource& b) { return selector(a) < selector(b); });
  }
  // By several keys; descendings[i] reverses key i. descendings needs an entry per selector.
  template <class TSource, class TResult>
  static void Sort(std::vector<TSource>& array, const std::vector<bool>& descendings,
                   const std::vector<std::function<TResult(const TSource&)>>& selector) {
    if (descendings.size() < selector.size()) throw std::invalid_argument("a direction is needed for every key");
    std::sort(array.begin(), array.end(), [&](const TSource& x, const TSource& y) {
      for (std::size_t i = 0; i < selector.size(); ++i) {
        const TResult a = selector[i](x), b = selector[i](y);
        int c = a < b ? -1 : (b < a ? 1 : 0);
        if (descendings[i]) c = -c;
        if (c != 0) return c < 0;
      }
      return false;
    });
  }
  template <class TSource, class Selector>
  static void OrderAscending(std::vector<TSource>& array, Selector selector1) {
    Sort(array, selector1);
  }
  // Ascending, then the whole array reversed.
  template <class TSource, class Selector>
  static void OrderDescending(std::vector<TSource>& array, Selector selector1) {
    Sort(array, selector1);
    std::reverse(array.begin(), array.end());
  }
  // The first element whose key equals the smallest (largest) key; throws for an empty sequence.
  template <class TSource, class Selector>
  static const TSource& FindMin(const std::vector<TSource>& self, Selector selector) {
    return FindExtreme(self, selector, true);
  }
  template <class TSource, class Selector>
  static const TSource& FindMax(const std::vector<TSource>& self, Selector selector) {
    return FindExtreme(self, selector, false);
  }
  template <class Map, class Act>
  static void Remove(Map& self, const typename Map::key_type& key, Act act) {
    auto it = self.find(key);
    if (it == self.end()) return;
    act(it->second);
    self.erase(key);
  }
  template <class Map, class Act>
  static void SafeCall(Map& self, const typename Map::key_type& key, Act act) {
    auto it = self.find(key);
    if (it != self.end()) act(it->second);
  }

  // ---- Plane turning ----
  // Rotates about +z towards target: atan2 of the offset in degrees, less GetForwardDiffPoint.
  static void LookAt2D(const engine::Ref<engine::Transform>& self, engine::Vector3 target, engine::Vector2 forward);
  static void LookAt2D(const engine::Ref<engine::Transform>& self, const engine::Ref<engine::Transform>& target,
                       engine::Vector2 forward);
  // 90 when forward is exactly (0, 1), else 0.
  static float GetForwardDiffPoint(engine::Vector2 forward) { return forward == engine::Vector2{0, 1} ? 90.0f : 0.0f; }

  // ---- Transform arithmetic: every operation word with every target word and component letter ----
  ZEFRA_TRANSFORM_ARITHMETIC

 private:
  template <class TSource, class Selector>
  static const TSource& FindExtreme(const std::vector<TSource>& self, Selector selector, bool smallest) {
    if (self.empty()) throw std::invalid_argument("Sequence contains no elements");
    auto key = selector(self.front());
    for (const auto& e : self) {
      auto k = selector(e);
      if (smallest ? k < key : key < k) key = k;
    }
    for (const auto& e : self)
      if (selector(e) == key) return e;
    return self.front();
  }
};
