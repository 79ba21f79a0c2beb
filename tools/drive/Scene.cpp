/*
 * Walks the active objects of every loaded scene depth first and turns what it finds into plain
 * data for the drive tool: labels, screen rectangles, state names and blend-shape weights. Text
 * components and state machines are recognised by reflected type, field and operation names, so no
 * interface class is included. Nothing is kept between calls: each call walks the scenes or looks
 * its path up again, and a result describes only that moment. Ordinary failures come back as an
 * empty result or false, in some functions with a reason in `why`.
 */
#include "Scene.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "base/NumberFormat.h"
#include "engine/core/Application.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace drive {
namespace {

using engine::SceneObject;

// Parents are visited before their children. An inactive object ends the descent, so nothing below
// it is visited either.
void Walk(SceneObject& object, int depth, const std::function<void(SceneObject&, int)>& visit) {
  if (!object.ActiveInHierarchy()) return;
  visit(object, depth);
  for (engine::Transform* child : object.transform().Children()) Walk(child->sceneObject(), depth + 1, visit);
}

// Roots have depth 0 in each scene, so depth alone does not show where one scene ends and the next
// begins.
void WalkLoadedScenes(const std::function<void(SceneObject&, int)>& visit) {
  // Objects kept across scenes (the app's root object and its managers) are listed too.
  for (engine::Scene* scene : engine::SceneManager::LoadedScenes())
    for (const auto& root : scene->RootObjects())
      if (root) Walk(*root, 0, visit);
}

}  // namespace

std::optional<engine::Rect> ScreenRect(SceneObject& object) {
  auto* rect = dynamic_cast<engine::RectTransform*>(&object.transform());
  if (!rect) return std::nullopt;
  auto canvas = object.GetComponentInParent<engine::Canvas>();
  if (!canvas) return std::nullopt;
  // The render mode and camera are read from the root canvas, not from the nearest one, which may
  // be nested.
  engine::Canvas* root = canvas->RootCanvas();
  if (!root) return std::nullopt;
  engine::Vector3 corners[4];
  // On an overlay canvas these corners are used as screen pixels unchanged. A canvas in any other
  // mode, or in camera mode without a camera, has no rectangle here.
  rect->GetWorldCorners(corners);
  // A canvas drawn by a camera lies flat in front of it: its corners reach the screen through it.
  if (root->renderMode == engine::Canvas::RenderMode::Camera && root->worldCamera)
    for (auto& c : corners) c = root->worldCamera->WorldToScreenPoint(c);
  else if (root->renderMode != engine::Canvas::RenderMode::Overlay)
    return std::nullopt;
  // The bounds grow from the first corner, not from zero, which would pull the origin in. Corners
  // (10,5), (14,9), (10,13) and (6,9) of a turned square give x 6 to 14 and y 5 to 13.
  float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
  for (auto& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  return engine::Rect::MinMax(x0, y0, x1, y1);
}

// One pass that drops known tags and copies the rest: "<color=red>Go</color> <3" becomes "Go <3",
// since the last '<' has no '>' after it. Tag names match in lower case only.
std::string StripRichText(std::string_view text) {
  static constexpr std::string_view tags[] = {"b", "i", "color", "size"};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      std::size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view inner = text.substr(i + 1, close - i - 1);
        if (!inner.empty() && inner.front() == '/') inner.remove_prefix(1);
        // Without '=' the find gives npos and substr takes the whole rest, so "b" and "size=20"
        // both yield a bare name.
        std::string_view name = inner.substr(0, inner.find('='));
        if (std::find(std::begin(tags), std::end(tags), name) != std::end(tags)) {
          // The loop's own increment then steps past the '>'.
          i = close;
          continue;
        }
      }
    }
    // For an unknown tag only the '<' is copied here and the scan goes on with the next character,
    // so a known tag further in is still removed: "<x<b>" gives "<x".
    out += text[i];
  }
  return out;
}

