/*
 * Flips a toggle on click or submit and keeps the toggles of a group exclusive. Changes go through
 * Set, which checks the group's rule, stores the value, has the group switch the others off,
 * starts the check mark's fade and then calls onValueChanged. OnFrame carries the fade on. A
 * toggle is in its group's list only while active, with registered_ marking that membership.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

ZEFRA_TYPE(Toggle, Selectable) {
  type.Field("isOn", &Toggle::isOn)
      .Field("toggleTransition", &Toggle::toggleTransition)
      .Field("graphic", &Toggle::graphic)
      .Field("group", &Toggle::group)
      .Field("onValueChanged", &Toggle::onValueChanged)
      .Operation("SetIsOn", &Toggle::SetIsOn)
      .Operation("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
}

void Toggle::OnCreate() {
  Selectable::OnCreate();
  ShowGraphic(true);
}

// Joins the group again, since OnDeactivate leaves it but keeps `group` set. The check mark then
// jumps to the stored state, dropping any unfinished fade.
void Toggle::OnActivate() {
  Selectable::OnActivate();
  if (group) SetGroup(group.get());
  ShowGraphic(true);
}

void Toggle::OnDeactivate() {
  if (registered_) registered_->UnregisterToggle(*this);
  registered_ = nullptr;
  Selectable::OnDeactivate();
}

// On an inactive toggle this only stores the group, and OnActivate registers later. A toggle that
// joins while on switches the others off.
void Toggle::SetGroup(ToggleGroup* newGroup) {
  if (registered_ && registered_ != newGroup) registered_->UnregisterToggle(*this);
  registered_ = nullptr;
  group = Ref<ToggleGroup>(newGroup);
  if (newGroup && IsActiveAndEnabled()) {
    newGroup->RegisterToggle(*this);
    registered_ = newGroup;
    if (isOn) newGroup->NotifyToggleOn(*this);
  }
}

void Toggle::SetIsOn(bool value) { Set(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Set(value, false); }

void Toggle::Set(bool value, bool notify) {
  if (isOn == value) return;
  ToggleGroup* g = registered_ && IsActiveAndEnabled() ? registered_ : nullptr;
  // The last toggle that is on stays on unless the group allows switching off.
  if (g && !value && !g->allowSwitchOff) {
    bool othersOn = false;
    for (Toggle* t : g->ActiveToggles())
      if (t != this) othersOn = true;
    if (!othersOn) return;
  }
  // Stored before the group is told, so callbacks of the toggles being switched off already see
  // this one on. Its own callback comes last.
  isOn = value;
  if (g && value) g->NotifyToggleOn(*this, notify);
  ShowGraphic(false);
  if (notify) onValueChanged.Invoke(Value(isOn));
}

void Toggle::ShowGraphic(bool instant) {
  Graphic* check = graphic.get();
  if (!check) return;
  // The check mark's visibility is its colour's alpha.
  checkTarget_ = isOn ? 1.0f : 0.0f;
  if (instant || toggleTransition == ToggleTransition::None) {
    Color c = check->GetColor();
    c.a = checkTarget_;
    check->SetColor(c);
    checkFading_ = false;
    return;
  }
  // Fading starts from the present alpha, so a toggle flipped back halfway does not jump.
  checkFrom_ = check->GetColor().a;
  checkElapsed_ = 0;
  checkFading_ = true;
}

void Toggle::OnFrame() {
  Selectable::OnFrame();
  if (!checkFading_) return;
  Graphic* check = graphic.get();
  if (!check) {
    checkFading_ = false;
    return;
  }
  checkElapsed_ += Time::UnscaledDeltaTime();
  float t = checkElapsed_ / kCheckFadeSeconds;
  // The flag is cleared before the colour is written, so the finishing frame still updates the
  // alpha.
  if (t >= 1) checkFading_ = false;
  Color c = check->GetColor();
  c.a = Mathf::Lerp(checkFrom_, checkTarget_, t);
  check->SetColor(c);
}

void Toggle::InternalToggle() {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn);
}

void Toggle::OnPointerClick(PointerEventData&) { InternalToggle(); }
void Toggle::OnSubmit(EventData&) { InternalToggle(); }

ZEFRA_TYPE(ToggleGroup, Behaviour) {
  type.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
      .Operation("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); })
      .Operation("AnyTogglesOn", &ToggleGroup::AnyTogglesOn);
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
  std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
  if (std::none_of(toggles_.begin(), toggles_.end(), [&](auto& t) { return t.get() == &toggle; }))
    toggles_.emplace_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
  std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return !t || t.get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
  // Works on a copy because callbacks may register or remove toggles. isOn is set directly,
  // bypassing the last-toggle rule in Set.
  auto toggles = toggles_;
  for (auto& t : toggles) {
    if (!t || t.get() == &toggle || !t->isOn) continue;
    t->isOn = false;
    t->ShowGraphic(false);
    if (notify) t->onValueChanged.Invoke(Value(false));
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](const Ref<Toggle>& t) { return t && t->isOn; });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& t : toggles_)
    if (t && t->isOn) out.push_back(t.get());
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  bool old = allowSwitchOff;
  // Without this, Set would refuse to switch off the last toggle.
  allowSwitchOff = true;
  auto toggles = toggles_;
  for (auto& t : toggles)
    if (t) t->Set(false, notify);
  allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
  std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
  if (allowSwitchOff || toggles_.empty()) return;
  auto on = ActiveToggles();
  if (on.empty()) {
    toggles_.front()->SetIsOn(true);
  } else {
    // More than one on (set in data): the first stays.
    for (std::size_t i = 1; i < on.size(); ++i) on[i]->Set(false, true);
  }
}

}  // namespace engine
