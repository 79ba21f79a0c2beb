#pragma once
// A switch: a click or submit flips isOn. In a toggle group, switching one on switches the others off,
// and the group decides whether the last one may be switched off.
#include <vector>

#include "engine/ui/Selectable.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  ZEFRA_OBJECT(Toggle)
  enum class ToggleTransition { None, Fade };

  // Stored; use SetIsOn to change it with the group's rules and onValueChanged.
  bool isOn = true;
  ToggleTransition toggleTransition = ToggleTransition::Fade;
  Ref<Graphic> graphic;  // the check mark, shown while on
  Ref<ToggleGroup> group;
  CallList onValueChanged;  // called with the new isOn (bool)

  void SetIsOn(bool value);
  void SetIsOnWithoutNotify(bool value);
  void SetGroup(ToggleGroup* newGroup);
  void OnPointerClick(PointerEventData& eventData) override;
  void OnSubmit(EventData& eventData) override;

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFrame() override;

 private:
  friend class ToggleGroup;
  static constexpr float kCheckFadeSeconds = 0.1f;
  float checkFrom_ = 0, checkTarget_ = 0, checkElapsed_ = 0;
  bool checkFading_ = false;
  void Set(bool value, bool notify);
  void ShowGraphic(bool instant);
  void InternalToggle();
  ToggleGroup* registered_ = nullptr;
};

class ToggleGroup : public Behaviour {
  ZEFRA_OBJECT(ToggleGroup)
  bool allowSwitchOff = false;

  // Switches every other toggle of the group off (with their onValueChanged).
  void NotifyToggleOn(Toggle& toggle, bool notify = true);
  void RegisterToggle(Toggle& toggle);
  void UnregisterToggle(Toggle& toggle);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;  // those that are on
  void SetAllTogglesOff(bool notify = true);
  // With switching off not allowed, makes sure one toggle is on (the first).
  void EnsureValidState();

 protected:
  void OnFirstFrame() override { EnsureValidState(); }

 private:
  std::vector<Ref<Toggle>> toggles_;
};

template <>
struct EnumNames<Toggle::ToggleTransition> {
  static constexpr EnumName list[] = {{"None", 0}, {"Fade", 1}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
