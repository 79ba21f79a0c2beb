// Editing shortcuts and the mouse wheel, from Qt events on the window's widget to the interface.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWheelEvent>

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "host/GameWidget.h"
#include "host/QtTestApp.h"
#include "support/TestHost.h"

using namespace engine;

namespace {

// Members are destroyed in reverse order, so the widget goes before the canvas and the host whose
// runtime it was given. Keep the host declared first.
struct Screen {
  test::TestHost host;
  Ref<SceneObject> canvas;
  std::unique_ptr<host::GameWidget> widget;

  Screen() {
    // Qt needs its application object before any widget is constructed, so this comes ahead of
    // everything else.
    hosttest::App();
    host.Start();
    host.runtime().SetScreen(540, 960, 96);
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();
    widget = std::make_unique<host::GameWidget>(host.runtime());
    widget->resize(540, 960);  // device pixel ratio 1 offscreen: widget and screen pixels agree
    host.Frame();
  }
  // The box gets a size but no position. The tests count on it lying around the screen centre,
  // which on 540 by 960 is the point 270, 480 they tap and scroll at.
  Ref<SceneObject> Box(const char* name, Vector2 size, Transform* parent) {
    auto o = SceneObject::Create(name, parent);
    o->AddComponent<RectTransform>()->SetSizeDelta(size);
    o->AddComponent<Graphic>();
    return o;
  }
  // sendEvent delivers synchronously and leaves ownership with the caller, which is why the events
  // can live on the stack.
  void Send(QEvent& event) { QCoreApplication::sendEvent(widget.get(), &event); }
  // The frame after the event lets the interface act on the key before the caller checks anything.
  void Press(int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    Send(down);
    host.Frame();
  }
  void Release(int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    Send(up);
    host.Frame();
  }
};

TEST(GameWidgetInput, ControlShortcutsEditTheFocusedField) {
  Screen s;
  auto field = s.Box("Field", {400, 80}, &s.canvas->transform());
  auto label = SceneObject::Create("Label", &field->transform());
  label->AddComponent<RectTransform>()->SetSizeDelta({380, 60});
  auto text = label->AddComponent<Text>();
  auto input = field->AddComponent<InputField>();
  input->textComponent = text;
  s.host.Tap({270, 480});
  ASSERT_TRUE(input->IsFocused());
  s.Press(Qt::Key_H, Qt::NoModifier, "hello");
  ASSERT_EQ(input->text, "hello");

  // The texts passed with Control are the control characters a keyboard yields, numbered by
  // letter: A is 1, C is 3, V is 22 (0x16), X is 24 (0x18). None of them may end up in the field.
  s.Press(Qt::Key_A, Qt::ControlModifier, "\x01");
  EXPECT_TRUE(Input::GetKey(Key::SelectAll));
  s.Release(Qt::Key_A, Qt::ControlModifier);
  EXPECT_FALSE(Input::GetKey(Key::SelectAll));
  s.Press(Qt::Key_C, Qt::ControlModifier, "\x03");
  s.Release(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(s.host.services().clipboard, "hello");
  // Cuts what select-all marked earlier, so the selection has to outlast the copy for the field to
  // end up empty.
  s.Press(Qt::Key_X, Qt::ControlModifier, "\x18");
  // Control let go before the key: the editing key is still released.
  s.Release(Qt::Key_X, Qt::NoModifier);
  EXPECT_FALSE(Input::GetKey(Key::Cut));
  EXPECT_EQ(input->text, "");
  // Replaces the "hello" left by the copy and cut, so the paste can only match by reading the
  // clipboard now.
  s.host.services().clipboard = "pasted";
  s.Press(Qt::Key_V, Qt::ControlModifier, "\x16");
  s.Release(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(input->text, "pasted");
  // Without Control the letters are typed; with Alt as well they are neither.
  s.Press(Qt::Key_C, Qt::NoModifier, "c");
  s.Press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(input->text, "pastedc");
}

TEST(GameWidgetInput, WheelScrollsTheViewUnderThePointer) {
  Screen s;
  auto view = s.Box("View", {400, 400}, &s.canvas->transform());
  auto content = SceneObject::Create("Content", &view->transform());
  auto contentRect = content->AddComponent<RectTransform>();
  contentRect->SetSizeDelta({400, 1200});
  auto scroll = view->AddComponent<ScrollRect>();
  scroll->content = contentRect;
  // Vertical movement without limits or glide keeps the shift equal to the wheel distance, so an
  // exact amount can be expected below.
  scroll->horizontal = false;
  scroll->movementType = ScrollRect::MovementType::Unrestricted;
  scroll->inertia = false;
  s.host.Frame();
  const float before = contentRect->AnchoredPosition().y;

  // Two steps towards the user over the view, in the widget's coordinates (top left origin).
  QWheelEvent wheel(QPointF(270, 480), QPointF(270, 480), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  s.Send(wheel);
  s.host.Frame(2);
  // Qt counts 120 units per wheel notch, so -240 is two notches. With 3 lines per notch, that
  // makes 6 times the scroll sensitivity. Only the distance is compared, not the direction.
  const float lines = 2.0f * static_cast<float>(QApplication::wheelScrollLines());
  EXPECT_NEAR(std::abs(contentRect->AnchoredPosition().y - before), lines * scroll->scrollSensitivity, 0.01f);
  // Outside the view the wheel moves nothing.
  const float after = contentRect->AnchoredPosition().y;
  // The 400 by 400 view centred on the screen spans x 70 to 470 and y 280 to 680, so 10, 10 misses
  // it.
  QWheelEvent outside(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
  s.Send(outside);
  s.host.Frame(2);
  EXPECT_EQ(contentRect->AnchoredPosition().y, after);
}

}  // namespace
