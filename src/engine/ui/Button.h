#pragma once
// A push button: a click (press and release over it) or a submit runs onClick.
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  ZEFRA_OBJECT(Button)
  CallList onClick;

  // Runs onClick when the button is active and interactable.
  void Press();
  void OnPointerClick(PointerEventData& eventData) override;
  // Shows the pressed state for the fade duration, then the state it is in.
  void OnSubmit(EventData& eventData) override;

 private:
  Routine FinishSubmit();
};

}  // namespace engine
