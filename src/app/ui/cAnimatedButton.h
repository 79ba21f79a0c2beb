#pragma once
// The feel of the app's push buttons, beside the engine's button: it shrinks while pressed and
// springs back with an elastic ease when released, greys out while not interactable, and shows a
// highlight copy of its picture ("Template/UI/ButtonHighlight") while the pointer or the selection
// rests on it. cObjectColor dims a group of controls to half opacity while its button is off.
// Times are seconds of scaled time.
#include <string_view>

#include "app/frame/Timer.h"
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Events.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

namespace Library::UI {
// Elastic ease-out with period 0.3: a at t = 0, b at t = 1.
float ElasticOut(float a, float b, float t);
// Cubic ease-out: a + (b - a) * ((t - 1)^3 + 1).
float CubicOut(float a, float b, float t);
}  // namespace Library::UI

class cAnimatedButton : public engine::Behaviour,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerEnterHandler,
                        public engine::IPointerExitHandler,
                        public engine::ISelectHandler,
                        public engine::IDeselectHandler,
                        public engine::ISubmitHandler {
  ZEFRA_OBJECT(cAnimatedButton)
  static constexpr engine::Color DISABLED_COLOR{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 0.5f};
  static constexpr engine::Vector3 PRESSED_SCALE{0.86f, 0.86f, 0.86f};
  static constexpr float CLICKED_ANIMATION_DURATION = 0.5f;
  static constexpr std::string_view HIGHLIGHT_TEMPLATE_PATH = "Template/UI/ButtonHighlight";

  bool m_OverrideColor = true;
  engine::Ref<engine::RawImage> m_RawImage;
  engine::Ref<engine::Image> m_Image;
  engine::Ref<engine::Button> m_Button;
  engine::Color m_OriginalColor = engine::Color::White();
  engine::Vector3 m_OriginalScale = engine::Vector3::One();
  engine::Vector3 m_PressedScale = engine::Vector3::One();
  bool m_Interactable = true;
  bool m_Pressed = false;
  bool m_Focus = false;
  bool m_FocusPre = false;
  bool m_LastSiblingFlag = false;
  Timer m_Timer;
  engine::Ref<engine::SceneObject> m_HighlightChild;

  bool IsFocus() const { return m_Focus; }
  bool IsFocusPre() const { return m_FocusPre; }
  // Keeps the highlight over the button's content; only before the first frame.
  void SetLastSibling() { m_LastSiblingFlag = true; }
  engine::Color GetImageColor() const;
  void SetImageColor(bool enabled);
  void UpdateImage();
  engine::Transform* LayOutGroupCheck(engine::Transform* transform) { return transform; }
  engine::Vector2 GetComponentSizeDelta();

  void OnPointerDown(engine::PointerEventData&) override;
  void OnPointerUp(engine::PointerEventData&) override;
  void OnPointerEnter(engine::PointerEventData&) override { Enter(); }
  void OnPointerExit(engine::PointerEventData&) override { Exit(); }
  void OnSelect(engine::EventData&) override { Enter(); }
  void OnDeselect(engine::EventData&) override { Exit(); }
  void OnSubmit(engine::EventData&) override;

 protected:
  void OnActivate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  bool Interactable() const { return m_Button && m_Button->IsInteractable(); }
  void Enter();
  void Exit();
  void ShowHighlight(bool on);
};

class cObjectColor : public engine::Behaviour {
  ZEFRA_OBJECT(cObjectColor)
  engine::Ref<engine::Button> ButtonObj;
  engine::Ref<engine::CanvasGroup> CanvasGroupObj;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
};
