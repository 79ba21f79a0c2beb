/*
 * Runs onClick for clicks and submits alike through Press, and gives a submit a brief pressed
 * look.
 */
#include "engine/ui/Button.h"

namespace engine {

ZEFRA_TYPE(Button, Selectable) { type.Field("onClick", &Button::onClick).Operation("Press", &Button::Press); }

void Button::Press() {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::OnSubmit(EventData&) {
  Press();
  // Checked again because onClick may have disabled the button or its interaction.
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  DoStateTransition(SelectionState::Pressed, false);
  StartRoutine(FinishSubmit());
}

Routine Button::FinishSubmit() {
  co_await Seconds{colors.fadeDuration, true};
  EvaluateAndTransition(false);
}

}  // namespace engine
