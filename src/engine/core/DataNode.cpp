/*
 * Turns YAML text into a tree of nodes that remember their file and line, and reads typed values
 * back out of it. ParseYaml has yaml-cpp parse the text, then Convert copies the result
 * recursively into DataNodes that share one file name string. Scalars stay text until a reader
 * asks for a bool, number or string; a failed conversion goes through Fail, which throws a
 * DataError at that node. Exceptions from yaml-cpp are rethrown as DataError, so callers meet one
 * error type for bad data.
 */
#include "engine/core/DataNode.h"

#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <system_error>

namespace engine {

std::string SourceLocation::ToString() const {
  std::string text = file ? *file : std::string("<data>");
  if (line > 0) text += ":" + std::to_string(line);
  return text;
}

DataError::DataError(const SourceLocation& where_, const std::string& message)
    : std::runtime_error(where_.ToString() + ": " + message), where(where_) {}

// A linear scan in entry order. A node without entries gives nullptr, not an error; At is the
// variant that throws.
const DataNode* DataNode::Find(std::string_view key) const {
  for (const auto& e : entries)
    if (e.key == key) return &e.value;
  return nullptr;
}

DataNode* DataNode::Find(std::string_view key) {
  for (auto& e : entries)
    if (e.key == key) return &e.value;
  return nullptr;
}

const DataNode& DataNode::At(std::string_view key) const {
  if (!IsMap()) Fail("expected a map with '" + std::string(key) + "'");
  if (const DataNode* found = Find(key)) return *found;
  Fail("missing '" + std::string(key) + "'");
}

// A null node becomes a map on its first Set, so a tree can be built from default nodes. The
// returned reference points into the entries vector, so a later Set that appends can invalidate
// it.
DataNode& DataNode::Set(std::string_view key, DataNode value) {
  if (kind == Kind::Null) kind = Kind::Map;
  if (DataNode* found = Find(key)) return *found = std::move(value);
  entries.push_back({std::string(key), std::move(value)});
  return entries.back().value;
}

void DataNode::Fail(const std::string& message) const { throw DataError(where, message); }

namespace {

std::string Shown(const DataNode& node) {
  switch (node.kind) {
    case DataNode::Kind::Null:
      return "nothing";
    case DataNode::Kind::Sequence:
      return "a list";
    case DataNode::Kind::Map:
      return "a map";
    case DataNode::Kind::Scalar:
      break;
  }
  return (node.quoted ? "text '" : "'") + node.scalar + "'";
}

}  // namespace

// Just these spellings pass: yes, 1 and a quoted "true" are all errors.
bool DataNode::AsBool() const {
  if (IsScalar() && !quoted) {
    if (scalar == "true" || scalar == "True" || scalar == "TRUE") return true;
    if (scalar == "false" || scalar == "False" || scalar == "FALSE") return false;
  }
  Fail("expected true or false, not " + Shown(*this));
}

// The sign and the 0x prefix are stripped by hand, since from_chars takes neither for an unsigned
// value. "-0x10" sets negative, then base 16, reads the magnitude 16 and returns -16.
long long DataNode::AsInt() const {
  if (IsScalar() && !quoted && !scalar.empty()) {
    std::string_view text = scalar;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
      negative = text[0] == '-';
      text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      base = 16;
      text.remove_prefix(2);
    }
    unsigned long long magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error == std::errc::result_out_of_range) Fail("the number " + scalar + " is too large");
    // from_chars stops at the first character it can't use, so the end check is what rejects
    // "12px".
    if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
      constexpr unsigned long long limit = 9223372036854775807ULL;
      // Negative numbers reach one further: 9223372036854775808 passes only with a minus sign.
      // That value is returned as a constant, because it doesn't fit a long long before negation.
      if (magnitude > limit + (negative ? 1 : 0)) Fail("the number " + scalar + " is too large");
      if (negative)
        return magnitude == limit + 1 ? static_cast<long long>(-9223372036854775807LL - 1)
                                      : -static_cast<long long>(magnitude);
      return static_cast<long long>(magnitude);
    }
  }
  Fail("expected a whole number, not " + Shown(*this));
}

