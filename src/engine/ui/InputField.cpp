/*
 * Edits a string by keyboard, input method, clipboard and pointer, and shows it through a label
 * and a caret graphic. The working copy is text16_, with caret_ and anchor_ as UTF-16 indices; the
 * label counts code points, so indices are converted between the two. New text goes through
 * Insert, which filters it and replaces the selection. Apply then publishes the result to text_
 * and text, refreshes the label and reports changes. OnUpdateSelected drives this path from each
 * frame's input, and the caret graphic reads the field's state when it builds its mesh.
 */
#include "engine/ui/InputField.h"

#include <algorithm>

#include "base/Utf.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/Text.h"

namespace engine {

ZEFRA_TYPE(InputField, Selectable) {
  type.Field("text", &InputField::text)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("contentType", &InputField::contentType)
      .Field("lineType", &InputField::lineType)
      .Field("caretBlinkRate", &InputField::caretBlinkRate)
      .Field("caretWidth", &InputField::caretWidth)
      .Field("caretColor", &InputField::caretColor)
      .Field("selectionColor", &InputField::selectionColor)
      .Field("readOnly", &InputField::readOnly)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit)
      .Operation("SetText", &InputField::SetText)
      .Operation("ActivateInputField", &InputField::ActivateInputField)
      .Operation("DeactivateInputField", &InputField::DeactivateInputField)
      .Operation("SelectAll", &InputField::SelectAll)
      .Operation("Copy", &InputField::Copy)
      .Operation("Cut", &InputField::Cut)
      .Operation("Paste", &InputField::Paste);
}

ZEFRA_TYPE(InputFieldCaret, Graphic) { type.Field("owner", &InputFieldCaret::owner); }

namespace {

// Text is kept in UTF-16 units, as the caret and the character limit count them.
std::u16string ToUtf16(std::string_view s) { return base::Utf8ToUtf16(s); }
std::string ToUtf8(std::u16string_view s) { return base::Utf16ToUtf8(s); }

// A character beyond 16 bits takes two units, a high one and then a low one. Caret moves and
// deletions must keep the two together.
bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// Code points before UTF-16 index i.
int CodePointsBefore(const std::u16string& s, int i) {
  // Low halves are not counted: for a letter, a pair and a letter, index 3 gives 2.
  int n = 0;
  for (int k = 0; k < i && k < static_cast<int>(s.size()); ++k)
    if (!IsLow(s[k])) ++n;
  return n;
}

// A UTF-16 index moved off the middle of a surrogate pair.
int Snap(const std::u16string& s, int i) {
  // In the same text, index 2 lies inside the pair and becomes 1. Indices out of range are
  // clamped, so callers may pass caret_ - 1 at the start.
  i = std::clamp(i, 0, static_cast<int>(s.size()));
  if (i > 0 && i < static_cast<int>(s.size()) && IsLow(s[i]) && IsHigh(s[i - 1])) --i;
  return i;
}

int UnitsForCodePoints(const std::u16string& s, int codePoints) {
  // The reverse of CodePointsBefore: two code points into that text is index 3.
  int i = 0;
  for (int n = 0; n < codePoints && i < static_cast<int>(s.size()); ++n)
    i += IsHigh(s[i]) && i + 1 < static_cast<int>(s.size()) ? 2 : 1;
  return i;
}

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Null when no runtime exists, so callers check it before using the clipboard.
Services* PlatformServices() { return Runtime::Exists() ? Runtime::Current().platform().services : nullptr; }

}  // namespace

void InputField::OnCreate() {
  Selectable::OnCreate();
  // Text from scene data passes the filter and the limit as well, but raises no event.
  SetTextWithoutNotify(text);
}

void InputField::OnActivate() {
  Selectable::OnActivate();
  UpdateLabel();
}

void InputField::OnDeactivate() {
  // Editing ends first, so onEndEdit still fires and text input is turned off when the object is
  // disabled in the middle of an edit.
  if (focused_) DeactivateInputField();
  Selectable::OnDeactivate();
}

void InputField::SetText(std::string value) {
  std::string before = text_;
  SetTextWithoutNotify(std::move(value));
  // Compares the filtered result, not the argument: an integer field holding 12 that is given 12a
  // stays at 12 and raises no event.
  if (text_ != before) onValueChanged.Invoke(Value(text_));
}

