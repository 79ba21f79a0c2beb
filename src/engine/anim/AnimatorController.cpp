/*
 * Turns a controller description in YAML into an AnimatorController, checking it as it goes. Parse
 * hands the text to the YAML parser and FromData walks the resulting tree through a Reader, which
 * appends to one shared controller. Parameters are read before layers, and within a layer the
 * state names come before the transitions, because conditions, blend trees and transitions store
 * indices found by name rather than the names themselves. Bad input ends in Fail, which does not
 * return, so a caller gets a complete controller or none. The loader for ".controller.yaml" is
 * registered during static initialization.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/anim/Animator.h"
#include "engine/assets/AssetStore.h"

namespace engine {

ZEFRA_TYPE(StateMachineBehaviour, Object) {}
ZEFRA_TYPE(AnimatorController, Asset) {}

// Linear search with an exact match, giving -1 when nothing matches. Transitions and the default
// state keep the returned index, so reordering or removing states afterwards would make them point
// at other states.
int AnimatorLayer::FindState(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Conditions and blend trees store this index, so the order of parameters must stay as it was once
// layers have been read.
int AnimatorController::FindParameter(std::string_view name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

// Rejects stray keys, so that a misspelt optional key is an error instead of being silently
// ignored. It does not notice an absent key; the callers deal with those.
void CheckKeys(const DataNode& map, std::initializer_list<std::string_view> allowed) {
  if (!map.IsMap()) map.Fail("expected a map");
  for (const auto& entry : map.entries)
    if (std::find(allowed.begin(), allowed.end(), entry.key) == allowed.end())
      entry.value.Fail("unknown key '" + entry.key + "'");
}

// NaN has to be stopped here because the callers' range checks would let it through: a weight of
// NaN is neither below 0 nor above 1.
float Number(const DataNode& node) {
  const double v = node.AsDouble();
  if (!std::isfinite(v)) node.Fail("expected a finite number");
  return static_cast<float>(v);
}

// State behaviours hold values and assets only: they are shared data of the controller.
class BehaviourLoadContext final : public LoadContext {
 public:
  void ResolveReference(const DataNode& node, const TypeInfo&, std::function<void(Object*)> assign) override {
    if (node.IsNull()) return assign(nullptr);
    node.Fail("a state behaviour cannot refer to scene objects");
  }
  // A null node means no asset was chosen and yields a null pointer, while a name that finds
  // nothing is an error at that node.
  std::shared_ptr<Asset> LoadAsset(const DataNode& node, const TypeInfo& wanted) override {
    if (node.IsNull()) return nullptr;
    auto asset = internal::LoadAssetOrThrow(node.AsString(), wanted);
    if (!asset) node.Fail("no " + std::string(wanted.Name()) + " '" + node.AsString() + "'");
    return asset;
  }
  Color ParseColor(const DataNode& node) override {
    Color c;
    // A scalar that is not valid hex, or a list with neither 3 nor 4 numbers, falls through to the
    // failure at the end. With three numbers alpha is 1, so [1, 0.5, 0] becomes (1, 0.5, 0, 1).
    if (node.IsScalar() && Color::FromHex(node.scalar.c_str(), c)) return c;
    if (node.IsSequence()) {
      const auto f = node.AsFloats();
      if (f.size() == 3 || f.size() == 4) return {f[0], f[1], f[2], f.size() == 4 ? f[3] : 1};
    }
    node.Fail("a colour here is \"#RRGGBB[AA]\" or [r, g, b(, a)]");
  }
};

// Null is allowed and gives a null clip, so a state or blend tree child may have no clip. The
// lookup asks for AnimationClip's type, which is what the unchecked cast at the end relies on.
std::shared_ptr<AnimationClip> LoadClip(const DataNode& node) {
  if (node.IsNull()) return nullptr;
  auto asset = internal::LoadAssetOrThrow(node.AsString(), AnimationClip::StaticType());
  if (!asset) node.Fail("no animation clip '" + node.AsString() + "'");
  return std::static_pointer_cast<AnimationClip>(asset);
}

// Creates the object by its type name and fills its fields through the reflection data. Fields
// that the map leaves out keep the values the new object was created with.
std::shared_ptr<StateMachineBehaviour> LoadBehaviour(const DataNode& node) {
  if (!node.IsMap()) node.Fail("a state behaviour is a map with `type:` and its fields");
  const DataNode& typeNode = node.At("type");
  const TypeInfo* type = TypeInfo::Find(typeNode.AsString());
  if (!type) typeNode.Fail("unknown type '" + typeNode.scalar + "'");
  // This test must come before Create: the static_cast below does no checking of its own, and a
  // type that is not creatable cannot be instantiated.
  if (!type->IsA(StateMachineBehaviour::StaticType()) || !type->IsCreatable())
    typeNode.Fail("'" + typeNode.scalar + "' is not a state behaviour type");
  std::shared_ptr<StateMachineBehaviour> behaviour(static_cast<StateMachineBehaviour*>(type->Create().release()));
  BehaviourLoadContext context;
  for (const auto& [key, value] : node.entries) {
    if (key == "type") continue;
    const FieldInfo* field = type->FindField(key);
    if (!field) value.Fail("unknown field '" + key + "' of " + std::string(type->Name()));
    // The loader works on the type that owns the field, so the object is cast to that type first.
    field->load(field->owner->Cast(behaviour.get()), value, context);
  }
  return behaviour;
}

// Parameters and Layer append to the controller. The const methods look names up in it and return
// or fill one piece, so they depend on what has been appended before.
struct Reader {
  AnimatorController& controller;

  void Parameters(const DataNode& node) {
    if (!node.IsMap()) node.Fail("expected a map of parameters by name");
    for (const auto& [name, value] : node.entries) {
      if (controller.FindParameter(name) >= 0) value.Fail("parameter '" + name + "' is defined twice");
      AnimatorControllerParameter p;
      p.name = name;
      const DataNode* defaultValue = nullptr;
      std::string kind;
      // Two spellings are accepted: `run: float` keeps the type's initial default, and `run:
      // {float: 1.5}` sets it to 1.5. The map must have exactly one entry, since its key is the
      // kind.
      if (value.IsScalar()) {
        kind = value.scalar;
      } else if (value.IsMap() && value.entries.size() == 1) {
        kind = value.entries[0].key;
        defaultValue = &value.entries[0].value;
      } else {
        value.Fail("a parameter is a kind (trigger, bool, int, float) or {kind: default}");
      }
      if (kind == "trigger") {
        p.type = AnimatorParameterType::Trigger;
        if (defaultValue) defaultValue->Fail("a trigger has no default");
      } else if (kind == "bool") {
        p.type = AnimatorParameterType::Bool;
        if (defaultValue) p.defaultBool = defaultValue->AsBool();
      } else if (kind == "int") {
        p.type = AnimatorParameterType::Int;
        if (defaultValue) p.defaultInt = static_cast<int>(defaultValue->AsInt());
      } else if (kind == "float") {
        p.type = AnimatorParameterType::Float;
        if (defaultValue) p.defaultFloat = Number(*defaultValue);
      } else {
        value.Fail("unknown parameter kind '" + kind + "' (trigger, bool, int, float)");
      }
      controller.parameters.push_back(std::move(p));
    }
  }

  int Parameter(const DataNode& node) const {
    const int index = controller.FindParameter(node.AsString());
    if (index < 0) node.Fail("unknown parameter '" + node.AsString() + "'");
    return index;
  }

  // A bare name is shorthand for "this trigger or bool is set". Ints and floats need the map form,
  // because they have to be compared with a value.
  AnimatorCondition Condition(const DataNode& node) const {
    AnimatorCondition c;
    if (node.IsScalar()) {
      c.parameter = Parameter(node);
      const auto type = controller.parameters[c.parameter].type;
      if (type != AnimatorParameterType::Trigger && type != AnimatorParameterType::Bool)
        node.Fail("'" + node.scalar + "' is not a trigger or bool; compare it with equals, greater or less");
      c.mode = AnimatorCondition::Mode::If;
      return c;
    }
    CheckKeys(node, {"parameter", "equals", "notEqual", "greater", "less"});
    // With `parameter` as one of the two entries, there is room for just one comparison; a range
    // such as 1 to 5 takes two conditions.
    if (node.entries.size() != 2) node.Fail("a condition is {parameter: P, equals|notEqual|greater|less: value}");
    c.parameter = Parameter(node.At("parameter"));
    const auto type = controller.parameters[c.parameter].type;
    for (const auto& [key, value] : node.entries) {
      if (key == "parameter") continue;
      if (type == AnimatorParameterType::Trigger) value.Fail("a trigger is written as its name alone");
      if (key == "equals" || key == "notEqual") {
        if (type == AnimatorParameterType::Float) value.Fail("a float is compared with greater or less");
        if (type == AnimatorParameterType::Bool) {
          // Both keys reduce to If or IfNot, so no threshold is needed. For example, notEqual:
          // false compares false == false and gives If, while equals: false compares false == true
          // and gives IfNot.
          const bool wanted = value.AsBool() == (key == "equals");
          c.mode = wanted ? AnimatorCondition::Mode::If : AnimatorCondition::Mode::IfNot;
        } else {
          c.mode = key == "equals" ? AnimatorCondition::Mode::Equals : AnimatorCondition::Mode::NotEqual;
          // Int comparisons share the float threshold with greater and less. AsInt is used for
          // equality, Number for the ordering below.
          c.threshold = static_cast<float>(value.AsInt());
        }
      } else {
        if (type == AnimatorParameterType::Bool) value.Fail("a bool is compared with equals");
        c.mode = key == "greater" ? AnimatorCondition::Mode::Greater : AnimatorCondition::Mode::Less;
        c.threshold = Number(value);
      }
    }
    return c;
  }

  // The layer's state names must all be present before this is called, and the destination can
  // only be a state of that same layer.
  AnimatorTransition Transition(const DataNode& node, const AnimatorLayer& layer) const {
    CheckKeys(node, {"to", "conditions", "exitTime", "duration"});
    AnimatorTransition t;
    const DataNode& to = node.At("to");
    t.destination = layer.FindState(to.AsString());
    if (t.destination < 0) to.Fail("unknown state '" + to.AsString() + "' in layer '" + layer.name + "'");
    if (const DataNode* conditions = node.Find("conditions"); conditions && !conditions->IsNull()) {
      if (!conditions->IsSequence()) conditions->Fail("expected a list of conditions");
      for (const DataNode& c : conditions->items) t.conditions.push_back(Condition(c));
    }
    if (const DataNode* exit = node.Find("exitTime"); exit && !exit->IsNull()) {
      t.exitTime = Number(*exit);
      if (*t.exitTime < 0) exit->Fail("an exit time is 0 or more");
    }
    if (const DataNode* duration = node.Find("duration")) {
      t.duration = Number(*duration);
      if (t.duration < 0) duration->Fail("a duration is 0 or more");
    }
    // Without either there would be nothing for the transition to wait for. The test is whether an
    // exit time was given, not its value, so `exitTime: 0` alone is enough.
    if (t.conditions.empty() && !t.exitTime) node.Fail("a transition needs conditions, an exit time or both");
    return t;
  }

  // Fills everything but the transitions: that key is accepted here and read later by Layer. A
  // state with neither clip nor blend tree is valid.
  void State(AnimatorState& state, const DataNode& node) const {
    CheckKeys(node, {"clip", "blendTree", "speed", "behaviours", "transitions"});
    state.where = node.where;
    if (const DataNode* clip = node.Find("clip")) state.clip = LoadClip(*clip);
    if (const DataNode* tree = node.Find("blendTree")) {
      // The key's presence counts, so even a null clip beside a blend tree is refused.
      if (node.Find("clip")) tree->Fail("a state has a clip or a blend tree, not both");
      CheckKeys(*tree, {"parameter", "children"});
      const DataNode& parameter = tree->At("parameter");
      state.blendParameter = Parameter(parameter);
      if (controller.parameters[state.blendParameter].type != AnimatorParameterType::Float)
        parameter.Fail("a blend tree blends on a float parameter");
      const DataNode& children = tree->At("children");
      if (!children.IsSequence() || children.items.empty()) children.Fail("a blend tree needs a list of children");
      for (const DataNode& child : children.items) {
        CheckKeys(child, {"threshold", "clip"});
        BlendTreeChild c{Number(child.At("threshold")), LoadClip(child.At("clip"))};
        // Children must be listed in strictly rising order, so thresholds 0, 0.5, 0.5 fail at the
        // third child. Written as a negated "greater", it refuses equal values too.
        if (!state.blendChildren.empty() && !(c.threshold > state.blendChildren.back().threshold))
          child.At("threshold").Fail("thresholds must increase from child to child");
        state.blendChildren.push_back(std::move(c));
      }
    }
    if (const DataNode* speed = node.Find("speed")) state.speed = Number(*speed);
    if (const DataNode* behaviours = node.Find("behaviours"); behaviours && !behaviours->IsNull()) {
      if (!behaviours->IsSequence()) behaviours->Fail("expected a list of state behaviours");
      for (const DataNode& b : behaviours->items) state.behaviours.push_back(LoadBehaviour(b));
    }
  }

  // Builds the layer in a local object and appends it only when complete.
  void Layer(const DataNode& node) {
    CheckKeys(node, {"name", "weight", "defaultState", "states", "anyStateTransitions"});
    AnimatorLayer layer;
    // The number is the count of layers already read, so an unnamed second layer is called "Layer
    // 1".
    layer.name = node.Find("name") ? node.At("name").AsString() : "Layer " + std::to_string(controller.layers.size());
    if (const DataNode* weight = node.Find("weight")) {
      layer.weight = Number(*weight);
      if (layer.weight < 0 || layer.weight > 1) weight->Fail("a layer's weight is 0..1");
    }
    // The first layer has nothing beneath it to blend over, so it gets full weight whatever the
    // data says; a weight out of range is still refused above.
    if (controller.layers.empty()) layer.weight = 1;
    const DataNode& states = node.At("states");
    if (!states.IsMap() || states.entries.empty()) states.Fail("expected a map of states by name");
    // Names first, so that transitions can name any state of the layer.
    for (const auto& [name, value] : states.entries) {
      if (layer.FindState(name) >= 0) value.Fail("state '" + name + "' is defined twice");
      AnimatorState state;
      state.name = name;
      state.nameHash = Animator::StringToHash(name);
      layer.states.push_back(std::move(state));
    }
    // The first pass added one state per entry in the same order, so index i means the same state
    // in both lists here and in the next loop. A null entry is a state with nothing but its name.
    for (std::size_t i = 0; i < states.entries.size(); ++i) {
      const DataNode& value = states.entries[i].value;
      if (value.IsNull()) continue;
      State(layer.states[i], value);
    }
    for (std::size_t i = 0; i < states.entries.size(); ++i) {
      const DataNode* transitions =
          states.entries[i].value.IsMap() ? states.entries[i].value.Find("transitions") : nullptr;
      if (!transitions || transitions->IsNull()) continue;
      if (!transitions->IsSequence()) transitions->Fail("expected a list of transitions");
      for (const DataNode& t : transitions->items) layer.states[i].transitions.push_back(Transition(t, layer));
    }
    if (const DataNode* any = node.Find("anyStateTransitions"); any && !any->IsNull()) {
      if (!any->IsSequence()) any->Fail("expected a list of transitions");
      for (const DataNode& t : any->items) layer.anyStateTransitions.push_back(Transition(t, layer));
    }
    // An omitted defaultState leaves the field at its initial value.
    if (const DataNode* start = node.Find("defaultState")) {
      layer.defaultState = layer.FindState(start->AsString());
      if (layer.defaultState < 0) start->Fail("unknown state '" + start->AsString() + "'");
    }
    controller.layers.push_back(std::move(layer));
  }
};

}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::FromData(const DataNode& root) {
  CheckKeys(root, {"parameters", "layers"});
  auto controller = std::make_shared<AnimatorController>();
  // The reader holds only a reference; the shared pointer above keeps the controller alive while
  // it works.
  Reader reader{*controller};
  if (const DataNode* parameters = root.Find("parameters"); parameters && !parameters->IsNull())
    reader.Parameters(*parameters);
  const DataNode& layers = root.At("layers");
  if (!layers.IsSequence() || layers.items.empty()) layers.Fail("expected a list of layers");
  // The order in the list becomes the layer index that Animator's methods take.
  for (const DataNode& layer : layers.items) reader.Layer(layer);
  return controller;
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view yamlText, const std::string& fileName) {
  return FromData(ParseYaml(yamlText, fileName));
}

namespace {

// The variable exists only so that its initializer runs; nothing reads it, hence maybe_unused.
[[maybe_unused]] const bool registered = [] {
  Resources::RegisterLoader(TextFormatLoader<AnimatorController>(".controller.yaml"));
  return true;
}();

}  // namespace

}  // namespace engine
