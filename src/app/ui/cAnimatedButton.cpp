/*
 * Animates a button by events and by polling: pointer and selection handlers set the scale,
 * highlight, focus and timer, and OnFrame plays the spring back to the original scale while the
 * timer runs. OnFirstFrame has to run first, since it finds the image and button, records the
 * colour and scale that later calls restore, and creates the highlight. Without a button the
 * handlers do nothing. cSystem::m_OnCursor is shared by the buttons, and the last enter, press,
 * exit or release sets it. cObjectColor is separate and polls its own button each frame.
 */
#include "app/ui/cAnimatedButton.h"

#include <cmath>

#include "app/frame/cSystem.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/ui/Layout.h"

ZEFRA_TYPE(cAnimatedButton, engine::Behaviour) {
  type.Field("m_OverrideColor", &cAnimatedButton::m_OverrideColor)
      .Field("m_LastSiblingFlag", &cAnimatedButton::m_LastSiblingFlag)
      .Operation("IsFocus", &cAnimatedButton::IsFocus)
      .Operation("IsFocusPre", &cAnimatedButton::IsFocusPre)
      .Operation("SetLastSibling", &cAnimatedButton::SetLastSibling)
      .Operation("SetImageColor", &cAnimatedButton::SetImageColor)
      .Operation("UpdateImage", &cAnimatedButton::UpdateImage);
}
ZEFRA_TYPE(cObjectColor, engine::Behaviour) {}

namespace Library::UI {
// Overshoots b and swings back around it. From 0.86 to 1, t = 0.15 gives 1 + 0.14 * 0.354, about
// 1.05, and t = 0.3 gives 1 - 0.14 * 0.125, about 0.98. The swing shrinks by 2^(-10t), and the
// early returns make both ends exact.
float ElasticOut(float a, float b, float t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  constexpr float kPeriod = 0.3f;
  return b + (b - a) * std::pow(2.0f, -10 * t) * std::sin((t - kPeriod / 4) * 6.2831855f / kPeriod);
}
float CubicOut(float a, float b, float t) {
  const float u = t - 1;
  return a + (b - a) * (u * u * u + 1);
}
}  // namespace Library::UI

engine::Color cAnimatedButton::GetImageColor() const {
  if (m_Image) return m_Image->color;
  if (m_RawImage) return m_RawImage->color;
  return engine::Color::White();
}

void cAnimatedButton::SetImageColor(bool enabled) {
  if (!m_OverrideColor) return;
  const engine::Color c = enabled ? m_OriginalColor : DISABLED_COLOR;
  if (m_Image)
    m_Image->SetColor(c);
  else if (m_RawImage)
    m_RawImage->SetColor(c);
}

void cAnimatedButton::OnActivate() {
  m_Timer.Reset();
  // m_Button is empty until OnFirstFrame, so the first activation leaves the scale alone;
  // m_OriginalScale is not measured yet. Later activations undo a press or spring cut short by
  // disabling.
  if (m_Button) transform().SetLocalScale(m_OriginalScale);
}