void InputField::SetTextWithoutNotify(std::string value) {
  // The old text and selection go first, so the filter and the limit judge the new text alone.
  text16_.clear();
  caret_ = anchor_ = 0;
  Insert(ToUtf16(value));
  if (!focused_) caret_ = anchor_ = static_cast<int>(text16_.size());
  Apply(false);
}

// Returns the part of the typed text that may replace the selection, without changing the field.
// Each unit is judged against the text that stays and what was accepted so far, so 1.2.3 pasted
// into an empty decimal field becomes 1.23.
std::u16string InputField::Filter(const std::u16string& typed) const {
  std::u16string out;
  // The text the filter sees: what stays of the current text with the selection replaced.
  int from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  std::u16string before = text16_.substr(0, from), after = text16_.substr(to);
  auto has = [&](char16_t c) {
    return before.find(c) != std::u16string::npos || after.find(c) != std::u16string::npos ||
           out.find(c) != std::u16string::npos;
  };
  for (std::size_t i = 0; i < typed.size(); ++i) {
    char16_t c = typed[i];
    // The switch sees only the high half of a pair, and its verdict holds for both halves.
    bool pair = IsHigh(c) && i + 1 < typed.size() && IsLow(typed[i + 1]);
    bool atStart = before.empty() && out.empty();
    bool keep = true;
    switch (contentType) {
      case ContentType::Standard:
      case ContentType::Password:
        // In a MultiLineNewline field a carriage return with a line feed becomes a single line
        // feed; other line types drop both. Tabs pass, but other control characters below 0x20 do
        // not.
        keep = c != u'\r' && (c != u'\n' || lineType == LineType::MultiLineNewline) &&
               (c >= 0x20 || c == u'\n' || c == u'\t');
        break;
      case ContentType::IntegerNumber:
        // A minus typed in front of -5 is refused, because the text after the caret already holds
        // one.
        keep = IsDigit(c) || (c == u'-' && atStart && !has(u'-'));
        break;
      case ContentType::DecimalNumber:
        keep = IsDigit(c) || (c == u'-' && atStart && !has(u'-')) || (c == u'.' && !has(u'.'));
        break;
      case ContentType::Alphanumeric:
        keep = IsAsciiLetter(c) || IsDigit(c);
        break;
      case ContentType::Name: {
        // Letters of any script, spaces between words and apostrophes; a Latin word starts upper case.
        bool letter = IsAsciiLetter(c) || c >= 0x80;
        // The last accepted character, or else the one before the insertion point. The space used
        // at the very start makes the first letter upper case. Typing john, two spaces and smith
        // gives John Smith with one space.
        char16_t prev = !out.empty() ? out.back() : !before.empty() ? before.back() : u' ';
        keep = (letter && c != 0x3000
                    ? true
                    : (c == u' ' || c == 0x3000 || c == u'\'') && prev != u' ' && prev != 0x3000 && !atStart);
        if (keep && c >= 'a' && c <= 'z' && (prev == u' ' || prev == 0x3000 || atStart))
          c = static_cast<char16_t>(c - 'a' + 'A');
        break;
      }
      case ContentType::EmailAddress: {
        static constexpr std::u16string_view allowed = u"!#$%&'*+-/=?^_`{|}~";
        char16_t prev = !out.empty() ? out.back() : !before.empty() ? before.back() : 0;
        keep = IsAsciiLetter(c) || IsDigit(c) || allowed.find(c) != std::u16string_view::npos ||
               (c == u'@' && !has(u'@')) || (c == u'.' && prev != u'.' && !atStart);
        break;
      }
    }
    if (pair) {
      if (keep && (contentType == ContentType::Standard || contentType == ContentType::Password ||
                   contentType == ContentType::Name)) {
        out.push_back(c);
        out.push_back(typed[i + 1]);
      }
      ++i;
      continue;
    }
    if (keep && !IsHigh(c) && !IsLow(c)) out.push_back(c);
  }
  // The limit counts UTF-16 units; a surrogate pair that does not fit whole is dropped.
  if (characterLimit > 0) {
    // With a limit of 5, abc in the field and nothing selected, room is 2, so wxyz goes in as wx.
    // Selected text is in neither before nor after, so its room is free again.
    int room = characterLimit - static_cast<int>(before.size() + after.size());
    if (room <= 0) return {};
    if (static_cast<int>(out.size()) > room) {
      out.resize(room);
      if (!out.empty() && IsHigh(out.back())) out.pop_back();
    }
  }
  return out;
}

