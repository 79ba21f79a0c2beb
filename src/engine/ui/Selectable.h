#pragma once
// Base of the interactive controls (button, toggle, slider, scroll bar, dropdown, input field). It
// keeps the control's state (normal, highlighted, pressed, selected, disabled) from pointer and
// selection events and shows it on the target graphic by one of the transitions.
#include <memory>
#include <string>
#include <vector>

#include "base/Record.h"
#include "engine/core/Component.h"
#include "engine/render/Texture.h"
#include "engine/ui/Events.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Sets the sprite of a graphic that has one (an image), through its reflected "sprite" field, and
// rebuilds it; false when the graphic has no sprite.
bool SetGraphicSprite(Graphic& graphic, const std::shared_ptr<Sprite>& sprite);

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
  ZEFRA_OBJECT(Selectable)
  enum class Transition { None, ColorTint, SpriteSwap, Animation };
  enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

  // Colour tint: the target graphic's own colour times the state's colour, faded over fadeDuration
  // seconds of real time.
  struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
    Color pressedColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
    Color selectedColor{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
    Color disabledColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    ZEFRA_RECORD(ColorBlock, normalColor, highlightedColor, pressedColor, selectedColor, disabledColor, colorMultiplier,
                 fadeDuration)
  };
  // Sprite swap: the target image shows these instead of its own sprite (null: its own).
  struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
    ZEFRA_RECORD(SpriteState, highlightedSprite, pressedSprite, selectedSprite, disabledSprite)
  };
  // Animation: the state's trigger is sent to the object as the call SetTrigger(name) (an animator
  // there takes it), after ResetTrigger(name) for the others.
  struct AnimationTriggers {
    std::string normalTrigger = "Normal";
    std::string highlightedTrigger = "Highlighted";
    std::string pressedTrigger = "Pressed";
    std::string selectedTrigger = "Selected";
    std::string disabledTrigger = "Disabled";
    ZEFRA_RECORD(AnimationTriggers, normalTrigger, highlightedTrigger, pressedTrigger, selectedTrigger, disabledTrigger)
  };

  // Stored; a change made directly is picked up in the next frame, SetInteractable shows it at once.
  bool interactable = true;
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  SpriteState spriteState;
  AnimationTriggers animationTriggers;
  Ref<Graphic> targetGraphic;  // null: the first graphic on this object, taken at creation

  void SetInteractable(bool value);
  // interactable, and no enclosing canvas group has interactable off.
  bool IsInteractable() const;
  bool IsPressed() const;
  // Makes this the event system's selected object.
  void Select();
  // The nearest interactable selectable in the direction (world space), for key navigation; null when none.
  Selectable* FindSelectable(Vector2 direction) const;
  // Every active and enabled selectable.
  static std::vector<Selectable*> AllSelectables();

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnSelect(EventData& eventData) override;
  void OnDeselect(EventData& eventData) override;
  void OnMove(AxisEventData& eventData) override;

 protected:
  // Derived classes that override these call them.
  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFrame() override;

  // Shows a state; instant skips the fade.
  virtual void DoStateTransition(SelectionState state, bool instant);
  void EvaluateAndTransition(bool instant);
  bool isPointerInside_ = false;
  bool isPointerDown_ = false;
  bool hasSelection_ = false;

 private:
  SelectionState Evaluate() const;
  void ApplyTint(Color tint, bool instant);
  void WriteTint(Color tint);
  void ApplySprite(const std::shared_ptr<Sprite>& sprite);
  void SendTrigger(const std::string& trigger);

  SelectionState state_ = SelectionState::Normal;
  bool lastInteractable_ = true;
  // Colour tint bookkeeping: the graphic's own colour and what we last wrote, so that a colour set by
  // anyone else becomes the new base.
  Color baseColor_;
  Color written_;
  bool tintApplied_ = false;
  Color tintFrom_, tintTo_, tintNow_ = Color::White();
  float fadeElapsed_ = 0, fadeDuration_ = 0;
  bool fading_ = false;
  // Sprite swap bookkeeping: the image's own sprite while a state sprite shows.
  std::shared_ptr<Sprite> ownSprite_;
  bool spriteSwapped_ = false;
};

}  // namespace engine

namespace engine {
template <>
struct EnumNames<Selectable::Transition> {
  static constexpr EnumName list[] = {{"None", 0}, {"ColorTint", 1}, {"SpriteSwap", 2}, {"Animation", 3}};
  static constexpr std::span<const EnumName> names{list};
};
}  // namespace engine
