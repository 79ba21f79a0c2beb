// The screen fade: directions, jumps, relative fades, touch blocking, forced ends and the events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/scenes/cFade.h"
#include "app/ui/cTouch.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;

// Counts calls that arrive through an event bound in scene data, so a test can tell those apart
// from the listeners it attaches at run time.
class cFadeCounter : public engine::Behaviour {
  ZEFRA_OBJECT(cFadeCounter)
  int hits = 0;
  void Hit() { ++hits; }
};
// Registers Hit under the name that the stage's "call: Hit" uses to reach it.
ZEFRA_TYPE(cFadeCounter, engine::Behaviour) { type.Operation("Hit", &cFadeCounter::Hit); }

namespace {

// The binding names its target as object path, then '#', then component type. Counter sits outside
// Canvas, so it is no part of the faded hierarchy.
constexpr const char* kStage = R"(
objects:
  - name: Counter
    components: [{type: cFadeCounter}]
  - name: Canvas
    components:
      - type: RectTransform
      - type: Canvas
      - type: GraphicRaycaster
    children:
      - name: Cover
        components:
          - type: RectTransform
          - type: Image
            color: navy
          - type: cFade
            m_OnFadeOutComplete: [{target: /Counter#cFadeCounter, call: Hit}]
)";

std::string Assets() {
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("zefra-fade-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Scenes");
  // The temporary stream closes at the end of this statement, so the scene is complete on disk
  // before the host is given the folder.
  std::ofstream(folder / "Scenes" / "FadeStage.yaml") << kStage;
  return folder.string();
}

struct Fade : ::testing::Test {
  Fade() {
    host.Start("FadeStage");
    host.Frame();
    fade = SceneObject::Find("/Canvas/Cover")->GetComponent<cFade>();
    counter = SceneObject::Find("/Counter")->GetComponent<cFadeCounter>();
    // Attached after the first frame, so the counters leave out anything raised while the stage
    // starts.
    fade->AttachFadeInStartEvent([this] { ++inStarts; });
    fade->AttachFadeInCompleteEvent([this] { ++inEnds; });
    fade->AttachFadeOutStartEvent([this] { ++outStarts; });
    fade->AttachFadeOutCompleteEvent([this] { ++outEnds; });
  }
  // The cover lets touches through while it carries a cIgnoreTouch component; looked up on each
  // call because the component comes and goes with the fades.
  bool Passes() const { return static_cast<bool>(fade->sceneObject().GetComponent<cIgnoreTouch>()); }

  // Declared before the references, so it is destroyed after them.
  test::TestHost host{Assets()};
  Ref<cFade> fade;
  Ref<cFadeCounter> counter;
  int inStarts = 0, inEnds = 0, outStarts = 0, outEnds = 0;
};

TEST_F(Fade, FadeInUncoversOverItsTimeAndThenLetsTouchesThrough) {
  EXPECT_FLOAT_EQ(fade->Alpha(), 1);  // created covered, keeping the graphic's colour
  EXPECT_FALSE(Passes());
  const engine::Color navy = fade->FadeColor();
  fade->FadeIn();
  host.Frame(8);  // about half of 0.5 s
  EXPECT_GT(fade->Alpha(), 0.3f);
  EXPECT_LT(fade->Alpha(), 0.7f);
  EXPECT_FALSE(Passes());  // still blocking while it runs
  EXPECT_FALSE(fade->IsFadeInFinish());
  ASSERT_TRUE(host.RunUntil([&] { return fade->IsFadeInFinish(); }, 30));
  host.Frame();
  EXPECT_FLOAT_EQ(fade->Alpha(), 0);
  EXPECT_TRUE(Passes());
  EXPECT_EQ(inStarts, 1);
  EXPECT_EQ(inEnds, 1);
  const engine::Color shown = fade->sceneObject().GetComponent<engine::Image>()->color;
  // The shown alpha is 0 by now, so it is replaced by 1 to compare the colour channels alone.
  EXPECT_EQ((engine::Color{shown.r, shown.g, shown.b, 1}), navy);

  // Already transparent: only the end step, at once.
  fade->FadeIn();
  EXPECT_EQ(inStarts, 1);
  EXPECT_EQ(inEnds, 2);
}

TEST_F(Fade, FadeOutBlocksFromItsStartAndEndsOnceWithEveryListener) {
  fade->ForceFadeFinish();  // a fade-in end: transparent and passing
  fade->FadeIn();
  ASSERT_TRUE(Passes());
  fade->Set_fTime(0.1f);
  fade->SetFadeColor(engine::Color::Black());
  fade->FadeOut();
  host.Frame();
  EXPECT_FALSE(Passes());
  EXPECT_EQ(outStarts, 1);
  ASSERT_TRUE(host.RunUntil([&] { return fade->IsFadeOutFinish(); }, 10));
  // Further frames after the end would expose a completion event raised twice.
  host.Frame(5);
  EXPECT_EQ(outEnds, 1);
  EXPECT_EQ(counter->hits, 1);  // the call bound in scene data
  EXPECT_FLOAT_EQ(fade->Alpha(), 1);
  EXPECT_EQ(fade->sceneObject().GetComponent<engine::Image>()->color, engine::Color::Black());

  // Clearing removes the run-time listeners only.
  fade->ClearFadeOutCompleteEvent();
  fade->FadeIn();
  fade->FadeOut();
  // No frame has run since the two requests, so this ends the later one, the fade-out: the
  // scene-bound call goes from 1 to 2 while outEnds stays at 1.
  fade->ForceFadeFinish();
  EXPECT_EQ(outEnds, 1);
  EXPECT_EQ(counter->hits, 2);
}

TEST_F(Fade, RelativeFadesAndRestartsStartFromWhereTheyShould) {
  struct Case {
    float start, value, target;
    cFade::eFadeMode mode;
  };
  // The sign of the value picks the direction and the sum is held to 0..1: 0.8 + 0.3 = 1.1 ends at
  // 1, and 0.5 - 2 = -1.5 ends at 0.
  for (const Case& c : {Case{0.8f, 0.3f, 1, cFade::eFadeMode::FadeOut}, Case{0.5f, -2, 0, cFade::eFadeMode::FadeIn}}) {
    SCOPED_TRACE(c.value);
    fade->ForceFadeFinish();
    fade->FadeIn_OnUpdate(c.start);  // as a tween step would
    host.Frame();                    // the graphic shows the start value
    fade->Fade(c.value);
    EXPECT_EQ(fade->FadeMode(), c.mode);
    ASSERT_TRUE(host.RunUntil(
        [&] { return c.mode == cFade::eFadeMode::FadeOut ? fade->IsFadeOutFinish() : fade->IsFadeInFinish(); }, 30));
    host.Frame();
    EXPECT_FLOAT_EQ(fade->Alpha(), c.target);
  }
  // A fade-in restarts from fully covered whatever the alpha; a fade of 0 does nothing.
  fade->FadeIn_OnUpdate(0.4f);
  fade->FadeIn();
  host.Frame();
  // Continuing from 0.4 could not give this; one frame into a restart from 1 has taken off only a
  // little.
  EXPECT_GT(fade->Alpha(), 0.9f);
  // The loop above has already raised start events, so the check compares against a baseline, and
  // the sum catches a start in either direction.
  const int before = inStarts + outStarts;
  fade->Fade(0);
  EXPECT_EQ(inStarts + outStarts, before);
}

TEST_F(Fade, AnInactiveFadeIgnoresEveryRequest) {
  fade->sceneObject().SetActive(false);
  fade->FadeIn();
  fade->FadeOut();
  fade->Fade(-1);
  fade->sceneObject().SetActive(true);
  // Longer than a default fade of 0.5 s, so a request that was kept and run on reactivation would
  // show up here.
  host.Frame(20);
  // No counter ever goes down, so a sum of 0 means that none of the four events fired.
  EXPECT_EQ(inStarts + inEnds + outStarts + outEnds, 0);
  EXPECT_FLOAT_EQ(fade->Alpha(), 1);
}

}  // namespace
