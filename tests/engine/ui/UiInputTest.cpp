// The interaction half of the interface: events from real touches, controls, scroll views, text entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "support/TestHost.h"

using namespace engine;

namespace uitest {

// Records calls bound in call lists.
class UiRecorder : public Behaviour {
  // The operations registered below are looked up by name, so the string in a call list entry must
  // match one of them exactly.
  ZEFRA_OBJECT(UiRecorder)
  std::vector<Value> calls;
  // Appends in call order, so a test can check which control fired, when, and with what. A hit
  // without an argument is stored as an empty Value, which IsNone() reports.
  void Hit(Value v) { calls.push_back(v); }
};
// The three operations differ in argument type. "Hit" discards whatever the control has to say and
// records none, "HitWith" records a string and "HitNumber" a float, so an entry has to name the
// one that fits its event.
ZEFRA_TYPE(UiRecorder, Behaviour) {
  type.Operation("Hit", [](UiRecorder& r) { r.Hit(Value()); })
      .Operation("HitWith", [](UiRecorder& r, std::string s) { r.Hit(Value(s)); })
      .Operation("HitNumber", [](UiRecorder& r, float f) { r.Hit(Value(f)); });
}

// Refuses every raycast.
class UiRefuse : public Behaviour, public IRaycastLocationFilter {
  ZEFRA_OBJECT(UiRefuse)
  bool IsRaycastLocationValid(Vector2, const Camera*) const override { return false; }
};
ZEFRA_TYPE(UiRefuse, Behaviour) {}

}  // namespace uitest

namespace {

using uitest::UiRecorder;

// Shared setup for the tests: a running host, a 540 by 960 canvas that can be raycast, and a
// recorder living on that canvas. The host is declared first, so it is constructed before the two
// references and destroyed after them.
struct Ui {
  test::TestHost host;
  Ref<SceneObject> canvas;
  Ref<UiRecorder> recorder;

  // The screen size is set before the canvas is created, and one frame runs at the end so that a
  // test starts from a canvas that has been through an update. Box relies on the 540 by 960 size:
  // {270, 480} is its centre.
  Ui() {
    host.Start();
    host.runtime().SetScreen(540, 960, 96);
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();
    recorder = canvas->AddComponent<UiRecorder>();
    host.Frame();
  }
  // A box centred at the screen point (the canvas is the screen, scale 1).
  Ref<SceneObject> Box(const char* name, Vector2 center, Vector2 size, Transform* parent = nullptr,
                       bool graphic = true) {
    // Without a parent the box goes directly under the canvas, and a later box lies in front of an
    // earlier one where they overlap.
    auto o = SceneObject::Create(name, parent ? parent : &canvas->transform());
    auto rt = o->AddComponent<RectTransform>();
    Vector2 origin{0, 0};
    // Turns the screen point into an offset from the parent's origin. With the parent at {270,
    // 800}, origin is {0, 320}, and a child centred at {270, 560} gets the anchored position {0,
    // -240}. This places the child exactly when its anchor coincides with the parent's origin, as
    // for a parent box pivoted at its centre.
    if (parent) {
      Vector3 c = parent->TransformPoint({0, 0, 0});
      origin = {c.x - 270, c.y - 480};
    }
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(center - Vector2{270, 480} - origin);
    // With graphic set to false the box takes part in layout but gets no Graphic of its own to
    // catch touches, which suits viewports, contents and tracks.
    if (graphic) o->AddComponent<Graphic>();
    return o;
  }
  // The argument is left empty. A test may fill it in through entries.back(), as the button tests
  // do to tell two buttons apart; the slider and input field tests leave it empty and expect the
  // control's own value to arrive.
  CallList::Entry Call(const char* op = "Hit") { return {Ref<Object>(recorder.get()), op, Value()}; }

