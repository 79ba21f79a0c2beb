// Tweens: callbacks by name with their values, loop kinds, delay and unscaled time, stop/pause/resume,
// and colour tweens of interface graphics.
// Built once the test host is in the tree.
#if __has_include("support/TestHost.h")
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "support/TestHost.h"

namespace engine {

// Records what the tweens hand it.
class TweenProbe : public Behaviour {
  ZEFRA_OBJECT(TweenProbe)
  std::vector<float> values;
  // Kept apart from the floats because the vector tween calls another operation, OnPoint.
  std::vector<Vector2> points;
  int starts = 0;
  int completes = 0;
  int lastParam = 0;
  void OnValue(float v) { values.push_back(v); }
  void OnPoint(Vector2 v) { points.push_back(v); }
  void OnStart() { ++starts; }
  void OnDone(int param) {
    ++completes;
    lastParam = param;
  }
};
// Tweens find their callbacks by these names, as in {"onupdate", "OnValue"}. A method that is not
// listed here cannot be called by a tween.
ZEFRA_TYPE(TweenProbe, Behaviour) {
  type.Operation("OnValue", &TweenProbe::OnValue)
      .Operation("OnPoint", &TweenProbe::OnPoint)
      .Operation("OnStart", &TweenProbe::OnStart)
      .Operation("OnDone", &TweenProbe::OnDone);
}

// The plainest interface graphic, for colour tweens.
class TweenSwatch : public Graphic {
  ZEFRA_OBJECT(TweenSwatch)
};
ZEFRA_TYPE(TweenSwatch, Graphic) {}

namespace {

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.Start();
    object = SceneObject::Create("Tweened");
    // A plain pointer into the object, which the fixture's reference keeps for the length of the
    // test.
    probe = object->AddComponent<TweenProbe>().get();
  }
  // Running from 0 to 1 with linear easing makes the value equal to the progress, so tests can
  // compare values with elapsed time directly. Callers add or replace single entries with Set.
  TweenParams Linear(float time, LoopType loop = LoopType::None) {
    return {{"from", 0.0f},     {"to", 1.0f},           {"time", time},          {"easetype", EaseType::Linear},
            {"looptype", loop}, {"onstart", "OnStart"}, {"onupdate", "OnValue"}, {"oncomplete", "OnDone"}};
  }
  test::TestHost host;
  Ref<SceneObject> object;
  TweenProbe* probe = nullptr;
};

TEST_F(TweenTest, RunsOnceWithValuesAndCallbacksByName) {
  auto params = Linear(0.5f);
  params.Set("oncompleteparams", 7);
  // The result is an id. Zero would mean that the tween did not start, as with the mismatched
  // table in the last test.
  ASSERT_NE(Tweens::ValueTo(*object, params), 0);
  host.Frame();  // the first step: progress 0
  EXPECT_EQ(probe->starts, 1);
  ASSERT_EQ(probe->values.size(), 1u);
  EXPECT_FLOAT_EQ(probe->values[0], 0);
  host.Frame(3);
  // Three frames after the first step, with frames of a thirtieth of a second, 0.1 of 0.5 seconds
  // have passed, so the value is 0.2.
  EXPECT_NEAR(probe->values.back(), 3 * test::TestHost::kFrameSeconds / 0.5, 1e-4);
  ASSERT_TRUE(host.RunUntil([&] { return probe->completes > 0; }, 40));
  EXPECT_FLOAT_EQ(probe->values.back(), 1);  // the end is met exactly
  EXPECT_EQ(probe->lastParam, 7);            // oncompleteparams replaces the value
  // A tween that has ended is taken off the object, and the five extra frames below must bring no
  // further call.
  EXPECT_EQ(Tweens::Count(*object), 0);
  const auto calls = probe->values.size();
  host.Frame(5);
  EXPECT_EQ(probe->values.size(), calls);
  EXPECT_EQ(probe->completes, 1);
}

TEST_F(TweenTest, LoopStartsAgainAndPingPongRunsBack) {
  Tweens::ValueTo(*object, Linear(0.2f, LoopType::Loop));
  // The completion callback comes at the end of each run, so a count of two means two whole runs.
  ASSERT_TRUE(host.RunUntil([&] { return probe->completes == 2; }, 40));
  host.Frame();
  EXPECT_LT(probe->values.back(), 0.5f);  // back near the start after each run
  EXPECT_EQ(Tweens::Count(*object), 1);   // loops go on
  // The endless tween has to stop here, or it would go on writing into the lists that the second
  // half clears and reads.
  Tweens::Stop(*object);

  probe->values.clear();
  probe->completes = 0;
  Tweens::ValueTo(*object, Linear(0.2f, LoopType::PingPong));
  ASSERT_TRUE(host.RunUntil([&] { return probe->completes == 1; }, 40));
  // For a ping-pong each direction counts as one completion: the first ends at 1 and the second,
  // on the way back, at 0.
  EXPECT_FLOAT_EQ(probe->values.back(), 1);
  host.Frame(2);
  const auto n = probe->values.size();
  EXPECT_LT(probe->values[n - 1], probe->values[n - 2]);  // running back
  ASSERT_TRUE(host.RunUntil([&] { return probe->completes == 2; }, 40));
  EXPECT_FLOAT_EQ(probe->values.back(), 0);
}

