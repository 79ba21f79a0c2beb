#pragma once
// Array construction and comparison, deep copies of records through their MessagePack form, and
// type lookup by name.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/MsgPack.h"
#include "engine/core/Reflect.h"

namespace tvq {

struct Ary {
  template <class T>
  static void Fill(std::vector<T>& array, const T& value) {
    for (auto& e : array) e = value;
  }
  // Every element equal to value (for shared objects: the same object).
  template <class T>
  static bool IsFill(const std::vector<T>& array, const T& value) {
    for (const auto& e : array)
      if (!(e == value)) return false;
    return true;
  }
  static bool IsEqual(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) { return a == b; }
  template <class T>
  static std::vector<T> New(std::size_t n) {
    return std::vector<T>(n);
  }
  template <class T>
  static std::vector<std::vector<T>> New(std::size_t y, std::size_t x) {
    return std::vector<std::vector<T>>(y, std::vector<T>(x));
  }
  // n new data assets of kind T.
  template <class T>
  static std::vector<std::shared_ptr<T>> NewDataAsset(std::size_t n) {
    std::vector<std::shared_ptr<T>> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(std::make_shared<T>());
    return out;
  }
};

struct JagAry {
  template <class T>
  static std::vector<std::vector<T>> New(std::size_t y, std::size_t x) {
    return std::vector<std::vector<T>>(y, std::vector<T>(x));
  }
};

// Binary form of a record (its MessagePack bytes).
struct Serialize {
  template <class T>
  static std::optional<std::vector<std::uint8_t>> Encode(const T& object) {
    try {
      return base::ToMsgPack(object);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  // Throws std::invalid_argument when the bytes are not such a record.
  template <class T>
  static T Decode(std::span<const std::uint8_t> bytes) {
    auto result = base::FromMsgPack<T>(bytes);
    if (!result) throw std::invalid_argument(result.error());
    return std::move(result).value();
  }
  template <class T>
  static T Clone(const T& object) {
    auto bytes = base::ToMsgPack(object);
    return Decode<T>(bytes);
  }
};

struct TYPE {
  // A registered type by its exact name; null when none.
  static const engine::TypeInfo* GetTypeFromName(std::string_view name) { return engine::TypeInfo::Find(name); }
  static const engine::TypeInfo* GetTypeFromName(std::string_view name,
                                                 const std::vector<const engine::TypeInfo*>& types) {
    for (const auto* t : types)
      if (t && t->Name() == name) return t;
    return nullptr;
  }
};

}  // namespace tvq
