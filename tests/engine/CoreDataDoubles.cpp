// Test-only stand-ins; see CoreDataDoubles.h.
#pragma clang diagnostic ignored "-Wkeyword-macro"
#define private public  // the registry stand-in fills TypeInfo directly
#include "engine/core/Reflect.h"
#undef private

#include <deque>
#include <map>
#include <mutex>

#include "engine/core/Asset.h"
#include "engine/core/CrashReports.h"
#include "engine/core/Internal.h"
#include "engine/render/Renderer.h"
#include "engine/CoreDataDoubles.h"

namespace engine {

namespace {
// A deque never moves its elements when it grows at the end, so TypeInfo addresses already handed
// out, including base_ links, stay valid. The function-local static is built on first use, which
// lets registrations run during static initialisation in whatever order.
std::deque<TypeInfo>& Types() {
  static std::deque<TypeInfo> types;
  return types;
}
std::map<std::string, doubles::SceneBuilder>& Scenes() {
  static std::map<std::string, doubles::SceneBuilder> scenes;
  return scenes;
}
// Guards reports; lock it around every access.
std::mutex reportMutex;
std::vector<CrashReport> reports;
}  // namespace

namespace detail {
// Only the name is set here; the caller fills in the rest through the returned reference. Names
// are not checked for duplicates, and Find returns the earliest.
TypeInfo& NewType(std::string_view name) {
  Types().emplace_back();
  Types().back().name_ = std::string(name);
  return Types().back();
}
}  // namespace detail

// Types are compared by address along the base chain, and a type counts as its own base.
bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base_)
    if (t == &other) return true;
  return false;
}
// The most derived type is searched first, so its field hides a base field of the same name.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
  for (const TypeInfo* t = this; t; t = t->base_)
    for (auto& f : t->fields_)
      if (f.name == name) return &f;
  return nullptr;
}
const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
  for (const TypeInfo* t = this; t; t = t->base_)
    for (auto& o : t->operations_)
      if (o.name == name) return &o;
  return nullptr;
}
const TypeInfo* TypeInfo::Find(std::string_view name) {
  for (auto& t : Types())
    if (t.name_ == name) return &t;
  return nullptr;
}
std::vector<const TypeInfo*> TypeInfo::All() {
  std::vector<const TypeInfo*> out;
  for (auto& t : Types()) out.push_back(&t);
  return out;
}

// Returns false only for an unknown operation and then leaves result untouched. Pass null to
// discard the value.
bool CallByName(Object& object, std::string_view operation, const Value& argument, Value* result) {
  const OperationInfo* op = object.Type().FindOperation(operation);
  if (!op) return false;
  Value r = op->invoke(object.Type().Cast(&object), argument);
  if (result) *result = r;
  return true;
}

// List takes the lock itself. Holding reportMutex here as well would lock a non-recursive mutex
// twice.
bool CrashReports::Exists() { return !List().empty(); }
// Hands out a copy, so callers can walk it without the lock.
std::vector<CrashReport> CrashReports::List() {
  std::lock_guard lock(reportMutex);
  return reports;
}
void CrashReports::Add(const std::string& text) {
  std::lock_guard lock(reportMutex);
  reports.push_back({text, ""});
}
void CrashReports::RemoveAll() {
  std::lock_guard lock(reportMutex);
  reports.clear();
}

void Resources::UnloadUnused() {}

namespace internal {
bool SceneExists(std::string_view name) { return Scenes().count(std::string(name)) > 0; }
// The node carries nothing but the scene's name, which BuildScene uses as its key to run the
// registered builder.
std::shared_ptr<const DataNode> ReadScene(std::string_view name) {
  auto node = std::make_shared<DataNode>();
  node->kind = DataNode::Kind::Scalar;
  node->scalar = std::string(name);
  return node;
}
// at() throws for a name that was not registered, so check SceneExists first.
std::vector<std::unique_ptr<SceneObject>> BuildScene(const DataNode& data) { return Scenes().at(data.scalar)(); }
}  // namespace internal

}  // namespace engine

namespace doubles {
// Registering a name again replaces its earlier builder.
void RegisterScene(const std::string& name, SceneBuilder builder) { engine::Scenes()[name] = std::move(builder); }
int CrashReportCount() { return static_cast<int>(engine::CrashReports::List().size()); }
}  // namespace doubles
