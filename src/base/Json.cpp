/*
 * Parses JSON text into an nlohmann tree, hands out typed read-only views of its nodes, and writes
 * strings and numbers in the wire form. The tree stays behind an untyped pointer, so users of the
 * header do not need the library. Parse checks size and nesting first and then keeps the tree on
 * the heap; Root gives the first view, and At, Find and ForEachEntry lead on to child nodes.
 * Accessors test the node's type before touching it and fall back to an empty value, because
 * get_ref throws on a mismatch.
 */
#include "base/Json.h"

#include <nlohmann/json.hpp>

#include "base/Utf.h"

namespace base {

using nlohmann::json;

namespace {
const json& Node(const void* p) { return *static_cast<const json*>(p); }
// Static, so the view that At returns for a bad index does not depend on a document's life.
const json kNull;
}  // namespace

JsonValue::Kind JsonValue::GetKind() const {
  if (!node_) return Kind::Null;
  switch (Node(node_).type()) {
    case json::value_t::boolean:
      return Kind::Bool;
    case json::value_t::number_integer:
      return Kind::Integer;
    case json::value_t::number_unsigned:
      return Kind::Unsigned;
    case json::value_t::number_float:
      return Kind::Float;
    case json::value_t::string:
      return Kind::String;
    case json::value_t::array:
      return Kind::Array;
    case json::value_t::object:
      return Kind::Object;
    // Takes in null and the library's types that have no Kind here.
    default:
      return Kind::Null;
  }
}

bool JsonValue::AsBool() const { return node_ && Node(node_).is_boolean() && Node(node_).get_ref<const bool&>(); }

std::int64_t JsonValue::AsInteger() const {
  if (!node_) return 0;
  const json& n = Node(node_);
  // is_number_integer() is also true for unsigned nodes, and the parser stores 5 as unsigned but
  // -5 as signed. Without the second test, get_ref would throw for 5.
  if (n.is_number_integer() && !n.is_number_unsigned()) return n.get_ref<const json::number_integer_t&>();
  if (n.is_number_unsigned()) {
    const auto u = n.get_ref<const json::number_unsigned_t&>();
    // A value above INT64_MAX is clamped, since a plain cast would turn it negative.
    return u <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(u) : INT64_MAX;
  }
  return 0;
}

std::uint64_t JsonValue::AsUnsigned() const {
  if (!node_) return 0;
  const json& n = Node(node_);
  if (n.is_number_unsigned()) return n.get_ref<const json::number_unsigned_t&>();
  if (n.is_number_integer()) {
    const auto i = n.get_ref<const json::number_integer_t&>();
    // A negative number gives 0; a plain cast would make 2^64 - 1 out of -1.
    return i >= 0 ? static_cast<std::uint64_t>(i) : 0;
  }
  return 0;
}

double JsonValue::AsDouble() const {
  if (!node_) return 0;
  const json& n = Node(node_);
  if (n.is_number_float()) return n.get_ref<const json::number_float_t&>();
  if (n.is_number_unsigned()) return static_cast<double>(n.get_ref<const json::number_unsigned_t&>());
  if (n.is_number_integer()) return static_cast<double>(n.get_ref<const json::number_integer_t&>());
  return 0;
}

const std::string& JsonValue::AsString() const {
  static const std::string empty;
  if (!node_ || !Node(node_).is_string()) return empty;
  return Node(node_).get_ref<const std::string&>();
}

std::size_t JsonValue::Size() const {
  if (!node_) return 0;
  const json& n = Node(node_);
  return n.is_array() || n.is_object() ? n.size() : 0;
}

JsonValue JsonValue::At(std::size_t index) const {
  // The library's const operator[] does not check the index, so it has to be checked here.
  if (!node_ || !Node(node_).is_array() || index >= Node(node_).size()) return JsonValue(&kNull);
  return JsonValue(&Node(node_)[index]);
}

bool JsonValue::Find(std::string_view key, JsonValue& out) const {
  if (!node_ || !Node(node_).is_object()) return false;
  const auto& object = Node(node_).get_ref<const json::object_t&>();
  const auto it = object.find(std::string(key));
  if (it == object.end()) return false;
  out = JsonValue(&it->second);
  return true;
}

// Entries come in key order, not in the order of the text, because the library's default object is
// a sorted map.
void JsonValue::ForEachEntry(const std::function<bool(std::string_view, const JsonValue&)>& f) const {
  if (!node_ || !Node(node_).is_object()) return;
  for (const auto& [key, value] : Node(node_).get_ref<const json::object_t&>())
    if (!f(key, JsonValue(&value))) return;
}

struct JsonDocument::Impl {
  json root;
};

JsonDocument::JsonDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;
// Defined here, where Impl is complete: unique_ptr needs the full type to delete it.
JsonDocument::~JsonDocument() = default;
// Moving the document leaves the tree where it is on the heap, so earlier views stay valid while
// the new owner lives. A moved-from document has no tree, and Root must not be called on it.
JsonValue JsonDocument::Root() const { return JsonValue(&impl_->root); }

namespace {

// Nesting depth outside strings, checked before parsing so that no parse or walk goes deep.
bool WithinDepth(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Steps over the escaped character, so that \" does not end the string and a bracket after
      // it still counts as text.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With maxDepth 2, [[1]] passes and [[[1]]] stops at the third bracket.
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

Result<JsonDocument> JsonDocument::Parse(std::string_view text, const JsonReadOptions& options) noexcept {
  try {
    if (text.size() > options.maxBytes)
      return Result<JsonDocument>::Fail("JSON text of " + std::to_string(text.size()) + " bytes is over the limit");
    if (!WithinDepth(text, options.maxDepth)) return Result<JsonDocument>::Fail("JSON nests too deep");
    auto impl = std::make_unique<Impl>();
    impl->root = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (impl->root.is_discarded()) {
      // Parse again with exceptions for the position and reason.
      try {
        (void)json::parse(text.begin(), text.end());
      } catch (const json::exception& e) {
        return Result<JsonDocument>::Fail(std::string("bad JSON: ") + e.what());
      }
      return Result<JsonDocument>::Fail("bad JSON");
    }
    return JsonDocument(std::move(impl));
  } catch (const std::exception& e) {
    return Result<JsonDocument>::Fail(std::string("JSON parsing failed: ") + e.what());
  } catch (...) {
    return Result<JsonDocument>::Fail("JSON parsing failed");
  }
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  const auto unit = [&](unsigned u) {
    out += "\\u";
    out += hex[(u >> 12) & 15];
    out += hex[(u >> 8) & 15];
    out += hex[(u >> 4) & 15];
    out += hex[u & 15];
  };
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x20 && c <= 0x7E) {
      if (c == '"' || c == '\\') out += '\\';
      out += static_cast<char>(c);
      ++pos;
      continue;
    }
    switch (c) {
      case '\b':
        out += "\\b";
        ++pos;
        continue;
      case '\t':
        out += "\\t";
        ++pos;
        continue;
      case '\n':
        out += "\\n";
        ++pos;
        continue;
      case '\f':
        out += "\\f";
        ++pos;
        continue;
      case '\r':
        out += "\\r";
        ++pos;
        continue;
      default:
        break;
    }
    // Ill-formed UTF-8 is written as U+FFFD, so the output is always valid JSON.
    const char32_t cp = DecodeUtf8(text, pos).value_or(kReplacementCharacter);
    // Beyond U+FFFF a character takes two units. U+1F600 less 0x10000 is 0xF600: its upper bits
    // 0x3D give D83D and its low ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  out += '"';
}

void AppendJsonNumber(std::string& out, std::int64_t value) {
  // A 64-bit integer takes at most 20 characters with its sign, so to_chars cannot run out of
  // room.
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

void AppendJsonNumber(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

void AppendJsonNumber(std::string& out, double value, bool singlePrecision) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[40];
  // to_chars picks the shortest digits that read back to the same value of the given type. The
  // cast matters: 0.1f gives 0.1 as a float but 0.10000000149011612 as a double.
  const auto r = singlePrecision ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                                 : std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view digits(buffer, static_cast<std::size_t>(r.ptr - buffer));
  out += digits;
  // Keep it a fraction on the wire, so that it reads back as a double whatever its size.
  if (digits.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace base
