/*
 * Turns input into interface events once per input phase: keys go to the selected object, touches
 * the overlay leaves go through ProcessTouch, and queued scrolls come last. For a touch,
 * RaycastAll finds what lies under the finger, and Press, ProcessDrag, Release and HandleEnterExit
 * send events from that hit. Each finger has one PointerEventData in pointers_, which carries its
 * press, drag, hover and click-count state from frame to frame. Handlers may change the selection
 * or destroy objects between events, so this state is held in checked handles.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/Raycaster.h"

namespace engine {

ZEFRA_ENGINE_SYSTEM(EventSystem);

EventSystem* EventSystem::Current() { return Runtime::Exists() ? Runtime::Current().System<EventSystem>() : nullptr; }

// Selecting the current object again sends nothing. While Deselect runs, selected_ is still the
// old object; it changes before Select is sent. selecting_ is set during both events, which is
// what blocks a nested call.
void EventSystem::SetSelectedGameObject(SceneObject* object) {
  if (selecting_) {
    Log::Warning("[WARNING] selection changed from inside a select or deselect handler; ignored");
    return;
  }
  if (object == selected_.get() && (object != nullptr) == static_cast<bool>(selected_)) return;
  selecting_ = true;
  EventData data;
  data.selectedObject = selected_;
  if (SceneObject* old = selected_.get()) ExecuteEvents::Execute(old, EventType::Deselect, data);
  selected_ = Ref<SceneObject>(object);
  data.selectedObject = selected_;
  if (object) ExecuteEvents::Execute(object, EventType::Select, data);
  selecting_ = false;
}

// A raycaster is listed once however often it is added, so its hits are not doubled.
void EventSystem::AddRaycaster(BaseRaycaster* raycaster) {
  for (auto& r : raycasters_)
    if (r.get() == raycaster) return;
  raycasters_.emplace_back(raycaster);
}

void EventSystem::RemoveRaycaster(BaseRaycaster* raycaster) {
  std::erase_if(raycasters_, [&](const Ref<BaseRaycaster>& r) { return !r || r.get() == raycaster; });
}

std::vector<BaseRaycaster*> EventSystem::Raycasters() const {
  std::vector<BaseRaycaster*> out;
  for (auto& r : raycasters_)
    if (r && r->IsActiveAndEnabled()) out.push_back(r.get());
  return out;
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
  results.clear();
  std::erase_if(raycasters_, [](const Ref<BaseRaycaster>& r) { return !r; });
  auto casters = raycasters_;  // a raycast may not change the list under us
  for (auto& r : casters) {
    if (!r || !r->IsActiveAndEnabled()) continue;
    std::size_t first = results.size();
    r->Raycast(eventData, results);
    // index counts on across raycasters: after three hits from the first, the second starts at 3.
    // It settles full ties in raycast order, which std::sort alone would not keep.
    for (std::size_t i = first; i < results.size(); ++i) {
      if (!results[i].module) results[i].module = r;
      results[i].index = static_cast<int>(i);
    }
  }
  std::sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
    int pa = a.module ? a.module->RenderOrderPriority() : 0;
    int pb = b.module ? b.module->RenderOrderPriority() : 0;
    if (pa != pb) return pa > pb;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (a.module == b.module && a.depth != b.depth) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
  });
}

void EventSystem::QueueScroll(Vector2 position, Vector2 delta) { scrolls_.push_back({position, delta}); }

const PointerEventData* EventSystem::Pointer(int fingerId) const {
  auto it = pointers_.find(fingerId);
  return it == pointers_.end() ? nullptr : it->second.get();
}

void EventSystem::Shutdown() {
  pointers_.clear();
  raycasters_.clear();
  selected_ = nullptr;
  scrolls_.clear();
}

void EventSystem::Frame(FramePhase phase) {
  if (phase != FramePhase::Input) return;
  // Keys go first, so they reach the object that was selected before this frame's touches.
  ProcessKeys();
  OverlaySystem* overlay = Runtime::Current().System<OverlaySystem>();
  for (const Touch& touch : Input::Touches()) {
    if (overlay && overlay->TakeTouch(touch)) continue;
    ProcessTouch(touch);
  }
  // Taken out before sending, so a scroll queued by a handler waits for the next frame. The clear
  // is needed because a moved-from vector has no guaranteed content.
  auto scrolls = std::move(scrolls_);
  scrolls_.clear();
  for (const auto& s : scrolls) {
    PointerEventData data;
    data.position = s.position;
    data.scrollDelta = s.delta;
    data.selectedObject = selected_;
    Raycast(data);
    ExecuteEvents::ExecuteHierarchy(data.pointerCurrentRaycast.gameObject.get(), EventType::Scroll, data);
  }
}

// Each event may change or destroy the selection, so it is read again before the next one. A used
// UpdateSelected, or sendNavigationEvents being off, stops Move, Submit and Cancel alike.
void EventSystem::ProcessKeys() {
  SceneObject* selected = selected_.get();
  if (!selected) return;
  EventData update;
  update.selectedObject = selected_;
  ExecuteEvents::Execute(selected, EventType::UpdateSelected, update);
  if (!sendNavigationEvents || update.used) return;
  selected = selected_.get();  // the update may have changed it
  if (!selected) return;
  AxisEventData move;
  move.selectedObject = selected_;
  if (Input::GetKeyDown(Key::Left))
    move.moveDir = MoveDirection::Left, move.moveVector = {-1, 0};
  else if (Input::GetKeyDown(Key::Right))
    move.moveDir = MoveDirection::Right, move.moveVector = {1, 0};
  else if (Input::GetKeyDown(Key::Up))
    move.moveDir = MoveDirection::Up, move.moveVector = {0, 1};
  else if (Input::GetKeyDown(Key::Down))
    move.moveDir = MoveDirection::Down, move.moveVector = {0, -1};
  // At most one Move goes out per frame, with left tested first, then right, up and down. A used
  // Move holds back Submit but not Cancel.
  bool used = false;
  if (move.moveDir != MoveDirection::None) {
    ExecuteEvents::Execute(selected, EventType::Move, move);
    used = move.used;
  }
  if ((selected = selected_.get()) && !used && Input::GetKeyDown(Key::Enter)) {
    EventData submit;
    submit.selectedObject = selected_;
    ExecuteEvents::Execute(selected, EventType::Submit, submit);
  }
  // Back is not taken from the app: the selected object hears Cancel and Input still reports the key.
  if ((selected = selected_.get()) && Input::GetKeyDown(Key::Back)) {
    EventData cancel;
    cancel.selectedObject = selected_;
    ExecuteEvents::Execute(selected, EventType::Cancel, cancel);
  }
}

void EventSystem::Raycast(PointerEventData& data) {
  std::vector<RaycastResult> hits;
  RaycastAll(data, hits);
  // An empty hit list resets the result, so the object hit by the previous raycast does not
  // linger.
  data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
}

void EventSystem::ProcessTouch(const Touch& touch) {
  // The slot outlives the touch and stays until Shutdown, because lastPress, clickTime and
  // clickCount must reach the next tap to count multi-clicks.
  auto& slot = pointers_[touch.fingerId];
  if (!slot) {
    slot = std::make_unique<PointerEventData>();
    slot->pointerId = touch.fingerId;
    slot->position = touch.position;
  }
  PointerEventData& data = *slot;
  data.used = false;
  data.selectedObject = selected_;
  data.scrollDelta = {};
  // On a new press data.position is still where the finger last was, so a lift at (100, 100) and a
  // touch at (500, 300) would otherwise count as a movement of (400, 200).
  data.delta = touch.phase == TouchPhase::Began ? Vector2{} : touch.position - data.position;
  data.position = touch.position;
  Raycast(data);
  switch (touch.phase) {
    case TouchPhase::Began:
      HandleEnterExit(data, data.pointerCurrentRaycast.gameObject.get());
      Press(data);
      break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      HandleEnterExit(data, data.pointerCurrentRaycast.gameObject.get());
      ProcessDrag(data);
      break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      // The last movement is handled before the release, so it can still start a drag and thereby
      // cancel the click.
      if (data.IsPointerMoving()) ProcessDrag(data);
      Release(data, touch.phase == TouchPhase::Canceled);
      break;
  }
}

// Starts a press from the hit ProcessTouch has just stored. Pressing a child of the selected
// object keeps the selection when that object is the one found to handle Select.
void EventSystem::Press(PointerEventData& data) {
  data.eligibleForClick = true;
  data.delta = {};
  data.dragging = false;
  // Reset before InitializePotentialDrag is sent, so a handler that turns the threshold off then
  // does so for this press only.
  data.useDragThreshold = true;
  data.pressPosition = data.position;
  data.pointerPressRaycast = data.pointerCurrentRaycast;
  SceneObject* hit = data.pointerCurrentRaycast.gameObject.get();

  // Pressing anything that cannot be selected clears the selection.
  if (ExecuteEvents::GetEventHandler(hit, EventType::Select) != selected_.get()) SetSelectedGameObject(nullptr);

  SceneObject* pressed = ExecuteEvents::ExecuteHierarchy(hit, EventType::PointerDown, data);
  // An object that handles clicks but not PointerDown still takes the press; otherwise Release
  // would have nothing to click.
  if (!pressed) pressed = ExecuteEvents::GetEventHandler(hit, EventType::PointerClick);
  double now = Time::RealtimeSinceStart();
  // Time is measured from press to press. With a limit of 0.3, presses on one object at 10.0, 10.2
  // and 10.4 count 1, 2 and 3, while the next at 10.9 counts 1 again.
  if (pressed && pressed == data.lastPress.get() && now - data.clickTime < multiClickTime)
    ++data.clickCount;
  else
    data.clickCount = 1;
  data.clickTime = now;
  data.pointerPress = Ref<SceneObject>(pressed);
  data.rawPointerPress = Ref<SceneObject>(hit);
  data.pointerDrag = Ref<SceneObject>(ExecuteEvents::GetEventHandler(hit, EventType::Drag));
  if (SceneObject* drag = data.pointerDrag.get())
    ExecuteEvents::Execute(drag, EventType::InitializePotentialDrag, data);
}

// Also ends the drag state when the dragged object is gone, since its handle is then empty.
void EventSystem::ProcessDrag(PointerEventData& data) {
  if (!data.pointerDrag) {
    data.dragging = false;
    return;
  }
  if (!data.dragging) {
    if (!data.IsPointerMoving()) return;
    // With a threshold of 10, a press at (100, 100) starts dragging at (106, 108), which is
    // exactly 10 away.
    float moved = Vector2::Distance(data.pressPosition, data.position);
    if (data.useDragThreshold && moved < dragThreshold) return;
    ExecuteEvents::Execute(data.pointerDrag.get(), EventType::BeginDrag, data);
    data.dragging = true;  // a begin-drag handler may have passed pointerDrag on to another object
  }
  // An example is a button pressed inside a parent that handles drags. Clearing pointerPress also
  // keeps Release from sending a second PointerUp. When one object takes both press and drag, the
  // press goes on.
  if (data.dragging && data.pointerPress && data.pointerPress != data.pointerDrag) {
    // A drag taken by another object ends the press without a click.
    ExecuteEvents::Execute(data.pointerPress.get(), EventType::PointerUp, data);
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
  }
  if (data.dragging && data.IsPointerMoving() && data.pointerDrag)
    ExecuteEvents::Execute(data.pointerDrag.get(), EventType::Drag, data);
}

// A canceled touch still sends PointerUp and EndDrag, so handlers can leave their pressed or
// dragging state, but neither a click nor a drop.
void EventSystem::Release(PointerEventData& data, bool canceled) {
  SceneObject* hit = data.pointerCurrentRaycast.gameObject.get();
  if (SceneObject* pressed = data.pointerPress.get()) ExecuteEvents::Execute(pressed, EventType::PointerUp, data);
  // Looked up again from what is under the finger now, so lifting over a child of the pressed
  // button still clicks it, while lifting elsewhere does not.
  SceneObject* clickHandler = ExecuteEvents::GetEventHandler(hit, EventType::PointerClick);
  if (!canceled && data.pointerPress && data.pointerPress.get() == clickHandler && data.eligibleForClick)
    ExecuteEvents::Execute(data.pointerPress.get(), EventType::PointerClick, data);
  else if (!canceled && data.dragging && data.pointerDrag)
    ExecuteEvents::ExecuteHierarchy(hit, EventType::Drop, data);
  data.eligibleForClick = false;
  // Saved for the next Press before it is cleared. After a drag took the press away it is empty,
  // so the next tap counts as 1.
  data.lastPress = data.pointerPress;
  data.pointerPress = nullptr;
  data.rawPointerPress = nullptr;
  if (data.dragging && data.pointerDrag) ExecuteEvents::Execute(data.pointerDrag.get(), EventType::EndDrag, data);
  data.dragging = false;
  data.pointerDrag = nullptr;
  // A finger that lifts leaves everything it was over.
  HandleEnterExit(data, nullptr);
}

// hovered lists the entered objects, ancestors included. If the object in pointerEnter was
// destroyed, the first branch uses that list to send exits to the survivors, and the new path is
// then entered from scratch.
void EventSystem::HandleEnterExit(PointerEventData& data, SceneObject* newEnter) {
  std::erase_if(data.hovered, [](const Ref<SceneObject>& o) { return !o; });
  if (!newEnter || !data.pointerEnter) {
    // Iterates over a copy, because the handlers receive data and could change the list during the
    // loop.
    auto hovered = data.hovered;
    for (auto& o : hovered)
      if (SceneObject* obj = o.get()) ExecuteEvents::Execute(obj, EventType::PointerExit, data);
    data.hovered.clear();
    data.pointerEnter = nullptr;
    if (!newEnter) return;
  }
  if (data.pointerEnter.get() == newEnter) return;
  // The nearest common ancestor stays entered.
  Transform* common = nullptr;
  if (SceneObject* old = data.pointerEnter.get())
    for (Transform* t = &old->transform(); t && !common; t = t->Parent())
      if (newEnter->transform().IsChildOf(t)) common = t;
  if (SceneObject* old = data.pointerEnter.get()) {
    // Moving from A/B/C to A/D sends exits to C and then B, keeps A entered, and then enters D.
    for (Transform* t = &old->transform(); t && t != common; t = t->Parent()) {
      SceneObject* obj = &t->sceneObject();
      ExecuteEvents::Execute(obj, EventType::PointerExit, data);
      std::erase_if(data.hovered, [&](const Ref<SceneObject>& o) { return o.get() == obj; });
    }
  }
  data.pointerEnter = Ref<SceneObject>(newEnter);
  // The path is gathered before the first PointerEnter, so a handler that moves an object to
  // another parent does not change who is entered.
  std::vector<SceneObject*> entering;
  for (Transform* t = &newEnter->transform(); t && t != common; t = t->Parent()) entering.push_back(&t->sceneObject());
  for (SceneObject* obj : entering) {
    ExecuteEvents::Execute(obj, EventType::PointerEnter, data);
    data.hovered.emplace_back(obj);
  }
}

}  // namespace engine
