#pragma once
// The app's one dialog component. Every message box, error popup, settings dialog, login-bonus
// sheet and in-popup web page is a copy of a popup template that carries a cPopup: a frame with an
// optional icon, a caption, a body, a left, a right and a close button, optional sliders, an
// animator and the popup's own state machine.
//
// Usual order: the scene base copies a template, registers it (UniqueID, observer), then the caller
//   popup->PopType = cPopup::ePopType::ScaleFade;  popup->IconType = cPopup::eIconType::News;
//   popup->SetCaptionMessage("…");  popup->SetBodyMessage("…");
//   popup->ClearLeftButtonEvent();  popup->SetLeftButtonEvent([] { … });
//   popup->Open();
// Nothing shows before Open. The template's presentation calls OnOpen, OnOpend (opening) and
// OnClose, OnClosed (closing); with IsAutoDestroy (the default) the object is destroyed at the end
// of OnClosed and the observers hear OnRemove (39) with [UniqueID].
//
// Web pages: while cSystem::m_WebViewEnable is set (a page shows) Open refuses and the popup
// destroys itself silently. An open popup that shows a page (one given a page address) closes itself
// when cSystem::m_WebViewCloseOk is set; other popups stay open for their answer.
//
// Units are the interface's design units (reference screen 1080 x 1920, portrait). Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/LabeledEnumAttribute.h"
#include "app/frame/cActor.h"
#include "app/frame/cListenerList.h"
#include "app/ui/cText.h"
#include "base/Record.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Events.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

// Carries run-time listeners for interface controls whose own call lists name operations only: a
// popup puts one on a button or slider object and binds the control's list to Raise / RaiseClick.
class cPopupEventRelay : public engine::Behaviour {
  ZEFRA_OBJECT(cPopupEventRelay)
  std::vector<std::function<void(float)>> m_Listeners;
  void Raise(float value);
  void RaiseClick() { Raise(0); }
  // The object's relay, added when it has none.
  static engine::Ref<cPopupEventRelay> On(engine::SceneObject& object);
};

// On each of a popup's buttons: a tap that went down on the button clicks it even when the button
// has moved or shrunk away from under the finger by the release. The opening scales the card (with
// an overshoot) and a pressed button shrinks, so without this a tap on a button while the popup
// scales in, or near a button's edge, would land on the card at the release and be lost. A release
// that the event system clicks itself is left to it; a slide off the button (a release farther than
// the drag threshold from the press) and a cancelled touch click nothing.
class cPopupButtonTap : public engine::Behaviour, public engine::IPointerUpHandler {
  ZEFRA_OBJECT(cPopupButtonTap)
  void OnPointerUp(engine::PointerEventData& data) override;
};

class cPopup : public cActor {
  ZEFRA_OBJECT(cPopup)

  static constexpr float DEFAULT_HEIGHT = 550;  // frame height at construction and after every close
  static constexpr float DEFAULT_WIDTH = 1000;  // frame width at construction and after every close
  static constexpr float MIN_HEIGHT = 1000;     // frame height Open uses without IsManualHeightChange
  static constexpr float MAX_HEIGHT = 2000;     // upper bound of the design-time clamp
  static constexpr int MIN_COLSPAN = 8;
  static constexpr int MAX_COLSPAN = 24;
  static constexpr std::string_view LINE_END_ESCAPE_SEQUENCE = "\n";
  // The persistent scene object that hosts the in-popup web view (kept in cSystem::m_WavViewObj).
  static constexpr std::string_view WABVIEW_POPUP_OBJECT_NAME = "SceneMenuWabViewObject";
  static constexpr std::string_view ICON_ATLAS_PATH = "Texture/UI/atlas/commons";
  static constexpr std::string_view OPEN_SOUND = "Template/Audio/SE/se7";
  static constexpr std::string_view CLOSE_SOUND = "Template/Audio/SE/se8";

  enum class ePopType : std::int32_t { ScaleFade = 0, Moment = 1 };
  enum class eIconType : std::int32_t {
    None = 0,
    News = 1,
    Support = 2,
    Repair = 3,
    Config = 4,
    Badge = 5,
    Notebook = 6,
    Pie_chart = 7,
    Question = 8,
    Settings = 9,
    Question1 = 10,
    Tag = 11,
    Earphones_microphone = 12,
    Document = 13,
    Bubbles = 14,
  };
  enum class eLeftRight : std::int32_t { Left = 0, Right = 1, Close = 2 };
  enum class eActionEventType : std::int32_t { Open = 0, Opened = 1, Close = 2, Closed = 3 };