std::vector<Label> VisibleLabels() {
  std::vector<Label> labels;
  const engine::TypeInfo* textType = engine::TypeInfo::Find("Text");
  if (!textType) return labels;
  const engine::FieldInfo* textField = textType->FindField("text");
  if (!textField) return labels;
  const engine::Rect screen{0, 0, static_cast<float>(engine::Screen::Width()),
                            static_cast<float>(engine::Screen::Height())};
  WalkLoadedScenes([&](SceneObject& object, int) {
    for (const auto& component : object.Components()) {
      if (!component || !component->IsAlive() || !component->Type().IsA(*textType)) continue;
      auto* graphic = dynamic_cast<engine::Graphic*>(component.get());
      // A text component that is not a Graphic has no alpha to test and is kept.
      if (graphic && (!graphic->IsActiveAndEnabled() || graphic->InheritedAlpha() <= 0.01f)) continue;
      std::string text = StripRichText(textField->get(textType->Cast(component.get())).As<std::string>());
      // Text made only of tags, such as "<b></b>", counts as empty.
      if (text.empty()) continue;
      Label label;
      label.text = std::move(text);
      label.object = engine::Ref<SceneObject>(&object);
      // A label without a screen rectangle is still listed, with onScreen false, so callers must
      // check that before using `screen`.
      if (auto rect = ScreenRect(object)) {
        label.screen = *rect;
        // A rectangle of no size is tested as a point.
        label.onScreen =
            rect->Overlaps(screen) || (rect->width == 0 && rect->height == 0 && screen.Contains(rect->min()));
      }
      labels.push_back(std::move(label));
    }
  });
  return labels;
}

// The match is a case-sensitive substring, and an empty `text` matches the first label. The label
// is returned by copy, because the list ends with the loop.
std::optional<Label> FindLabel(std::string_view text) {
  for (Label& label : VisibleLabels())
    if (label.text.find(text) != std::string::npos) return label;
  return std::nullopt;
}

// `why` is written only on failure; on success it keeps what the caller had in it.
std::optional<engine::Rect> ObjectRect(std::string_view path, std::string& why) {
  engine::Ref<SceneObject> object = SceneObject::Find(path);
  if (!object || !object->ActiveInHierarchy()) {
    why = "no active object " + std::string(path);
    return std::nullopt;
  }
  auto rect = ScreenRect(*object);
  if (!rect) why = std::string(path) + " has no rectangle on the screen; use touch X Y";
  return rect;
}

// The tests run in order and the first that fails sets `why`: group alpha, canvas groups,
// selectable, then the raycast.
bool TakesTouches(SceneObject& object, engine::Vector2 screenPoint, std::string& why) {
  // Fades run on canvas groups; a graphic's own colour may be see-through for good (a translucent
  // panel), so its alpha only has to be at rest, which the caller's stillness test sees.
  if (engine::CanvasGroup::GroupAlpha(object.transform()) < 0.99f) {
    why = object.name + " is not fully shown yet";
    return false;
  }
  for (const engine::Transform* at = &object.transform(); at; at = at->Parent()) {
    bool stop = false;
    for (const auto& component : at->sceneObject().Components()) {
      auto* group = dynamic_cast<engine::CanvasGroup*>(component.get());
      if (!group || !group->IsAlive() || !group->IsActiveAndEnabled()) continue;
      if (!group->blocksRaycasts || !group->interactable) {
        why = "the canvas group on " + at->sceneObject().name + " takes no touches";
        return false;
      }
      // A group that ignores its parents ends the climb, but only after the other components on
      // the same object have been checked.
      stop = stop || group->ignoreParentGroups;
    }
    if (stop) break;
  }
  if (auto selectable = object.GetComponentInParent<engine::Selectable>();
      selectable && !selectable->IsInteractable()) {
    why = selectable->sceneObject().name + " is not interactable";
    return false;
  }
  auto* events = engine::EventSystem::Current();
  // Without an event system there is nothing to raycast with, so the tests above decide alone.
  if (!events) return true;
  engine::PointerEventData probe;
  probe.position = screenPoint;
  std::vector<engine::RaycastResult> hits;
  events->RaycastAll(probe, hits);
  // No hit means that nothing covers the object. Otherwise only the front hit counts.
  if (hits.empty() || !hits.front().gameObject) return true;
  SceneObject& front = *hits.front().gameObject;
  // Both directions are accepted: the press may land on a caption inside the object or on a parent
  // that contains it.
  const auto related = [&](SceneObject* other) {
    return other &&
           (other->transform().IsChildOf(&object.transform()) || object.transform().IsChildOf(&other->transform()));
  };
  if (related(&front)) return true;
  SceneObject* handler = engine::ExecuteEvents::GetEventHandler(&front, engine::EventType::PointerClick);
  SceneObject* own = engine::ExecuteEvents::GetEventHandler(&object, engine::EventType::PointerClick);
  // Two siblings, such as an icon and a caption under one button, are not related above but share
  // its click handler. The null test matters: two missing handlers would compare equal and let a
  // covered object pass.
  if (handler && handler == own) return true;
  why = "it is covered by " + front.name;
  return false;
}

