// Space conventions and input as a frame sees it.
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "support/TestHost.h"

using namespace engine;

namespace {

// The tolerance is absolute and applies to each component by itself, so it has to suit the size of
// the values compared.
void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Math, LeftHandedEulerZThenXThenY) {
  // Left-handed, y up: +90 about y turns forward (+z) into right (+x); +90 about x turns it down.
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right());
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), {0, -1, 0});
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up());
  // Mixes angles above 180, a pitch close to 90 and the zero turn, where reading angles back is
  // most likely to slip.
  const Vector3 angles[] = {{10, 20, 30}, {80, 200, 300}, {350, 45, 5}, {0, 0, 0}, {30, 0, 170}};
  for (Vector3 e : angles) {
    Quaternion q = Quaternion::Euler(e);
    Vector3 v{0.3f, -0.5f, 0.8f};
    // The innermost turn acts first: z, then x, then y. Another order inside Euler would give a
    // different vector.
    Vector3 stepwise =
        Quaternion::Euler(0, e.y, 0) * (Quaternion::Euler(e.x, 0, 0) * (Quaternion::Euler(0, 0, e.z) * v));
    ExpectNear(q * v, stepwise);
    ExpectNear(Quaternion::Euler(q.EulerAngles()) * v, q * v);  // the angles read back describe the same turn
  }
  // Looser than the default because these are angles in degrees, recovered from float components.
  ExpectNear(Quaternion::Euler(30, 40, 50).EulerAngles(), {30, 40, 50}, 1e-2f);
  ExpectNear(Quaternion::LookRotation({1, 0, 0}) * Vector3::Forward(), {1, 0, 0});
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::Euler(0, 90, 0)), 90, 1e-3);
  // The short way round from 350 to 10 is +20, not -340.
  EXPECT_NEAR(Mathf::DeltaAngle(350, 10), 20, 1e-4);
}

TEST(Math, MatricesAndColours) {
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 2, 2});
  ExpectNear(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4({4, 5, 6})), {4, 5, 6});
  Matrix4x4 p = Matrix4x4::Perspective(60, 1, 1, 100);
  // Projected depth runs from -1 at the near plane (z = 1) to 1 at the far plane (z = 100), with
  // the view along +z.
  EXPECT_NEAR(p.MultiplyPoint({0, 0, 1}).z, -1, 1e-4);
  EXPECT_NEAR(p.MultiplyPoint({0, 0, 100}).z, 1, 1e-4);
  Color c;
  EXPECT_TRUE(Color::FromHex("#FF7F0080", c));
  EXPECT_NEAR(c.g, 127 / 255.0f, 1e-5);
  EXPECT_NEAR(c.a, 128 / 255.0f, 1e-5);
  EXPECT_FALSE(Color::FromHex("#12345", c));
  EXPECT_FALSE(Color::FromHex("#GG0000", c));
  // 0.5 * 255 = 127.5 rounds up to 128, and the alpha of 2 is clamped to 255.
  EXPECT_EQ(Color32::From({1, 0.5f, 0, 2}), (Color32{255, 128, 0, 255}));
}

TEST(InputFrames, PressAndReleaseTogetherAreBothSeen) {
  test::TestHost host;
  host.Start();
  InputEvent press;
  press.phase = TouchPhase::Began;
  press.position = {100, 200};
  // Copied from the press so that both events share one position.
  InputEvent release = press;
  release.phase = TouchPhase::Ended;
  host.runtime().PushInput(press);
  // Both events arrive between two frames. The release has to wait for the second frame, or a tap
  // shorter than a frame would never be seen as down.
  host.runtime().PushInput(release);
  InputEvent key;
  key.type = InputEvent::Type::Key;
  key.key = Key::Back;
  host.runtime().PushInput(key);
  InputEvent text;
  text.type = InputEvent::Type::Text;
  text.text = "あ";
  host.runtime().PushInput(text);
  EXPECT_FALSE(Input::GetPointerDown());  // nothing before the next frame
  host.Frame();
  EXPECT_TRUE(Input::GetPointerDown());
  EXPECT_EQ(Input::PointerPosition(), (Vector2{100, 200}));
  host.Frame();
  EXPECT_TRUE(Input::GetPointerUp());
  EXPECT_TRUE(Input::GetKeyDown(Key::Back));  // queued behind the release, in order
  EXPECT_EQ(Input::TypedText(), "あ");
  host.Frame();
  EXPECT_EQ(Input::TouchCount(), 0);
  // The down state lasts one frame. The key itself still counts as held because no release for it
  // was pushed.
  EXPECT_FALSE(Input::GetKeyDown(Key::Back));
  EXPECT_TRUE(Input::GetKey(Key::Back));
  EXPECT_EQ(Input::TypedText(), "");
  // Taps in quick succession at the same place count up.
  host.Tap({100, 200});
  host.runtime().PushInput(press);
  host.Frame();
  // The press at the top of the test was the first, Tap the second and this one the third. No
  // release follows, so the touch is still there to be read.
  EXPECT_EQ(Input::GetTouch(0).tapCount, 3);
}

}  // namespace