// Changes only text16_ and the indices; the caller must run Apply to publish the result. A
// selection is removed even if the filter lets nothing through.
void InputField::Insert(const std::u16string& typed) {
  std::u16string add = Filter(typed);
  if (add.empty() && !HasSelection()) return;
  DeleteSelection();
  // DeleteSelection has moved caret_ to the start of the selection, so the new text lands where
  // the old text was.
  text16_.insert(static_cast<std::size_t>(caret_), add);
  caret_ += static_cast<int>(add.size());
  anchor_ = caret_;
}

void InputField::DeleteSelection() {
  if (!HasSelection()) return;
  int from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  text16_.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  caret_ = anchor_ = from;
}

// Sets text_ and text to the same string, so OnFrame finds a difference only after a direct write
// to text. The event comes last, so handlers see the label already updated.
void InputField::Apply(bool notify) {
  std::string next = ToUtf8(text16_);
  bool changed = next != text_;
  text_ = next;
  text = next;
  UpdateLabel();
  if (notify && changed) onValueChanged.Invoke(Value(text_));
}

void InputField::UpdateLabel() {
  if (Text* label = textComponent.get()) {
    std::string shown = text_;
    // One mask character for each code point keeps the label's indices equal to those of the real
    // text, so caret and clicks work as in other fields.
    if (contentType == ContentType::Password)
      shown.assign(static_cast<std::size_t>(CodePointsBefore(text16_, Utf16Length())), asteriskChar);
    if (label->text != shown) label->SetText(shown);
    label->supportRichText = false;
    // An open pre-edit is passed on each time, since the caret may have moved; an empty one only
    // while the label still holds an old one.
    if (label->Composition() != composition_ || !composition_.empty())
      label->SetComposition(composition_, CodePointsBefore(text16_, caret_));
  }
  if (Graphic* p = placeholder.get())
    if (p->sceneObject().ActiveSelf() != (text_.empty() && composition_.empty()))
      p->sceneObject().SetActive(text_.empty() && composition_.empty());
  if (caretGraphic_) caretGraphic_->SetDirty();
}

void InputField::SetCaretPosition(int position) { SetSelection(position, position); }

void InputField::SetSelection(int anchor, int caret) {
  anchor_ = Snap(text16_, anchor);
  caret_ = Snap(text16_, caret);
  // Restarting the blink makes a moved caret visible at once.
  blinkStart_ = Time::RealtimeSinceStart();
  UpdateLabel();
}

void InputField::ActivateInputField() {
  // focused_ is set before Select is called below, so a nested call from a selection handler
  // returns here.
  if (focused_ || !IsActiveAndEnabled() || !IsInteractable()) return;
  focused_ = true;
  composition_.clear();
  confirmedComposition_.clear();
  caret_ = anchor_ = Utf16Length();
  blinkStart_ = Time::RealtimeSinceStart();
  EnsureCaretGraphic();
  Input::SetTextInputActive(true);
  if (auto* es = EventSystem::Current(); es && es->CurrentSelectedGameObject() != &sceneObject()) Select();
  UpdateLabel();
  UpdateCaretRect();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // A pre-edit still open when editing ends is kept, as the input method would commit it.
  if (!composition_.empty()) {
    Insert(ToUtf16(composition_));
    composition_.clear();
    Apply(true);
  }
  // Cleared before the event, so a later OnDeselect returns at the top and onEndEdit does not fire
  // twice for one edit.
  focused_ = false;
  anchor_ = caret_;
  Input::SetTextInputActive(false);
  UpdateLabel();
  onEndEdit.Invoke(Value(text_));
}

void InputField::Submit() { DeactivateInputField(); }

