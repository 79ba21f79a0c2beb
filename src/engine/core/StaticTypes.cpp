/*
 * Maps type names to a maker and at most one instance; registering stores only the maker, and a
 * lookup runs it when no instance exists yet.
 */
#include "engine/core/StaticTypes.h"

#include <map>
#include <string>

#include "engine/core/Object.h"

namespace engine {

namespace {

struct Entry {
  std::function<std::unique_ptr<Object>()> make;
  std::unique_ptr<Object> instance;
};

// A function-local static is built on first use, so registrations during other files' static
// initialisation find it ready.
std::map<std::string, Entry, std::less<>>& Entries() {
  static std::map<std::string, Entry, std::less<>> entries;
  return entries;
}

}  // namespace

bool RegisterStaticType(std::string_view typeName, std::function<std::unique_ptr<Object>()> make) {
  Entries()[std::string(typeName)].make = std::move(make);
  return true;
}

Object* StaticInstance(std::string_view typeName) {
  auto it = Entries().find(typeName);
  if (it == Entries().end()) return nullptr;
  if (!it->second.instance && it->second.make) it->second.instance = it->second.make();
  return it->second.instance.get();
}

}  // namespace engine
