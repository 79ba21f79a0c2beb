/*
 * Delivers interface events to the components of scene objects. Execute sends to one object, while
 * ExecuteHierarchy first climbs from the start object to the nearest one that can take the event
 * and sends only there. Searching and sending put the same two questions to a component: is it an
 * alive, active and enabled behaviour, and does it claim the event type. Nothing is stored here
 * between calls; what handlers change travels in the EventData passed by reference.
 */
#include "engine/ui/Events.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {
namespace {

// Calls the handler of `type` on `component` when it has one; returns whether it had.
bool Dispatch(Component& component, EventType type, EventData& data, bool call) {
  auto* handler = dynamic_cast<IEventHandler*>(&component);
  // Claiming the type is not enough: the switch below also needs the matching interface. An
  // EventTrigger implements them all, so for it this test is the one that decides.
  if (!handler || !handler->HandlesEvent(type)) return false;
  // The cast is evaluated only when a handler is really called, so CanHandle can pass a plain
  // EventData with call false. With call true, data must be a PointerEventData for the pointer
  // kinds, since static_cast does not check it.
  auto pointer = [&]() -> PointerEventData& { return static_cast<PointerEventData&>(data); };
#define ZEFRA_CASE_(Type, Interface, Method, Arg)         \
  case EventType::Type:                                   \
    if (auto* h = dynamic_cast<Interface*>(&component)) { \
      if (call) h->Method(Arg);                           \
      return true;                                        \
    }                                                     \
    return false;
  switch (type) {
    ZEFRA_CASE_(PointerEnter, IPointerEnterHandler, OnPointerEnter, pointer())
    ZEFRA_CASE_(PointerExit, IPointerExitHandler, OnPointerExit, pointer())
    ZEFRA_CASE_(PointerDown, IPointerDownHandler, OnPointerDown, pointer())
    ZEFRA_CASE_(PointerUp, IPointerUpHandler, OnPointerUp, pointer())
    ZEFRA_CASE_(PointerClick, IPointerClickHandler, OnPointerClick, pointer())
    ZEFRA_CASE_(InitializePotentialDrag, IInitializePotentialDragHandler, OnInitializePotentialDrag, pointer())
    ZEFRA_CASE_(BeginDrag, IBeginDragHandler, OnBeginDrag, pointer())
    ZEFRA_CASE_(Drag, IDragHandler, OnDrag, pointer())
    ZEFRA_CASE_(EndDrag, IEndDragHandler, OnEndDrag, pointer())
    ZEFRA_CASE_(Drop, IDropHandler, OnDrop, pointer())
    ZEFRA_CASE_(Scroll, IScrollHandler, OnScroll, pointer())
    ZEFRA_CASE_(UpdateSelected, IUpdateSelectedHandler, OnUpdateSelected, data)
    ZEFRA_CASE_(Select, ISelectHandler, OnSelect, data)
    ZEFRA_CASE_(Deselect, IDeselectHandler, OnDeselect, data)
    ZEFRA_CASE_(Move, IMoveHandler, OnMove, static_cast<AxisEventData&>(data))
    ZEFRA_CASE_(Submit, ISubmitHandler, OnSubmit, data)
    ZEFRA_CASE_(Cancel, ICancelHandler, OnCancel, data)
  }
#undef ZEFRA_CASE_
  return false;
}

bool Receives(const Component& component) {
  auto* behaviour = dynamic_cast<const Behaviour*>(&component);
  return behaviour && behaviour->IsAlive() && behaviour->IsActiveAndEnabled();
}

}  // namespace

// Applies the same tests as Execute without running a handler, and stops at the first component
// that passes.
bool ExecuteEvents::CanHandle(const SceneObject* object, EventType type) {
  if (!object || !object->IsAlive() || !object->ActiveInHierarchy()) return false;
  EventData none;
  for (const auto& c : object->Components())
    if (Receives(*c) && Dispatch(*c, type, none, false)) return true;
  return false;
}

bool ExecuteEvents::Execute(SceneObject* target, EventType type, EventData& data) {
  if (!target || !target->IsAlive() || !target->ActiveInHierarchy()) return false;
  // Handlers may add or destroy components; walk a snapshot of handles.
  std::vector<Ref<Component>> snapshot;
  for (const auto& c : target->Components()) snapshot.emplace_back(c.get());
  bool any = false;
  for (auto& ref : snapshot) {
    Component* c = ref.get();
    // An earlier handler in this loop may have destroyed or disabled the component, so its state
    // is tested right before its turn.
    if (!c || !Receives(*c)) continue;
    // Asking first without calling lets the result be set before the handler runs: a handler that
    // throws still counts as having taken the event.
    if (!Dispatch(*c, type, data, false)) continue;
    any = true;
    try {
      Dispatch(*c, type, data, true);
    } catch (const std::exception& e) {
      Log::Exception(c->Path() + "#" + std::string(c->Type().Name()) + "." + std::string(Name(type)), e.what());
    } catch (...) {
      Log::Exception(c->Path() + "#" + std::string(c->Type().Name()) + "." + std::string(Name(type)),
                     "unknown exception");
    }
  }
  return any;
}

// The climb begins at the object itself. For a label inside a button, a click that the label
// cannot handle goes on to the button. An inactive start is passed over and its parents are still
// tried.
SceneObject* ExecuteEvents::GetEventHandler(SceneObject* start, EventType type) {
  for (Transform* t = start ? &start->transform() : nullptr; t; t = t->Parent())
    if (CanHandle(&t->sceneObject(), type)) return &t->sceneObject();
  return nullptr;
}

SceneObject* ExecuteEvents::ExecuteHierarchy(SceneObject* start, EventType type, EventData& data) {
  SceneObject* handler = GetEventHandler(start, type);
  // The result of Execute is not used: the caller gets the object that was found, even when its
  // handler threw.
  if (handler) Execute(handler, type, data);
  return handler;
}

std::string_view ExecuteEvents::Name(EventType type) {
  switch (type) {
    case EventType::PointerEnter:
      return "PointerEnter";
    case EventType::PointerExit:
      return "PointerExit";
    case EventType::PointerDown:
      return "PointerDown";
    case EventType::PointerUp:
      return "PointerUp";
    case EventType::PointerClick:
      return "PointerClick";
    case EventType::InitializePotentialDrag:
      return "InitializePotentialDrag";
    case EventType::BeginDrag:
      return "BeginDrag";
    case EventType::Drag:
      return "Drag";
    case EventType::EndDrag:
      return "EndDrag";
    case EventType::Drop:
      return "Drop";
    case EventType::Scroll:
      return "Scroll";
    case EventType::UpdateSelected:
      return "UpdateSelected";
    case EventType::Select:
      return "Select";
    case EventType::Deselect:
      return "Deselect";
    case EventType::Move:
      return "Move";
    case EventType::Submit:
      return "Submit";
    case EventType::Cancel:
      return "Cancel";
  }
  // Reached only by a value outside the enum, such as one cast from a number.
  return "?";
}

}  // namespace engine
