#pragma once
// Records (base/Record.h) to and from JSON, in the exact wire form of the back-end API.
//
// Writing: compact, keys in record order, every member written. An absent std::optional, pointer or
// optional container is null. Strings keep U+0020..U+007E as they are (with \" and \\), write
// \b \t \n \f \r, and every other character as \uXXXX with upper-case hex UTF-16 units (so the text
// is pure ASCII). Enums are numbers. A non-finite float is written as null.
//
// Reading: one JSON value of the target's shape. Keys are matched exactly; unknown keys are skipped
// with their values; missing keys leave members as a new T{} has them; a later duplicate key wins.
// Numbers are strict: an integer member takes only an integer within its range; a double or float
// member takes a number with fraction or exponent, or an integer within the 32-bit range. bool takes
// true/false, strings take strings, records take objects, vectors take arrays. null sets an
// optional or pointer to absent and is an error elsewhere; with `nullAsZero` (how the server's
// replies are read) every null value reads as the number 0 instead, while the letters "null" inside
// strings and keys stay as they are. Anything else - wrong types, bad or truncated JSON, text that is
// not UTF-8, input beyond the size or depth limits - is an error result; nothing throws.
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "base/detail/WireTraits.h"

namespace base {

struct JsonReadOptions {
  bool nullAsZero = false;
  std::size_t maxBytes = 16u << 20;
  int maxDepth = 128;  // nesting of arrays and objects
};

// A read-only view into a parsed document; valid while the document lives.
class JsonValue {
 public:
  enum class Kind { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
  JsonValue() = default;  // null
  Kind GetKind() const;
  bool IsNull() const { return GetKind() == Kind::Null; }
  // Only for the matching kind (Integer: signed 64-bit; Unsigned: a non-negative integer).
  bool AsBool() const;
  std::int64_t AsInteger() const;
  std::uint64_t AsUnsigned() const;
  double AsDouble() const;  // any number
  const std::string& AsString() const;
  std::size_t Size() const;               // elements of an array, entries of an object
  JsonValue At(std::size_t index) const;  // array element, index < Size()
  // The value of an object's key; false when absent (or not an object).
  bool Find(std::string_view key, JsonValue& out) const;
  // Calls f(key, value) for each entry of an object until f returns false.
  void ForEachEntry(const std::function<bool(std::string_view, const JsonValue&)>& f) const;

 private:
  friend class JsonDocument;
  explicit JsonValue(const void* node) : node_(node) {}
  const void* node_ = nullptr;
};

class JsonDocument {
 public:
  static Result<JsonDocument> Parse(std::string_view text, const JsonReadOptions& options = {}) noexcept;
  JsonValue Root() const;
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;
  ~JsonDocument();

