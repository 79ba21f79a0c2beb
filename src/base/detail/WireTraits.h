#pragma once
// Type classification shared by the JSON and MessagePack mappers.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/Record.h"

namespace base::wire {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T>
struct IsPointer : std::false_type {};
template <class T>
struct IsPointer<std::unique_ptr<T>> : std::true_type {};
template <class T>
struct IsPointer<std::shared_ptr<T>> : std::true_type {};

template <class T>
inline constexpr bool kInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// Calls f(member) for the member named `key`; false when the record has none.
template <class T, class F>
bool VisitMember(T& obj, std::string_view key, F&& f) {
  bool found = false;
  std::apply([&](const auto&... m) { ((!found && m.name == key ? (found = true, f(obj.*(m.pointer)), 0) : 0), ...); },
             T::Members());
  return found;
}

// A position inside the value being read, for error messages: "resultData.newsList[2].title".
struct Path {
  const Path* parent = nullptr;
  std::string_view key;
  std::size_t index = 0;
  bool isIndex = false;
  std::string ToString() const {
    std::string s = parent ? parent->ToString() : std::string();
    if (isIndex)
      s += "[" + std::to_string(index) + "]";
    else if (!key.empty())
      s += (s.empty() ? "" : ".") + std::string(key);
    return s;
  }
};

}  // namespace base::wire
