#pragma once
// Records (base/Record.h) to and from MessagePack, byte for byte as the save file and the content
// catalogue store them, so that another implementation reads ours and we read theirs.
//
// Writing: a record is a map of its members in declaration order, keyed by member name. Signed
// integers take the smallest signed form (positive fixnum, negative fixnum, int 8/16/32/64: 200 is
// D1 00 C8), unsigned ones the smallest unsigned form; float is float 32, double float 64; strings
// use the raw headers A0-BF, DA, DB (never D9); an absent optional or pointer is nil; vectors
// (byte vectors too) are arrays; std::map<std::string, T> is a map; an enum is {"value__": n}.
//
// Reading: one value from the start of the bytes (what follows is ignored). Entries are matched by
// key; a key the record lacks is an error; members without entries keep their T{} values. Integers
// in any form are taken when they fit the member; a float member takes any number; an enum takes
// {"value__": n} or a plain integer of up to 32 bits; nil empties an optional or pointer and leaves
// a string, vector, map or record member empty, and is an error for numbers and bools. Strings
// must be UTF-8. Truncated, malformed, over-large or too deeply nested input is an error result;
// nothing throws and nothing reads past the input.
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "base/detail/WireTraits.h"

namespace base {

// Writes MessagePack values in the forms above.
class MsgPackWriter {
 public:
  explicit MsgPackWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Nil();
  void Bool(bool value);
  void Int(std::int64_t value);
  void UInt(std::uint64_t value);
  void Float(float value);
  void Double(double value);
  void String(std::string_view utf8);
  void ArrayHeader(std::uint32_t count);
  void MapHeader(std::uint32_t count);

 private:
  std::vector<std::uint8_t>& out_;
};

// Pulls MessagePack values from a byte span; every call checks the bounds. After the first failure
// every call fails, and Error() says what went wrong.
class MsgPackReader {
 public:
  enum class Type { Nil, Bool, Integer, Float, String, Binary, Array, Map, Extension, Bad, End };
  explicit MsgPackReader(std::span<const std::uint8_t> bytes, int maxDepth = 64) : bytes_(bytes), maxDepth_(maxDepth) {}

  Type Peek() const;
  bool TryNil();  // consumes a nil when there is one
  bool ReadBool(bool& out);
  // Integers of any form, checked against the target's range.
  bool ReadInt(std::int64_t& out);
  bool ReadUInt(std::uint64_t& out);
  // Floats and integers.
  bool ReadDouble(double& out);
  // A string (or binary) whose bytes are valid UTF-8 when `utf8`.
  bool ReadString(std::string& out, bool utf8 = true);
  // The counts are checked against the bytes left, so no caller reserves more than the input holds.
  bool ReadArrayHeader(std::uint32_t& count);
  bool ReadMapHeader(std::uint32_t& count);
  bool Skip();  // one whole value, iteratively

  // Nesting, for readers of recursive shapes.
  bool Enter();
  void Leave() { --depth_; }

  // Records the first failure; always false.
  bool Fail(std::string message);
  // Names the member in which the failure happened, innermost first; always false.
  bool AddPath(std::string_view key);
  bool Failed() const { return failed_; }
  std::string Error() const { return path_.empty() ? error_ : path_ + ": " + error_; }
  std::size_t Offset() const { return pos_; }

