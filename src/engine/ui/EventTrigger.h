#pragma once
// Event trigger: a list of entries, each an event kind and the calls it runs with the event. It takes
// only the kinds it has entries for, so a trigger for clicks leaves drags to the views above it.
//
//   - type: EventTrigger
//     triggers:
//       - eventID: PointerDown
//         callback: [{target: /Home, call: OnTouch}]
#include <vector>

#include "base/Record.h"
#include "engine/core/Component.h"
#include "engine/ui/Events.h"

namespace engine {

class EventTrigger : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
  ZEFRA_OBJECT(EventTrigger)
  struct Entry {
    EventType eventID = EventType::PointerClick;
    CallList callback;  // called with the pointer's screen position (Vector2) for pointer kinds
    ZEFRA_RECORD(Entry, eventID, callback)
  };
  std::vector<Entry> triggers;

  // Adds a call to the entry of the kind (creating the entry).
  void AddCall(EventType type, Ref<Object> target, std::string operation, Value argument = {});

  bool HandlesEvent(EventType type) const override;
  void OnPointerEnter(PointerEventData& e) override { Run(EventType::PointerEnter, e); }
  void OnPointerExit(PointerEventData& e) override { Run(EventType::PointerExit, e); }
  void OnPointerDown(PointerEventData& e) override { Run(EventType::PointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { Run(EventType::PointerUp, e); }
  void OnPointerClick(PointerEventData& e) override { Run(EventType::PointerClick, e); }
  void OnInitializePotentialDrag(PointerEventData& e) override { Run(EventType::InitializePotentialDrag, e); }
  void OnBeginDrag(PointerEventData& e) override { Run(EventType::BeginDrag, e); }
  void OnDrag(PointerEventData& e) override { Run(EventType::Drag, e); }
  void OnEndDrag(PointerEventData& e) override { Run(EventType::EndDrag, e); }
  void OnDrop(PointerEventData& e) override { Run(EventType::Drop, e); }
  void OnScroll(PointerEventData& e) override { Run(EventType::Scroll, e); }
  void OnUpdateSelected(EventData& e) override { Run(EventType::UpdateSelected, e); }
  void OnSelect(EventData& e) override { Run(EventType::Select, e); }
  void OnDeselect(EventData& e) override { Run(EventType::Deselect, e); }
  void OnMove(AxisEventData& e) override { Run(EventType::Move, e); }
  void OnSubmit(EventData& e) override { Run(EventType::Submit, e); }
  void OnCancel(EventData& e) override { Run(EventType::Cancel, e); }

 private:
  void Run(EventType type, EventData& data);
};

}  // namespace engine