void InputField::EnsureCaretGraphic() {
  Text* label = textComponent.get();
  if (!label || caretGraphic_) return;
  // A caret object already under the label is taken over instead of adding a second one.
  for (Transform* child : label->transform().Children())
    if (auto c = child->sceneObject().GetComponent<InputFieldCaret>()) {
      caretGraphic_ = c;
      c->owner = Ref<InputField>(this);
      return;
    }
  auto object = SceneObject::Create("Caret", &label->transform());
  object->layer = label->sceneObject().layer;
  auto rect = object->AddComponent<RectTransform>();
  auto* labelRect = label->rectTransform();
  // The caret's rectangle covers the label's and has the same pivot, so both share a local space
  // and positions from CaretAt go into the caret's mesh unchanged.
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetPivot(labelRect ? labelRect->Pivot() : Vector2{0.5f, 0.5f});
  rect->SetSizeDelta({0, 0});
  rect->SetAnchoredPosition({0, 0});
  auto caret = object->AddComponent<InputFieldCaret>();
  caret->owner = Ref<InputField>(this);
  // The caret's rectangle covers the whole label and would otherwise take pointer hits meant for
  // the field.
  caret->raycastTarget = false;
  caretGraphic_ = caret;
}

bool InputField::CaretVisible() const {
  if (!focused_ || HasSelection()) return false;
  if (caretBlinkRate <= 0) return true;
  // A rate of 2 gives a period of 0.5 seconds: the caret shows for the first 0.25 and is hidden
  // for the rest.
  double period = 1.0 / caretBlinkRate;
  double t = Time::RealtimeSinceStart() - blinkStart_;
  return std::fmod(t, period) < period / 2;
}

void InputField::SelectionCodePoints(int& from, int& to) const {
  from = CodePointsBefore(text16_, std::min(anchor_, caret_));
  to = CodePointsBefore(text16_, std::max(anchor_, caret_));
}

int InputField::CaretCodePoint() const {
  // With a pre-edit, the caret is inside it, where the input method puts it (UTF-16 units of the pre-edit).
  int at = CodePointsBefore(text16_, caret_);
  // The label shows the pre-edit at the caret, so the two offsets add up: 4 code points before the
  // caret and 2 inside the pre-edit give 6.
  if (!composition_.empty()) {
    std::u16string pre = ToUtf16(composition_);
    at += CodePointsBefore(pre, std::clamp(compositionCaret_, 0, static_cast<int>(pre.size())));
  }
  return at;
}

void InputField::OnFrame() {
  Selectable::OnFrame();
  // Catches direct writes to text and filters them without an event. Apply writes the filtered
  // string back to text, so the check does not fire again on the next frame.
  if (text != text_) {
    std::string taken = text;
    SetTextWithoutNotify(taken);
  }
  bool shown = CaretVisible();
  // The caret mesh is rebuilt here only when its visibility flips, not on each frame.
  if (shown != caretShown_) {
    caretShown_ = shown;
    if (caretGraphic_) caretGraphic_->SetDirty();
  }
}

void InputField::UpdateCaretRect() {
  Text* label = textComponent.get();
  if (!label || !focused_) return;
  Text::Caret c = label->CaretAt(CaretCodePoint());
  // Both ends are transformed, since a scaled or rotated label moves them differently; the minimum
  // and maximum below then sort them. Without a canvas the world x and y are used as they are.
  Vector3 bottom = label->transform().TransformPoint(Vector3(c.position));
  Vector3 top = label->transform().TransformPoint(Vector3(c.position + Vector2{0, c.height}));
  Vector2 a{bottom.x, bottom.y}, b{top.x, top.y};
  if (Canvas* canvas = label->canvas()) {
    canvas->WorldToScreen(bottom, a);
    canvas->WorldToScreen(top, b);
  }
  Input::SetCaretRect(
      Rect::MinMax(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x) + 1, std::fmax(a.y, b.y)));
}

