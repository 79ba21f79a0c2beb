/*
 * Builds an animation clip from a YAML tree and checks it while loading, so that a mistake is
 * reported at the node that holds it. Parse turns text into the tree and FromData reads curves,
 * then events, then the length and loop settings. Each curve's type and property are checked
 * against the reflected types before its keys are loaded. The checks rely on Fail not returning:
 * later lines use the values it has just refused.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "base/NumberFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

ZEFRA_TYPE(AnimationClip, Asset) {}

namespace {

// Rejecting unknown keys makes a misspelt optional key an error rather than a setting that is
// silently ignored.
void CheckKeys(const DataNode& map, std::initializer_list<std::string_view> allowed) {
  if (!map.IsMap()) map.Fail("expected a map");
  for (const auto& entry : map.entries)
    if (std::find(allowed.begin(), allowed.end(), entry.key) == allowed.end())
      entry.value.Fail("unknown key '" + entry.key + "'");
}

bool OneOf(std::string_view text, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), text) != names.end();
}

// Whether a reflected field of this C++ type, with this component suffix, is a float to animate.
bool AnimatableField(const FieldInfo& field, std::string_view component) {
  const std::type_info& t = *field.type;
  // A scalar field is named without a component, while a vector or color field needs one: "size.x"
  // passes for a Vector2 field "size", but "size" alone does not.
  if (t == typeid(float) || t == typeid(double) || t == typeid(int) || t == typeid(bool)) return component.empty();
  if (t == typeid(Vector2)) return OneOf(component, {"x", "y"});
  if (t == typeid(Vector3)) return OneOf(component, {"x", "y", "z"});
  if (t == typeid(Color)) return OneOf(component, {"r", "g", "b", "a"});
  return false;
}

// Fails at the node unless the type has the property.
void CheckProperty(const DataNode& node, const TypeInfo& type, const std::string& property) {
  // SceneObject is handled first and always leaves here, so the component rules below never apply
  // to it.
  if (&type == &SceneObject::StaticType()) {
    if (property != "active") node.Fail("a SceneObject curve animates 'active' only");
    return;
  }
  // Tested before the split at the first dot, so a shape name may contain dots itself.
  if (property.starts_with("blendShape.")) {
    if (property.size() == std::string_view("blendShape.").size()) node.Fail("blendShape needs a shape name");
    return;
  }
  // "localPosition.x" splits into "localPosition" and "x". Without a dot the whole text is the
  // base and the component is empty.
  const auto dot = property.find('.');
  const std::string base = property.substr(0, dot);
  const std::string component = dot == std::string::npos ? std::string() : property.substr(dot + 1);
  // These names, and the color of a Graphic below, are accepted without looking for a reflected
  // field.
  if (type.IsA(Transform::StaticType()) && OneOf(base, {"localPosition", "localEulerAngles", "localScale"}) &&
      OneOf(component, {"x", "y", "z"}))
    return;
  if (type.IsA(Graphic::StaticType()) && base == "color" && OneOf(component, {"r", "g", "b", "a"})) return;
  if (const FieldInfo* field = type.FindField(base); field && AnimatableField(*field, component)) return;
  node.Fail("no property '" + property + "' to animate on " + std::string(type.Name()));
}

// Picks the argument's type from how the scalar is written. The order matters: quoted text stays
// text even if it reads "1" or "true", and integers are tried before doubles, so 1 becomes an int
// and 1.5 a double. Whatever is left is text, and a null node gives an empty value.
Value EventArgument(const DataNode& node) {
  if (node.IsNull()) return {};
  if (!node.IsScalar()) node.Fail("an event's argument is a number, true/false or a text");
  if (node.quoted) return Value(node.scalar);
  if (node.scalar == "true") return Value(true);
  if (node.scalar == "false") return Value(false);
  if (auto whole = base::ParseInteger<int>(node.scalar)) return Value(*whole);
  if (auto number = base::ParseDouble(node.scalar)) return Value(*number);
  return Value(node.scalar);
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::FromData(const DataNode& root) {
  CheckKeys(root, {"length", "loop", "curves", "events"});
  auto clip = std::make_shared<AnimationClip>();
  // The latest key or event time seen so far; it becomes the length when the data gives none.
  float lastTime = 0;
  if (const DataNode* curves = root.Find("curves")) {
    if (!curves->IsSequence()) curves->Fail("expected a list of curves");
    for (const DataNode& c : curves->items) {
      CheckKeys(c, {"path", "type", "property", "keys"});
      AnimationCurveBinding binding;
      binding.where = c.where;
      if (const DataNode* path = c.Find("path"); path && !path->IsNull()) binding.path = path->AsString();
      // "." and an absent path mean the same and are both stored as the empty path.
      if (binding.path == ".") binding.path.clear();
      const DataNode& typeNode = c.At("type");
      binding.type = TypeInfo::Find(typeNode.AsString());
      if (!binding.type) typeNode.Fail("unknown type '" + typeNode.scalar + "'");
      // The exact SceneObject type is allowed beside the component types because its "active"
      // state can be animated.
      if (binding.type != &SceneObject::StaticType() && !binding.type->IsA(Component::StaticType()))
        typeNode.Fail("'" + typeNode.scalar + "' is not a component type");
      const DataNode& propertyNode = c.At("property");
      binding.property = propertyNode.AsString();
      CheckProperty(propertyNode, *binding.type, binding.property);
      binding.curve = AnimationCurve::Load(c.At("keys"));
      // Checked before EndTime is asked for, so that call is only made on a curve with keys.
      if (binding.curve.Empty()) c.At("keys").Fail("a curve needs at least one key");
      lastTime = std::max(lastTime, binding.curve.EndTime());
      clip->curves.push_back(std::move(binding));
    }
  }
  if (const DataNode* events = root.Find("events")) {
    if (!events->IsSequence()) events->Fail("expected a list of events");
    for (const DataNode& e : events->items) {
      CheckKeys(e, {"time", "call", "arg"});
      AnimationEvent event;
      event.time = static_cast<float>(e.At("time").AsDouble());
      // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
      if (!(event.time >= 0) || !std::isfinite(event.time)) e.At("time").Fail("an event's time is 0 or more");
      event.operation = e.At("call").AsString();
      if (event.operation.empty()) e.At("call").Fail("an event needs an operation name");
      if (const DataNode* arg = e.Find("arg")) event.argument = EventArgument(*arg);
      // Read before the event is moved into the list below.
      lastTime = std::max(lastTime, event.time);
      clip->events.push_back(std::move(event));
    }
    // Insertion keeps events of equal time in file order.
    for (std::size_t i = 1; i < clip->events.size(); ++i)
      for (std::size_t j = i; j > 0 && clip->events[j].time < clip->events[j - 1].time; --j)
        std::swap(clip->events[j], clip->events[j - 1]);
  }
  // With a last key at 1.5 and an event at 2 the length is 2. A "length" entry replaces this
  // value, even with a shorter one. The check for above 0 covers only that entry, so a clip
  // without length, curves and events keeps 0.
  clip->length = lastTime;
  if (const DataNode* length = root.Find("length")) {
    clip->length = static_cast<float>(length->AsDouble());
    if (!(clip->length > 0) || !std::isfinite(clip->length)) length->Fail("a clip's length is above 0");
  }
  if (const DataNode* loop = root.Find("loop")) clip->loop = loop->AsBool();
  return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view yamlText, const std::string& fileName) {
  auto clip = FromData(ParseYaml(yamlText, fileName));
  return clip;
}

namespace {

// The constant exists for its initializer, which registers the ".anim.yaml" loader during static
// initialization; its value is not read here.
[[maybe_unused]] const bool registered = [] {
  Resources::RegisterLoader(TextFormatLoader<AnimationClip>(".anim.yaml"));
  return true;
}();

}  // namespace

}  // namespace engine