double DataNode::AsDouble() const {
  if (IsScalar() && !quoted && !scalar.empty()) {
    std::string_view text = scalar;
    // from_chars accepts a leading minus but not a plus.
    if (text[0] == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan"; isfinite turns them away, and they end at the last
    // Fail.
    if (error == std::errc() && end == text.data() + text.size() && std::isfinite(value)) return value;
    if (error == std::errc::result_out_of_range) Fail("the number " + scalar + " is out of range");
  }
  Fail("expected a number, not " + Shown(*this));
}

const std::string& DataNode::AsString() const {
  // A null node reads as empty text, so a key written without a value is accepted here, unlike in
  // the other conversions.
  if (IsScalar() || IsNull()) return scalar;
  Fail("expected text, not " + Shown(*this));
}

std::vector<float> DataNode::AsFloats() const {
  if (!IsSequence()) Fail("expected a list of numbers, not " + Shown(*this));
  std::vector<float> out;
  out.reserve(items.size());
  for (const auto& item : items) {
    double v = item.AsDouble();
    // The bound is the largest finite float. Failing on the item, not the list, reports the line
    // of the bad element.
    if (std::fabs(v) > 3.4028234663852886e38) item.Fail("the number " + item.scalar + " is out of range");
    out.push_back(static_cast<float>(v));
  }
  return out;
}

DataNode DataNode::MakeScalar(std::string text, SourceLocation where) {
  DataNode node;
  node.kind = Kind::Scalar;
  node.scalar = std::move(text);
  node.where = std::move(where);
  return node;
}

namespace {

constexpr int kMaxDepth = 200;  // deeper nesting is certainly a mistake, and would exhaust the stack

DataNode Convert(const YAML::Node& in, const std::shared_ptr<const std::string>& file, int fallbackLine, int depth,
                 bool keepRepeatedKeys) {
  DataNode out;
  out.where.file = file;
  const YAML::Mark mark = in.Mark();
  // yaml-cpp counts lines from 0 and gives a negative line when it has no position; the enclosing
  // node's or key's line then stands in.
  out.where.line = mark.line >= 0 ? mark.line + 1 : fallbackLine;
  if (depth > kMaxDepth) out.Fail("nested too deeply");
  switch (in.Type()) {
    case YAML::NodeType::Undefined:
    case YAML::NodeType::Null:
      out.kind = DataNode::Kind::Null;
      break;
    case YAML::NodeType::Scalar:
      out.kind = DataNode::Kind::Scalar;
      out.scalar = in.Scalar();
      // yaml-cpp tags plain scalars "?" and quoted or block scalars "!".
      out.quoted = in.Tag() == "!";
      break;
    case YAML::NodeType::Sequence:
      out.kind = DataNode::Kind::Sequence;
      out.items.reserve(in.size());
      for (const auto& item : in) out.items.push_back(Convert(item, file, out.where.line, depth + 1, keepRepeatedKeys));
      break;
    case YAML::NodeType::Map:
      out.kind = DataNode::Kind::Map;
      out.entries.reserve(in.size());
      for (const auto& pair : in) {
        DataNode key = Convert(pair.first, file, out.where.line, depth + 1, keepRepeatedKeys);
        if (!key.IsScalar()) key.Fail("a key must be plain text");
        // Checked before the value is converted, so the error points at the second occurrence of
        // the key.
        if (!keepRepeatedKeys && out.Find(key.scalar)) key.Fail("duplicate key '" + key.scalar + "'");
        DataNode value = Convert(pair.second, file, key.where.line, depth + 1, keepRepeatedKeys);
        // An empty value has no position of its own; it sits on its key's line.
        if (value.IsNull()) value.where.line = key.where.line;
        out.entries.push_back({std::move(key.scalar), std::move(value)});
      }
      break;
  }
  return out;
}

}  // namespace

DataNode ParseYaml(std::string_view text, const std::string& fileName, bool keepRepeatedKeys) {
  auto file = std::make_shared<const std::string>(fileName);
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    throw DataError(SourceLocation{file, e.mark.line >= 0 ? e.mark.line + 1 : 0}, e.msg);
  }
  // Walking the nodes can throw from yaml-cpp as well. A DataError from Convert is not a
  // YAML::Exception and passes through with its own position.
  try {
    DataNode node = Convert(root, file, 1, 0, keepRepeatedKeys);
    if (node.IsNull()) node.where.line = 1;
    return node;
  } catch (const YAML::Exception& e) {
    throw DataError(SourceLocation{file, e.mark.line >= 0 ? e.mark.line + 1 : 0}, e.msg);
  }
}

}  // namespace engine