 private:
  bool Need(std::size_t n);
  std::uint64_t BigEndian(std::size_t n);
  bool ReadLength(std::uint8_t tag, std::uint64_t& length, bool& isString);

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  int maxDepth_;
  bool failed_ = false;
  std::string error_;
  std::string path_;
};

namespace msgpack_detail {

template <class T>
void Write(MsgPackWriter& w, const T& value) {
  using wire::IsOptional, wire::IsPointer, wire::IsVector, wire::IsStringMap;
  if constexpr (std::is_same_v<T, bool>) {
    w.Bool(value);
  } else if constexpr (std::is_enum_v<T>) {
    w.MapHeader(1);
    w.String("value__");
    Write(w, static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (wire::kInteger<T>) {
    if constexpr (std::is_signed_v<T>)
      w.Int(value);
    else
      w.UInt(value);
  } else if constexpr (std::is_same_v<T, float>) {
    w.Float(value);
  } else if constexpr (std::is_same_v<T, double>) {
    w.Double(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    w.String(value);
  } else if constexpr (IsOptional<T>::value || IsPointer<T>::value) {
    if (value)
      Write(w, *value);
    else
      w.Nil();
  } else if constexpr (IsVector<T>::value) {
    w.ArrayHeader(static_cast<std::uint32_t>(value.size()));
    for (const auto& item : value) Write(w, item);
  } else if constexpr (IsStringMap<T>::value) {
    w.MapHeader(static_cast<std::uint32_t>(value.size()));
    for (const auto& [key, item] : value) {
      w.String(key);
      Write(w, item);
    }
  } else if constexpr (Record<T>) {
    w.MapHeader(static_cast<std::uint32_t>(MemberCount<T>()));
    std::apply([&](const auto&... m) { ((w.String(m.name), Write(w, value.*(m.pointer))), ...); }, T::Members());
  } else {
    static_assert(sizeof(T) == 0, "no MessagePack form for this member type");
  }
}

template <class T>
bool ReadInteger(MsgPackReader& r, T& out) {
  if constexpr (std::is_signed_v<T>) {
    std::int64_t v = 0;
    if (!r.ReadInt(v)) return false;
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
      return r.Fail("integer " + std::to_string(v) + " out of range");
    out = static_cast<T>(v);
  } else {
    std::uint64_t v = 0;
    if (!r.ReadUInt(v)) return false;
    if (v > std::numeric_limits<T>::max()) return r.Fail("integer " + std::to_string(v) + " out of range");
    out = static_cast<T>(v);
  }
  return true;
}

template <class T>
bool Read(MsgPackReader& r, T& out) {
  using wire::IsOptional, wire::IsPointer, wire::IsVector, wire::IsStringMap;
  using Type = MsgPackReader::Type;
  if constexpr (IsOptional<T>::value || IsPointer<T>::value) {
    if (r.TryNil()) {
      out.reset();
      return true;
    }
    std::remove_cvref_t<decltype(*out)> inner{};
    if (!Read(r, inner)) return false;
    if constexpr (IsOptional<T>::value)
      out = std::move(inner);
    else
      out.reset(new std::remove_cvref_t<decltype(*out)>(std::move(inner)));
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    return r.ReadBool(out);
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    U raw{};
    if (r.Peek() == Type::Map) {
      std::uint32_t n = 0;
      std::string key;
      if (!r.ReadMapHeader(n)) return false;
      if (n != 1) return r.Fail("an enumeration map must have one entry");
      if (!r.ReadString(key)) return false;
      if (key != "value__") return r.Fail("an enumeration map has the key \"" + key + "\", not \"value__\"");
      if (!ReadInteger(r, raw)) return false;
    } else {
      std::int64_t v = 0;
      if (!r.ReadInt(v)) return false;
      if (v < INT32_MIN || v > UINT32_MAX) return r.Fail("an enumeration must be given in 32 bits");
      if ((std::is_signed_v<U> && (v < std::numeric_limits<U>::min() || v > std::numeric_limits<U>::max())) ||
          (!std::is_signed_v<U> && (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<U>::max())))
        return r.Fail("enumeration value out of range");
      raw = static_cast<U>(v);
    }
    out = static_cast<T>(raw);
    return true;
  } else if constexpr (wire::kInteger<T>) {
    return ReadInteger(r, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    double v = 0;
    if (!r.ReadDouble(v)) return false;
    out = static_cast<T>(v);
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (r.TryNil()) {
      out.clear();
      return true;
    }
    return r.ReadString(out);
  } else if constexpr (IsVector<T>::value) {
    T items;
    if (r.TryNil()) {
      out = std::move(items);
      return true;
    }
    if constexpr (std::is_same_v<typename T::value_type, std::uint8_t>) {
      if (r.Peek() == Type::Binary) {
        std::string raw;
        if (!r.ReadString(raw, false)) return false;
        out.assign(raw.begin(), raw.end());
        return true;
      }
    }
    std::uint32_t n = 0;
    if (!r.ReadArrayHeader(n) || !r.Enter()) return false;
    items.resize(n);
    for (auto& item : items)
      if (!Read(r, item)) return false;
    r.Leave();
    out = std::move(items);
    return true;
  } else if constexpr (IsStringMap<T>::value) {
    T items;
    if (r.TryNil()) {
      out = std::move(items);
      return true;
    }
    std::uint32_t n = 0;
    if (!r.ReadMapHeader(n) || !r.Enter()) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::string key;
      typename T::mapped_type item{};
      if (!r.ReadString(key) || !Read(r, item)) return false;
      items.insert_or_assign(std::move(key), std::move(item));
    }
    r.Leave();
    out = std::move(items);
    return true;
  } else if constexpr (Record<T>) {
    T record{};
    if (r.TryNil()) {
      out = std::move(record);
      return true;
    }
    std::uint32_t n = 0;
    if (!r.ReadMapHeader(n) || !r.Enter()) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::string key;
      if (!r.ReadString(key)) return false;
      bool ok = true;
      if (!wire::VisitMember(record, key, [&](auto& member) { ok = Read(r, member); }))
        return r.Fail("unknown key \"" + key + "\"");
      if (!ok) return r.AddPath(key);
    }
    r.Leave();
    out = std::move(record);
    return true;
  } else {
    static_assert(sizeof(T) == 0, "no MessagePack form for this member type");
  }
}

}  // namespace msgpack_detail

template <class T>
std::vector<std::uint8_t> ToMsgPack(const T& value) {
  std::vector<std::uint8_t> out;
  MsgPackWriter writer(out);
  msgpack_detail::Write(writer, value);
  return out;
}

// A nil at the top gives an error for a record; read a std::optional<T> to tell "no record" apart.
template <class T>
Result<T> FromMsgPack(std::span<const std::uint8_t> bytes, int maxDepth = 64) noexcept {
  try {
    MsgPackReader reader(bytes, maxDepth);
    T value{};
    if constexpr (Record<T>) {
      if (reader.Peek() == MsgPackReader::Type::Nil)
        return Result<T>::Fail("MessagePack: nil where a record was expected");
    }
    if (!msgpack_detail::Read(reader, value)) return Result<T>::Fail("MessagePack: " + reader.Error());
    return value;
  } catch (const std::exception& e) {
    return Result<T>::Fail(std::string("MessagePack reading failed: ") + e.what());
  } catch (...) {
    return Result<T>::Fail("MessagePack reading failed");
  }
}

}  // namespace base