  // Runs a frame after each touch, so that successive phases are handled in separate frames
  // instead of piling up in one.
  void Pointer(TouchPhase phase, Vector2 at, int finger = 0) {
    host.Touch(phase, at, finger);
    host.Frame();
  }
  // The number of steps sets the speed as well as the smoothness, since each step takes one frame:
  // 300 units in 3 steps is 100 units a frame, which a scroll view turns into a fling.
  void Drag(Vector2 from, Vector2 to, int steps = 6, bool release = true) {
    Pointer(TouchPhase::Began, from);
    // The cast keeps the division in floating point; with integers the fraction would stay 0 until
    // the last step. At i == steps the finger is already at the end point, so the release adds no
    // movement.
    for (int i = 1; i <= steps; ++i) Pointer(TouchPhase::Moved, from + (to - from) * (static_cast<float>(i) / steps));
    // With release set to false the finger stays down, and the caller has to send the Ended phase
    // itself.
    if (release) Pointer(TouchPhase::Ended, to);
  }
  // The parameter type is qualified because inside this struct the plain name Key means this
  // method. Press and release go into separate frames, so a key is seen as down for one frame
  // before it comes up.
  void Key(engine::Key key) {
    InputEvent e;
    e.type = InputEvent::Type::Key;
    e.key = key;
    e.pressed = true;
    host.runtime().PushInput(e);
    e.pressed = false;
    host.Frame();
    host.runtime().PushInput(e);
    host.Frame();
  }
  // Passing false for frame leaves the event queued, so that it is handled in the same frame as
  // the next one. The caret belongs to composition text and counts characters, not bytes: "にほん" is
  // 9 bytes in UTF-8 and is sent with caret 3.
  void Typed(InputEvent::Type type, std::string text, int caret = 0, bool frame = true) {
    InputEvent e;
    e.type = type;
    e.text = std::move(text);
    e.caret = caret;
    host.runtime().PushInput(e);
    if (frame) host.Frame();
  }
  // The cast is unchecked, so the object must have a RectTransform, as those made by Box do.
  static RectTransform& Rt(const Ref<SceneObject>& o) { return static_cast<RectTransform&>(o->transform()); }
  // Takes the midpoint of two opposite corners, which gives the visible centre whatever the pivot
  // is.
  static Vector2 Center(SceneObject& o) {
    Vector3 c[4];
    static_cast<RectTransform&>(o.transform()).GetWorldCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  }
};

TEST(UiInput, AClickNeedsTheReleaseOverThePressedObject) {
  Ui ui;
  auto a = ui.Box("A", {150, 480}, {160, 160});
  auto b = ui.Box("B", {390, 480}, {160, 160});
  auto buttonA = a->AddComponent<Button>();
  // A records an empty value and B the string "B", so the log shows which button was clicked.
  buttonA->onClick.entries.push_back(ui.Call());
  auto buttonB = b->AddComponent<Button>();
  buttonB->onClick.entries.push_back(ui.Call("HitWith"));
  buttonB->onClick.entries.back().argument = Value(std::string("B"));

  ui.host.Tap({150, 480});
  EXPECT_EQ(ui.recorder->calls.size(), 1u);
  // Pressed on A, released on B: nobody clicks.
  ui.Drag({150, 480}, {390, 480});
  EXPECT_EQ(ui.recorder->calls.size(), 1u);
  // Moving off and back before the release still clicks A; a second finger on B clicks B alone.
  ui.Pointer(TouchPhase::Began, {150, 480});
  // A spans x from 70 to 230 and B from 310 to 470, so 300 lies in the gap, over neither button.
  ui.Pointer(TouchPhase::Moved, {300, 480});
  ui.Pointer(TouchPhase::Began, {390, 480}, 1);
  ui.Pointer(TouchPhase::Ended, {390, 480}, 1);
  ui.Pointer(TouchPhase::Moved, {160, 480});
  ui.Pointer(TouchPhase::Ended, {160, 480});
  // The second finger was released first, so B's entry comes before A's.
  ASSERT_EQ(ui.recorder->calls.size(), 3u);
  EXPECT_EQ(ui.recorder->calls[1], Value(std::string("B")));
  EXPECT_TRUE(ui.recorder->calls[2].IsNone());
  // Not interactable, or under a group that is not: no click.
  buttonA->SetInteractable(false);
  ui.host.Tap({150, 480});
  // Interactability is restored first, so that the group alone has to stop the next tap.
  buttonA->SetInteractable(true);
  auto group = a->AddComponent<CanvasGroup>();
  group->interactable = false;
  ui.host.Tap({150, 480});
  EXPECT_EQ(ui.recorder->calls.size(), 3u);
}

TEST(UiInput, RaycastFiltersAndBlockingGroupsLetTouchesThrough) {
  Ui ui;
  auto back = ui.Box("Back", {270, 480}, {300, 300});
  back->AddComponent<Button>()->onClick.entries.push_back(ui.Call());
  // Front covers x from 170 to 370 and Back from 120 to 420, so a tap at the centre is over both
  // and the one in front wins.
  auto front = ui.Box("Front", {270, 480}, {200, 200});
  auto frontButton = front->AddComponent<Button>();
  frontButton->onClick.entries.push_back(ui.Call("HitWith"));
  frontButton->onClick.entries.back().argument = Value(std::string("front"));

  ui.host.Tap({270, 480});
  ASSERT_EQ(ui.recorder->calls.size(), 1u);
  EXPECT_EQ(ui.recorder->calls[0], Value(std::string("front")));

  auto refuse = front->AddComponent<uitest::UiRefuse>();
  ui.host.Tap({270, 480});
  ASSERT_EQ(ui.recorder->calls.size(), 2u);
  EXPECT_TRUE(ui.recorder->calls[1].IsNone());  // the back took it
  // Each obstacle is removed before the next is tried, so that the back button's hit can be put
  // down to a single cause.
  Object::DestroyNow(refuse.get());

  auto group = front->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  ui.host.Tap({270, 480});
  ASSERT_EQ(ui.recorder->calls.size(), 3u);
  EXPECT_TRUE(ui.recorder->calls[2].IsNone());
  group->blocksRaycasts = true;
  front->GetComponent<Graphic>()->raycastTarget = false;
  ui.host.Tap({270, 480});
  EXPECT_EQ(ui.recorder->calls.size(), 4u);
  EXPECT_TRUE(ui.recorder->calls[3].IsNone());

  // A rect mask clips touches: the part of the front box outside it is not hit.
  front->GetComponent<Graphic>()->raycastTarget = true;
  // The clip spans x from 220 to 320. The tap at 350 is inside Front but outside the clip, so Back
  // gets it; the tap at 270 is inside all three and goes to Front.
  auto clip = ui.Box("Clip", {270, 480}, {100, 100}, nullptr, false);
  front->transform().SetParent(&clip->transform());
  clip->AddComponent<RectMask2D>();
  ui.host.Tap({350, 480});
  ui.host.Tap({270, 480});
  ASSERT_EQ(ui.recorder->calls.size(), 6u);
  EXPECT_TRUE(ui.recorder->calls[4].IsNone());
  EXPECT_EQ(ui.recorder->calls[5], Value(std::string("front")));
}

// Builds the nesting a ScrollRect works on: the view, which has the Graphic that catches touches,
// then the viewport, then the content.
struct ScrollView {
  Ref<SceneObject> view, viewport, content;
  Ref<ScrollRect> scroll;
  ScrollView(Ui& ui, const char* name, Vector2 center, Vector2 viewSize, Vector2 contentSize,
             Transform* parent = nullptr) {
    view = ui.Box(name, center, viewSize, parent);
    viewport = ui.Box("Viewport", center, viewSize, &view->transform(), false);
    content = ui.Box("Content", center, contentSize, &viewport->transform(), false);
    // Content hangs from the viewport's top left.
    auto& c = Ui::Rt(content);
    // With anchor and pivot both at the top left, the resting position is {0, 0}. Scrolling down
    // makes y grow and scrolling right makes x negative: content 1200 high in a viewport 400 high
    // has y from 0 to 800.
    c.SetAnchorMin({0, 1});
    c.SetAnchorMax({0, 1});
    c.SetPivot({0, 1});
    c.SetAnchoredPosition({0, 0});
    scroll = view->AddComponent<ScrollRect>();
    scroll->content = Ref<RectTransform>(&c);
    scroll->viewport = Ref<RectTransform>(&Ui::Rt(viewport));
  }
  Vector2 Position() const { return Ui::Rt(content).AnchoredPosition(); }
};

TEST(UiInput, DragThresholdCancelsTheClickAndOtherAxisDragsGoToTheParentView) {
  Ui ui;
  ScrollView outer(ui, "Outer", {270, 480}, {400, 600}, {400, 2000});
  outer.scroll->horizontal = false;
  ScrollView inner(ui, "Inner", {270, 480}, {400, 200}, {1600, 200}, &outer.content->transform());
  inner.scroll->vertical = false;
  auto button = ui.Box("Button", {270, 480}, {100, 100}, &inner.content->transform());
  button->AddComponent<Button>()->onClick.entries.push_back(ui.Call());
  ui.host.Frame();
  // The point is read from the laid-out button, not assumed to be the one given to Box, because
  // Box measures from the parent's origin and scroll content has its pivot in a corner.
  Vector2 at = Ui::Center(*button);

  // Below the threshold: nothing moves and the tap still clicks.
  ui.Drag(at, at + Vector2{0, 6}, 2);
  EXPECT_EQ(ui.recorder->calls.size(), 1u);
  EXPECT_EQ(outer.Position(), (Vector2{0, 0}));

  // A vertical drag on the horizontal view moves the outer one only, and clicks nothing.
  ui.Drag(at, at + Vector2{0, 200});
  EXPECT_EQ(ui.recorder->calls.size(), 1u);
  EXPECT_GT(outer.Position().y, 150);
  EXPECT_EQ(inner.Position().x, 0);
  // Ends the coasting left over from the release, so that the outer view does not carry the button
  // away during the next drag.
  outer.scroll->StopMovement();

  // A horizontal drag moves the inner view.
  at = Ui::Center(*button);
  ui.Drag(at, at - Vector2{200, 0});
  EXPECT_LT(inner.Position().x, -150);
  EXPECT_EQ(ui.recorder->calls.size(), 1u);
}

TEST(UiInput, ElasticAndClampedScrollingWithInertia) {
  Ui ui;
  ScrollView v(ui, "View", {270, 480}, {400, 400}, {400, 1200});
  v.scroll->horizontal = false;
  ui.host.Frame();

  // Pulled down past the top, an elastic view stretches less than the finger and springs back.
  ui.Drag({270, 480}, {270, 280}, 6, false);
  float stretched = v.Position().y;
  EXPECT_LT(stretched, 0);
  EXPECT_GT(stretched, -200);
  ui.Pointer(TouchPhase::Ended, {270, 280});
  ui.host.RunUntil([&] { return v.scroll->Velocity() == Vector2{0, 0}; }, 90);
  EXPECT_NEAR(v.Position().y, 0, 0.5f);

  // A fling coasts on after the release and slows to rest.
  ui.Drag({270, 300}, {270, 600}, 3);
  float released = v.Position().y;
  ui.host.Frame(3);
  EXPECT_GT(v.Position().y, released);
  ui.host.RunUntil([&] { return v.scroll->Velocity() == Vector2{0, 0}; }, 300);
  EXPECT_LE(v.Position().y, 800.5f);  // elastic brings it back inside
  // The normalized position is 1 at the top and 0 at the bottom. The scrollable range is 1200 -
  // 400 = 800, so y = 200 would give 0.75.
  EXPECT_NEAR(v.scroll->VerticalNormalizedPosition(), 1 - v.Position().y / 800, 0.01f);

  // Clamped never goes past an edge.
  v.scroll->movementType = ScrollRect::MovementType::Clamped;
  // Back to the top, so that the downward drag that follows pushes against an edge from the start.
  v.scroll->SetVerticalNormalizedPosition(1);
  ui.host.Frame();
  ui.Drag({270, 480}, {270, 200});
  EXPECT_EQ(v.Position().y, 0);
  ui.Drag({270, 300}, {270, 680}, 2);  // a fling that would coast far past the end
  ui.host.RunUntil([&] { return v.scroll->Velocity() == Vector2{0, 0}; }, 300);
  EXPECT_NEAR(v.Position().y, 800, 0.01f);
}

TEST(UiInput, SliderAndScrollbarValues) {
  Ui ui;
  auto s = ui.Box("Slider", {270, 480}, {400, 40});
  auto area = ui.Box("Area", {270, 480}, {400, 40}, &s->transform(), false);
  auto& areaRect = Ui::Rt(area);
  // Anchors in opposite corners with a zero size delta make the area exactly as large as the
  // slider, so fractions along it match fractions along the 400 units from x = 70 to 470.
  areaRect.SetAnchorMin({0, 0});
  areaRect.SetAnchorMax({1, 1});
  areaRect.SetSizeDelta({0, 0});
  areaRect.SetAnchoredPosition({0, 0});
  auto handle = ui.Box("Handle", {270, 480}, {20, 0}, &area->transform());
  auto slider = s->AddComponent<Slider>();
  slider->handleRect = Ref<RectTransform>(&Ui::Rt(handle));
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  slider->onValueChanged.entries.push_back(ui.Call("HitNumber"));
  ui.host.Frame();

  ui.host.Tap({70 + 300, 480});  // three quarters along: 7.5 rounds to 8
  EXPECT_EQ(slider->value, 8);
  // The handle is placed by its anchor, at value / range: 8 / 10.
  EXPECT_EQ(Ui::Rt(handle).AnchorMin().x, 0.8f);
  ui.Drag({370, 480}, {0, 480});  // past the start: clamped
  EXPECT_EQ(slider->value, 0);
  slider->direction = Slider::Direction::RightToLeft;
  // 12 is clamped to 10 before it is stored and reported. From right to left the maximum lies at
  // the left end, hence the anchor at 0.
  slider->SetValue(12);
  EXPECT_EQ(slider->value, 10);
  EXPECT_EQ(Ui::Rt(handle).AnchorMin().x, 0);
  ASSERT_FALSE(ui.recorder->calls.empty());
  EXPECT_EQ(ui.recorder->calls.back(), Value(10.0f));

  auto b = ui.Box("Bar", {270, 200}, {400, 40});
  auto track = ui.Box("Track", {270, 200}, {400, 40}, &b->transform(), false);
  auto& trackRect = Ui::Rt(track);
  trackRect.SetAnchorMin({0, 0});
  trackRect.SetAnchorMax({1, 1});
  trackRect.SetSizeDelta({0, 0});
  trackRect.SetAnchoredPosition({0, 0});
  // The handle has no size of its own; its anchors, set from the bar's size and value, give it its
  // extent.
  auto barHandle = ui.Box("Handle", {270, 200}, {0, 0}, &track->transform());
  auto bar = b->AddComponent<Scrollbar>();
  bar->handleRect = Ref<RectTransform>(&Ui::Rt(barHandle));
  bar->size = 0.25f;
  bar->numberOfSteps = 5;
  ui.host.Frame();
  EXPECT_EQ(Ui::Rt(barHandle).AnchorMax().x, 0.25f);
  // Dragging the handle by half the free track: value 0.5.
  ui.Drag({120, 200}, {120 + 150, 200});
  EXPECT_EQ(bar->value, 0.5f);
  // A press on the track beside the handle pages towards the finger.
  ui.Pointer(TouchPhase::Began, {460, 200});
  ui.Pointer(TouchPhase::Ended, {460, 200});
  EXPECT_GT(bar->value, 0.5f);
}

TEST(UiInput, ToggleGroups) {
  Ui ui;
  auto groupObject = ui.Box("Group", {270, 480}, {500, 100}, nullptr, false);
  auto group = groupObject->AddComponent<ToggleGroup>();
  std::vector<Ref<Toggle>> toggles;
  for (int i = 0; i < 3; ++i) {
    auto o = ui.Box("T", {120.0f + 150 * i, 480}, {100, 100});
    auto t = o->AddComponent<Toggle>();
    // Exactly one toggle is on before the group is joined, so the group starts in the state it has
    // to keep.
    t->isOn = i == 0;
    t->SetGroup(group.get());
    toggles.push_back(t);
  }
  ui.host.Frame();
  ui.host.Tap({270, 480});
  EXPECT_FALSE(toggles[0]->isOn);
  EXPECT_TRUE(toggles[1]->isOn);
  ui.host.Tap({270, 480});  // the last one on stays on
  EXPECT_TRUE(toggles[1]->isOn);
  group->allowSwitchOff = true;
  ui.host.Tap({270, 480});
  EXPECT_FALSE(group->AnyTogglesOn());
}

// An input field that already has the focus when the constructor returns, because its last step
// taps the field. A limit of 0 means no limit. The text given at the end of editing goes to the
// recorder.
struct Field {
  Ref<InputField> field;
  Ref<Text> label;
  Field(Ui& ui, int limit = 0) {
    auto o = ui.Box("Field", {270, 480}, {400, 80});
    auto l = ui.Box("Label", {270, 480}, {380, 60}, &o->transform(), false);
    label = l->AddComponent<Text>();
    label->fontSize = 30;
    field = o->AddComponent<InputField>();
    field->textComponent = label;
    field->characterLimit = limit;
    field->onEndEdit.entries.push_back(ui.Call("HitWith"));
    ui.host.Tap({270, 480});
  }
};

TEST(UiInput, InputFieldCompositionAndSubmit) {
  Ui ui;
  Field f(ui);
  ASSERT_TRUE(f.field->IsFocused());
  ui.Typed(InputEvent::Type::Text, "ab");
  // Text being composed is shown by the label but is not part of the field's text until it is
  // confirmed.
  ui.Typed(InputEvent::Type::Composition, "にほん", 3);
  EXPECT_EQ(f.field->text, "ab");
  EXPECT_EQ(f.label->Composition(), "にほん");
  // Enter while converting confirms the conversion; it does not submit.
  ui.Key(Key::Enter);
  EXPECT_TRUE(ui.recorder->calls.empty());
  EXPECT_TRUE(f.field->IsFocused());
  EXPECT_EQ(f.field->text, "abにほん");
  // The input method clears its composition after the confirmation; this must neither add the text
  // again nor remove it.
  ui.Typed(InputEvent::Type::Composition, "");
  // A commit from the input method, then Enter: submitted once with the whole text.
  ui.Typed(InputEvent::Type::Composition, "かんじ", 3);
  // Queued without a frame, so the commit and the clearing of the composition are handled
  // together. The committed "漢字" must replace the "かんじ" on display, not follow it.
  ui.Typed(InputEvent::Type::Text, "漢字", 0, false);
  ui.Typed(InputEvent::Type::Composition, "");
  EXPECT_EQ(f.field->text, "abにほん漢字");
  EXPECT_TRUE(ui.recorder->calls.empty());
  ui.Key(Key::Enter);
  ASSERT_EQ(ui.recorder->calls.size(), 1u);
  EXPECT_EQ(ui.recorder->calls[0], Value(std::string("abにほん漢字")));
  EXPECT_FALSE(f.field->IsFocused());
}

TEST(UiInput, InputFieldLimitCountsUtf16AndEditsByUnits) {
  Ui ui;
  Field f(ui, 4);
  ui.Typed(InputEvent::Type::Text, "a😀bc");  // the emoji is two units: "c" does not fit
  EXPECT_EQ(f.field->text, "a😀b");
  EXPECT_EQ(f.field->CaretPosition(), 4);
  ui.Typed(InputEvent::Type::Text, "z");
  EXPECT_EQ(f.field->text, "a😀b");
  // Moves the caret from 4 to 3, just behind the emoji. The Backspace then removes units 1 and 2
  // together and leaves the caret at 1; removing one unit would leave half a surrogate pair.
  ui.Key(Key::Left);
  ui.Key(Key::Backspace);  // removes the whole pair
  EXPECT_EQ(f.field->text, "ab");
  EXPECT_EQ(f.field->CaretPosition(), 1);
  ui.Key(Key::SelectAll);
  ui.Key(Key::Copy);
  EXPECT_EQ(ui.host.services().clipboard, "ab");
  ui.host.services().clipboard = "x😀yz";
  // The selected "ab" goes first, so all 4 units are free: x takes 1, the emoji 2 and y 1, and z
  // is dropped.
  ui.Key(Key::Paste);  // replaces the selection, cut to the limit
  EXPECT_EQ(f.field->text, "x😀y");

  f.field->contentType = InputField::ContentType::IntegerNumber;
  // A minus sign is kept at the front alone, so the letter and the second minus are dropped. The 4
  // characters left just fit the limit.
  f.field->SetText("-12a-3");
  EXPECT_EQ(f.field->text, "-123");
}

TEST(UiInput, DropdownOpensChoosesAndClosesOnAnOutsideTap) {
  Ui ui;
  auto d = ui.Box("Dropdown", {270, 800}, {300, 80});
  auto caption = ui.Box("Caption", {270, 800}, {280, 60}, &d->transform(), false)->AddComponent<Text>();
  // The template spans y from 360 to 760 and so hangs directly below the dropdown, whose lower
  // edge is at 760. The item inside it is the pattern for one row.
  auto tmpl = ui.Box("Template", {270, 560}, {300, 400}, &d->transform());
  auto content = ui.Box("Content", {270, 560}, {300, 400}, &tmpl->transform(), false);
  auto item = ui.Box("Item", {270, 720}, {300, 80}, &content->transform());
  item->AddComponent<Toggle>();
  auto itemLabel = ui.Box("ItemLabel", {270, 720}, {280, 60}, &item->transform(), false)->AddComponent<Text>();
  auto dropdown = d->AddComponent<Dropdown>();
  dropdown->listTemplate = Ref<RectTransform>(&Ui::Rt(tmpl));
  dropdown->captionText = caption;
  dropdown->itemText = itemLabel;
  dropdown->options = {{"春", nullptr}, {"夏", nullptr}, {"秋", nullptr}};
  dropdown->onValueChanged.entries.push_back(ui.Call());
  // The options were assigned directly to the field, so the caption is brought up to date by hand.
  dropdown->RefreshShownValue();
  tmpl->SetActive(false);  // scene data sets the template before creation, which hides it
  ui.host.Frame();
  EXPECT_EQ(caption->text, "春");
  EXPECT_FALSE(tmpl->ActiveSelf());

  ui.host.Tap({270, 800});
  ASSERT_TRUE(dropdown->IsExpanded());
  // The open list is searched by the names of the template's children; its rows are named by
  // index, counted from 0, and option text.
  Transform* items = dropdown->List()->transform().Find("Content");
  ASSERT_NE(items, nullptr);
  Transform* third = items->Find("Item 2: 秋");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->Find("ItemLabel")->sceneObject().GetComponent<Text>()->text, "秋");
  ui.host.Tap(Ui::Center(third->sceneObject()));
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->value, 2);
  EXPECT_EQ(caption->text, "秋");
  ASSERT_EQ(ui.recorder->calls.size(), 1u);

  ui.host.Tap({270, 800});
  ASSERT_TRUE(dropdown->IsExpanded());
  // Closing this way is not a choice, so the value stays at 2 and no further call is recorded.
  ui.host.Tap({30, 30});  // outside the list
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->value, 2);
  EXPECT_EQ(ui.recorder->calls.size(), 1u);
}

}  // namespace