  using Action = std::function<void()>;

  // ---- Part records (scene data sets m_Data and the texts; listener lists are run-time only) ----
  struct cInfoBase {
    engine::Ref<engine::SceneObject> m_Data;  // the part's object; may be missing
    bool m_Enabled = true;
    ZEFRA_RECORD(cInfoBase, m_Data, m_Enabled)

    bool Enabled() const { return m_Enabled; }
    void SetEnabled(bool value);  // stores and applies (SwitchEnabled)
    // The part object's own active state follows m_Enabled; nothing when the object is missing.
    void SwitchEnabled();
    // Look-ups on the part object; empty when it is missing.
    template <class T>
    engine::Ref<T> GetComponent() const {
      return m_Data ? m_Data->GetComponent<T>() : engine::Ref<T>{};
    }
    template <class T>
    engine::Ref<T> GetComponentInChildren() const {
      return m_Data ? m_Data->GetComponentInChildren<T>(true) : engine::Ref<T>{};
    }
    template <class T>
    std::vector<engine::Ref<T>> GetComponentsInChildren() const {
      return m_Data ? m_Data->GetComponentsInChildren<T>(true) : std::vector<engine::Ref<T>>{};
    }
  };
  struct cSinglelineInfo : cInfoBase {
    std::string m_Text;  // design-time caption text
    ZEFRA_RECORD_DERIVED(cSinglelineInfo, cInfoBase, m_Text)
    const std::string& Text() const { return m_Text; }
  };
  struct cMultilineInfo : cInfoBase {
    std::string m_Text;  // design-time body text
    ZEFRA_RECORD_DERIVED(cMultilineInfo, cInfoBase, m_Text)
    const std::string& Text() const { return m_Text; }
  };
  struct cButtonInfo : cSinglelineInfo {
    engine::Ref<cText> m_ButtonObj;            // the button's label
    Library::Common::cListenerList m_OnClick;  // the widget's click listeners (run-time only)
    ZEFRA_RECORD_DERIVED(cButtonInfo, cSinglelineInfo, m_ButtonObj)
    engine::Ref<cText> ButtonObj() const { return m_ButtonObj; }
    Library::Common::cListenerList& OnClick() { return m_OnClick; }
  };

  // ---- Fields (declaration order; set in the template unless a default is given) ----
  engine::Ref<engine::RectTransform> m_Frame;
  float m_FrameHeight = DEFAULT_HEIGHT;
  engine::Ref<engine::CanvasGroup> m_CanvasGroup;
  cSinglelineInfo m_Caption;
  cMultilineInfo m_Message;
  cButtonInfo m_LeftButton, m_RightButton, m_CloseButton;
  bool m_AutoClose = true;
  bool m_AutoDestroy = true;
  bool m_bOpen = false;
  eLeftRight m_ClickType = eLeftRight::Left;
  bool m_VisibleLeftButton = true, m_VisibleRightButton = true, m_VisibleCloseButton = true;
  std::array<Library::Common::cListenerList, 4> m_ActionEvent;  // by eActionEventType
  engine::Ref<engine::Animator> animator;  // first animator on the object or below, found at creation
  float m_FrameWidth = DEFAULT_WIDTH;
  engine::Ref<engine::SceneObject> m_WavViewObj;  // design-time only; the widget does not read it
  std::string m_WavViewURL;
  std::vector<engine::Ref<engine::Slider>> m_SliderObj;  // settings popup only
  ePopType PopType = ePopType::ScaleFade;
  eIconType IconType = eIconType::None;
  bool IsManualHeightChange = false;
  int UniqueID = 0;
  std::string UniqueKey;
  // Template setting: when no icon shows, the caption and the body move up into the icon's place,
  // and when no caption shows, the body moves up into the caption's (below the close mark), so a
  // popup without them keeps no empty band at its top. The body grows by what it moved.
  bool m_CloseUpEmptyParts = false;

