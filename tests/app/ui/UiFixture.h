#pragma once
// A screen-sized overlay canvas (540 x 960, scale 1) on the test host, with helpers for boxes and
// real pointer input.
#include <gtest/gtest.h>

#include "app/frame/cRealTime.h"
#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "support/TestHost.h"

namespace uitest {

struct Screen {
  test::TestHost host;
  engine::Ref<engine::SceneObject> canvas;

  Screen() {
    host.Start();
    host.runtime().SetScreen(540, 960, 96);
    canvas = engine::SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    cRealTime::Time();  // the app's clock exists from start-up on
    host.Frame(2);
  }
  // A box centred at a screen point, directly under the canvas (or under parent, in its space).
  engine::Ref<engine::SceneObject> Box(const char* name, engine::Vector2 center, engine::Vector2 size,
                                       engine::Transform* parent = nullptr) {
    auto o = engine::SceneObject::Create(name, parent ? parent : &canvas->transform());
    auto rt = o->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(parent ? center : center - engine::Vector2{270, 480});
    return o;
  }
  void Pointer(engine::TouchPhase phase, engine::Vector2 at) {
    host.Touch(phase, at);
    host.Frame();
  }
  void Drag(engine::Vector2 from, engine::Vector2 to, int steps = 6, bool release = true) {
    Pointer(engine::TouchPhase::Began, from);
    for (int i = 1; i <= steps; ++i)
      Pointer(engine::TouchPhase::Moved, from + (to - from) * (static_cast<float>(i) / steps));
    if (release) Pointer(engine::TouchPhase::Ended, to);
  }
  // Frames until `seconds` of virtual time have passed.
  void Seconds(double seconds) {
    const double end = host.clock().now + seconds;
    while (host.clock().now < end - 1e-9) host.Frame();
  }
};

inline engine::RectTransform& Rt(const engine::Ref<engine::SceneObject>& o) {
  return static_cast<engine::RectTransform&>(o->transform());
}

}  // namespace uitest
