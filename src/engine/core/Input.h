#pragma once
// Input as the logic sees it during a frame. The host pushes events (InputEvent) between frames; they
// are applied at the start of the next frame, so a press and release that arrive together are both seen.
// Positions are screen pixels from the bottom left.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
enum class Key {
  Back,
  Home,
  Menu,
  Enter,
  Backspace,
  Delete,
  Left,
  Right,
  Home_,
  End,
  Tab,
  Up,
  Down,
  // Editing shortcuts (the host maps its own, Ctrl+C and so on), for the focused input field.
  Copy,
  Cut,
  Paste,
  SelectAll
};

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

// One event from the host.
struct InputEvent {
  enum class Type { Pointer, Key, Text, Composition, Focus, Resize, Quit } type = Type::Pointer;
  // Pointer: a finger (mouse = 0) with its phase.
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vector2 position;
  // Key: pressed (true) or released.
  Key key = Key::Back;
  bool pressed = true;
  // Text: committed text. Composition: pre-edit text and caret (UTF-16 units into it); empty ends it.
  std::string text;
  int caret = 0;
  // Focus and pause: the window gained (true) or lost focus. Resize: new size in pixels.
  bool focused = true;
  int width = 0, height = 0;
};

struct Input {
  static int TouchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& Touches();
  static bool GetKeyDown(Key key);  // pressed during this frame
  static bool GetKey(Key key);
  static bool GetKeyUp(Key key);
  // The first finger, for code written for a mouse.
  static bool GetPointerDown();
  static bool GetPointer();
  static bool GetPointerUp();
  static Vector2 PointerPosition();
  // Text typed this frame and the current composition, for the focused input field.
  static const std::string& TypedText();
  static const std::string& CompositionText();
  static int CompositionCaret();
  // Where the focused field's caret is, so that the host places the candidate window (screen pixels).
  static void SetCaretRect(Rect rect);
  static Rect CaretRect();
  static void SetTextInputActive(bool active);
  static bool TextInputActive();
};

}  // namespace engine
