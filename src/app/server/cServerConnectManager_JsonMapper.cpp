// The JSON forms of engine value types. API records hold none of them (their members are numbers,
// strings, records and arrays), so the record writer never meets one; these forms are for a value
// written on its own through WriteJsonValue (nothing in the app writes one yet).
#include <cmath>
#include <typeindex>

#include "app/frame/cUnixTimeUtility.h"
#include "app/frame/tvqCsv.h"
#include "app/server/cServerConnectManager.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/ui/Layout.h"

namespace {

using Writer = std::function<void(std::string&, const std::any&)>;
// The table is built on the first call, so it does not depend on the order in which static objects
// start. JsonMapperInitialize fills it and WriteJsonValue looks types up in it; nothing here locks
// it.
std::map<std::type_index, Writer>& Writers() {
  static std::map<std::type_index, Writer> writers;
  return writers;
}

// {"k0": v0, ...}: the values as doubles (V = double) or integers (V = std::int64_t).
template <class V>
void Members(std::string& out, std::initializer_list<std::pair<const char*, V>> members) {
  out += '{';
  bool first = true;
  for (const auto& [name, value] : members) {
    // The comma goes before each member but the first, so there is no trailing comma and an empty
    // list gives {}.
    if (!first) out += ',';
    first = false;
    base::AppendJsonString(out, name);
    out += ':';
    base::AppendJsonNumber(out, value);
  }
  out += '}';
}
// Doubles and Integers name the number type outright, because V cannot be deduced from a nested
// braced list such as {{"x", v.x}}.
void Doubles(std::string& out, std::initializer_list<std::pair<const char*, double>> members) { Members(out, members); }
void Integers(std::string& out, std::initializer_list<std::pair<const char*, std::int64_t>> members) {
  Members(out, members);
}

template <class T>
void Register(void (*write)(std::string&, const T&)) {
  // The key and the cast use the same T, so a writer found by value.type() can cast without
  // throwing. Registering a type twice replaces the earlier writer.
  Writers()[std::type_index(typeid(T))] = [write](std::string& out, const std::any& value) {
    write(out, std::any_cast<const T&>(value));
  };
}

void XYZ(std::string& out, const engine::Vector3& v) { Doubles(out, {{"x", v.x}, {"y", v.y}, {"z", v.z}}); }

}  // namespace

void cServerConnectManager::JsonMapperInitialize() {
  // A table with entries counts as complete, so a second call does nothing. An entry added
  // elsewhere beforehand would keep all of these out.
  if (!Writers().empty()) return;
  // The match is on the exact type: a pointer to a class derived from engine::Object, stored as
  // that type, does not find this entry.
  Register<engine::Object*>(+[](std::string& out, engine::Object* const&) { out += "null"; });
  Register<engine::Ref<engine::SceneObject>>(
      +[](std::string& out, const engine::Ref<engine::SceneObject>&) { out += "null"; });
  // The text of type.name() is up to the compiler, so it is no stable identifier between
  // platforms.
  Register<std::type_index>(
      +[](std::string& out, const std::type_index& type) { base::AppendJsonString(out, type.name()); });
  Register<engine::Quaternion>(+[](std::string& out, const engine::Quaternion& q) {
    Doubles(out, {{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}});
  });
  Register<engine::Vector4>(+[](std::string& out, const engine::Vector4& v) {
    Doubles(out, {{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}});
  });
  Register<engine::Vector2>(
      +[](std::string& out, const engine::Vector2& v) { Doubles(out, {{"x", v.x}, {"y", v.y}}); });
  Register<engine::Vector3>(+[](std::string& out, const engine::Vector3& v) { XYZ(out, v); });
  Register<engine::Color>(+[](std::string& out, const engine::Color& c) {
    Doubles(out, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
  });
  Register<engine::Color32>(+[](std::string& out, const engine::Color32& c) {
    Integers(out, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
  });
  // The outer braces are written by hand because Members takes only numbers, and here each value
  // is an object of its own.
  Register<engine::Bounds>(+[](std::string& out, const engine::Bounds& b) {
    out += "{\"center\":";
    XYZ(out, b.center);
    out += ",\"size\":";
    XYZ(out, b.Size());
    out += '}';
  });
  Register<engine::Rect>(+[](std::string& out, const engine::Rect& r) {
    Doubles(out, {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
  });
  // lround rounds halves away from zero: 2.5 is written as 3 and -2.5 as -3.
  Register<engine::RectOffset>(+[](std::string& out, const engine::RectOffset& r) {
    Integers(out, {{"top", std::lround(r.top)},
                   {"left", std::lround(r.left)},
                   {"bottom", std::lround(r.bottom)},
                   {"right", std::lround(r.right)}});
  });
  Register<base::DateTime>(+[](std::string& out, const base::DateTime& date) {
    out += "{\"dateTime\":";
    base::AppendJsonString(out, Library::Common::cUnixTimeUtility::GetString(date));
    out += '}';
  });
  // Only float is entered. A double, an int or a string has no writer, and WriteJsonValue returns
  // nothing for it.
  Register<float>(
      +[](std::string& out, const float& value) { base::AppendJsonNumber(out, static_cast<double>(value)); });
  Register<tvq::type::XYs32>(
      +[](std::string& out, const tvq::type::XYs32& p) { Integers(out, {{"x", p.x}, {"y", p.y}}); });
}

std::optional<std::string> cServerConnectManager::WriteJsonValue(const std::any& value) {
  // An empty value is the JSON text null, while nullopt means that the type has no writer; callers
  // must keep the two apart.
  if (!value.has_value()) return std::string("null");
  // find, not [], because [] would add an empty writer for an unknown type. Calling that would
  // throw, and the entry would make JsonMapperInitialize return early.
  auto it = Writers().find(std::type_index(value.type()));
  if (it == Writers().end()) return std::nullopt;
  std::string out;
  it->second(out, value);
  return out;
}
