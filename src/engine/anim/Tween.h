#pragma once
// The value-animation package: tweens started on a scene object from a parameter table.
//
//   Tweens::ValueTo(sceneObject(), TweenParams{{"from", 0.0f}, {"to", 1.0f}, {"time", 0.5f},
//                                              {"easetype", EaseType::OutCubic},
//                                              {"onupdate", "Fade_OnUpdate"}, {"oncomplete", "Fade_OnComplete"}});
//
// Keys (case does not matter):
//   from, to            ValueTo: the values, all float (an int converts), Vector2, Vector3, Color or Rect.
//   color               ColorTo: the end colour of the interface graphics; "from" is optional there
//                       (default: each graphic's own colour when the tween starts).
//   includechildren     ColorTo: also the graphics of the active descendants (default true).
//   time, delay         seconds (defaults 1 and 0); scaled game time unless ignoretimescale is true.
//   easetype            an EaseType, its number or its name (default Linear).
//   looptype            a LoopType, its number or its name (default None). Loop starts again at
//                       "from"; PingPong runs back and forth. Looping tweens call oncomplete at the end
//                       of every run and go on until stopped.
//   name                a name for Stop, Pause and Resume.
//   onstart, onupdate, oncomplete
//                       operations called by name (Reflect.h) when the motion starts (after the
//                       delay), with each new value, and at the end. The argument is the current value,
//                       or the matching onstartparams / onupdateparams / oncompleteparams when given.
//   onstarttarget, onupdatetarget, oncompletetarget
//                       who is called: a scene object (every enabled behaviour of it that has the
//                       operation) or one component; default the tweened object.
//
// A tween's first step comes in the frame it was started, at progress 0; time runs from the next
// frame, so it ends `delay + time` seconds after it was started. While its object is inactive in the
// hierarchy a tween holds still; it ends silently when the object is destroyed. An unknown key, a
// value of the wrong type, or a callback that no component of its target has is logged as an error
// naming the object (the tween then starts without that part; ValueTo without usable values does not
// start at all).
//
// Main thread only. Tweens run in FramePhase::AfterFrame; stepping allocates nothing.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/Ease.h"
#include "engine/core/Runtime.h"
#include "engine/core/Value.h"

namespace engine {

class SceneObject;

// One key and value of a table; ease and loop kinds are stored as their numbers.
struct TweenParam {
  TweenParam(std::string_view key_, Value value_) : key(key_), value(std::move(value_)) {}
  TweenParam(std::string_view key_, EaseType ease) : key(key_), value(static_cast<int>(ease)) {}
  TweenParam(std::string_view key_, LoopType loop) : key(key_), value(static_cast<int>(loop)) {}
  std::string_view key;
  Value value;
};

class TweenParams {
 public:
  TweenParams() = default;
  TweenParams(std::initializer_list<TweenParam> entries);
  // Replaces an entry with the same key (ignoring case) or appends one.
  TweenParams& Set(std::string_view key, Value value);
  TweenParams& Set(std::string_view key, EaseType ease) { return Set(key, Value(static_cast<int>(ease))); }
  TweenParams& Set(std::string_view key, LoopType loop) { return Set(key, Value(static_cast<int>(loop))); }
  const Value* Find(std::string_view key) const;
  const std::vector<std::pair<std::string, Value>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, Value>> entries_;
};

// Names one started tween; 0 is none.
using TweenId = std::int64_t;

struct Tweens {
  // Tweens a value from "from" to "to" and hands it to "onupdate". Returns 0 when it did not start.
  static TweenId ValueTo(SceneObject& target, const TweenParams& params);
  // Tweens the colour of the object's interface graphics to "color".
  static TweenId ColorTo(SceneObject& target, const TweenParams& params);

  // Stop, pause or resume every tween of the object; with a filter only those whose name, or whose
  // type ("value", "color"), equals it. A stopped tween calls nothing more.
  static void Stop(SceneObject& target, std::string_view filter = {});
  static void Pause(SceneObject& target, std::string_view filter = {});
  static void Resume(SceneObject& target, std::string_view filter = {});
  static void Stop(TweenId id);
  // Every tween of every object.
  static void StopAll();
  // Running and paused tweens of the object (matching the filter as above).
  static int Count(const SceneObject& target, std::string_view filter = {});
  static bool IsPaused(TweenId id);
};

// The engine system behind Tweens; one per Runtime.
class TweenSystem final : public EngineSystem {
 public:
  TweenSystem();
  ~TweenSystem() override;
  void Frame(FramePhase phase) override;
  void Shutdown() override;

  struct Tween;
  TweenId Start(SceneObject& target, const TweenParams& params, bool colour);
  template <class F>
  void ForEach(const SceneObject* target, std::string_view filter, F&& f);
  Tween* Find(TweenId id);
  int Count(const SceneObject& target, std::string_view filter);
  void StopAll();

 private:
  void Step(Tween& tween);
  void Compact();
  std::vector<std::unique_ptr<Tween>> active_;
  std::vector<std::unique_ptr<Tween>> spare_;  // finished tweens kept for reuse
  TweenId nextId_ = 1;
};

}  // namespace engine
