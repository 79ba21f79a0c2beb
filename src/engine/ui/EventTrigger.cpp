/*
 * Holds calls per event kind and invokes them when such an event arrives: the handler methods in
 * the header all pass to Run, which works out one argument and hands it to the call list of each
 * matching entry.
 */
#include "engine/ui/EventTrigger.h"

#include <algorithm>

namespace engine {

ZEFRA_TYPE(EventTrigger, Behaviour) { type.Field("triggers", &EventTrigger::triggers); }

bool EventTrigger::HandlesEvent(EventType type) const {
  return std::any_of(triggers.begin(), triggers.end(), [&](const Entry& e) { return e.eventID == type; });
}

void EventTrigger::AddCall(EventType type, Ref<Object> target, std::string operation, Value argument) {
  auto it = std::find_if(triggers.begin(), triggers.end(), [&](const Entry& e) { return e.eventID == type; });
  if (it == triggers.end()) {
    // push_back may move the entries and invalidate the iterator, so it is taken again from the
    // new end.
    triggers.push_back({type, {}});
    it = triggers.end() - 1;
  }
  it->callback.entries.push_back({std::move(target), std::move(operation), std::move(argument)});
}

void EventTrigger::Run(EventType type, EventData& data) {
  // Selection, submit and move events carry no position, so their calls get a default Value.
  Value argument;
  if (auto* pointer = dynamic_cast<PointerEventData*>(&data)) argument = Value(pointer->position);
  // Calls may add entries; run a copy of each matching list.
  std::vector<CallList> lists;
  for (const Entry& e : triggers)
    if (e.eventID == type) lists.push_back(e.callback);
  for (const CallList& list : lists) list.Invoke(argument);
}

}  // namespace engine
