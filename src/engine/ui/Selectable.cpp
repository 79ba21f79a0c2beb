/*
 * Reduces pointer, selection and interactability changes to a single state and shows it on the
 * target graphic as a tint, a sprite or an animation trigger. Event handlers set or clear one of
 * three flags and then call EvaluateAndTransition, which picks the state and hands it to
 * DoStateTransition. OnFrame catches changes that arrive without an event and advances a running
 * fade, so it has to run for fades to finish. A shared registry, joined on activation and left on
 * deactivation, supplies the candidates for directional navigation.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"

namespace engine {

ZEFRA_TYPE(Selectable, Behaviour) {
  type.Field("interactable", &Selectable::interactable)
      .Field("transition", &Selectable::transition)
      .Field("colors", &Selectable::colors)
      .Field("spriteState", &Selectable::spriteState)
      .Field("animationTriggers", &Selectable::animationTriggers)
      .Field("targetGraphic", &Selectable::targetGraphic)
      .Operation("SetInteractable", &Selectable::SetInteractable)
      .Operation("Select", &Selectable::Select);
}

namespace {
// Holds weak entries: a Ref can turn null while it is still listed, so users drop the null ones
// before dereferencing.
std::vector<Ref<Selectable>>& Registry() {
  static std::vector<Ref<Selectable>> all;
  return all;
}
}  // namespace

// The result is a snapshot of raw pointers in order of activation. Use it at once rather than
// keeping it.
std::vector<Selectable*> Selectable::AllSelectables() {
  auto& all = Registry();
  std::erase_if(all, [](const Ref<Selectable>& s) { return !s; });
  std::vector<Selectable*> out;
  for (auto& s : all)
    if (s->IsActiveAndEnabled()) out.push_back(s.get());
  return out;
}

void Selectable::OnCreate() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

// The selection is read back from the event system because OnDeactivate cleared the flag while
// this object may still be the selected one. lastInteractable_ is primed so that the first OnFrame
// does not take the initial state for a change.
void Selectable::OnActivate() {
  auto& all = Registry();
  if (std::none_of(all.begin(), all.end(), [&](auto& s) { return s.get() == this; })) all.emplace_back(this);
  lastInteractable_ = IsInteractable();
  auto* es = EventSystem::Current();
  hasSelection_ = es && es->CurrentSelectedGameObject() == &sceneObject();
  EvaluateAndTransition(true);
}

// The flags go first, so that the closing transition cannot show a press, highlight or selection.
// It is instant because a fade needs further OnFrame calls.
void Selectable::OnDeactivate() {
  std::erase_if(Registry(), [&](auto& s) { return !s || s.get() == this; });
  isPointerInside_ = isPointerDown_ = hasSelection_ = false;
  EvaluateAndTransition(true);
}

// Polls because `interactable` can be written directly and canvas groups above can change without
// telling this control. Losing interactability also drops the press, so regaining it does not
// bring back the pressed look.
void Selectable::OnFrame() {
  bool now = IsInteractable();
  if (now != lastInteractable_) {
    lastInteractable_ = now;
    if (!now) isPointerDown_ = false;
    EvaluateAndTransition(false);
  }
  // With a duration of 0.1 and frames of 0.04 s, t runs 0.4, 0.8, 1.2; the third frame ends the
  // fade but still writes the tint.
  if (fading_) {
    fadeElapsed_ += Time::UnscaledDeltaTime();
    float t = fadeDuration_ > 0 ? fadeElapsed_ / fadeDuration_ : 1;
    if (t >= 1) fading_ = false;
    WriteTint(Color::Lerp(tintFrom_, tintTo_, t));
  }
}

// Recording the effective result here keeps OnFrame from seeing the same change again and
// restarting the fade. An enclosing group can keep it false even when value is true.
void Selectable::SetInteractable(bool value) {
  interactable = value;
  lastInteractable_ = IsInteractable();
  if (!lastInteractable_) isPointerDown_ = false;
  if (IsActiveAndEnabled()) EvaluateAndTransition(false);
}

// Walks from this object to the root. A group's own switch is tested before ignoreParentGroups
// ends the walk, so that option shields only from groups higher up.
bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  for (const Transform* t = &transform(); t; t = t->Parent()) {
    for (const auto& g : t->sceneObject().GetComponents<CanvasGroup>()) {
      if (!g->IsActiveAndEnabled()) continue;
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) return true;
    }
  }
  return true;
}

// Stricter than the Pressed state: Evaluate ignores where the pointer is, so a control held with
// the pointer dragged off still looks pressed but returns false here.
bool Selectable::IsPressed() const { return IsActiveAndEnabled() && isPointerDown_ && isPointerInside_; }

// The order is the priority: a selected control under the pointer shows Selected, not Highlighted.
Selectable::SelectionState Selectable::Evaluate() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (isPointerDown_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (isPointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant) {
  state_ = IsActiveAndEnabled() ? Evaluate() : SelectionState::Normal;
  DoStateTransition(state_, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  switch (transition) {
    case Transition::None:
      break;
    case Transition::ColorTint: {
      Color c = colors.normalColor;
      switch (state) {
        case SelectionState::Normal:
          c = colors.normalColor;
          break;
        case SelectionState::Highlighted:
          c = colors.highlightedColor;
          break;
        case SelectionState::Pressed:
          c = colors.pressedColor;
          break;
        case SelectionState::Selected:
          c = colors.selectedColor;
          break;
        case SelectionState::Disabled:
          c = colors.disabledColor;
          break;
      }
      ApplyTint(c * colors.colorMultiplier, instant);
      break;
    }
    case Transition::SpriteSwap: {
      // Stays null for Normal and for states without a sprite, which ApplySprite takes as the
      // request to restore the image's own.
      std::shared_ptr<Sprite> s;
      switch (state) {
        case SelectionState::Normal:
          break;
        case SelectionState::Highlighted:
          s = spriteState.highlightedSprite;
          break;
        case SelectionState::Pressed:
          s = spriteState.pressedSprite;
          break;
        case SelectionState::Selected:
          s = spriteState.selectedSprite;
          break;
        case SelectionState::Disabled:
          s = spriteState.disabledSprite;
          break;
      }
      ApplySprite(s);
      break;
    }
    case Transition::Animation: {
      const std::string* t = &animationTriggers.normalTrigger;
      switch (state) {
        case SelectionState::Normal:
          break;
        case SelectionState::Highlighted:
          t = &animationTriggers.highlightedTrigger;
          break;
        case SelectionState::Pressed:
          t = &animationTriggers.pressedTrigger;
          break;
        case SelectionState::Selected:
          t = &animationTriggers.selectedTrigger;
          break;
        case SelectionState::Disabled:
          t = &animationTriggers.disabledTrigger;
          break;
      }
      SendTrigger(*t);
      break;
    }
  }
}

// The first tint is written at once, as there is no earlier one to fade from. Later fades start at
// tintNow_, so interrupting a fade continues from the tint on screen without a jump.
void Selectable::ApplyTint(Color tint, bool instant) {
  if (!targetGraphic) return;
  if (!instant && colors.fadeDuration > 0 && tintApplied_) {
    tintFrom_ = tintNow_;
    tintTo_ = tint;
    fadeElapsed_ = 0;
    fadeDuration_ = colors.fadeDuration;
    fading_ = true;
    return;
  }
  // A fade left running would overwrite this tint in the next frame.
  fading_ = false;
  WriteTint(tint);
}

// A base red of 0.5 under a tint of 0.8 is written as 0.4. If other code then sets 0.9, the next
// write sees that it differs from written_, takes 0.9 as the base and writes 0.72.
void Selectable::WriteTint(Color tint) {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  if (!tintApplied_ || !(g->GetColor() == written_)) baseColor_ = g->GetColor();  // set by someone else
  tintNow_ = tint;
  Color c = baseColor_ * tint;
  c.r = Mathf::Clamp01(c.r), c.g = Mathf::Clamp01(c.g), c.b = Mathf::Clamp01(c.b), c.a = Mathf::Clamp01(c.a);
  g->SetColor(c);
  // Read back instead of copied from c, so the next comparison is with what the graphic really
  // reports.
  written_ = g->GetColor();
  tintApplied_ = true;
}

namespace {
// The "sprite" field of an image, found through reflection so that any graphic with a sprite (an
// image, or a type derived from one) swaps alike. Null when the graphic has none.
const FieldInfo* SpriteField(Graphic& g, void*& self) {
  for (const TypeInfo* t = &g.Type(); t; t = t->Base())
    for (const FieldInfo& f : t->OwnFields())
      if (f.name == "sprite") {
        // The field's accessors need a pointer to the type that declares the field, which may be a
        // base of the graphic's own type.
        self = t->Cast(&g);
        return self ? &f : nullptr;
      }
  return nullptr;
}
}  // namespace

bool SetGraphicSprite(Graphic& graphic, const std::shared_ptr<Sprite>& sprite) {
  void* self = nullptr;
  const FieldInfo* field = SpriteField(graphic, self);
  if (!field || !field->set(self, Value(sprite))) return false;
  graphic.SetDirty();
  return true;
}

void Selectable::ApplySprite(const std::shared_ptr<Sprite>& sprite) {
  Graphic* g = targetGraphic.get();
  void* self = nullptr;
  const FieldInfo* field = g ? SpriteField(*g, self) : nullptr;
  if (!field) return;
  // The own sprite is saved only when leaving it. Going from Highlighted to Pressed must not save
  // the highlighted sprite as the original.
  if (!spriteSwapped_) {
    if (!sprite) return;
    ownSprite_ = field->get(self).As<std::shared_ptr<Sprite>>();
    spriteSwapped_ = true;
  }
  field->set(self, Value(sprite ? sprite : ownSprite_));
  g->SetDirty();
  if (!sprite) {
    spriteSwapped_ = false;
    ownSprite_.reset();
  }
}

// Clears the other triggers before setting the new one. Names are compared by text, so a trigger
// shared by two states is not reset just before it is set.
void Selectable::SendTrigger(const std::string& trigger) {
  for (const std::string* t :
       {&animationTriggers.normalTrigger, &animationTriggers.highlightedTrigger, &animationTriggers.pressedTrigger,
        &animationTriggers.selectedTrigger, &animationTriggers.disabledTrigger})
    if (*t != trigger) sceneObject().SendCall("ResetTrigger", Value(*t));
  sceneObject().SendCall("SetTrigger", Value(trigger));
}

void Selectable::Select() {
  auto* es = EventSystem::Current();
  if (!es || es->AlreadySelecting()) return;
  es->SetSelectedGameObject(&sceneObject());
}

// Selecting comes first and may call OnSelect; the press is then evaluated last and wins over
// Selected.
void Selectable::OnPointerDown(PointerEventData& eventData) {
  if (!IsInteractable()) return;
  if (auto* es = EventSystem::Current(); es && es->CurrentSelectedGameObject() != &sceneObject()) Select();
  (void)eventData;
  isPointerDown_ = true;
  EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEventData&) {
  isPointerDown_ = false;
  EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  isPointerInside_ = true;
  EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
  isPointerInside_ = false;
  EvaluateAndTransition(false);
}

void Selectable::OnSelect(EventData&) {
  hasSelection_ = true;
  EvaluateAndTransition(false);
}

void Selectable::OnDeselect(EventData&) {
  hasSelection_ = false;
  EvaluateAndTransition(false);
}

// The event is marked used only when there is a target to move to.
void Selectable::OnMove(AxisEventData& eventData) {
  Selectable* next = FindSelectable(eventData.moveVector);
  if (!next) return;
  eventData.Use();
  next->Select();
}

Selectable* Selectable::FindSelectable(Vector2 direction) const {
  Vector2 dir = direction.Normalized();
  Vector3 from = transform().Position();
  Selectable* best = nullptr;
  float bestScore = -std::numeric_limits<float>::infinity();
  for (Selectable* s : AllSelectables()) {
    if (s == this || !s->IsInteractable()) continue;
    Vector2 to = (s->transform().Position() - from).xy();
    float along = Vector2::Dot(dir, to);
    // Drops targets behind or exactly sideways, and also those at the same position, which would
    // divide zero by zero below.
    if (along <= 0) continue;
    // Prefer targets straight ahead: the score falls with distance and with the angle off the axis.
    float score = along / (to.x * to.x + to.y * to.y);
    // Moving right, a target at (100, 0) scores 100/10000 = 0.01 and beats the nearer (60, 60)
    // with 60/7200 = 0.0083, but loses to (40, 40) with 40/3200 = 0.0125. On a tie the earlier
    // registered one stays.
    if (score > bestScore) bestScore = score, best = s;
  }
  return best;
}

}  // namespace engine
