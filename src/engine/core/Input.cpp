// Input as the logic sees it: the host's events applied at the start of each frame.
#include "engine/core/Input.h"

#include <algorithm>

#include "engine/core/RuntimeImpl.h"

namespace engine {

namespace {
// A press continues a tap series when it comes less than this long after the last release and
// closer to it than kMultiTapPixels.
constexpr double kMultiTapSeconds = 0.5;
constexpr float kMultiTapPixels = 40;

Runtime::Impl* I() { return CurrentImpl(); }
// Accessors that return references need an object that outlives the call when there is no runtime,
// hence the static empties here and in NoText.
const std::vector<Touch>& NoTouches() {
  static const std::vector<Touch> none;
  return none;
}
const std::string& NoText() {
  static const std::string none;
  return none;
}
}  // namespace

// Applies queued events in order until one would hide a state that the logic has not seen yet;
// that event and all after it wait for the next frame. A press, release and press of one key
// queued together thus take three frames: down, up, down.
void Runtime::Impl::ApplyInput() {
  // Last frame's ended touches go; the rest stand still until an event moves them.
  std::erase_if(touches,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  // down and up last one frame; held carries over until a release.
  for (auto& k : keys) k.down = k.up = false;
  typedText.clear();

  {
    std::lock_guard lock(inputMutex);
    // inputWork is empty here, so the swap takes the whole queue and leaves an empty one. Events
    // are then applied without the lock, and the host can go on pushing.
    inputWork.swap(inputQueue);
  }
  std::size_t used = 0;
  for (; used < inputWork.size(); ++used) {
    const InputEvent& e = inputWork[used];
    bool deferRest = false;
    switch (e.type) {
      case InputEvent::Type::Pointer: {
        auto it =
            std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == e.fingerId; });
        if (e.phase == TouchPhase::Began) {
          if (it != touches.end()) {
            // The same finger again in one frame: its earlier phase must be seen first.
            if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled || it->phase == TouchPhase::Began) {
              deferRest = true;
              break;
            }
            // A press for a finger still down from an earlier frame replaces the old touch,
            // without an Ended phase for it.
            touches.erase(it);
          }
          Touch t;
          t.fingerId = e.fingerId;
          t.position = e.position;
          t.phase = TouchPhase::Began;
          // For example, after a first tap released at 1.0 s, a press at 1.3 s and 10 pixels away
          // gets tapCount 2; at 1.5 s the count starts again at 1, since the comparison is strict.
          bool again = realtime - lastTapTime < kMultiTapSeconds &&
                       Vector2::Distance(e.position, lastTapPosition) < kMultiTapPixels;
          t.tapCount = again ? lastTapCount + 1 : 1;
          touches.push_back(t);
        } else if (it != touches.end()) {
          if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) {
            deferRest = true;
            break;
          }
          if (e.phase == TouchPhase::Moved || e.phase == TouchPhase::Stationary) {
            // Deltas add up, so several moves in one frame give the whole distance: 10 to 14 to 20
            // leaves 10.
            it->deltaPosition += e.position - it->position;
            it->position = e.position;
            // A touch that began this frame keeps Began even when it moves, so the press is not
            // missed.
            if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
          } else {
            if (it->phase == TouchPhase::Began) {  // a press and its release: the release next frame
              deferRest = true;
              break;
            }
            it->deltaPosition += e.position - it->position;
            it->position = e.position;
            it->phase = e.phase;
            // Only a real release feeds the tap count; a canceled touch leaves the last tap as it
            // was.
            if (e.phase == TouchPhase::Ended) {
              lastTapTime = realtime;
              lastTapPosition = e.position;
              lastTapCount = it->tapCount;
            }
          }
        }
        break;
      }
      case InputEvent::Type::Key: {
        auto& k = keys[static_cast<int>(e.key)];
        if (e.pressed) {
          if (k.up) {
            deferRest = true;
            break;
          }
          // Repeated press events for a key already held don't set down again.
          if (!k.held) k.down = true;
          k.held = true;
        } else {
          if (k.down) {
            deferRest = true;
            break;
          }
          if (k.held) k.up = true;
          k.held = false;
        }
        break;
      }
      case InputEvent::Type::Text:
        // Several text events in one frame are joined. Composition text is replaced instead, and
        // stays across frames until another event changes it.
        typedText += e.text;
        break;
      case InputEvent::Type::Composition:
        compositionText = e.text;
        compositionCaret = e.text.empty() ? 0 : e.caret;
        break;
      case InputEvent::Type::Focus:
        runtime.SetFocused(e.focused);
        break;
      case InputEvent::Type::Resize:
        runtime.SetScreen(e.width, e.height, dpi);
        break;
      case InputEvent::Type::Quit:
        quitting = true;
        break;
    }
    // The breaks above leave only the switch. Leaving the loop here skips the increment, so used
    // still indexes the deferred event.
    if (deferRest) break;
  }
  if (used < inputWork.size()) {
    // Keep the rest, ahead of anything pushed meanwhile.
    std::lock_guard lock(inputMutex);
    inputQueue.insert(inputQueue.begin(), inputWork.begin() + static_cast<std::ptrdiff_t>(used), inputWork.end());
  }
  // Must end empty, or the next swap would put handled events back into the queue.
  inputWork.clear();
}

int Input::TouchCount() { return I() ? static_cast<int>(I()->touches.size()) : 0; }
Touch Input::GetTouch(int index) {
  // The default Touch returned for a bad index has phase Began, so the phase alone doesn't tell it
  // from a real press.
  if (!I() || index < 0 || index >= TouchCount()) return {};
  return I()->touches[static_cast<std::size_t>(index)];
}
const std::vector<Touch>& Input::Touches() { return I() ? I()->touches : NoTouches(); }
bool Input::GetKeyDown(Key key) { return I() && I()->keys[static_cast<int>(key)].down; }
bool Input::GetKey(Key key) { return I() && I()->keys[static_cast<int>(key)].held; }
bool Input::GetKeyUp(Key key) { return I() && I()->keys[static_cast<int>(key)].up; }
// New touches are appended, so index 0 is the one held longest. When it ends while a second finger
// is down, the second takes its place next frame. TouchCount is 0 without a runtime, which guards
// the access.
bool Input::GetPointerDown() { return TouchCount() > 0 && I()->touches[0].phase == TouchPhase::Began; }
bool Input::GetPointer() {
  return TouchCount() > 0 && I()->touches[0].phase != TouchPhase::Ended &&
         I()->touches[0].phase != TouchPhase::Canceled;
}
bool Input::GetPointerUp() {
  return TouchCount() > 0 &&
         (I()->touches[0].phase == TouchPhase::Ended || I()->touches[0].phase == TouchPhase::Canceled);
}
Vector2 Input::PointerPosition() { return TouchCount() > 0 ? I()->touches[0].position : Vector2{}; }
const std::string& Input::TypedText() { return I() ? I()->typedText : NoText(); }
const std::string& Input::CompositionText() { return I() ? I()->compositionText : NoText(); }
int Input::CompositionCaret() { return I() ? I()->compositionCaret : 0; }
void Input::SetCaretRect(Rect rect) {
  if (I()) I()->caretRect = rect;
}
Rect Input::CaretRect() { return I() ? I()->caretRect : Rect{}; }
void Input::SetTextInputActive(bool active) {
  if (I()) I()->textInputActive = active;
}
bool Input::TextInputActive() { return I() && I()->textInputActive; }

}  // namespace engine