// Unlike VisibleLabels, this tests neither the component's enabled state nor its alpha, and text
// that is empty comes back as an empty string, not as nothing.
std::optional<std::string> LabelText(std::string_view path) {
  engine::Ref<SceneObject> object = SceneObject::Find(path);
  const engine::TypeInfo* textType = engine::TypeInfo::Find("Text");
  if (!object || !object->ActiveInHierarchy() || !textType) return std::nullopt;
  const engine::FieldInfo* textField = textType->FindField("text");
  for (const auto& component : object->Components())
    if (component && component->IsAlive() && component->Type().IsA(*textType) && textField)
      return StripRichText(textField->get(textType->Cast(component.get())).As<std::string>());
  return std::nullopt;
}

bool ObjectActive(std::string_view path) {
  engine::Ref<SceneObject> object = SceneObject::Find(path);
  return object && object->ActiveInHierarchy();
}

// A component counts as a state machine when its type has an "ActiveStateName" operation. The
// object's own activity is not tested here.
std::vector<std::string> MachineStates(std::string_view path) {
  std::vector<std::string> states;
  engine::Ref<SceneObject> object = SceneObject::Find(path);
  if (!object) return states;
  for (const auto& component : object->Components()) {
    if (!component || !component->IsAlive() || !component->Type().FindOperation("ActiveStateName")) continue;
    engine::Value state;
    engine::CallByName(*component, "ActiveStateName", {}, &state);
    states.push_back(state.As<std::string>());
  }
  return states;
}

std::vector<std::string> Tree() {
  std::vector<std::string> lines;
  WalkLoadedScenes([&](SceneObject& object, int depth) {
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += object.name;
    for (const auto& component : object.Components()) {
      if (!component || !component->IsAlive()) continue;
      if (!component->Type().FindOperation("ActiveStateName")) continue;
      engine::Value state;
      // A state machine that throws is shown as "?" with the message, so the rest of the tree is
      // still listed.
      try {
        engine::CallByName(*component, "ActiveStateName", {}, &state);
      } catch (const std::exception& e) {
        state = std::string("?") + e.what();
      }
      line += " [" + std::string(component->Type().Name()) + ": " + state.As<std::string>() + "]";
    }
    lines.push_back(std::move(line));
  });
  return lines;
}

// An empty list means that the object is active but no weight is above 0; nullopt means that there
// is no such active object.
std::optional<std::vector<std::string>> BlendShapes(std::string_view path, std::string& why) {
  engine::Ref<SceneObject> object = SceneObject::Find(path);
  if (!object || !object->ActiveInHierarchy()) {
    why = "no active object " + std::string(path);
    return std::nullopt;
  }
  std::vector<std::string> lines;
  for (const auto& mesh : object->GetComponentsInChildren<engine::SkinnedMeshRenderer>(false)) {
    for (int i = 0; i < mesh->BlendShapeCount(); ++i) {
      const float weight = mesh->GetBlendShapeWeight(i);
      if (weight <= 0) continue;
      lines.push_back(mesh->sceneObject().name + " " + mesh->GetBlendShapeName(i) + " " + base::FormatFixed(weight, 1));
    }
  }
  return lines;
}

std::string ActiveSceneName() {
  engine::Scene* scene = engine::SceneManager::ActiveScene();
  return scene ? scene->Name() : std::string();
}

}  // namespace drive