// Handles one frame of editing in a fixed order: typed text, pre-edit, confirming Enter, deletion
// and clipboard, caret keys, Apply, and last an Enter that submits. Apply must run before Submit,
// so that onValueChanged comes before onEndEdit.
void InputField::OnUpdateSelected(EventData& eventData) {
  if (!focused_) return;
  eventData.Use();  // keys are ours while editing: no navigation or submit from the event system
  bool composingBefore = !composition_.empty();
  bool changed = false;
  const std::string& typed = Input::TypedText();
  std::string pre = Input::CompositionText();
  if (!confirmedComposition_.empty()) {
    // Enter confirmed this pre-edit already; the host's copy of it is stale until it changes.
    if (pre == confirmedComposition_ || (!typed.empty() && ToUtf16(typed) == ToUtf16(confirmedComposition_)))
      pre.clear();
    if (Input::CompositionText() != confirmedComposition_) confirmedComposition_.clear();
  }
  // Set when the input method has used up this frame's Enter, so the end of the method does not
  // also submit or add a line.
  bool confirmedNow = false;
  if (!readOnly) {
    if (!typed.empty() && !(typed == confirmedComposition_)) {
      Insert(ToUtf16(typed));
      changed = true;
      if (composingBefore && pre.empty()) confirmedNow = true;  // the input method committed
    }
    composition_ = pre;
    compositionCaret_ = Input::CompositionCaret();
  }
  bool enter = Input::GetKeyDown(Key::Enter);
  if (enter && !readOnly && (composingBefore || !composition_.empty()) && !confirmedNow) {
    // Enter confirms an open conversion: its pre-edit becomes text.
    std::string open = composition_.empty() ? pre : composition_;
    if (!open.empty()) {
      Insert(ToUtf16(open));
      confirmedComposition_ = open;
      changed = true;
    }
    composition_.clear();
    confirmedNow = true;
  }
  if (!readOnly) {
    // While a pre-edit is open, the deletion and caret keys belong to the input method and leave
    // the committed text alone.
    if (Input::GetKeyDown(Key::Backspace) && composition_.empty()) {
      if (HasSelection()) {
        DeleteSelection();
      } else if (caret_ > 0) {
        // With the caret at 3, behind a letter and a pair, from becomes 1 and both halves go.
        int from = Snap(text16_, caret_ - 1);
        text16_.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(caret_ - from));
        caret_ = anchor_ = from;
      }
      changed = true;
    }
    if (Input::GetKeyDown(Key::Delete) && composition_.empty()) {
      if (HasSelection()) {
        DeleteSelection();
      } else if (caret_ < Utf16Length()) {
        int to = caret_ + (IsHigh(text16_[caret_]) && caret_ + 1 < Utf16Length() ? 2 : 1);
        text16_.erase(static_cast<std::size_t>(caret_), static_cast<std::size_t>(to - caret_));
      }
      changed = true;
    }
    if (Input::GetKeyDown(Key::Cut)) Cut();
    if (Input::GetKeyDown(Key::Paste)) Paste();
  }
  if (composition_.empty()) {
    auto move = [&](int to) {
      caret_ = anchor_ = Snap(text16_, to);
      blinkStart_ = Time::RealtimeSinceStart();
    };
    // With a selection the arrows only collapse it: for 2..5, Left goes to 2 and Right to 5. Snap
    // clamps, so the caret cannot leave the text.
    if (Input::GetKeyDown(Key::Left))
      move(HasSelection() ? std::min(anchor_, caret_) : caret_ - (caret_ >= 2 && IsLow(text16_[caret_ - 1]) ? 2 : 1));
    if (Input::GetKeyDown(Key::Right))
      move(HasSelection() ? std::max(anchor_, caret_)
                          : caret_ + (caret_ < Utf16Length() && IsHigh(text16_[caret_]) ? 2 : 1));
    if (Input::GetKeyDown(Key::Home_)) move(0);
    if (Input::GetKeyDown(Key::End)) move(Utf16Length());
  }
  if (Input::GetKeyDown(Key::SelectAll)) SelectAll();
  if (Input::GetKeyDown(Key::Copy)) Copy();
  if (changed) blinkStart_ = Time::RealtimeSinceStart();
  // Backspace at the start sets changed although nothing was removed; Apply compares the strings,
  // so no event follows.
  Apply(changed);
  UpdateCaretRect();
  if (enter && !confirmedNow) {
    if (lineType == LineType::MultiLineNewline && !readOnly) {
      Insert(u"\n");
      Apply(true);
    } else {
      Submit();
    }
  }
}

void InputField::SelectAll() {
  anchor_ = 0;
  caret_ = Utf16Length();
  UpdateLabel();
}

void InputField::Copy() {
  if (contentType == ContentType::Password || !HasSelection()) return;
  int from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  if (Services* s = PlatformServices()) s->SetClipboard(ToUtf8(text16_.substr(from, to - from)));
}

void InputField::Cut() {
  if (readOnly || contentType == ContentType::Password) return;
  // Copy must come first, as it reads the selection that is deleted below.
  Copy();
  if (!HasSelection()) return;
  DeleteSelection();
  Apply(true);
}

