/*
 * Maps each fade moment to its event field through one table, so attaching, clearing and looking
 * up all go through Event and need no switch.
 */
#include "app/ui/cFadeEvents.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace {

// Entries follow the order of eFadeEvent, not the order of the fields in the class: InComplete is
// 2, so the third entry must be m_OnFadeInComplete.
constexpr Library::UI::cEvent cFadeEvents::* kEvents[] = {
    &cFadeEvents::m_OnFadeInStart,  &cFadeEvents::m_OnFadeInUpdate,  &cFadeEvents::m_OnFadeInComplete,
    &cFadeEvents::m_OnFadeOutStart, &cFadeEvents::m_OnFadeOutUpdate, &cFadeEvents::m_OnFadeOutComplete,
};

}  // namespace

Library::UI::cEvent& cFadeEvents::Event(eFadeEvent which) { return this->*kEvents[static_cast<int>(which)]; }

void cFadeEvents::AttachEvent(eFadeEvent which, std::function<void()> callback) {
  if (callback) Event(which).AddListener(Library::UI::cCallback(nullptr, std::move(callback)));
}

void cFadeEvents::AttachEvent(eFadeEvent which, const engine::Ref<engine::Behaviour>& target,
                              const std::string& method) {
  if (!target) return;
  Event(which).AddListener(
      Library::UI::cCallback::ByName(engine::Ref<engine::SceneObject>(target->sceneObject()), method));
}

void cFadeEvents::ClearEvent(eFadeEvent which) { Event(which).listeners.clear(); }
