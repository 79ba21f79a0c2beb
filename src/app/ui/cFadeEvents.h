#pragma once
// The six events of an alpha fade (fade in or out x start, update, complete), shared by the screen
// fade and the face controller's fade. Scene data binds calls to them as fields; code attaches
// run-time listeners, a callback or an operation called by name on the target's object. The Clear
// operations remove only the run-time listeners, so the calls set in scene data stay.
// Main thread only.
#include <functional>
#include <string>

#include "app/ui/cUiEvent.h"
#include "engine/core/Reflect.h"

namespace engine {
class Behaviour;
}

class cFadeEvents {
 public:
  // By direction and moment; the index of the event table.
  enum class eFadeEvent { InStart = 0, InUpdate = 1, InComplete = 2, OutStart = 3, OutUpdate = 4, OutComplete = 5 };

  Library::UI::cEvent m_OnFadeInStart;
  Library::UI::cEvent m_OnFadeOutStart;
  Library::UI::cEvent m_OnFadeInUpdate;
  Library::UI::cEvent m_OnFadeOutUpdate;
  Library::UI::cEvent m_OnFadeInComplete;
  Library::UI::cEvent m_OnFadeOutComplete;

  void AttachEvent(eFadeEvent which, std::function<void()> callback);
  // Nothing for a missing target.
  void AttachEvent(eFadeEvent which, const engine::Ref<engine::Behaviour>& target, const std::string& method);
  void ClearEvent(eFadeEvent which);
  Library::UI::cEvent& Event(eFadeEvent which);

  void AttachFadeInStartEvent(std::function<void()> c) { AttachEvent(eFadeEvent::InStart, std::move(c)); }
  void AttachFadeInUpdateEvent(std::function<void()> c) { AttachEvent(eFadeEvent::InUpdate, std::move(c)); }
  void AttachFadeInCompleteEvent(std::function<void()> c) { AttachEvent(eFadeEvent::InComplete, std::move(c)); }
  void AttachFadeOutStartEvent(std::function<void()> c) { AttachEvent(eFadeEvent::OutStart, std::move(c)); }
  void AttachFadeOutUpdateEvent(std::function<void()> c) { AttachEvent(eFadeEvent::OutUpdate, std::move(c)); }
  void AttachFadeOutCompleteEvent(std::function<void()> c) { AttachEvent(eFadeEvent::OutComplete, std::move(c)); }
  void AttachFadeInStartEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) {
    AttachEvent(eFadeEvent::InStart, t, m);
  }
  void AttachFadeInUpdateEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) {
    AttachEvent(eFadeEvent::InUpdate, t, m);
  }
  void AttachFadeInCompleteEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) {
    AttachEvent(eFadeEvent::InComplete, t, m);
  }
  void AttachFadeOutStartEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) {
    AttachEvent(eFadeEvent::OutStart, t, m);
  }
  void AttachFadeOutUpdateEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) {
    AttachEvent(eFadeEvent::OutUpdate, t, m);
  }
  void AttachFadeOutCompleteEvent(const engine::Ref<engine::Behaviour>& t, const std::string& m) {
    AttachEvent(eFadeEvent::OutComplete, t, m);
  }
  void ClearFadeInStartEvent() { ClearEvent(eFadeEvent::InStart); }
  void ClearFadeInUpdateEvent() { ClearEvent(eFadeEvent::InUpdate); }
  void ClearFadeInCompleteEvent() { ClearEvent(eFadeEvent::InComplete); }
  void ClearFadeOutStartEvent() { ClearEvent(eFadeEvent::OutStart); }
  void ClearFadeOutUpdateEvent() { ClearEvent(eFadeEvent::OutUpdate); }
  void ClearFadeOutCompleteEvent() { ClearEvent(eFadeEvent::OutComplete); }

  // Registers the six event fields and the six Clear operations on the reflected type T, which
  // derives from this.
  template <class T>
  static void Reflect(engine::TypeBuilder<T>& type) {
    using Events = Library::UI::cEvent T::*;
    using Clear = void (T::*)();
    type.Field("m_OnFadeInStart", static_cast<Events>(&T::m_OnFadeInStart))
        .Field("m_OnFadeOutStart", static_cast<Events>(&T::m_OnFadeOutStart))
        .Field("m_OnFadeInUpdate", static_cast<Events>(&T::m_OnFadeInUpdate))
        .Field("m_OnFadeOutUpdate", static_cast<Events>(&T::m_OnFadeOutUpdate))
        .Field("m_OnFadeInComplete", static_cast<Events>(&T::m_OnFadeInComplete))
        .Field("m_OnFadeOutComplete", static_cast<Events>(&T::m_OnFadeOutComplete))
        .Operation("ClearFadeInStartEvent", static_cast<Clear>(&T::ClearFadeInStartEvent))
        .Operation("ClearFadeInUpdateEvent", static_cast<Clear>(&T::ClearFadeInUpdateEvent))
        .Operation("ClearFadeInCompleteEvent", static_cast<Clear>(&T::ClearFadeInCompleteEvent))
        .Operation("ClearFadeOutStartEvent", static_cast<Clear>(&T::ClearFadeOutStartEvent))
        .Operation("ClearFadeOutUpdateEvent", static_cast<Clear>(&T::ClearFadeOutUpdateEvent))
        .Operation("ClearFadeOutCompleteEvent", static_cast<Clear>(&T::ClearFadeOutCompleteEvent));
  }
};
