#pragma once
// What the drive tool reads from the running scenes: the visible labels and the object tree, found
// through reflection so that the tool names no interface class.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace engine {
class SceneObject;
}

namespace drive {

struct Label {
  std::string text;     // without rich-text tags
  engine::Rect screen;  // screen pixels from the bottom left; empty when not on an overlay canvas
  bool onScreen = false;
  engine::Ref<engine::SceneObject> object;  // the label's own object
};

// Visible labels of the active scene in tree order: active, enabled, not fully transparent.
std::vector<Label> VisibleLabels();
// The first visible label containing `text`.
std::optional<Label> FindLabel(std::string_view text);

// An active object's rectangle in screen pixels, by path; `why` says what is missing.
std::optional<engine::Rect> ObjectRect(std::string_view path, std::string& why);

// Whether a press at the screen point on the object would be taken as a person sees it: it is fully
// shown (its canvas groups' alpha), no canvas group above it is closed to touches, the
// nearest selectable at or above it is interactable, and what the press hits first is the object,
// one of its parents or children, or goes to the same handler (nothing covers it). `why` says what
// is missing.
bool TakesTouches(engine::SceneObject& object, engine::Vector2 screenPoint, std::string& why);
// The text of the label on the active object at the path (rich-text tags removed), or nothing.
std::optional<std::string> LabelText(std::string_view path);
// Whether the object at the path exists and is active.
bool ObjectActive(std::string_view path);
// The current states of the state machines on the object at the path (none when it is missing).
std::vector<std::string> MachineStates(std::string_view path);
// The rectangle of an object's rect transform in screen pixels, when its canvas draws over the screen.
std::optional<engine::Rect> ScreenRect(engine::SceneObject& object);

// The active objects of the active scene, one a line, indented by depth, with the current state of
// every state machine on them.
std::vector<std::string> Tree();

// The blend-shape weights above 0 of every skinned mesh at or under an active object, one
// "MESH SHAPE WEIGHT" a line (weights to one decimal); `why` says what is missing.
std::optional<std::vector<std::string>> BlendShapes(std::string_view path, std::string& why);

// The name of the active scene, or empty.
std::string ActiveSceneName();

// Removes <b>, <i>, <color=...>, <size=...> and their closing tags.
std::string StripRichText(std::string_view text);

}  // namespace drive
