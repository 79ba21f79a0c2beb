#pragma once
// A text entry field. Tapping it focuses it (the host shows its keyboard and input method); typed and
// committed text is inserted at the caret, the input method's pre-edit text shows underlined at the
// caret, and the host places its candidate window at the caret (Input::SetCaretRect).
//
// Caret and selection positions and characterLimit count UTF-16 units, as the app's checks do.
// Enter while a conversion is open confirms the conversion and does not submit; Enter otherwise
// submits a single-line field (onEndEdit), or inserts a line break in a MultiLineNewline field.
#include <string>

#include "engine/ui/Selectable.h"

namespace engine {

class Text;

class InputField : public Selectable,
                   public IUpdateSelectedHandler,
                   public IPointerClickHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public ISubmitHandler {
  ZEFRA_OBJECT(InputField)
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password };
  enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

  Ref<Text> textComponent;   // shows the text (a child label)
  Ref<Graphic> placeholder;  // shown while the text is empty and no pre-edit shows
  int characterLimit = 0;    // UTF-16 units; 0: no limit
  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  char asteriskChar = '*';       // shown for each character of a password
  float caretBlinkRate = 0.85f;  // blinks a second; 0: steady
  float caretWidth = 2;          // canvas units
  Color caretColor{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1};
  Color selectionColor{168 / 255.0f, 206 / 255.0f, 1, 192 / 255.0f};
  bool readOnly = false;
  CallList onValueChanged;  // called with the text (string) after each change
  CallList onEndEdit;       // called with the text (string) when editing ends (submit or focus lost)

  // Stored (UTF-8); SetText filters it by content type and limit and calls onValueChanged. A text set
  // directly is taken over in the next frame without a call.
  std::string text;
  void SetText(std::string value);
  void SetTextWithoutNotify(std::string value);
  bool IsFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Caret and selection in UTF-16 units of the text.
  int CaretPosition() const { return caret_; }
  void SetCaretPosition(int position);
  void SetSelection(int anchor, int caret);
  int Utf16Length() const { return static_cast<int>(text16_.size()); }

  void SelectAll();
  void Copy();
  void Cut();
  void Paste();

  void OnUpdateSelected(EventData& eventData) override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerClick(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnSubmit(EventData& eventData) override;
  void OnDeselect(EventData& eventData) override;

  // For the caret graphic: whether the caret shows now, and the selected range in code points.
  bool CaretVisible() const;
  void SelectionCodePoints(int& from, int& to) const;
  int CaretCodePoint() const;

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFrame() override;

 private:
  void Insert(const std::u16string& typed);
  void DeleteSelection();
  void Apply(bool notify);
  void UpdateLabel();
  void EnsureCaretGraphic();
  void UpdateCaretRect();
  void Submit();
  bool HasSelection() const { return anchor_ != caret_; }
  int IndexAt(Vector2 screenPoint) const;
  std::u16string Filter(const std::u16string& typed) const;

  std::string text_;  // what text16_ was made from
  std::u16string text16_;
  int caret_ = 0, anchor_ = 0;
  bool focused_ = false;
  std::string composition_;
  int compositionCaret_ = 0;
  std::string confirmedComposition_;  // a pre-edit that Enter confirmed, ignored until the host moves on
  double blinkStart_ = 0;
  bool caretShown_ = false;
  Ref<Graphic> caretGraphic_;
};

// Draws the caret, the selection and nothing else; made by the input field as a child of its label.
class InputFieldCaret : public Graphic {
  ZEFRA_OBJECT(InputFieldCaret)
  Ref<InputField> owner;

 protected:
  void PopulateMesh(VertexList& out) override;
};

template <>
struct EnumNames<InputField::ContentType> {
  static constexpr EnumName list[] = {{"Standard", 0}, {"IntegerNumber", 1}, {"DecimalNumber", 2}, {"Alphanumeric", 3},
                                      {"Name", 4},     {"EmailAddress", 5},  {"Password", 6}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<InputField::LineType> {
  static constexpr EnumName list[] = {{"SingleLine", 0}, {"MultiLineSubmit", 1}, {"MultiLineNewline", 2}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
