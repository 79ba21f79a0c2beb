#pragma once
// What the drive tool reads from the running scenes: the visible labels and the object tree, found
// through reflection so that the tool names no interface class.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class SceneObject;
}

namespace drive {

struct Label {
  std::string text;     // without rich-text tags
  engine::Rect screen;  // screen pixels from the bottom left; empty when not on an overlay canvas
  bool onScreen = false;
};

// Visible labels of the active scene in tree order: active, enabled, not fully transparent.
std::vector<Label> VisibleLabels();
// The first visible label containing `text`.
std::optional<Label> FindLabel(std::string_view text);

// An active object's rectangle in screen pixels, by path; `why` says what is missing.
std::optional<engine::Rect> ObjectRect(std::string_view path, std::string& why);

// The rectangle of an object's rect transform in screen pixels, when its canvas draws over the screen.
std::optional<engine::Rect> ScreenRect(engine::SceneObject& object);

// The active objects of the active scene, one a line, indented by depth, with the current state of
// every state machine on them.
std::vector<std::string> Tree();

// The name of the active scene, or empty.
std::string ActiveSceneName();

// Removes <b>, <i>, <color=...>, <size=...> and their closing tags.
std::string StripRichText(std::string_view text);

}  // namespace drive