void InputField::Paste() {
  if (readOnly) return;
  Services* s = PlatformServices();
  if (!s) return;
  std::string clip = s->Clipboard();
  // Insert would delete the selection even with nothing to add, so an empty clipboard stops here.
  if (clip.empty()) return;
  Insert(ToUtf16(clip));
  Apply(true);
}

int InputField::IndexAt(Vector2 screenPoint) const {
  Text* label = textComponent.get();
  RectTransform* rect = label ? label->rectTransform() : nullptr;
  Vector2 local;
  // If the point cannot be mapped to the label, the caret index is returned.
  if (!rect || !ScreenPointToLocalPoint(*rect, screenPoint, local)) return caret_;
  int cp = label->CharacterIndexAt(local);
  return UnitsForCodePoints(text16_, cp);
}

void InputField::OnPointerDown(PointerEventData& eventData) {
  Selectable::OnPointerDown(eventData);
  if (!IsInteractable()) return;
  // Read before activation: the press that starts editing leaves the caret at the end of the text,
  // and only later presses move it.
  bool wasFocused = focused_;
  ActivateInputField();
  if (wasFocused && composition_.empty()) SetCaretPosition(IndexAt(eventData.position));
}

void InputField::OnPointerClick(PointerEventData&) {}

void InputField::OnBeginDrag(PointerEventData& eventData) {
  if (!focused_ || !composition_.empty()) return;
  // Uses the press position, so the selection starts where the button went down, even if the
  // pointer has moved since.
  anchor_ = Snap(text16_, IndexAt(eventData.pressPosition));
}

void InputField::OnDrag(PointerEventData& eventData) {
  if (!focused_ || !composition_.empty()) return;
  caret_ = Snap(text16_, IndexAt(eventData.position));
  UpdateLabel();
}

void InputField::OnEndDrag(PointerEventData&) {}

void InputField::OnSubmit(EventData&) {
  // Enter ends editing without deselecting the field, so a later submit can start it again.
  if (!focused_) ActivateInputField();
}

void InputField::OnDeselect(EventData& eventData) {
  DeactivateInputField();
  Selectable::OnDeselect(eventData);
}

// Draws either the selection or the caret, in the label's local space. Clearing first leaves an
// empty mesh once the field loses focus.
void InputFieldCaret::PopulateMesh(VertexList& out) {
  out.Clear();
  InputField* field = owner.get();
  Text* label = field ? field->textComponent.get() : nullptr;
  if (!field || !label || !field->IsFocused()) return;
  auto quad = [&](Rect r, Color c) {
    Color32 c32 = Color32::From(c);
    out.AddQuad({{r.xMin(), r.yMin(), 0}, c32, {}}, {{r.xMin(), r.yMax(), 0}, c32, {}},
                {{r.xMax(), r.yMax(), 0}, c32, {}}, {{r.xMax(), r.yMin(), 0}, c32, {}});
  };
  int from = 0, to = 0;
  field->SelectionCodePoints(from, to);
  if (from != to) {
    // One rectangle for each run of characters on the same line.
    Text::Caret start = label->CaretAt(from);
    for (int i = from; i < to; ++i) {
      Text::Caret next = label->CaretAt(i + 1);
      // With ab, a line feed and cd all selected, caret 3 is on the second line, so i = 2 closes
      // the first rectangle at caret 2. The second runs from caret 3 and closes at caret 5, where
      // the selection ends.
      bool lineEnds = next.position.y != start.position.y || i + 1 == to;
      if (lineEnds) {
        Text::Caret end = next.position.y == start.position.y ? next : label->CaretAt(i);
        float right = next.position.y == start.position.y ? end.position.x : end.position.x;
        // A line without width, such as an empty one, gets no rectangle.
        if (right > start.position.x)
          quad({start.position.x, start.position.y, right - start.position.x, start.height}, field->selectionColor);
        start = next;
      }
    }
    return;
  }
  if (!field->CaretVisible()) return;
  Text::Caret c = label->CaretAt(field->CaretCodePoint());
  // Half of the width goes to each side of the caret position.
  quad({c.position.x - field->caretWidth / 2, c.position.y, field->caretWidth, c.height}, field->caretColor);
}

}  // namespace engine
