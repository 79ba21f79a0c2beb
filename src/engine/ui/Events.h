#pragma once
// Pointer, selection and key events of the interface, and the handler interfaces a component inherits
// beside Behaviour to receive them:
//
//   class cAnimatedButton : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
//     void OnPointerDown(PointerEventData& e) override;
//     void OnPointerUp(PointerEventData& e) override;
//   };
//
// The event system (EventSystem.h) sends an event to an object; every active and enabled behaviour of
// that object that implements the handler receives it, in component order. Pointer events go to the
// nearest object upwards from the hit that has a handler. Positions are screen pixels from the bottom left.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace engine {

class Camera;
class SceneObject;
class BaseRaycaster;

// One hit of a raycast. Results are sorted front to back (see EventSystem::RaycastAll).
struct RaycastResult {
  Ref<SceneObject> gameObject;
  Ref<BaseRaycaster> module;
  float distance = 0;    // from the event camera; 0 for overlay canvases
  int sortingOrder = 0;  // canvas order: higher is in front
  int depth = 0;         // drawing order inside a canvas: higher is in front
  int index = 0;         // position in the raycast's list
  Vector2 screenPosition;
  Vector3 worldPosition;
  Vector3 worldNormal;
};

enum class MoveDirection { Left, Up, Right, Down, None };

// What every event carries. A handler that sets `used` keeps the event from later handlers of the same
// kind that check it (a scroll view inside a scroll view, for example).
class EventData {
 public:
  virtual ~EventData() = default;
  bool used = false;
  void Use() { used = true; }
  // The object selected when the event was sent.
  Ref<SceneObject> selectedObject;
};

class PointerEventData : public EventData {
 public:
  int pointerId = 0;  // the finger; the mouse is finger 0
  Vector2 position;
  Vector2 delta;          // since the last event of this pointer
  Vector2 pressPosition;  // where it went down
  Vector2 scrollDelta;
  int clickCount = 0;
  double clickTime = 0;  // realtime of the last click
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;  // a handler of InitializePotentialDrag may clear it