  // ---- Properties ----
  bool IsAutoClose() const { return m_AutoClose; }
  void SetIsAutoClose(bool value) { m_AutoClose = value; }
  void SetIsAutoDestroy(bool value) { m_AutoDestroy = value; }
  bool IsOpen() const { return m_bOpen; }
  const std::string& WavViewURL() const { return m_WavViewURL; }
  void SetWavViewURL(const std::string& url) { m_WavViewURL = url; }
  eLeftRight ClickType() const { return m_ClickType; }

  // ---- Filling (stores or writes; nothing is shown before Open) ----
  void SetFrameHeight(float height);  // used only with IsManualHeightChange
  void SetFrameWidth(float width);
  void SetPivotUnder();                             // anchors the frame at the bottom centre
  void SetCaptionMessage(const std::string& text);  // every cText on the caption part and below
  void SetBodyMessage(const std::string& text);     // every cText on the body part and below
  void ActivateCaption(bool active);
  void ActivateBody(bool active);
  void SetBodyFontSize(int size);  // first text label on the body part or below
  void SetLeftButtonMessage(const std::string& text);
  void SetRightButtonMessage(const std::string& text);
  void SetVisibleLeftButton(bool visible) { m_VisibleLeftButton = visible; }
  void SetVisibleRightButton(bool visible) { m_VisibleRightButton = visible; }
  void SetVisibleCloseButton(bool visible) { m_VisibleCloseButton = visible; }

  // Button listeners of the widget (run by its click handling). Set answers an id for Remove.
  int SetLeftButtonEvent(Action action);
  int SetRightButtonEvent(Action action);
  int SetCloseButtonEvent(Action action);
  void ClearLeftButtonEvent() { m_LeftButton.m_OnClick.Clear(); }
  void ClearRightButtonEvent() { m_RightButton.m_OnClick.Clear(); }
  void ClearCloseButtonEvent() { m_CloseButton.m_OnClick.Clear(); }
  void RemoveLeftButtonEvent(int id) { m_LeftButton.m_OnClick.Remove(id); }
  void RemoveRightButtonEvent(int id) { m_RightButton.m_OnClick.Remove(id); }
  void RemoveCloseButtonEvent(int id) { m_CloseButton.m_OnClick.Remove(id); }
  // A listener on the part's UI button itself: runs at the click, whatever the widget does with it.
  // Nothing when the part has no UI button.
  void SetLeftButtonClickEvent(Action action);
  void SetRightButtonClickEvent(Action action);

  // Life-event listeners; each list runs once and is then cleared.
  int AddActionEvent(eActionEventType type, Action action);
  int SetActionEvent(eActionEventType type, Action action);  // clears the list first
  void RemoveActionEvent(eActionEventType type, int id);
  Library::Common::cListenerList* GetActionEvent(eActionEventType type);  // null out of range
  void ClearActionEvent(eActionEventType type);

  // Sliders (settings popup): nothing for an index outside m_SliderObj or an empty slot.
  void SetSliderParam(int value, int index);
  void SetSliderChangeEvent(std::function<void(float)> action, int index);
  void OnClickConfigButton(int index);  // flips slider `index`: exactly 0 becomes 1, else 0

  // The login-bonus sheet: day count, present name, points per day (when given).
  void SetLoginBonus(int num, const std::string& present_name, const std::optional<std::vector<int>>& point_list);

  // ---- Filling from a description ----
  // The builders of the scenes and of the shared error popups describe a popup and hand it to Fill,
  // which applies it in the widget's order; Open follows.
  struct cContentButton {
    enum class eKind { Keep, Hidden, Shown };
    eKind kind = eKind::Keep;          // Keep: the visibility the template has
    std::optional<std::string> label;  // none: the template's text stays
    std::vector<Action> actions;       // run in this order by the widget's click handling
    static cContentButton Show(std::optional<std::string> label = std::nullopt, Action action = {});
    static cContentButton Hide() { return {eKind::Hidden, std::nullopt, {}}; }
    // Shown with its label and action only when `visible`; hidden otherwise.
    static cContentButton ShowIf(bool visible, std::string label, Action action) {
      return visible ? Show(std::move(label), std::move(action)) : Hide();
    }
  };
  struct cContent {
    std::optional<std::string> caption;  // none: the caption part hidden
    std::optional<std::string> body;     // none: the body part hidden
    int bodyFontSize = 0;                // 0: the template's
    std::optional<eIconType> icon;       // none: the template's
    cContentButton left, right, close;
    float manualHeight = 0;  // frame height in design units; 0: the widget's automatic one
    std::string key;         // UniqueKey, when not empty
    ePopType popType = ePopType::ScaleFade;
  };
  // Clears the three buttons' listeners and applies `content`. Nothing shows before Open.
  void Fill(const cContent& content);
  // Fills and opens `popup` when there is one (a scene without the template gives none); returns it.
  static engine::Ref<cPopup> FillAndOpen(engine::Ref<cPopup> popup, const cContent& content);
  // A message with one answer: caption (hidden when empty), body at 38, the right button only, no
  // close mark.
  static cContent SingleButton(const std::string& caption, const std::string& body, const std::string& button,
                               Action action);
  // A question with two answers: caption (hidden when empty), body at 38, left and right buttons,
  // no close mark.
  static cContent TwinButton(const std::string& caption, const std::string& body, const std::string& left_button,
                             const std::string& right_button, Action left_action, Action right_action);