void cAnimatedButton::OnFirstFrame() {
  engine::SceneObject& go = sceneObject();
  m_RawImage = go.GetComponent<engine::RawImage>();
  m_Image = go.GetComponent<engine::Image>();
  m_Button = go.GetComponent<engine::Button>();
  // With no image on the object itself, a colour-tinting button lends its target graphic. The tint
  // is then switched off so that the button and SetImageColor do not both drive the colour.
  if (!m_Image && m_Button && m_Button->transition == engine::Selectable::Transition::ColorTint) {
    m_Image = engine::RefCast<engine::Image>(m_Button->targetGraphic);
    if (!m_Button->interactable) m_Button->colors.disabledColor = m_Button->colors.normalColor;
    m_Button->transition = engine::Selectable::Transition::None;
  }
  // Taken before SetImageColor(false) below, or the grey would be kept as the original colour.
  m_OriginalColor = GetImageColor();
  m_OriginalScale = transform().LocalScale();
  m_PressedScale = {m_OriginalScale.x * PRESSED_SCALE.x, m_OriginalScale.y * PRESSED_SCALE.y,
                    m_OriginalScale.z * PRESSED_SCALE.z};
  if (m_Button && !m_Button->IsInteractable()) {
    SetImageColor(false);
    m_Interactable = false;
  }

  engine::Transform* parent = LayOutGroupCheck(&transform());
  if (auto* rect = dynamic_cast<engine::RectTransform*>(&transform())) {
    const engine::Vector2 size = rect->SizeDelta();
    // GetComponentSizeDelta may also set m_LastSiblingFlag, so this has to come before the sibling
    // order is chosen.
    if (!(size.x > 0 && size.y > 0)) rect->SetSizeDelta(GetComponentSizeDelta());
  }
  auto highlight = engine::Resources::Load<engine::Template>(HIGHLIGHT_TEMPLATE_PATH);
  if (!highlight) return;
  m_HighlightChild = engine::SceneObject::Instantiate(*highlight, parent);
  if (!m_HighlightChild) return;
  m_HighlightChild->SetActive(false);
  if (auto* rt = dynamic_cast<engine::RectTransform*>(&m_HighlightChild->transform())) rt->SetAnchoredPosition({0, 0});
  if (!m_LastSiblingFlag) m_HighlightChild->transform().SetAsFirstSibling();
  UpdateImage();
}

engine::Vector2 cAnimatedButton::GetComponentSizeDelta() {
  engine::Transform* parent = transform().Parent();
  if (!parent) return {0, 0};
  if (auto grid = parent->sceneObject().GetComponent<engine::GridLayoutGroup>()) {
    m_LastSiblingFlag = true;
    return grid->cellSize;
  }
  if (auto group = parent->sceneObject().GetComponent<engine::HorizontalOrVerticalLayoutGroup>()) {
    m_LastSiblingFlag = true;
    return {group->Sizes(0).preferred, group->Sizes(1).preferred};
  }
  return {0, 0};
}

void cAnimatedButton::UpdateImage() {
  if (!m_HighlightChild) return;
  engine::SceneObject& h = *m_HighlightChild;
  if (m_Image) {
    if (auto image = h.GetComponent<engine::Image>()) {
      image->type = m_Image->type;
      image->preserveAspect = m_Image->preserveAspect;
      image->SetSprite(m_Image->sprite);
    }
  } else if (m_RawImage) {
    if (auto image = h.GetComponent<engine::Image>()) {
      // The colour is read before the image is destroyed and passes to the RawImage that replaces
      // it. Later calls find no Image and only refresh texture and UV.
      const engine::Color colour = image->color;
      engine::Object::DestroyNow(image);
      if (auto raw = h.AddComponent<engine::RawImage>()) {
        raw->color = colour;
        raw->raycastTarget = false;
      }
    }
    if (auto raw = h.GetComponent<engine::RawImage>()) {
      raw->SetTexture(m_RawImage->texture);
      raw->SetUvRect(m_RawImage->uvRect);
    }
  }
  auto* mine = dynamic_cast<engine::RectTransform*>(&transform());
  auto* theirs = dynamic_cast<engine::RectTransform*>(&h.transform());
  if (!mine || !theirs) return;
  const engine::Vector2 size = mine->SizeDelta();
  theirs->SetSizeDelta(size);
  if (size == engine::Vector2{0, 0}) {
    theirs->SetAnchorMin(mine->AnchorMin());
    theirs->SetAnchorMax(mine->AnchorMax());
  }
}

void cAnimatedButton::ShowHighlight(bool on) {
  if (m_HighlightChild && m_HighlightChild->ActiveSelf() != on) m_HighlightChild->SetActive(on);
}