  Ref<SceneObject> pointerEnter;     // the object the pointer is over
  Ref<SceneObject> pointerPress;     // the object that took the press (down or click handler)
  Ref<SceneObject> rawPointerPress;  // the object hit at the press, handler or not
  Ref<SceneObject> lastPress;
  Ref<SceneObject> pointerDrag;  // the object that takes the drag; a begin-drag handler may change it
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  std::vector<Ref<SceneObject>> hovered;  // objects entered, from the hit upwards

  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

class AxisEventData : public EventData {
 public:
  MoveDirection moveDir = MoveDirection::None;
  Vector2 moveVector;
};

enum class EventType {
  PointerEnter,
  PointerExit,
  PointerDown,
  PointerUp,
  PointerClick,
  InitializePotentialDrag,
  BeginDrag,
  Drag,
  EndDrag,
  Drop,
  Scroll,
  UpdateSelected,
  Select,
  Deselect,
  Move,
  Submit,
  Cancel,
};

// Names for scene data (event trigger entries).
template <>
struct EnumNames<EventType> {
  static constexpr EnumName list[] = {{"PointerEnter", 0}, {"PointerExit", 1},  {"PointerDown", 2},
                                      {"PointerUp", 3},    {"PointerClick", 4}, {"InitializePotentialDrag", 5},
                                      {"BeginDrag", 6},    {"Drag", 7},         {"EndDrag", 8},
                                      {"Drop", 9},         {"Scroll", 10},      {"UpdateSelected", 11},
                                      {"Select", 12},      {"Deselect", 13},    {"Move", 14},
                                      {"Submit", 15},      {"Cancel", 16}};
  static constexpr std::span<const EnumName> names{list};
};

// Base of every handler interface. HandlesEvent lets one component implement many handlers and claim
// only some (an event trigger claims the kinds it has entries for, so it does not take drags it ignores).
class IEventHandler {
 public:
  virtual ~IEventHandler() = default;
  virtual bool HandlesEvent(EventType) const { return true; }
};

#define ZEFRA_UI_HANDLER_(Name, Method, Data) \
  class Name : public virtual IEventHandler { \
   public:                                    \
    virtual void Method(Data& eventData) = 0; \
  }
ZEFRA_UI_HANDLER_(IPointerEnterHandler, OnPointerEnter, PointerEventData);
ZEFRA_UI_HANDLER_(IPointerExitHandler, OnPointerExit, PointerEventData);
ZEFRA_UI_HANDLER_(IPointerDownHandler, OnPointerDown, PointerEventData);
ZEFRA_UI_HANDLER_(IPointerUpHandler, OnPointerUp, PointerEventData);
ZEFRA_UI_HANDLER_(IPointerClickHandler, OnPointerClick, PointerEventData);
ZEFRA_UI_HANDLER_(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData);
ZEFRA_UI_HANDLER_(IBeginDragHandler, OnBeginDrag, PointerEventData);
ZEFRA_UI_HANDLER_(IDragHandler, OnDrag, PointerEventData);
ZEFRA_UI_HANDLER_(IEndDragHandler, OnEndDrag, PointerEventData);
ZEFRA_UI_HANDLER_(IDropHandler, OnDrop, PointerEventData);
ZEFRA_UI_HANDLER_(IScrollHandler, OnScroll, PointerEventData);
ZEFRA_UI_HANDLER_(IUpdateSelectedHandler, OnUpdateSelected, EventData);
ZEFRA_UI_HANDLER_(ISelectHandler, OnSelect, EventData);
ZEFRA_UI_HANDLER_(IDeselectHandler, OnDeselect, EventData);
ZEFRA_UI_HANDLER_(IMoveHandler, OnMove, AxisEventData);
ZEFRA_UI_HANDLER_(ISubmitHandler, OnSubmit, EventData);
ZEFRA_UI_HANDLER_(ICancelHandler, OnCancel, EventData);
#undef ZEFRA_UI_HANDLER_

// Every interface event except the potential-drag one, for components that react to whichever event
// their data names (sound and tween triggers); HandlesEvent narrows what they claim.
class IInterfaceEventsHandler : public IPointerEnterHandler,
                                public IPointerExitHandler,
                                public IPointerDownHandler,
                                public IPointerUpHandler,
                                public IPointerClickHandler,
                                public IBeginDragHandler,
                                public IEndDragHandler,
                                public IDragHandler,
                                public IDropHandler,
                                public IScrollHandler,
                                public IMoveHandler,
                                public ISelectHandler,
                                public IDeselectHandler,
                                public IUpdateSelectedHandler,
                                public ISubmitHandler,
                                public ICancelHandler {};

// A component that decides whether a raycast at a screen point may hit its object's graphic. The
// graphic raycaster asks every active and enabled filter on the hit object and its parents; one false
// answer drops the hit. camera is the canvas's event camera, null for overlay canvases.
class IRaycastLocationFilter {
 public:
  virtual ~IRaycastLocationFilter() = default;
  virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* camera) const = 0;
};

// Sending events. Every call catches exceptions from handlers (logged with the object's path and kept
// in the crash-report store) and goes on with the next handler.
struct ExecuteEvents {
  // Sends to every handler on the object; true when at least one took it.
  static bool Execute(SceneObject* target, EventType type, EventData& data);
  // The object itself or its nearest ancestor that has a handler for the type; null when none.
  static SceneObject* GetEventHandler(SceneObject* start, EventType type);
  // Sends to GetEventHandler(start); returns the object that took it, or null.
  static SceneObject* ExecuteHierarchy(SceneObject* start, EventType type, EventData& data);
  static bool CanHandle(const SceneObject* object, EventType type);
  static std::string_view Name(EventType type);  // "PointerClick"
};

}  // namespace engine