 private:
  struct Impl;
  explicit JsonDocument(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Pieces of the writer, also for callers that assemble JSON themselves.
void AppendJsonString(std::string& out, std::string_view utf8);
void AppendJsonNumber(std::string& out, std::int64_t value);
void AppendJsonNumber(std::string& out, std::uint64_t value);
void AppendJsonNumber(std::string& out, double value, bool singlePrecision = false);

namespace json_detail {

template <class T>
void Write(std::string& out, const T& value) {
  using wire::IsOptional, wire::IsPointer, wire::IsVector, wire::IsStringMap;
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_enum_v<T>) {
    Write(out, static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (wire::kInteger<T>) {
    if constexpr (std::is_signed_v<T>)
      AppendJsonNumber(out, static_cast<std::int64_t>(value));
    else
      AppendJsonNumber(out, static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    AppendJsonNumber(out, static_cast<double>(value), std::is_same_v<T, float>);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    AppendJsonString(out, value);
  } else if constexpr (IsOptional<T>::value || IsPointer<T>::value) {
    if (value)
      Write(out, *value);
    else
      out += "null";
  } else if constexpr (IsVector<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += ',';
      first = false;
      Write(out, item);
    }
    out += ']';
  } else if constexpr (IsStringMap<T>::value) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value) {
      if (!first) out += ',';
      first = false;
      AppendJsonString(out, key);
      out += ':';
      Write(out, item);
    }
    out += '}';
  } else if constexpr (Record<T>) {
    out += '{';
    bool first = true;
    std::apply(
        [&](const auto&... m) {
          ((out += first ? "" : ",", first = false, AppendJsonString(out, m.name), out += ':',
            Write(out, value.*(m.pointer))),
           ...);
        },
        T::Members());
    out += '}';
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this member type");
  }
}

struct Reader {
  const JsonReadOptions& options;
  std::string error;

  bool Fail(const wire::Path& path, std::string_view what, const JsonValue& v) {
    static constexpr const char* kinds[] = {"null",     "a boolean", "an integer", "an integer",
                                            "a number", "a string",  "an array",   "an object"};
    error = (path.parent || !path.key.empty() || path.isIndex ? path.ToString() + ": " : std::string()) + "expected " +
            std::string(what) + ", found " + kinds[static_cast<int>(v.GetKind())];
    return false;
  }

  // Kind with nulls turned into 0 when asked.
  JsonValue::Kind KindOf(const JsonValue& v) const {
    const auto k = v.GetKind();
    return k == JsonValue::Kind::Null && options.nullAsZero ? JsonValue::Kind::Integer : k;
  }

  template <class T>
  bool Read(const JsonValue& v, T& out, const wire::Path& path) {
    using K = JsonValue::Kind;
    using wire::IsOptional, wire::IsPointer, wire::IsVector, wire::IsStringMap;
    const K kind = KindOf(v);
    const bool zero = v.IsNull() && options.nullAsZero;  // a null read as the number 0
    if constexpr (IsOptional<T>::value || IsPointer<T>::value) {
      if (kind == K::Null) {
        out.reset();
        return true;
      }
      std::remove_cvref_t<decltype(*out)> inner{};
      if (!Read(v, inner, path)) return false;
      if constexpr (IsOptional<T>::value)
        out = std::move(inner);
      else
        out.reset(new std::remove_cvref_t<decltype(*out)>(std::move(inner)));
      return true;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (kind != K::Bool) return Fail(path, "true or false", v);
      out = v.AsBool();
      return true;
    } else if constexpr (std::is_enum_v<T>) {
      std::underlying_type_t<T> raw{};
      if (!Read(v, raw, path)) return false;
      out = static_cast<T>(raw);
      return true;
    } else if constexpr (wire::kInteger<T>) {
      if (kind == K::Integer && !zero) {
        const std::int64_t i = v.AsInteger();
        if (std::is_signed_v<T> ? (i >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                                   i <= static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                                : (i >= 0 && static_cast<std::uint64_t>(i) <= std::numeric_limits<T>::max())) {
          out = static_cast<T>(i);
          return true;
        }
      } else if (kind == K::Unsigned) {
        const std::uint64_t u = v.AsUnsigned();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          out = static_cast<T>(u);
          return true;
        }
      } else if (zero) {
        out = 0;
        return true;
      }
      return Fail(path, std::is_signed_v<T> ? "an integer in range" : "a non-negative integer in range", v);
    } else if constexpr (std::is_floating_point_v<T>) {
      if (zero) {
        out = 0;
        return true;
      }
      if (kind == K::Float) {
        out = static_cast<T>(v.AsDouble());
        return true;
      }
      if ((kind == K::Integer || kind == K::Unsigned)) {
        const double d = v.AsDouble();
        if (d >= -2147483648.0 && d <= 2147483647.0) {
          out = static_cast<T>(d);
          return true;
        }
      }
      return Fail(path, "a number (an integer only within 32 bits)", v);
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (kind != K::String) return Fail(path, "a string", v);
      out = v.AsString();
      return true;
    } else if constexpr (IsVector<T>::value) {
      if (kind != K::Array) return Fail(path, "an array", v);
      const std::size_t n = v.Size();
      T items(n);
      for (std::size_t i = 0; i < n; ++i) {
        const wire::Path at{&path, {}, i, true};
        if (!Read(v.At(i), items[i], at)) return false;
      }
      out = std::move(items);
      return true;
    } else if constexpr (IsStringMap<T>::value) {
      if (kind != K::Object) return Fail(path, "an object", v);
      T items;
      bool ok = true;
      v.ForEachEntry([&](std::string_view key, const JsonValue& item) {
        const wire::Path at{&path, key};
        typename T::mapped_type value{};
        ok = Read(item, value, at);
        if (ok) items.insert_or_assign(std::string(key), std::move(value));
        return ok;
      });
      if (!ok) return false;
      out = std::move(items);
      return true;
    } else if constexpr (Record<T>) {
      if (kind != K::Object) return Fail(path, "an object", v);
      T record{};
      bool ok = true;
      std::apply([&](const auto&... m) { ((ok = ok && ReadMember(v, m.name, record.*(m.pointer), path)), ...); },
                 T::Members());
      if (!ok) return false;
      out = std::move(record);
      return true;
    } else {
      static_assert(sizeof(T) == 0, "no JSON form for this member type");
    }
  }

  template <class M>
  bool ReadMember(const JsonValue& object, std::string_view name, M& member, const wire::Path& path) {
    JsonValue value;
    if (!object.Find(name, value)) return true;
    const wire::Path at{&path, name};
    return Read(value, member, at);
  }
};

}  // namespace json_detail

template <class T>
std::string ToJson(const T& value) {
  std::string out;
  json_detail::Write(out, value);
  return out;
}

template <class T>
Result<T> FromJson(std::string_view text, const JsonReadOptions& options = {}) noexcept {
  try {
    auto doc = JsonDocument::Parse(text, options);
    if (!doc) return Error{doc.error()};
    json_detail::Reader reader{options, {}};
    T value{};
    if (!reader.Read(doc->Root(), value, wire::Path{})) return Error{reader.error};
    return value;
  } catch (const std::exception& e) {
    return Result<T>::Fail(std::string("JSON reading failed: ") + e.what());
  } catch (...) {
    return Result<T>::Fail("JSON reading failed");
  }
}

}  // namespace base