void cAnimatedButton::OnFrame() {
  if (m_Button) {
    const bool now = m_Button->IsInteractable();
    // A change of state drops any spring or press scale at once, so the button does not stay
    // shrunk while disabled.
    if (now != m_Interactable) {
      m_Interactable = now;
      transform().SetLocalScale(m_OriginalScale);
      m_Timer.Reset();
      SetImageColor(now);
      if (!now) ShowHighlight(false);
    }
  }
  if (m_HighlightChild) {
    bool stale = false;
    if (m_Image)
      if (auto image = m_HighlightChild->GetComponent<engine::Image>()) stale = image->sprite != m_Image->sprite;
    if (m_RawImage && !m_Image)
      if (auto raw = m_HighlightChild->GetComponent<engine::RawImage>()) stale = raw->texture != m_RawImage->texture;
    if (stale) UpdateImage();
  }
  if (!m_Timer.HasCompleted()) {
    m_Timer.OnFrame(engine::Time::DeltaTime());
    // m_Time counts down: with 0.35 of 0.5 s left, t = 0.3. A finished timer gives exactly 1, so
    // the last step lands on the original scale.
    const float t = m_Timer.HasCompleted() ? 1.0f : (m_Timer.m_MaxTime - m_Timer.m_Time) / m_Timer.m_MaxTime;
    transform().SetLocalScale({Library::UI::ElasticOut(m_PressedScale.x, m_OriginalScale.x, t),
                               Library::UI::ElasticOut(m_PressedScale.y, m_OriginalScale.y, t),
                               Library::UI::ElasticOut(m_PressedScale.z, m_OriginalScale.z, t)});
  }
  // Copied last, so until the next OnFrame a focus change by an event shows as IsFocus differing
  // from IsFocusPre.
  m_FocusPre = m_Focus;
}

void cAnimatedButton::Enter() {
  if (!Interactable() || !m_Timer.HasCompleted()) return;
  ShowHighlight(true);
  m_Focus = true;
  cSystem::m_OnCursor = true;
}

// Leaves m_Pressed and the scale alone: a press dragged off the button stays shrunk until its
// release.
void cAnimatedButton::Exit() {
  if (!Interactable()) return;
  SetImageColor(true);
  ShowHighlight(false);
  m_Focus = false;
  cSystem::m_OnCursor = false;
}

void cAnimatedButton::OnPointerDown(engine::PointerEventData&) {
  if (!Interactable()) return;
  SetImageColor(true);
  transform().SetLocalScale(m_PressedScale);
  m_Timer.Reset();
  ShowHighlight(false);
  m_Pressed = true;
  cSystem::m_OnCursor = true;
}

void cAnimatedButton::OnPointerUp(engine::PointerEventData&) {
  // Needs a press accepted by OnPointerDown. The scale is not set here; OnFrame starts from the
  // pressed scale on its next step.
  if (!Interactable() || !m_Pressed) return;
  SetImageColor(true);
  m_Timer.Set(CLICKED_ANIMATION_DURATION);
  ShowHighlight(false);
  m_Pressed = false;
  m_Focus = false;
  cSystem::m_OnCursor = false;
}

void cAnimatedButton::OnSubmit(engine::EventData&) {
  if (!Interactable()) return;
  SetImageColor(true);
  m_Timer.Set(CLICKED_ANIMATION_DURATION);
}

void cObjectColor::OnFirstFrame() {
  ButtonObj = sceneObject().GetComponent<engine::Button>();
  CanvasGroupObj = sceneObject().GetComponent<engine::CanvasGroup>();
}

void cObjectColor::OnFrame() {
  if (!ButtonObj || !CanvasGroupObj) return;
  const float alpha = ButtonObj->IsInteractable() ? 1.0f : 0.5f;
  // Polled every frame, but the alpha is written only when it differs.
  if (CanvasGroupObj->Alpha() != alpha) CanvasGroupObj->SetAlpha(alpha);
}
