/*
 * Plays the layered state machines of a controller on an object tree. AnimatorSystem updates the
 * registered animators once per frame: state times advance, transitions are tested, the clips in
 * play are blended into slots and written to the objects, then clip events fire and state
 * behaviours are called. Setting a controller rebuilds parameters and layers, and the next update
 * binds curves to slots before it uses them. State changes only queue their callbacks; Drain runs
 * them after the change is complete, so a behaviour may itself play states or set parameters.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace engine {

// The controller is a property with a setter because assigning it has to rebuild the run state;
// the other three are plain values that the next update reads.
ZEFRA_TYPE(Animator, Behaviour) {
  type.Property("controller", &Animator::Controller, &Animator::SetController)
      .Field("speed", &Animator::speed)
      .Field("updateMode", &Animator::updateMode)
      .Field("cullingMode", &Animator::cullingMode)
      .Operation("SetTrigger", [](Animator& a, std::string name) { a.SetTrigger(name); })
      .Operation("ResetTrigger", [](Animator& a, std::string name) { a.ResetTrigger(name); })
      .Operation("Play", [](Animator& a, std::string state) { a.Play(state); })
      .Operation("Rebind", &Animator::Rebind);
}

ZEFRA_ENGINE_SYSTEM(AnimatorSystem);

namespace {

// Counted over one Drain, including callbacks that were queued while it ran.
constexpr int kMaxCallbacksPerDrain = 256;  // a graph whose callbacks keep changing states is a runaway
constexpr int kMaxEventLoops = 8;           // loops of a clip whose events one update may fire

// The parameter's declared type decides which member counts; bools and triggers share `b`.
struct ParameterValue {
  float f = 0;
  int i = 0;
  bool b = false;
};

// Chosen once when a curve is bound, so the reads and writes of each frame switch on it without
// comparing property names.
enum class SlotKind { Position, Euler, Scale, Color, GroupAlpha, Fill, Active, Shape, Field };

// The angles last written to a transform, shared by its x, y and z slots. A rotation does not give
// back the angles it was made from: 370 degrees may return as 10. So the angles are kept here, and
// are trusted as long as the transform still has the rotation in `written`.
struct EulerCache {
  Transform* transform = nullptr;
  Vector3 euler;
  Quaternion written{0, 0, 0, 0};  // never a real rotation at first
};

// One animated number of one object. Clips that animate the same property of the same object get
// the same slot, which is what lets their values be blended.
struct Slot {
  SlotKind kind = SlotKind::Field;
  Ref<Object> target;
  int component = 0;  // x y z / r g b a
  int shape = -1;
  int euler = -1;  // into eulers
  const FieldInfo* field = nullptr;
  std::string key;  // object id and property, to share slots between clips
};

float Component3(Vector3 v, int c) { return c == 0 ? v.x : (c == 1 ? v.y : v.z); }
void SetComponent3(Vector3& v, int c, float value) { (c == 0 ? v.x : (c == 1 ? v.y : v.z)) = value; }
float Component4(Color v, int c) { return c == 0 ? v.r : (c == 1 ? v.g : (c == 2 ? v.b : v.a)); }
void SetComponent4(Color& v, int c, float value) { (c == 0 ? v.r : (c == 1 ? v.g : (c == 2 ? v.b : v.a))) = value; }

// Anything else, an empty suffix included, gives 0; kinds with a single number don't look at the
// component.
int ComponentIndex(std::string_view suffix) {
  if (suffix == "x" || suffix == "r") return 0;
  if (suffix == "y" || suffix == "g") return 1;
  if (suffix == "z" || suffix == "b") return 2;
  if (suffix == "a") return 3;
  return 0;
}

float ClipTime(const AnimationClip& clip, float normalized) {
  if (clip.length <= 0) return 0;
  if (clip.loop) return (normalized - std::floor(normalized)) * clip.length;
  return std::clamp(normalized, 0.0f, 1.0f) * clip.length;
}

}  // namespace

// The run state of one animator. `parameters`, `layers` and the behaviours per state are indexed
// like the controller's own lists, so they have to be rebuilt whenever the controller changes.
struct Animator::Impl {
  // The whole part of the time counts finished loops: 2.25 is a quarter into the third. `previous`
  // and `time` bound the step in which events and exit times are looked for.
  struct StateRun {
    int state = -1;
    float time = 0;      // normalised
    float previous = 0;  // normalised, before this update's advance
    bool fresh = true;   // its start point has not been passed through events and exit times yet
  };
  // While `next` has a state, `current` fades out and `next` fades in; `elapsed` and `duration`
  // are in seconds.
  struct Layer {
    StateRun current;
    StateRun next;  // state -1: no cross-fade
    float elapsed = 0, duration = 0;
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours;  // per state
  };
  enum class CallbackKind { Enter, Update, Exit };
  // `info` is taken when the callback is queued, so an exit callback reports the state's time as
  // it was on leaving, although the layer has moved on by then.
  struct Callback {
    CallbackKind kind;
    int layer;
    int state;
    AnimatorStateInfo info;
  };
  // Borrows a clip that the controller keeps alive; the list is refilled for each layer's pose and
  // each state's events. `time` is in seconds within the clip.
  struct WeightedClip {
    const AnimationClip* clip;
    float weight;
    float time;
  };

  Animator& self;
  std::vector<ParameterValue> parameters;
  std::vector<Layer> layers;
  // `bound`: the slots belong to the present controller. `started`: the default states have had
  // their enter callbacks queued.
  bool bound = false, started = false;
  std::vector<Slot> slots;
  std::vector<EulerCache> eulers;
  // For each clip, one slot index per curve in the clip's order; -1 marks a curve that found no
  // target.
  std::vector<std::pair<const AnimationClip*, std::vector<int>>> clipSlots;
  std::vector<Callback> callbacks;
  // Set while callbacks run. A callback that calls Play comes back into Drain, which then returns
  // at once and leaves the new entries to the loop already running.
  bool draining = false;
  // Per update, reused.
  std::vector<float> value, accumulated, weightSum;
  // `touched` marks slots met in the layer at hand, `valueSet` those that some layer has given a
  // value in this update. Both are cleared through the lists below, so an update visits just the
  // slots it used.
  std::vector<char> valueSet, touched;
  std::vector<int> touchedList, setList;
  std::vector<WeightedClip> clips;

  explicit Impl(Animator& a) : self(a) {}

  // Needs a controller to be set; callers check that first.
  const AnimatorController& controller() const { return *self.controller_; }

  // Puts parameters at their defaults and each layer at the start of its default state. Slots stay
  // as they are until Bind, which the cleared `bound` brings about at the next update.
  void Reset() {
    const AnimatorController& c = controller();
    parameters.assign(c.parameters.size(), {});
    for (std::size_t i = 0; i < c.parameters.size(); ++i)
      parameters[i] = {c.parameters[i].defaultFloat, c.parameters[i].defaultInt, c.parameters[i].defaultBool};
    layers.clear();
    layers.resize(c.layers.size());
    // Object references in a behaviour's fields are kept as they are, since no object tree is
    // being copied along with it.
    struct Identity final : CopyContext {
      Object* Remap(Object* original) override { return original; }
    } identity;
    for (std::size_t l = 0; l < c.layers.size(); ++l) {
      Layer& layer = layers[l];
      layer.current = {c.layers[l].defaultState, 0, 0, true};
      layer.next = {};
      layer.behaviours.resize(c.layers[l].states.size());
      for (std::size_t s = 0; s < c.layers[l].states.size(); ++s) {
        for (const auto& prototype : c.layers[l].states[s].behaviours) {
          // Every animator gets its own behaviours, copied field by field from the controller's
          // prototypes. What a behaviour stores in its fields is thus not shared with other
          // animators that use the controller.
          std::unique_ptr<StateMachineBehaviour> copy(
              static_cast<StateMachineBehaviour*>(prototype->Type().Create().release()));
          prototype->Type().ForEachField([&](const FieldInfo& f) {
            // A field may be declared by a base type, so both objects are cast to the field's
            // owner before its copy function sees them.
            f.copy(f.owner->Cast(copy.get()), f.owner->Cast(const_cast<StateMachineBehaviour*>(prototype.get())),
                   identity);
          });
          layer.behaviours[s].push_back(std::move(copy));
        }
      }
    }
    bound = false;
    started = false;
    callbacks.clear();
  }

  // ---- Binding ------------------------------------------------------------------------------------

  int SlotFor(const AnimationCurveBinding& binding, const AnimationClip& clip) {
    // Finds or makes the slot for one curve. When the object, component or blend shape is not
    // there, it logs a warning and gives -1; the clip's other curves still play.
    Transform* node = binding.path.empty() ? &self.transform() : self.transform().Find(binding.path);
    if (!node) {
      Log::Warning("[ANIM] " + self.Path() + ": clip " + clip.name + " animates '" + binding.path +
                   "', which is not below the animator (" + binding.where.ToString() + ")");
      return -1;
    }
    SceneObject& object = node->sceneObject();
    Object* target = nullptr;
    // A SceneObject is not one of its own components, so it can't be looked up like the other
    // types.
    if (binding.type == &SceneObject::StaticType()) {
      target = &object;
    } else {
      target = object.GetComponent(*binding.type).get();
    }
    if (!target) {
      Log::Warning("[ANIM] " + self.Path() + ": no " + std::string(binding.type->Name()) + " on " + object.Path() +
                   " for clip " + clip.name + " (" + binding.where.ToString() + ")");
      return -1;
    }
    // The key uses the object found, not the path or type as written: a curve for Transform and
    // one for RectTransform can reach the same component and then share a slot.
    const std::string key = std::to_string(target->InstanceId()) + "/" + binding.property;
    for (std::size_t i = 0; i < slots.size(); ++i)
      if (slots[i].key == key) return static_cast<int>(i);

    Slot slot;
    slot.key = key;
    slot.target = Ref<Object>(target);
    const std::string& property = binding.property;
    // Split at the first dot, so a blend shape's name may have dots itself: "blendShape.Eye.L"
    // asks for "Eye.L".
    const auto dot = property.find('.');
    const std::string base = property.substr(0, dot);
    const std::string suffix = dot == std::string::npos ? std::string() : property.substr(dot + 1);
    slot.component = ComponentIndex(suffix);
    if (binding.type == &SceneObject::StaticType()) {
      slot.kind = SlotKind::Active;
    } else if (base == "blendShape") {
      auto* shapes = dynamic_cast<BlendShapeTarget*>(target);
      slot.shape = shapes ? shapes->BlendShapeIndex(suffix) : -1;
      if (slot.shape < 0) {
        Log::Warning("[ANIM] " + self.Path() + ": no blend shape '" + suffix + "' on " + object.Path() + " (" +
                     binding.where.ToString() + ")");
        return -1;
      }
      slot.kind = SlotKind::Shape;
    } else if (auto* t = dynamic_cast<Transform*>(target); t && base == "localPosition") {
      slot.kind = SlotKind::Position;
    } else if (t && base == "localScale") {
      slot.kind = SlotKind::Scale;
    } else if (t && base == "localEulerAngles") {
      slot.kind = SlotKind::Euler;
      auto it = std::find_if(eulers.begin(), eulers.end(), [t](const EulerCache& e) { return e.transform == t; });
      // One cache per transform, referred to by index because the vector may move its elements as
      // it grows. The zero quaternion makes the first Read fetch the real angles.
      if (it == eulers.end()) it = eulers.insert(eulers.end(), EulerCache{t, {}, {0, 0, 0, 0}});
      slot.euler = static_cast<int>(it - eulers.begin());
    } else if (dynamic_cast<Graphic*>(target) && base == "color") {
      slot.kind = SlotKind::Color;
    } else if (dynamic_cast<CanvasGroup*>(target) && base == "alpha") {
      slot.kind = SlotKind::GroupAlpha;
    } else if (dynamic_cast<Image*>(target) && base == "fillAmount") {
      slot.kind = SlotKind::Fill;
    } else {
      slot.kind = SlotKind::Field;
      slot.field = target->Type().FindField(base);
      if (!slot.field) return -1;  // checked when the clip loaded; a derived type cannot lose fields
    }
    slots.push_back(std::move(slot));
    return static_cast<int>(slots.size() - 1);
  }

  void BindClip(const std::shared_ptr<AnimationClip>& clip) {
    if (!clip) return;
    // A clip used by several states is bound once, which also keeps its warnings from repeating.
    for (const auto& entry : clipSlots)
      if (entry.first == clip.get()) return;
    std::vector<int> indices;
    for (const auto& binding : clip->curves) indices.push_back(SlotFor(binding, *clip));
    clipSlots.emplace_back(clip.get(), std::move(indices));
  }

  // Resolves the curves of all states, blend children included. The slot indices in `clipSlots`
  // and the cache indices in the slots point into lists emptied here, so the three are cleared
  // together.
  void Bind() {
    slots.clear();
    eulers.clear();
    clipSlots.clear();
    for (const auto& layer : controller().layers)
      for (const auto& state : layer.states) {
        BindClip(state.clip);
        for (const auto& child : state.blendChildren) BindClip(child.clip);
      }
    // The working arrays are indexed by slot and can be sized only after the last clip is bound.
    const std::size_t n = slots.size();
    value.assign(n, 0);
    accumulated.assign(n, 0);
    weightSum.assign(n, 0);
    valueSet.assign(n, 0);
    touched.assign(n, 0);
    bound = true;
  }

  const std::vector<int>* SlotsOf(const AnimationClip* clip) const {
    for (const auto& entry : clipSlots)
      if (entry.first == clip) return &entry.second;
    return nullptr;
  }

  // ---- Properties ---------------------------------------------------------------------------------

  float Read(Slot& slot) {
    // Gives the property's present value as a float. It is the base for partly weighted blends and
    // the comparison that lets Write skip unchanged values. A target that has been destroyed reads
    // as 0, and Write ignores it.
    Object* o = slot.target.get();
    if (!o) return 0;
    switch (slot.kind) {
      case SlotKind::Position:
        return Component3(static_cast<Transform*>(o)->LocalPosition(), slot.component);
      case SlotKind::Scale:
        return Component3(static_cast<Transform*>(o)->LocalScale(), slot.component);
      case SlotKind::Euler: {
        EulerCache& cache = eulers[slot.euler];
        const Quaternion now = cache.transform->LocalRotation();
        // Something other than the animator has turned the transform since the last write, or this
        // is the first read: take its angles anew.
        if (!(now == cache.written)) {
          cache.euler = cache.transform->LocalEulerAngles();
          cache.written = now;
        }
        return Component3(cache.euler, slot.component);
      }
      case SlotKind::Color:
        return Component4(static_cast<Graphic*>(o)->GetColor(), slot.component);
      case SlotKind::GroupAlpha:
        return static_cast<CanvasGroup*>(o)->Alpha();
      case SlotKind::Fill:
        return static_cast<Image*>(o)->FillAmount();
      case SlotKind::Active:
        return static_cast<SceneObject*>(o)->ActiveSelf() ? 1.0f : 0.0f;
      case SlotKind::Shape:
        return dynamic_cast<BlendShapeTarget*>(o)->BlendShapeWeight(slot.shape);
      case SlotKind::Field: {
        const Value v = slot.field->get(slot.field->owner->Cast(o));
        if (v.Is<float>() || v.Is<int>()) return v.As<float>();
        if (v.Is<bool>()) return v.As<bool>() ? 1.0f : 0.0f;
        if (v.Is<Vector2>()) return slot.component == 0 ? v.As<Vector2>().x : v.As<Vector2>().y;
        if (v.Is<Vector3>()) return Component3(v.As<Vector3>(), slot.component);
        if (v.Is<Color>()) return Component4(v.As<Color>(), slot.component);
        return 0;
      }
    }
    return 0;
  }

  void Write(Slot& slot, float v) {
    Object* o = slot.target.get();
    if (!o) return;
    if (Read(slot) == v) return;  // unchanged: keep draw lists and layouts as they are
    switch (slot.kind) {
      case SlotKind::Position: {
        auto* t = static_cast<Transform*>(o);
        // The setter takes a whole vector, so the other components are read first and keep what
        // other slots or code gave them.
        Vector3 p = t->LocalPosition();
        SetComponent3(p, slot.component, v);
        t->SetLocalPosition(p);
        break;
      }
      case SlotKind::Scale: {
        auto* t = static_cast<Transform*>(o);
        Vector3 s = t->LocalScale();
        SetComponent3(s, slot.component, v);
        t->SetLocalScale(s);
        break;
      }
      case SlotKind::Euler: {
        EulerCache& cache = eulers[slot.euler];
        // The Read above has already brought the cache up to date, so the two angles not written
        // here are the right ones to combine with.
        SetComponent3(cache.euler, slot.component, v);
        cache.transform->SetLocalRotation(Quaternion::Euler(cache.euler));
        // Read back instead of keeping the computed rotation, so that the comparison in Read holds
        // even if the transform stores it slightly changed.
        cache.written = cache.transform->LocalRotation();
        break;
      }
      case SlotKind::Color: {
        auto* g = static_cast<Graphic*>(o);
        Color c = g->GetColor();
        SetComponent4(c, slot.component, v);
        g->SetColor(c);
        break;
      }
      case SlotKind::GroupAlpha:
        static_cast<CanvasGroup*>(o)->SetAlpha(v);
        break;
      case SlotKind::Fill:
        static_cast<Image*>(o)->SetFillAmount(v);
        break;
      case SlotKind::Active:
        static_cast<SceneObject*>(o)->SetActive(v > 0.5f);
        break;
      case SlotKind::Shape:
        dynamic_cast<BlendShapeTarget*>(o)->SetBlendShapeWeight(slot.shape, v);
        break;
      case SlotKind::Field: {
        void* self = slot.field->owner->Cast(o);
        Value current = slot.field->get(self);
        // Ints and bools are told apart by the declared type, because a blended value is a float:
        // 2.5 is rounded to 3 for an int, and a bool is on above 0.5.
        const std::type_info& type = *slot.field->type;
        Value next;
        if (type == typeid(int))
          next = Value(static_cast<int>(std::lround(v)));
        else if (type == typeid(bool))
          next = Value(v > 0.5f);
        else if (current.Is<Vector2>()) {
          Vector2 x = current.As<Vector2>();
          (slot.component == 0 ? x.x : x.y) = v;
          next = Value(x);
        } else if (current.Is<Vector3>()) {
          Vector3 x = current.As<Vector3>();
          SetComponent3(x, slot.component, v);
          next = Value(x);
        } else if (current.Is<Color>()) {
          Color x = current.As<Color>();
          SetComponent4(x, slot.component, v);
          next = Value(x);
        } else {
          next = Value(v);
        }
        slot.field->set(self, next);
        // The value went in through reflection, so the graphic is told here that it has to be
        // redrawn.
        if (auto* g = dynamic_cast<Graphic*>(o)) g->SetDirty();
        break;
      }
    }
  }

  // ---- States ------------------------------------------------------------------------------------

  const AnimatorState& StateData(int layer, int state) const { return controller().layers[layer].states[state]; }

  // Child weights of a blend tree at its parameter's value.
  void BlendWeights(const AnimatorState& state, float* weights) const {
    // Fills one weight per child; at most two neighbours are above 0 and the sum is 1. Thresholds
    // 0, 1, 3 with the parameter at 2 give 0, 0.5, 0.5. Needs at least one child and thresholds in
    // rising order. A tree without a parameter is taken at 0.
    const auto& children = state.blendChildren;
    const float x = state.blendParameter >= 0 ? parameters[state.blendParameter].f : 0;
    const std::size_t n = children.size();
    for (std::size_t i = 0; i < n; ++i) weights[i] = 0;
    if (x <= children.front().threshold) {
      weights[0] = 1;
      return;
    }
    if (x >= children.back().threshold) {
      weights[n - 1] = 1;
      return;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const float a = children[i].threshold, b = children[i + 1].threshold;
      if (x >= a && x <= b) {
        // With equal thresholds a == b this is not reached: a parameter at that value has already
        // matched as the upper end of an earlier pair, or returned above.
        const float t = (x - a) / (b - a);
        weights[i] = 1 - t;
        weights[i + 1] = t;
        return;
      }
    }
  }

  // Visits each child of a blend tree (not empty) with its weight at the parameter's value, in order.
  template <class Visit>
  void ForEachBlendChild(const AnimatorState& state, Visit&& visit) const {
    // Asked every frame: the weights of a usual tree stay on the stack.
    float few[16];
    std::vector<float> many;
    float* weights = few;
    if (state.blendChildren.size() > 16) {
      many.resize(state.blendChildren.size());
      weights = many.data();
    }
    BlendWeights(state, weights);
    for (std::size_t i = 0; i < state.blendChildren.size(); ++i) visit(state.blendChildren[i], weights[i]);
  }

  // Seconds of the state's clip. A blend tree has the weighted mean of its children: 1 s and 2 s
  // at half weight each give 1.5 s. So the length of a tree changes with its parameter, while
  // normalised time runs on without a jump.
  float Length(int layer, int state) const {
    const AnimatorState& s = StateData(layer, state);
    if (s.clip) return s.clip->length;
    if (s.blendChildren.empty()) return 0;
    float length = 0;
    ForEachBlendChild(s, [&](const auto& child, float weight) {
      if (child.clip) length += weight * child.clip->length;
    });
    return length;
  }
  // The seconds that one normalised unit takes; a state without length runs on a one-second clock.
  float TimeBase(int layer, int state) const {
    const float length = Length(layer, state);
    return length > 0 ? length : 1;
  }
  // A tree counts as looping when one child loops. This is for the state info; when playing, each
  // clip goes by its own flag.
  bool Loops(int layer, int state) const {
    const AnimatorState& s = StateData(layer, state);
    if (s.clip) return s.clip->loop;
    for (const auto& child : s.blendChildren)
      if (child.clip && child.clip->loop) return true;
    return false;
  }

  // A run without a state, such as `next` outside a cross-fade, gives the default info.
  AnimatorStateInfo Info(int layer, const StateRun& run) const {
    AnimatorStateInfo info;
    if (run.state < 0) return info;
    const AnimatorState& s = StateData(layer, run.state);
    info.name = s.name;
    info.nameHash = s.nameHash;
    info.normalizedTime = run.time;
    info.length = Length(layer, run.state);
    info.speed = s.speed;
    info.loop = Loops(layer, run.state);
    return info;
  }

  // States without behaviours are left out here, which also saves working out their info.
  void Queue(CallbackKind kind, int layer, const StateRun& run) {
    if (run.state < 0 || layers[layer].behaviours[run.state].empty()) return;
    callbacks.push_back({kind, layer, run.state, Info(layer, run)});
  }

  // Runs the queued callbacks in order, including those added meanwhile; the size is therefore
  // read again on each round. After the limit the rest is dropped, so a runaway graph costs one
  // error line and not an endless loop.
  void Drain() {
    if (draining) return;
    draining = true;
    int count = 0;
    for (std::size_t i = 0; i < callbacks.size(); ++i) {
      if (++count > kMaxCallbacksPerDrain) {
        Log::Error("[ANIM] " + self.Path() + ": state behaviours keep changing states; stopped after " +
                   std::to_string(kMaxCallbacksPerDrain) + " callbacks");
        break;
      }
      const Callback c = callbacks[i];  // a callback may queue more and move the list
      // A callback may have removed the controller or set one with fewer layers, which leaves
      // nothing to call for this entry.
      if (!self.controller_ || c.layer >= static_cast<int>(layers.size())) break;
      // Indexing again each time: a callback may replace the controller.
      for (std::size_t b = 0; b < layers[c.layer].behaviours[c.state].size(); ++b) {
        StateMachineBehaviour* behaviour = layers[c.layer].behaviours[c.state][b].get();
        const char* hook = c.kind == CallbackKind::Enter    ? "OnStateEnter"
                           : c.kind == CallbackKind::Update ? "OnStateUpdate"
                                                            : "OnStateExit";
        const auto report = [&](const char* what) {
          Log::Exception(self.Path() + " (" + std::string(behaviour->Type().Name()) + "." + hook + ")", what);
        };
        // An exception is logged with the behaviour and hook it came from, and the remaining
        // callbacks still run.
        try {
          if (c.kind == CallbackKind::Enter)
            behaviour->OnStateEnter(self, c.info, c.layer);
          else if (c.kind == CallbackKind::Update)
            behaviour->OnStateUpdate(self, c.info, c.layer);
          else
            behaviour->OnStateExit(self, c.info, c.layer);
        } catch (const std::exception& e) {
          report(e.what());
        } catch (...) {
          report("unknown exception");
        }
        if (!self.controller_ || c.layer >= static_cast<int>(layers.size())) break;
      }
    }
    callbacks.clear();
    draining = false;
  }

  // Queues the enter callbacks of the default states, once per controller. Play and CrossFade call
  // it as well, so a default state that is left before the first update is still entered before it
  // is exited.
  void Start() {
    if (started) return;
    started = true;
    for (std::size_t l = 0; l < layers.size(); ++l) Queue(CallbackKind::Enter, static_cast<int>(l), layers[l].current);
  }

  // Hard cut: both sides of a running cross-fade are exited, then the new state is entered. Being
  // fresh, the state still fires an event that lies exactly at its start time.
  void PlayNow(int l, int state, float normalizedTime) {
    Layer& layer = layers[l];
    Queue(CallbackKind::Exit, l, layer.current);
    if (layer.next.state >= 0) Queue(CallbackKind::Exit, l, layer.next);
    layer.next = {};
    layer.current = {state, normalizedTime, normalizedTime, true};
    Queue(CallbackKind::Enter, l, layer.current);
  }

  // Starts fading to a state. It is entered now, while the current one is exited when the fade
  // ends; without a duration that happens at once, so enter comes before exit here, the other way
  // round from PlayNow.
  void BeginTransition(int l, int destination, float duration) {
    Layer& layer = layers[l];
    layer.next = {destination, 0, 0, true};
    layer.elapsed = 0;
    layer.duration = duration;
    Queue(CallbackKind::Enter, l, layer.next);
    if (duration <= 0) EndTransition(l);
  }

  void EndTransition(int l) {
    Layer& layer = layers[l];
    // Copied first: the exit callback needs the old run after `current` has been overwritten. The
    // incoming state keeps the time it reached during the fade.
    const StateRun left = layer.current;
    layer.current = layer.next;
    layer.next = {};
    Queue(CallbackKind::Exit, l, left);
  }

  // Triggers are tested like bools. Equals and NotEqual compare whole numbers, with the threshold
  // cut towards zero: 2.9 counts as 2.
  bool ConditionHolds(const AnimatorCondition& c) const {
    const ParameterValue& p = parameters[c.parameter];
    switch (c.mode) {
      case AnimatorCondition::Mode::If:
        return p.b;
      case AnimatorCondition::Mode::IfNot:
        return !p.b;
      case AnimatorCondition::Mode::Greater:
        return controller().parameters[c.parameter].type == AnimatorParameterType::Int ? p.i > c.threshold
                                                                                       : p.f > c.threshold;
      case AnimatorCondition::Mode::Less:
        return controller().parameters[c.parameter].type == AnimatorParameterType::Int ? p.i < c.threshold
                                                                                       : p.f < c.threshold;
      case AnimatorCondition::Mode::Equals:
        return p.i == static_cast<int>(c.threshold);
      case AnimatorCondition::Mode::NotEqual:
        return p.i != static_cast<int>(c.threshold);
    }
    return false;
  }

  // Whether this update's time step passed the exit time (every loop for exit times below 1).
  static bool PassedExitTime(const StateRun& run, float exitTime) {
    // The step is open at its start and closed at its end, so a point on the border of two updates
    // counts once; a fresh run includes its start too. An exit time of 1 or more is a single
    // point, 1.5 being halfway through the second loop.
    const float from = run.previous, to = run.time;
    if (exitTime >= 1) return (run.fresh ? from <= exitTime : from < exitTime) && exitTime <= to;
    // Finds the last loop whose exit point is not after `to`. For exit time 0.75, a step from 1.7
    // to 1.8 has k = 1 and the point 1.75, which was passed; from 1.8 to 1.9 the point is again
    // 1.75, now behind.
    const float k = std::floor(to - exitTime);
    if (k < 0) return false;
    const float point = k + exitTime;
    return run.fresh ? from <= point : from < point;
  }

  // With neither an exit time nor conditions a transition holds at once.
  bool Holds(const AnimatorTransition& t, const StateRun& run) const {
    if (t.exitTime && !PassedExitTime(run, *t.exitTime)) return false;
    for (const auto& c : t.conditions)
      if (!ConditionHolds(c)) return false;
    return true;
  }

  // Uses up the triggers of the transition being taken. Bools keep their value, and a trigger
  // stays set while the transitions that ask for it don't hold.
  void Consume(const AnimatorTransition& t) {
    for (const auto& c : t.conditions)
      if (controller().parameters[c.parameter].type == AnimatorParameterType::Trigger)
        parameters[c.parameter].b = false;
  }

  void CheckTransitions(int l) {
    Layer& layer = layers[l];
    const AnimatorLayer& data = controller().layers[l];
    // The first transition that holds is taken.
    const auto take = [&](const AnimatorTransition& t) {
      if (!Holds(t, layer.current)) return false;
      Consume(t);
      BeginTransition(l, t.destination, t.duration);
      return true;
    };
    // Transitions from any state go before the state's own. One that leads to the current state is
    // skipped, as it would otherwise restart that state for as long as its conditions hold.
    for (const auto& t : data.anyStateTransitions)
      if (t.destination != layer.current.state && take(t)) return;
    for (const auto& t : data.states[layer.current.state].transitions)
      if (take(t)) return;
  }

  // Moves a run on by the step in normalised units: 0.5 s at speed 1 in a state of 2 s adds 0.25.
  // A negative speed or step runs it backwards.
  void Advance(int l, StateRun& run, float dt) {
    run.previous = run.time;
    if (run.state < 0) return;
    run.time += dt * StateData(l, run.state).speed / TimeBase(l, run.state);
  }

  // ---- Pose and events ---------------------------------------------------------------------------

  void CollectClips(int l, const StateRun& run, float weight) {
    // Adds the clips of a run to `clips`. A child's weight is multiplied by the run's share of the
    // cross-fade, and the children of a tree use the same normalised time, so clips of different
    // lengths stay in step.
    if (run.state < 0 || weight <= 0) return;
    const AnimatorState& s = StateData(l, run.state);
    if (s.clip) {
      clips.push_back({s.clip.get(), weight, ClipTime(*s.clip, run.time)});
      return;
    }
    if (s.blendChildren.empty()) return;
    ForEachBlendChild(s, [&](const auto& child, float childWeight) {
      if (child.clip && childWeight > 0)
        clips.push_back({child.clip.get(), weight * childWeight, ClipTime(*child.clip, run.time)});
    });
  }

  void FireEvents(const AnimationClip& clip, const StateRun& run) {
    // No events fire while time runs backwards.
    if (clip.events.empty() || run.time < run.previous) return;
    const float length = clip.length > 0 ? clip.length : 1;
    const float from = run.previous * length, to = run.time * length;
    auto fire = [&](const AnimationEvent& e) {
      if (!self.sceneObject().SendCall(e.operation, e.argument))
        Log::Error("[ANIM] " + self.Path() + ": clip " + clip.name + " calls '" + e.operation +
                   "', which no enabled behaviour of the object has");
    };
    // Same borders as for exit times: an event on the edge between two updates fires in the first
    // of them, one at the start of a fresh run fires as well.
    auto inWindow = [&](float t) { return (run.fresh ? t >= from : t > from) && t <= to; };
    if (!clip.loop) {
      // An event placed after the end of the clip fires when the end is reached.
      for (const auto& e : clip.events)
        if (inWindow(std::min(e.time, length))) fire(e);
      return;
    }
    // A long step can span several loops. For a clip of 1 s and a step from 0.9 to 2.1, loops 0 to
    // 2 are tried and an event at 0 fires twice, at 1 and at 2. The limit keeps a very long frame
    // from flooding the object with calls.
    const int first = static_cast<int>(std::floor(from / length));
    const int last = std::min(static_cast<int>(std::floor(to / length)), first + kMaxEventLoops);
    for (int k = first; k <= last; ++k)
      for (const auto& e : clip.events)
        if (e.time < length && inWindow(k * length + e.time)) fire(e);
  }

  // Blends each layer's clips per slot, lays the layers over each other in order, and writes the
  // results at the end. A property thus changes at most once per update, whatever the number of
  // clips and layers that move it.
  void WritePose() {
    for (std::size_t l = 0; l < layers.size(); ++l) {
      const Layer& layer = layers[l];
      clips.clear();
      float toNext = 0;
      // The share of the incoming state, from 0 to 1; the current one gets the remainder.
      if (layer.next.state >= 0)
        toNext = layer.duration > 0 ? std::clamp(layer.elapsed / layer.duration, 0.0f, 1.0f) : 1;
      CollectClips(static_cast<int>(l), layer.current, 1 - toNext);
      CollectClips(static_cast<int>(l), layer.next, toNext);
      touchedList.clear();
      for (const auto& c : clips) {
        const std::vector<int>* indices = SlotsOf(c.clip);
        if (!indices) continue;
        for (std::size_t i = 0; i < c.clip->curves.size(); ++i) {
          const int s = (*indices)[i];
          if (s < 0) continue;
          if (!touched[s]) {
            touched[s] = 1;
            accumulated[s] = 0;
            weightSum[s] = 0;
            touchedList.push_back(s);
          }
          accumulated[s] += c.weight * c.clip->curves[i].curve.Evaluate(c.time);
          weightSum[s] += c.weight;
        }
      }
      // The first layer has nothing below it and counts in full, whatever weight its data gives.
      const float layerWeight = l == 0 ? 1.0f : controller().layers[l].weight;
      for (int s : touchedList) {
        touched[s] = 0;
        // What lies beneath this layer: the result of the layers before it, which has not been
        // written yet, or else the property's present value.
        const float base = valueSet[s] ? value[s] : Read(slots[s]);
        // Weights below 1 arise when part of the clips don't animate the slot; the base fills the
        // rest. A curve at 10 with weight 0.25 over a base of 2 gives 2.5 + 0.75 * 2 = 4, and a
        // layer weight of 0.5 then makes it 3.
        float v = weightSum[s] >= 1 ? accumulated[s] / weightSum[s] : accumulated[s] + (1 - weightSum[s]) * base;
        v = base + (v - base) * layerWeight;
        if (!valueSet[s]) {
          valueSet[s] = 1;
          setList.push_back(s);
        }
        value[s] = v;
      }
    }
    for (int s : setList) {
      // Reset together with the list, so the next update starts with no slot set.
      valueSet[s] = 0;
      Write(slots[s], value[s]);
    }
    setList.clear();
  }

  // Called after the pose is written, so the operations find the objects where this update put
  // them.
  void Events() {
    for (std::size_t l = 0; l < layers.size(); ++l) {
      for (StateRun* run : {&layers[l].current, &layers[l].next}) {
        if (run->state < 0) continue;
        clips.clear();
        // Full weight, so a state that is fading fires its events too, however small its share;
        // blend children at weight 0 stay silent.
        CollectClips(static_cast<int>(l), *run, 1);
        for (const auto& c : clips) FireEvents(*c.clip, *run);
        // Cleared only here, after both the transitions and the events have seen the start point.
        run->fresh = false;
      }
    }
  }

  // One step: time and transitions for every layer, then pose, events and callbacks. The callbacks
  // come last because they may play other states or replace the controller, which would upset the
  // loops over the layers.
  void Update(float dt) {
    Start();
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const int l = static_cast<int>(i);
      Layer& layer = layers[l];
      Advance(l, layer.current, dt);
      if (layer.next.state >= 0) {
        Advance(l, layer.next, dt);
        // Counted by size, so a fade also comes to its end when the animator plays backwards.
        layer.elapsed += std::abs(dt);
        if (layer.elapsed >= layer.duration) EndTransition(l);
      }
      // Tested again after the fade, so a transition can follow in the same update in which the
      // last one ended. While a cross-fade runs, none is looked for.
      if (layer.next.state < 0) CheckTransitions(l);
    }
    WritePose();
    Events();
    for (std::size_t l = 0; l < layers.size(); ++l) {
      Queue(CallbackKind::Update, static_cast<int>(l), layers[l].current);
      Queue(CallbackKind::Update, static_cast<int>(l), layers[l].next);
    }
    Drain();
  }
};

// ---- Animator ------------------------------------------------------------------------------------

Animator::Animator() : impl_(std::make_unique<Impl>(*this)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
Animator::~Animator() = default;

// Bytes are taken as unsigned, so characters above 127 hash alike on every platform; the result
// may be negative.
int Animator::StringToHash(std::string_view name) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

// Drops the old run state first: with no controller the lists have to be empty, and callbacks
// still queued refer to the old states. The states being left get no exit callback.
void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
  controller_ = std::move(controller);
  impl_->parameters.clear();
  impl_->layers.clear();
  impl_->callbacks.clear();
  if (controller_) impl_->Reset();
}

namespace {
const char* KindName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Float:
      return "float";
    case AnimatorParameterType::Int:
      return "int";
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Trigger:
      return "trigger";
  }
  return "?";
}
}  // namespace

// The parameter's value when it exists and is of the kind; else a warning and null.
#define ZEFRA_ANIM_PARAMETER(KIND, NAME)                                                         \
  [&]() -> ParameterValue* {                                                                     \
    const int index = controller_ ? controller_->FindParameter(NAME) : -1;                       \
    if (index < 0) {                                                                             \
      Log::Warning("[ANIM] " + Path() + ": no parameter '" + std::string(NAME) + "'");           \
      return nullptr;                                                                            \
    }                                                                                            \
    if (controller_->parameters[index].type != (KIND)) {                                         \
      Log::Warning("[ANIM] " + Path() + ": parameter '" + std::string(NAME) + "' is a " +        \
                   KindName(controller_->parameters[index].type) + ", not a " + KindName(KIND)); \
      return nullptr;                                                                            \
    }                                                                                            \
    return const_cast<ParameterValue*>(&impl_->parameters[index]);                               \
  }()

void Animator::SetTrigger(std::string_view name) {
  // Stays set until a transition that asks for it is taken, or ResetTrigger clears it.
  if (auto* p = ZEFRA_ANIM_PARAMETER(AnimatorParameterType::Trigger, name)) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (auto* p = ZEFRA_ANIM_PARAMETER(AnimatorParameterType::Trigger, name)) p->b = false;
}
bool Animator::GetTrigger(std::string_view name) const {
  auto* p = ZEFRA_ANIM_PARAMETER(AnimatorParameterType::Trigger, name);
  return p && p->b;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (auto* p = ZEFRA_ANIM_PARAMETER(AnimatorParameterType::Bool, name)) p->b = value;
}
bool Animator::GetBool(std::string_view name) const {
  auto* p = ZEFRA_ANIM_PARAMETER(AnimatorParameterType::Bool, name);
  return p && p->b;
}
void Animator::SetFloat(std::string_view name, float value) {
  if (auto* p = ZEFRA_ANIM_PARAMETER(AnimatorParameterType::Float, name)) p->f = value;
}
float Animator::GetFloat(std::string_view name) const {
  // An unknown name or another type gives 0 after the warning, so the result alone does not show
  // whether the parameter exists.
  auto* p = ZEFRA_ANIM_PARAMETER(AnimatorParameterType::Float, name);
  return p ? p->f : 0;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (auto* p = ZEFRA_ANIM_PARAMETER(AnimatorParameterType::Int, name)) p->i = value;
}
int Animator::GetInteger(std::string_view name) const {
  auto* p = ZEFRA_ANIM_PARAMETER(AnimatorParameterType::Int, name);
  return p ? p->i : 0;
}
#undef ZEFRA_ANIM_PARAMETER

std::span<const AnimatorControllerParameter> Animator::Parameters() const {
  if (!controller_) return {};
  return controller_->parameters;
}

int Animator::LayerCount() const { return controller_ ? static_cast<int>(controller_->layers.size()) : 0; }

// Checks the layer's range before using it as an index; Play, CrossFade and StateLength rely on
// this check.
bool Animator::HasState(std::string_view state, int layer) const {
  return controller_ && layer >= 0 && layer < LayerCount() && controller_->layers[layer].FindState(state) >= 0;
}

namespace {
// Whether the animator has the state; an error line when it has not.
bool HasStateOrSay(const Animator& animator, std::string_view state, int layer) {
  if (animator.HasState(state, layer)) return true;
  Log::Error("[ANIM] " + animator.Path() + ": no state '" + std::string(state) + "' in layer " + std::to_string(layer));
  return false;
}
}  // namespace

// An unknown state is logged and leaves the layer as it is. The callbacks run before this returns,
// unless it was itself called from one; the pose follows with the next update.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  if (!HasStateOrSay(*this, state, layer)) return;
  impl_->Start();
  impl_->PlayNow(layer, controller_->layers[layer].FindState(state), normalizedTime);
  impl_->Drain();
}

void Animator::CrossFade(std::string_view state, float seconds, int layer) {
  // Zero, negative and NaN durations become a hard cut.
  if (!(seconds > 0)) return Play(state, layer);
  if (!HasStateOrSay(*this, state, layer)) return;
  impl_->Start();
  Impl::Layer& l = impl_->layers[layer];
  // Cut the running cross-fade short: what it was entering is what now fades out.
  if (l.next.state >= 0) impl_->EndTransition(layer);
  impl_->BeginTransition(layer, controller_->layers[layer].FindState(state), seconds);
  impl_->Drain();
}

// In seconds at the parameters' present values, without regard to the state's speed.
float Animator::StateLength(std::string_view state, int layer) const {
  if (!HasState(state, layer)) return 0;
  return impl_->Length(layer, controller_->layers[layer].FindState(state));
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return {};
  return impl_->Info(layer, impl_->layers[layer].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return {};
  return impl_->Info(layer, impl_->layers[layer].next);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < LayerCount() && impl_->layers[layer].next.state >= 0;
}

// Binding waits until here, so the tree below may still be built after the controller is set. With
// `speed` 0 time stands still, but the pose is still written.
void Animator::Update(float deltaSeconds) {
  if (!controller_) return;
  if (!impl_->bound) impl_->Bind();
  impl_->Update(deltaSeconds * speed);
}

// Looks the curves' targets up again, for when objects or components below have changed.
// Parameters, states and their times are kept.
void Animator::Rebind() {
  if (controller_) impl_->Bind();
}

void Animator::OnCreate() {}

void Animator::OnActivate() {
  if (auto* system = Runtime::Exists() ? Runtime::Current().System<AnimatorSystem>() : nullptr) system->Add(this);
}

// Only ends the updates; the run state is left alone, so the animator goes on from the same point
// when activated again.
void Animator::OnDeactivate() {
  if (auto* system = Runtime::Exists() ? Runtime::Current().System<AnimatorSystem>() : nullptr) system->Remove(this);
}

// ---- System --------------------------------------------------------------------------------------

void AnimatorSystem::Add(Animator* animator) {
  // Taken out first, so an animator added twice is still updated once per frame.
  Remove(animator);
  animators_.emplace_back(animator);
}

void AnimatorSystem::Remove(Animator* animator) {
  // Also sweeps out references to animators that no longer exist.
  std::erase_if(animators_, [animator](const Ref<Animator>& a) { return !a || a.get() == animator; });
}

void AnimatorSystem::Frame(FramePhase phase) {
  if (phase != FramePhase::AfterFrame) return;
  // Updates call behaviours and operations, which may activate or deactivate animators and so
  // change `animators_`. The loop runs over a copy and checks each entry again right before its
  // update.
  work_ = animators_;
  for (const auto& a : work_) {
    Animator* animator = a.get();
    if (!animator || !animator->IsActiveAndEnabled()) continue;
    // Skipped altogether: time, events and transitions stand still until it is visible again.
    if (animator->cullingMode == Animator::CullingMode::CullCompletely && !animator->visible_) continue;
    const float dt =
        animator->updateMode == Animator::UpdateMode::UnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime();
    // A failing animator is logged and the others still get their update.
    try {
      animator->Update(dt);
    } catch (const std::exception& e) {
      Log::Exception(animator->Path() + " (Animator)", e.what());
    }
  }
  work_.clear();
}

}  // namespace engine
