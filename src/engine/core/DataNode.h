#pragma once
// The tree that scene data, templates, state machines and settings are read into, with the file and
// line of every node so that every complaint about an asset can point at it.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct SourceLocation {
  std::shared_ptr<const std::string> file;  // resource path or file name
  int line = 0;                             // 1-based; 0 when unknown
  std::string ToString() const;             // "Scenes/Home.yaml:12"
};

// An asset that cannot be used as written. what() starts with "file:line: ".
class DataError : public std::runtime_error {
 public:
  DataError(const SourceLocation& where, const std::string& message);
  const SourceLocation where;
};

class DataNode {
 public:
  enum class Kind { Null, Scalar, Sequence, Map };
  struct Entry;

  Kind kind = Kind::Null;
  std::string scalar;           // Scalar
  std::vector<DataNode> items;  // Sequence
  std::vector<Entry> entries;   // Map, in file order
  SourceLocation where;
  bool quoted = false;  // a scalar written in quotes is always a string

  bool IsNull() const { return kind == Kind::Null; }
  bool IsScalar() const { return kind == Kind::Scalar; }
  bool IsSequence() const { return kind == Kind::Sequence; }
  bool IsMap() const { return kind == Kind::Map; }

  const DataNode* Find(std::string_view key) const;
  DataNode* Find(std::string_view key);
  // The entry, or a DataError naming the missing key.
  const DataNode& At(std::string_view key) const;
  DataNode& Set(std::string_view key, DataNode value);  // replaces or appends

  // Scalar conversions; a DataError at this node when the text is not of that kind.
  bool AsBool() const;
  long long AsInt() const;
  double AsDouble() const;
  const std::string& AsString() const;
  std::vector<float> AsFloats() const;  // a sequence of numbers

  [[noreturn]] void Fail(const std::string& message) const;

  static DataNode MakeScalar(std::string text, SourceLocation where = {});
};

struct DataNode::Entry {
  std::string key;
  DataNode value;
};

// Reads YAML text; errors carry the file name and line. A key written twice in one map is an error,
// unless `keepRepeatedKeys`: then both entries are kept in file order (Find gives the first), for
// readers whose format says the first occurrence wins.
DataNode ParseYaml(std::string_view text, const std::string& fileName, bool keepRepeatedKeys = false);

}  // namespace engine
