#pragma once
// Marks that tell a component editor how to show fields. They carry a few settings and change nothing
// at run time; a build without an editor needs only the classes and their fields.
#include <string>
#include <utility>
#include <vector>

struct LayerAttribute {};
struct TagAttribute {};
struct MinMaxRangeAttribute {
  MinMaxRangeAttribute(float minLimit_, float maxLimit_) : minLimit(minLimit_), maxLimit(maxLimit_) {}
  float minLimit;
  float maxLimit;
};
struct PulldownAttribute {
  explicit PulldownAttribute(std::vector<std::string> names_) : names(std::move(names_)) {}
  std::vector<std::string> names;
};
struct ReorderableListAttribute {
  ReorderableListAttribute() = default;
  explicit ReorderableListAttribute(std::string name) : attributeName(std::move(name)) {}
  std::string attributeName;  // empty with the constructor without arguments
};
struct BeginDisableAttribute {};
struct EndDisableAttribute {};
struct CompactAttribute {};
struct DisappearAttachedFieldAttribute {};

// A list that the editor shows reorderable. Value() gives the list itself (no check, no copy).
template <class T>
class cReorderableList {
 public:
  std::vector<T>& Value() { return m_List; }
  const std::vector<T>& Value() const { return m_List; }
  void SetValue(std::vector<T> list) { m_List = std::move(list); }
  std::vector<T> m_List;
};