  // ---- Showing and closing ----
  void Open();
  void Close();
  void InitPopup();  // the group alpha to 0 (the template calls it)
  // Shows WavViewURL in the shared persistent web view over `obj`'s rectangle.
  void OnShowWebView(engine::Ref<engine::SceneObject> obj);
  // Asks the shared page to close, then closes the popup as soon as the page has closed.
  void OnHideWabViewPopUp(engine::Ref<engine::SceneObject> obj);

  // Called by the template's presentation, never by code.
  void OnOpen();
  void OnOpend();
  void OnClose();
  void OnClosed();
  // Wired to the parts' UI buttons at creation.
  void OnClick_LeftButton();
  void OnClick_RightButton();
  void OnClick_CloseButton();

  // Editor validation: clamps the height, applies sizes, enabled states, texts and wiring.
  void OnEditCheck();

  // The sprite name of an icon kind; nothing for None and for values outside the table.
  static std::optional<std::string_view> IconSpriteName(eIconType type);

 protected:
  void OnCreate() override;
  void OnFrame() override;
  void OnRemove() override;

 private:
  void WireButtons();
  void ApplyIcon();
  void PlaySound(std::string_view templatePath);
  void ResetAfterClose();               // right button back on, ScaleFade, default frame size
  static void AdvanceWebViewHandOff();  // m_WebViewCloseNext and m_WebViewError 1 -> 2
  cButtonInfo& ButtonOf(eLeftRight type);
  Library::Common::cListenerList& LeftClickForward();
  void CloseUpEmptyParts(float& bodyHeight);
  // Sets the caption's font from the template's size down, 2 at a time, until it fits on its one
  // line (a longer caption would wrap onto a line that the caption's height cuts off).
  void FitCaption();
  static constexpr int MIN_CAPTION_FONT_SIZE = 28;
  std::optional<int> m_TemplateCaptionFontSize;
  int m_CloseForwardId = -1;  // the close button's listener that runs the left button's list
  // The template's places of the caption and the body (top edges, design units), taken at the
  // first opening so that a reused popup starts from them again.
  std::optional<float> m_TemplateCaptionY, m_TemplateBodyY;
  int m_HideRoutine = ROUTINE_ID_NONE;
};

// The labels are the state-machine events that Open sends.
template <>
struct Library::Common::EnumLabels<cPopup::ePopType> {
  static constexpr EnumLabel<cPopup::ePopType> table[] = {{cPopup::ePopType::ScaleFade, "SCALE_FADE"},
                                                          {cPopup::ePopType::Moment, "MOMENT"}};
};

namespace engine {
template <>
struct EnumNames<cPopup::ePopType> {
  static constexpr EnumName list[] = {{"ScaleFade", 0}, {"Moment", 1}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<cPopup::eIconType> {
  static constexpr EnumName list[] = {
      {"None", 0},
      {"News", 1},
      {"Support", 2},
      {"Repair", 3},
      {"Config", 4},
      {"Badge", 5},
      {"Notebook", 6},
      {"Pie_chart", 7},
      {"Question", 8},
      {"Settings", 9},
      {"Question1", 10},
      {"Tag", 11},
      {"Earphones_microphone", 12},
      {"Document", 13},
      {"Bubbles", 14},
  };
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<cPopup::eLeftRight> {
  static constexpr EnumName list[] = {{"Left", 0}, {"Right", 1}, {"Close", 2}};
  static constexpr std::span<const EnumName> names{list};
};
}  // namespace engine
