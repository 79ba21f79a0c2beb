/*
 * Builds the log text of a Value by passing its variant to a visitor that has one overload per
 * kind. The text does not carry the kind: the string "3" and the int 3 come out alike.
 */
#include "engine/core/Value.h"

#include <fmt/format.h>

#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
std::string Number(float v) { return fmt::format("{}", v); }
// Clamping keeps a channel within two hex digits, and the added 0.5 makes the truncating cast
// round to the nearest: 0.5 gives 127.5 + 0.5 = 128, printed as 80.
int Byte(float c) { return static_cast<int>(Mathf::Clamp01(c) * 255.0f + 0.5f); }
}  // namespace

std::string Value::ToString() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return "none"; }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(int v) const { return std::to_string(v); }
    std::string operator()(float v) const { return Number(v); }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(Vector2 v) const { return "(" + Number(v.x) + ", " + Number(v.y) + ")"; }
    std::string operator()(Vector3 v) const {
      return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")";
    }
    std::string operator()(Color c) const {
      return fmt::format("#{:02X}{:02X}{:02X}{:02X}", Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
    }
    std::string operator()(Rect r) const {
      return "(" + Number(r.x) + ", " + Number(r.y) + ", " + Number(r.width) + ", " + Number(r.height) + ")";
    }
    std::string operator()(Quaternion q) const {
      return "(" + Number(q.x) + ", " + Number(q.y) + ", " + Number(q.z) + ", " + Number(q.w) + ")";
    }
    // A reference without an object prints "null", while a Value that holds nothing prints "none".
    // Components add "#" and their type name, which tells them apart from the scene object's bare
    // path.
    std::string operator()(const Ref<Object>& r) const {
      Object* o = r.get();
      if (!o) return "null";
      if (auto* so = dynamic_cast<SceneObject*>(o)) return so->Path();
      if (auto* c = dynamic_cast<Component*>(o)) return c->Path() + "#" + std::string(c->Type().Name());
      return o->name;
    }
    std::string operator()(const std::shared_ptr<Asset>& a) const { return a ? a->name : "null"; }
  };
  return std::visit(Visitor{}, storage_);
}

}  // namespace engine
