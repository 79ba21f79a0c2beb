/*
 * Runs value and colour tweens on scene objects. ValueTo and ColorTo pass a parameter table to
 * TweenSystem::Start, which checks it, fills a Tween record and appends that to active_. Once per
 * frame, in the AfterFrame phase, Step advances each record, evaluates its curve and calls the
 * user's callbacks. Callbacks may start or stop tweens during the pass, so stopping merely marks a
 * record dead, and Compact moves dead ones to spare_ afterwards for Start to reuse. Nothing may be
 * removed from active_ while Step is running.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {

// Folds ASCII letters only, independent of the locale; other bytes must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Used just to report misspelt keys. A key that Start learns to read must be added here too, in
// any case, or its use is logged as an error.
constexpr std::string_view kKnownKeys[] = {
    "from",
    "to",
    "color",
    "includechildren",
    "time",
    "delay",
    "easetype",
    "looptype",
    "ignoretimescale",
    "name",
    "onstart",
    "onupdate",
    "oncomplete",
    "onstarttarget",
    "onupdatetarget",
    "oncompletetarget",
    "onstartparams",
    "onupdateparams",
    "oncompleteparams",
};

// Channels of a tweenable value, or 0 when the kind cannot be tweened.
int Channels(const Value& v, float out[4]) {
  // Writes as many slots as it returns and leaves the rest of out alone.
  switch (v.Kind()) {
    case ValueKind::Int:
    case ValueKind::Float:
      out[0] = v.As<float>();
      return 1;
    case ValueKind::Vector2: {
      const auto p = v.As<Vector2>();
      out[0] = p.x, out[1] = p.y;
      return 2;
    }
    case ValueKind::Vector3: {
      const auto p = v.As<Vector3>();
      out[0] = p.x, out[1] = p.y, out[2] = p.z;
      return 3;
    }
    case ValueKind::Color: {
      const auto c = v.As<Color>();
      out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
      return 4;
    }
    case ValueKind::Rect: {
      const auto r = v.As<Rect>();
      out[0] = r.x, out[1] = r.y, out[2] = r.width, out[3] = r.height;
      return 4;
    }
    default:
      return 0;
  }
}

// Ints are tweened as floats, so an int 'from' goes with a float 'to', and callbacks receive
// floats.
ValueKind TweenKind(const Value& v) { return v.Kind() == ValueKind::Int ? ValueKind::Float : v.Kind(); }

// The reverse of Channels; the default case covers Float.
Value MakeValue(ValueKind kind, const float c[4]) {
  switch (kind) {
    case ValueKind::Vector2:
      return Value(Vector2{c[0], c[1]});
    case ValueKind::Vector3:
      return Value(Vector3{c[0], c[1], c[2]});
    case ValueKind::Color:
      return Value(Color{c[0], c[1], c[2], c[3]});
    case ValueKind::Rect:
      return Value(Rect{c[0], c[1], c[2], c[3]});
    default:
      return Value(c[0]);
  }
}

// Accepts a number or a name in any case. Numbers are not range-checked here: Ease::Evaluate
// handles an odd easetype, and Start checks the looptype. On false, out keeps its value.
template <class E>
bool ReadEnum(const Value& v, E& out) {
  if (v.Is<int>() || v.Is<float>()) {
    out = static_cast<E>(v.As<int>());
    return true;
  }
  if (v.Is<std::string>()) {
    const auto text = v.As<std::string>();
    for (const auto& n : EnumNames<E>::names)
      if (EqualsIgnoreCase(n.name, text)) {
        out = static_cast<E>(n.value);
        return true;
      }
  }
  return false;
}

TweenSystem* System() {
  if (!Runtime::Exists()) return nullptr;
  return Runtime::Current().System<TweenSystem>();
}

}  // namespace

struct TweenCallback {
  std::string operation;
  Ref<Object> target;  // empty: the tweened object
  // Tells a target that was given but has gone, which skips the call, from none given, which means
  // the tweened object.
  bool hasTarget = false;
  Value params;
  bool hasParams = false;
  bool broken = false;  // reported once; not called again
};

// One running tween. A unique_ptr in active_ or spare_ owns it, so its address stays the same when
// those vectors grow.
struct TweenSystem::Tween {
  TweenId id = 0;
  // Finished or stopped; the record stays in active_ until Compact.
  bool dead = false;
  bool paused = false;
  bool fresh = true;     // no step yet: the first one applies progress 0 without using time
  bool started = false;  // onstart has been called
  bool forward = true;   // ping-pong direction
  bool realtime = false;
  bool colour = false;
  Ref<SceneObject> object;
  std::string name;
  ValueKind kind = ValueKind::Float;
  int channels = 1;
  float from[4] = {};
  float to[4] = {};
  float duration = 1;
  float delayLeft = 0;
  // Time into the current run, not since the start; loops carry their remainder over.
  float elapsed = 0;
  EaseType ease = EaseType::Linear;
  LoopType loop = LoopType::None;
  TweenCallback onStart, onUpdate, onComplete;
  std::vector<Ref<Graphic>> graphics;  // colour tweens
  // Parallel to graphics: the same index belongs to the same graphic.
  std::vector<Color> graphicFrom;      // start colour of each graphic

  // A null target matches any object and an empty filter any tween. Otherwise the filter is the
  // tween's name or its kind, "color" or "value", compared with case.
  bool Matches(const SceneObject* target, std::string_view filter) const {
    if (dead) return false;
    if (target && object.get() != target) return false;
    if (filter.empty()) return true;
    return filter == name || filter == (colour ? "color" : "value");
  }
};

// ---- Parameter tables ---------------------------------------------------------------------------

TweenParams::TweenParams(std::initializer_list<TweenParam> entries) {
  entries_.reserve(entries.size());
  // Goes through Set, so of duplicate keys the last value wins.
  for (const auto& e : entries) Set(e.key, e.value);
}

TweenParams& TweenParams::Set(std::string_view key, Value value) {
  for (auto& [k, v] : entries_)
    if (EqualsIgnoreCase(k, key)) {
      v = std::move(value);
      return *this;
    }
  entries_.emplace_back(std::string(key), std::move(value));
  return *this;
}

// The pointer leads into entries_, so do not keep it across a later Set.
const Value* TweenParams::Find(std::string_view key) const {
  for (const auto& [k, v] : entries_)
    if (EqualsIgnoreCase(k, key)) return &v;
  return nullptr;
}

// ---- Static interface ---------------------------------------------------------------------------

TweenId Tweens::ValueTo(SceneObject& target, const TweenParams& params) {
  // A result of 0 means that no tween was started.
  auto* system = System();
  if (!system) {
    Log::Error("Tween on " + target.Path() + ": no runtime");
    return 0;
  }
  return system->Start(target, params, false);
}

TweenId Tweens::ColorTo(SceneObject& target, const TweenParams& params) {
  auto* system = System();
  if (!system) {
    Log::Error("Tween on " + target.Path() + ": no runtime");
    return 0;
  }
  return system->Start(target, params, true);
}

void Tweens::Stop(SceneObject& target, std::string_view filter) {
  // Marking instead of erasing lets a callback stop tweens, even its own, during the pass.
  // oncomplete is not called for a stopped tween.
  if (auto* s = System()) s->ForEach(&target, filter, [](TweenSystem::Tween& t) { t.dead = true; });
}
void Tweens::Pause(SceneObject& target, std::string_view filter) {
  // A paused tween also stops counting down its delay.
  if (auto* s = System()) s->ForEach(&target, filter, [](TweenSystem::Tween& t) { t.paused = true; });
}
void Tweens::Resume(SceneObject& target, std::string_view filter) {
  if (auto* s = System()) s->ForEach(&target, filter, [](TweenSystem::Tween& t) { t.paused = false; });
}
void Tweens::Stop(TweenId id) {
  if (auto* s = System())
    if (auto* t = s->Find(id)) t->dead = true;
}
void Tweens::StopAll() {
  if (auto* s = System()) s->StopAll();
}
int Tweens::Count(const SceneObject& target, std::string_view filter) {
  auto* s = System();
  return s ? s->Count(target, filter) : 0;
}
bool Tweens::IsPaused(TweenId id) {
  auto* s = System();
  auto* t = s ? s->Find(id) : nullptr;
  // False as well for an id that is unknown or finished.
  return t && t->paused;
}

// ---- The system ---------------------------------------------------------------------------------

ZEFRA_ENGINE_SYSTEM(TweenSystem);

TweenSystem::TweenSystem() {
  active_.reserve(64);
  spare_.reserve(64);
}
// Defined here because destroying the unique_ptrs needs the complete Tween type.
TweenSystem::~TweenSystem() = default;

void TweenSystem::Shutdown() {
  active_.clear();
  spare_.clear();
}

// f must not start a tween: growing active_ would invalidate this loop.
template <class F>
void TweenSystem::ForEach(const SceneObject* target, std::string_view filter, F&& f) {
  for (auto& t : active_)
    if (t->Matches(target, filter)) f(*t);
}

TweenSystem::Tween* TweenSystem::Find(TweenId id) {
  // Skips dead records still waiting for Compact. The pointer is good until the record is
  // recycled.
  for (auto& t : active_)
    if (t->id == id && !t->dead) return t.get();
  return nullptr;
}

int TweenSystem::Count(const SceneObject& target, std::string_view filter) {
  int n = 0;
  for (auto& t : active_)
    if (t->Matches(&target, filter) && t->object) ++n;
  return n;
}

void TweenSystem::StopAll() {
  for (auto& t : active_) t->dead = true;
}

// Logs what is wrong and carries on with defaults where it can. Missing or unsuitable end values
// instead return 0 and queue nothing. The first value is not applied here but in the first Step
// after the delay.
TweenId TweenSystem::Start(SceneObject& target, const TweenParams& params, bool colour) {
  const std::string where = "Tween on " + target.Path() + ": ";
  std::unique_ptr<Tween> tween;
  // A recycled record is reset as a whole, so nothing of its former tween carries over.
  if (!spare_.empty()) {
    tween = std::move(spare_.back());
    spare_.pop_back();
    *tween = Tween{};
  } else {
    tween = std::make_unique<Tween>();
  }
  Tween& t = *tween;
  t.object = Ref<SceneObject>(&target);
  t.colour = colour;

  for (const auto& [key, value] : params.Entries()) {
    bool known = false;
    for (auto k : kKnownKeys) known = known || EqualsIgnoreCase(k, key);
    if (!known) Log::Error(where + "unknown key '" + key + "'");
  }

  // A missing key quietly gives the fallback; a value of the wrong kind is logged first.
  auto number = [&](std::string_view key, float fallback) {
    const Value* v = params.Find(key);
    if (!v) return fallback;
    if (!v->Is<float>() && !v->Is<int>()) {
      Log::Error(where + "'" + std::string(key) + "' is not a number");
      return fallback;
    }
    return v->As<float>();
  };
  // Zero or less is accepted: Step then ends a run every time it is called.
  t.duration = number("time", 1);
  t.delayLeft = std::max(0.0f, number("delay", 0));
  // When reading fails, the default stays: Linear here, None for the looptype.
  if (const Value* v = params.Find("easetype"); v && !ReadEnum(*v, t.ease))
    Log::Error(where + "unknown easetype " + v->ToString());
  if (const Value* v = params.Find("looptype"); v && !ReadEnum(*v, t.loop))
    Log::Error(where + "unknown looptype " + v->ToString());
  if (static_cast<int>(t.loop) < 0 || static_cast<int>(t.loop) > 2) {
    Log::Error(where + "unknown looptype " + std::to_string(static_cast<int>(t.loop)));
    t.loop = LoopType::None;
  }
  if (const Value* v = params.Find("ignoretimescale")) t.realtime = v->As<bool>();
  if (const Value* v = params.Find("name")) t.name = v->As<std::string>();

  auto callback = [&](TweenCallback& cb, std::string_view key, std::string_view targetKey, std::string_view paramsKey) {
    if (const Value* v = params.Find(key)) {
      if (!v->Is<std::string>()) Log::Error(where + "'" + std::string(key) + "' is not an operation name");
      cb.operation = v->As<std::string>();
    }
    if (const Value* v = params.Find(targetKey)) {
      // Set even when the value holds no object, so the callback is then skipped rather than sent
      // to the tweened object.
      cb.hasTarget = true;
      cb.target = v->As<Ref<Object>>();
      if (!cb.target) Log::Error(where + "'" + std::string(targetKey) + "' is not an object");
    }
    if (const Value* v = params.Find(paramsKey)) {
      cb.params = *v;
      cb.hasParams = true;
    }
  };
  callback(t.onStart, "onstart", "onstarttarget", "onstartparams");
  callback(t.onUpdate, "onupdate", "onupdatetarget", "onupdateparams");
  callback(t.onComplete, "oncomplete", "oncompletetarget", "oncompleteparams");

  if (colour) {
    const Value* end = params.Find("color");
    if (!end || !end->Is<Color>()) {
      Log::Error(where + "'color' is missing or not a colour");
      return 0;
    }
    t.kind = ValueKind::Color;
    t.channels = 4;
    Channels(*end, t.to);
    const Value* includeChildren = params.Find("includechildren");
    // Children are included unless the key says otherwise. The graphics are gathered once, so ones
    // added later are not coloured.
    const bool children = !includeChildren || includeChildren->As<bool>();
    if (children) {
      for (auto& g : target.GetComponentsInChildren<Graphic>(false)) t.graphics.push_back(g);
    } else {
      for (auto& g : target.GetComponents<Graphic>()) t.graphics.push_back(g);
    }
    const Value* from = params.Find("from");
    if (from && !from->Is<Color>()) {
      Log::Error(where + "'from' is not a colour");
      // Dropping the bad value makes the tween start from the graphics' present colours.
      from = nullptr;
    }
    // Without 'from', each graphic fades from its own colour, so a red and a blue one take
    // different paths to the same end.
    for (auto& g : t.graphics) t.graphicFrom.push_back(from ? from->As<Color>() : g->color);
    // t.from feeds the colour handed to callbacks, not the graphics. It follows the first graphic;
    // with no graphics it equals the end colour, so the reported value starts there.
    if (from) {
      Channels(*from, t.from);
    } else if (!t.graphics.empty()) {
      Channels(Value(t.graphics.front()->color), t.from);
    } else {
      std::copy(std::begin(t.to), std::end(t.to), t.from);
    }
  } else {
    const Value* from = params.Find("from");
    const Value* to = params.Find("to");
    if (!from || !to) {
      Log::Error(where + "needs 'from' and 'to'");
      return 0;
    }
    const int n = Channels(*from, t.from);
    // Equal channel counts are not enough: a Color and a Rect both have four, so the kinds are
    // compared too.
    if (n == 0 || Channels(*to, t.to) != n || TweenKind(*from) != TweenKind(*to)) {
      Log::Error(where + "cannot tween " + from->ToString() + " to " + to->ToString());
      return 0;
    }
    t.kind = TweenKind(*from);
    t.channels = n;
  }

  t.id = nextId_++;
  const TweenId id = t.id;
  active_.push_back(std::move(tween));
  return id;
}

namespace {

// Calls one callback; an operation that no component of the target has is reported once.
void Invoke(TweenCallback& cb, SceneObject& object, const Value& current) {
  if (cb.operation.empty() || cb.broken) return;
  // Explicit parameters replace the tween's current value as the argument.
  const Value& argument = cb.hasParams ? cb.params : current;
  if (cb.hasTarget && !cb.target) return;  // its target has gone
  Object* target = cb.hasTarget ? cb.target.get() : &object;
  // A scene object passes the call on to its components; any other object is called directly by
  // operation name.
  if (auto* so = dynamic_cast<SceneObject*>(target)) {
    if (so->SendCall(cb.operation, argument)) return;
    // SendCall can fail because the component is disabled for now. The types are searched so that
    // such a callback is not marked broken and works again later.
    for (const auto& c : so->Components())
      if (c->Type().FindOperation(cb.operation)) return;  // there, but not enabled now
    cb.broken = true;
    Log::Error("Tween on " + object.Path() + ": no component of " + so->Path() + " has the operation '" + cb.operation +
               "'");
    return;
  }
  try {
    if (!CallByName(*target, cb.operation, argument)) {
      cb.broken = true;
      Log::Error("Tween on " + object.Path() + ": " + std::string(target->Type().Name()) + " has no operation '" +
                 cb.operation + "'");
    }
  } catch (const std::exception& e) {
    // An exception does not mark the callback broken, so it is tried again next time and the tween
    // runs on.
    Log::Exception("Tween on " + object.Path() + " calling " + cb.operation, e.what());
  }
}

}  // namespace

void TweenSystem::Frame(FramePhase phase) {
  if (phase != FramePhase::AfterFrame) return;
  // Tweens started by callbacks are appended and step in this same pass; stopped ones are marked
  // and removed after it, so every Tween* stays valid while callbacks run.
  for (std::size_t i = 0; i < active_.size(); ++i) Step(*active_[i]);
  Compact();
}

void TweenSystem::Compact() {
  // Closes the gaps in place and keeps the order. With A, dead B and C, C moves into B's slot and
  // the emptied tail is erased.
  auto keep = active_.begin();
  for (auto it = active_.begin(); it != active_.end(); ++it) {
    // A dead record gives up its object and callback targets before it waits in spare_.
    if ((*it)->dead || !(*it)->object) {
      (*it)->object = nullptr;
      (*it)->dead = true;
      (*it)->onStart.target = nullptr;
      (*it)->onUpdate.target = nullptr;
      (*it)->onComplete.target = nullptr;
      spare_.push_back(std::move(*it));
    } else {
      if (keep != it) *keep = std::move(*it);
      ++keep;
    }
  }
  active_.erase(keep, active_.end());
}

void TweenSystem::Step(Tween& t) {
  if (t.dead) return;
  SceneObject* object = t.object.get();
  if (!object) {
    t.dead = true;
    return;
  }
  // Leaves all timing untouched, so the tween later goes on where it stood.
  if (t.paused || !object->ActiveInHierarchy()) return;

  float dt = 0;
  // The frame time partly lies before the tween was started, so the first step does not charge it
  // to the delay or the run.
  if (t.fresh) {
    t.fresh = false;
  } else {
    dt = t.realtime ? Time::UnscaledDeltaTime() : Time::DeltaTime();
  }
  if (t.delayLeft > 0) {
    t.delayLeft -= dt;
    if (t.delayLeft > 0) return;
    // Time beyond the delay goes into the run: with 0.01 left and a step of 0.03, dt becomes 0.02.
    dt = -t.delayLeft;
    t.delayLeft = 0;
  }

  float current[4];
  // Fills current, so it must run before each MakeValue. A backward run reads the same curve from
  // its end: progress 0.25 is evaluated at 0.75.
  auto apply = [&](float progress) {
    const float p = t.forward ? progress : 1 - progress;
    for (int c = 0; c < t.channels; ++c) current[c] = Ease::Evaluate(t.ease, t.from[c], t.to[c], p);
    if (t.colour) {
      for (std::size_t g = 0; g < t.graphics.size(); ++g) {
        // A graphic that has gone is skipped, not removed, to keep the two vectors aligned.
        if (!t.graphics[g]) continue;
        const Color a = t.graphicFrom[g];
        t.graphics[g]->SetColor({Ease::Evaluate(t.ease, a.r, t.to[0], p), Ease::Evaluate(t.ease, a.g, t.to[1], p),
                                 Ease::Evaluate(t.ease, a.b, t.to[2], p), Ease::Evaluate(t.ease, a.a, t.to[3], p)});
      }
    }
  };
  // A callback can stop the tween or destroy its object, so this is checked before the step goes
  // on after one.
  auto stillRunning = [&] { return !t.dead && t.object; };

  if (!t.started) {
    t.started = true;
    // The start value is in place before onstart runs.
    apply(0);
    Invoke(t.onStart, *object, MakeValue(t.kind, current));
    if (!stillRunning()) return;
  }

  t.elapsed += dt;
  bool completed = false;
  bool turn = false;  // ping-pong: an odd number of runs ended in this step
  // Avoids dividing by zero. A looping tween of this kind completes once per step.
  if (t.duration <= 0) {
    completed = true;
    turn = true;
    t.elapsed = 0;
  } else if (t.elapsed >= t.duration) {
    completed = true;
    // A long step can span several runs. With duration 1 and elapsed 2.3, two runs ended, 0.3 is
    // left, and the even count means ping-pong keeps its direction. oncomplete is still called
    // once.
    const float runs = std::floor(t.elapsed / t.duration);
    turn = std::fmod(runs, 2.0f) != 0;
    t.elapsed = t.loop == LoopType::None ? t.duration : t.elapsed - runs * t.duration;
  }

  if (!completed) {
    apply(t.elapsed / t.duration);
    Invoke(t.onUpdate, *object, MakeValue(t.kind, current));
    return;
  }

  // The end of a run is applied exactly, then reported.
  apply(1);
  Invoke(t.onUpdate, *object, MakeValue(t.kind, current));
  if (!stillRunning()) return;
  if (t.loop == LoopType::None) {
    // Set before the callback, so that within oncomplete the tween no longer counts as running.
    t.dead = true;
    Invoke(t.onComplete, *object, MakeValue(t.kind, current));
    return;
  }
  Invoke(t.onComplete, *object, MakeValue(t.kind, current));
  if (!stillRunning()) return;
  // Turned only after the end was applied and reported, since apply depends on the direction.
  if (t.loop == LoopType::PingPong && turn) t.forward = !t.forward;
  // Shows the leftover time of the new run at once, which means a second onupdate in this step.
  // After a turn, 0.2 of a run left over is evaluated at 0.8.
  if (t.elapsed > 0 && t.duration > 0) {
    apply(t.elapsed / t.duration);
    Invoke(t.onUpdate, *object, MakeValue(t.kind, current));
  }
}

}  // namespace engine