TEST_F(TweenTest, DelayAndUnscaledTimeUnderTimeScaleZero) {
  // A second object with its own probe, so the two tweens can be told apart by who was called.
  auto* other = SceneObject::Create("Realtime")->AddComponent<TweenProbe>().get();
  Time::SetTimeScale(0);
  auto scaled = Linear(0.2f);
  scaled.Set("delay", 0.1f);
  Tweens::ValueTo(*object, scaled);
  auto realtime = Linear(0.2f);
  realtime.Set("delay", 0.1f);
  realtime.Set("ignoretimescale", true);
  Tweens::ValueTo(other->sceneObject(), realtime);

  // Two frames are about 0.067 seconds, less than the delay of 0.1.
  host.Frame(2);  // inside the delay: nothing has started
  EXPECT_EQ(other->starts, 0);
  ASSERT_TRUE(host.RunUntil([&] { return other->completes == 1; }, 30));
  // The delay of 0.1 and the run of 0.2 both go by real time here, so completion cannot come
  // before 0.3 seconds. The small margin allows for rounding.
  EXPECT_GE(Time::RealtimeSinceStart(), 0.3 - 1e-6);
  EXPECT_EQ(probe->starts, 0);  // scaled time stands still
  EXPECT_TRUE(probe->values.empty());
  // The scaled tween was waiting in its delay and was not dropped, so it still completes once time
  // moves again.
  Time::SetTimeScale(1);
  ASSERT_TRUE(host.RunUntil([&] { return probe->completes == 1; }, 30));
}

TEST_F(TweenTest, StopPauseAndResumeByObjectAndName) {
  auto named = Linear(1);
  named.Set("name", "slide");
  Tweens::ValueTo(*object, named);
  auto* other = SceneObject::Create("Other")->AddComponent<TweenProbe>().get();
  Tweens::ValueTo(other->sceneObject(), Linear(1));
  host.Frame(3);

  Tweens::Pause(*object);
  const auto frozen = probe->values.size();
  host.Frame(3);
  EXPECT_EQ(probe->values.size(), frozen);
  // A paused tween still counts as being on the object.
  EXPECT_EQ(Tweens::Count(*object), 1);
  Tweens::Resume(*object, "other-name");  // matches nothing
  host.Frame();
  EXPECT_EQ(probe->values.size(), frozen);
  Tweens::Resume(*object, "slide");
  host.Frame();
  // Exactly one more value: the tween goes on with one step per frame and does not make up for the
  // frames it missed.
  EXPECT_EQ(probe->values.size(), frozen + 1);

  // This tween is named "slide", yet "value" matches it as well: the filter also accepts the kind
  // of tween, here the one ValueTo makes.
  Tweens::Stop(*object, "value");
  EXPECT_EQ(Tweens::Count(*object), 0);
  EXPECT_EQ(Tweens::Count(other->sceneObject()), 1);  // another object's tween is untouched
  const auto after = probe->values.size();
  // Forty frames are more than the full second a tween takes. The other object's tween completes
  // in that time, which shows that this one would have completed too had it not been stopped.
  host.Frame(40);
  EXPECT_EQ(probe->values.size(), after);
  EXPECT_EQ(probe->completes, 0);
  EXPECT_EQ(other->completes, 1);
}

TEST_F(TweenTest, VectorsColoursAndBadTables) {
  // No easing is given, so the test checks the end point only and leaves the path to it open.
  Tweens::ValueTo(*object, {{"from", Vector2{0, 10}}, {"to", Vector2{4, 20}}, {"time", 0.1f}, {"onupdate", "OnPoint"}});
  auto swatch = object->AddComponent<TweenSwatch>();
  // The table for ColorTo has no start colour. The tween begins at the colour the graphic has, so
  // this has to be set first.
  swatch->color = Color{1, 0, 0, 1};
  Tweens::ColorTo(*object, {{"color", Color{0, 0, 1, 0}}, {"time", 0.1f}, {"easetype", EaseType::Linear}});
  host.Frame(2);
  EXPECT_GT(swatch->color.b, 0);
  EXPECT_LT(swatch->color.r, 1);
  host.Frame(4);
  EXPECT_EQ(probe->points.back(), (Vector2{4, 20}));
  EXPECT_EQ(swatch->color, (Color{0, 0, 1, 0}));

  // A float to a vector does not start; an unknown key and an operation nobody has are reported.
  host.ExpectErrors(3);
  EXPECT_EQ(Tweens::ValueTo(*object, {{"from", 0.0f}, {"to", Vector2{1, 1}}}), 0);
  // The unknown key "tim" is reported but does not keep the tween from running. That is how the
  // missing operation comes to be noticed, as the third error.
  Tweens::ValueTo(*object,
                  {{"from", 0.0f}, {"to", 1.0f}, {"tim", 1.0f}, {"time", 0.1f}, {"onupdate", "NoSuchOperation"}});
  host.Frame(5);  // the missing operation is reported once, not every frame
  EXPECT_EQ(host.ErrorsSoFar(), 3);
}

}  // namespace
}  // namespace engine

#endif
