/*
 * Drives a dialog from filling through opening, answering and closing to removal. Fill stores
 * texts, visibility flags and listeners; Open lays out the frame and starts the state transition;
 * OnOpen, OnOpend, OnClose and OnClosed then apply the flags and run the listener lists. Button
 * presses meet in Click, which either runs the listeners at once or keeps the answer for OnClosed.
 * The web page state lives in cSystem and is shared between popups, so it can block an opening or
 * close a popup that shows a page.
 */
#include "app/scenes/cPopup.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "app/frame/SceneObjectExt.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cWebViewController.h"
#include "app/server/cConnectionManager.h"
#include "app/story/cAudioManager.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using Library::Common::cListenerList;
using Library::Common::LabeledEnumAttribute;
using Library::Common::qbzDefine;

ZEFRA_TYPE(cPopupEventRelay, engine::Behaviour) {
  // BindRelay stores these operation names as text in call lists, so they must match the strings
  // passed to it.
  type.Operation("Raise", &cPopupEventRelay::Raise).Operation("RaiseClick", &cPopupEventRelay::RaiseClick);
}

ZEFRA_TYPE(cPopupButtonTap, engine::Behaviour) {}

ZEFRA_TYPE(cPopup, cActor) {
  type.Field("m_Frame", &cPopup::m_Frame)
      .Field("m_FrameHeight", &cPopup::m_FrameHeight)
      .Field("m_CanvasGroup", &cPopup::m_CanvasGroup)
      .Field("m_Caption", &cPopup::m_Caption)
      .Field("m_Message", &cPopup::m_Message)
      .Field("m_LeftButton", &cPopup::m_LeftButton)
      .Field("m_RightButton", &cPopup::m_RightButton)
      .Field("m_CloseButton", &cPopup::m_CloseButton)
      .Field("m_AutoClose", &cPopup::m_AutoClose)
      .Field("m_AutoDestroy", &cPopup::m_AutoDestroy)
      .Field("m_FrameWidth", &cPopup::m_FrameWidth)
      .Field("m_WavViewObj", &cPopup::m_WavViewObj)
      .Field("m_WavViewURL", &cPopup::m_WavViewURL)
      .Field("m_SliderObj", &cPopup::m_SliderObj)
      .Field("PopType", &cPopup::PopType)
      .Field("IconType", &cPopup::IconType)
      .Field("IsManualHeightChange", &cPopup::IsManualHeightChange)
      .Field("UniqueID", &cPopup::UniqueID)
      .Field("UniqueKey", &cPopup::UniqueKey)
      .Field("m_CloseUpEmptyParts", &cPopup::m_CloseUpEmptyParts)
      .Operation("Open", &cPopup::Open)
      .Operation("Close", &cPopup::Close)
      .Operation("InitPopup", &cPopup::InitPopup)
      .Operation("OnOpen", &cPopup::OnOpen)
      .Operation("OnOpend", &cPopup::OnOpend)
      .Operation("OnClose", &cPopup::OnClose)
      .Operation("OnClosed", &cPopup::OnClosed)
      .Operation("OnClick_LeftButton", &cPopup::OnClick_LeftButton)
      .Operation("OnClick_RightButton", &cPopup::OnClick_RightButton)
      .Operation("OnClick_CloseButton", &cPopup::OnClick_CloseButton)
      .Operation("OnClickConfigButton", &cPopup::OnClickConfigButton)
      .Operation("OnShowWebView", &cPopup::OnShowWebView)
      .Operation("OnHideWabViewPopUp", &cPopup::OnHideWabViewPopUp)
      .Operation("SetPivotUnder", &cPopup::SetPivotUnder)
      .Operation("IsOpen", &cPopup::IsOpen);
}

// ---- Relay -----------------------------------------------------------------------------------

void cPopupEventRelay::Raise(float value) {
  // Works on a copy, because a listener may add to m_Listeners while the loop runs and so
  // invalidate its iterators. One added that way is first called at the next raise.
  const auto snapshot = m_Listeners;
  for (const auto& listener : snapshot) listener(value);
}

// Reuses the object's relay, so several listeners on one button or slider share a component and
// BindRelay can recognise its entry.
engine::Ref<cPopupEventRelay> cPopupEventRelay::On(engine::SceneObject& object) {
  auto relay = object.GetComponent<cPopupEventRelay>();
  return relay ? relay : object.AddComponent<cPopupEventRelay>();
}

// ---- Taps on the buttons ----------------------------------------------------------------------

void cPopupButtonTap::OnPointerUp(engine::PointerEventData& data) {
  engine::SceneObject& self = sceneObject();
  // A release counts as a tap only if the press began on this very object, is still eligible for a
  // click and did not become a drag.
  if (data.pointerPress.get() != &self || !data.eligibleForClick || data.dragging) return;
  // A cancelled touch is no tap, even when it ends within the tolerance.
  for (const engine::Touch& touch : engine::Input::Touches())
    if (touch.fingerId == data.pointerId && touch.phase == engine::TouchPhase::Canceled) return;
  const auto* events = engine::EventSystem::Current();
  // Movement must stay below the event system's drag threshold, or below 10 without an event
  // system: with 10, a release 9 away still counts and one exactly 10 away does not.
  const float tolerance = events ? events->dragThreshold : 10;
  if (engine::Vector2::Distance(data.pressPosition, data.position) >= tolerance) return;
  if (engine::ExecuteEvents::GetEventHandler(data.pointerCurrentRaycast.gameObject.get(),
                                             engine::EventType::PointerClick) == &self)
    return;  // released over the button: the event system clicks it
  // Reached when the pointer slid just off the button, so that the release no longer resolves to
  // it. Press supplies the click that would otherwise be lost.
  if (auto button = self.GetComponent<engine::Button>()) button->Press();
}

namespace {

// Adds the relay's entry to a call list once, so that repeated listeners share one call.
void BindRelay(engine::CallList& calls, const engine::Ref<cPopupEventRelay>& relay, std::string_view operation) {
  for (const auto& entry : calls.entries)
    if (entry.target.get() == relay.get() && entry.operation == operation) return;
  calls.entries.push_back({engine::Ref<engine::Object>(relay.get()), std::string(operation), {}});
}

// Text into a label object: through its cText when it has one, else straight into its text label.
void ShowText(const engine::Ref<engine::SceneObject>& object, const std::string& text) {
  if (!object) return;
  if (auto label = object->GetComponent<cText>()) {
    label->SetMessage(text);
  } else if (auto plain = object->GetComponent<engine::Text>()) {
    plain->SetText(text);
  }
}

// Runs a run-once list: taken out first, so a listener that adds to the list adds for next time.
void RunOnce(cListenerList& list) {
  cListenerList taken = std::move(list);
  // A moved-from list may still hold entries; clearing it makes sure it is empty before a listener
  // can add to it.
  list.Clear();
  taken.Invoke();
}

}  // namespace

// ---- Part records ----------------------------------------------------------------------------

void cPopup::cInfoBase::SetEnabled(bool value) {
  m_Enabled = value;
  SwitchEnabled();
}

void cPopup::cInfoBase::SwitchEnabled() {
  // Touches the object only when its own active flag differs. Without an object the wish stays in
  // m_Enabled alone.
  if (m_Data && m_Data->ActiveSelf() != m_Enabled) m_Data->SetActive(m_Enabled);
}

// ---- Creation and removal --------------------------------------------------------------------

void cPopup::OnCreate() {
  cActor::OnCreate();
  WireButtons();
  for (auto& list : m_ActionEvent) list.Clear();
  // Replaces any earlier PopType with the default that ResetAfterClose restores as well; another
  // one has to be set after creation, as Fill does.
  PopType = ePopType::ScaleFade;
  animator = sceneObject().GetComponentInChildren<engine::Animator>(true);
}

// Makes the popup's own handler the sole entry of each button's click list and adds the tap helper
// once, so running it again does not double the handlers. Clearing also drops entries bound by
// AddUiClick, hence click events have to be added after creation. A part without a button is
// passed over.
void cPopup::WireButtons() {
  const std::pair<cButtonInfo*, std::string_view> wiring[] = {
      {&m_LeftButton, "OnClick_LeftButton"},
      {&m_RightButton, "OnClick_RightButton"},
      {&m_CloseButton, "OnClick_CloseButton"},
  };
  for (auto& [info, operation] : wiring) {
    auto button = info->GetComponent<engine::Button>();
    if (!button) continue;
    if (!button->sceneObject().GetComponent<cPopupButtonTap>()) button->sceneObject().AddComponent<cPopupButtonTap>();
    button->onClick.entries.clear();
    button->onClick.entries.push_back({engine::Ref<engine::Object>(this), std::string(operation), {}});
  }
}

// The subject data must hold the removal message and this popup's UniqueID when SendSubject runs,
// and is emptied afterwards so that a later message does not carry it along. The base class has
// its turn last, once the message is out. m_ConnectWait is shared, so the removal of any popup
// releases it.
void cPopup::OnRemove() {
  cSystem::m_ConnectWait = false;
  SubjectData().Add(qbzDefine::eSendType::OnRemove, {std::any(UniqueID)});
  SendSubject();
  SubjectData().Clear();
  cActor::OnRemove();
}

// ---- Filling ---------------------------------------------------------------------------------

void cPopup::SetFrameHeight(float height) { m_FrameHeight = height; }
void cPopup::SetFrameWidth(float width) { m_FrameWidth = width; }

void cPopup::SetPivotUnder() {
  if (!m_Frame) return;
  // Both anchors sit on the parent's horizontal centre, one at its bottom and one at its top, so
  // the frame follows the parent's height. The pivot value itself is not touched.
  m_Frame->SetAnchorMin({0.5f, 0});
  m_Frame->SetAnchorMax({0.5f, 1});
}

void cPopup::SetCaptionMessage(const std::string& text) {
  for (auto& label : m_Caption.GetComponentsInChildren<cText>()) label->SetMessage(text);
  // Before opening, the frame does not have its final size yet, so the fit is left to Open; on an
  // open popup the new text has to be fitted here.
  if (m_bOpen) FitCaption();
}

// Shrinks the caption until it fits its label's width. Each fit starts from the template size kept
// at the first call, so a short caption after a long one gets its full size back. With a template
// size of 40, a minimum below 34 and a text that fits at 35, the sizes are 40, 38, 36, 34. The
// last step is cut off at MIN_CAPTION_FONT_SIZE, where the loop ends even if the text is still too
// wide.
void cPopup::FitCaption() {
  auto label = m_Caption.GetComponentInChildren<engine::Text>();
  if (!label) return;
  auto* rect = dynamic_cast<engine::RectTransform*>(&label->sceneObject().transform());
  if (!rect) return;
  if (!m_TemplateCaptionFontSize) m_TemplateCaptionFontSize = label->fontSize;
  label->SetFontSize(*m_TemplateCaptionFontSize);
  const float width = rect->GetRect().width;
  while (label->fontSize > MIN_CAPTION_FONT_SIZE && label->PreferredWidth() > width)
    label->SetFontSize(std::max(MIN_CAPTION_FONT_SIZE, label->fontSize - 2));
}

void cPopup::SetBodyMessage(const std::string& text) {
  for (auto& label : m_Message.GetComponentsInChildren<cText>()) label->SetMessage(text);
}

void cPopup::ActivateCaption(bool active) { m_Caption.SetEnabled(active); }
void cPopup::ActivateBody(bool active) { m_Message.SetEnabled(active); }

void cPopup::SetBodyFontSize(int size) {
  if (auto label = m_Message.GetComponentInChildren<engine::Text>()) label->SetFontSize(size);
}

void cPopup::SetLeftButtonMessage(const std::string& text) {
  if (m_LeftButton.m_ButtonObj) m_LeftButton.m_ButtonObj->SetMessage(text);
}

void cPopup::SetRightButtonMessage(const std::string& text) {
  if (m_RightButton.m_ButtonObj) m_RightButton.m_ButtonObj->SetMessage(text);
}

// Returns the new listener's id. These listeners are run through Click, so on an auto-close popup
// they wait until OnClosed.
int cPopup::SetLeftButtonEvent(Action action) { return m_LeftButton.m_OnClick.Add(std::move(action)); }
int cPopup::SetRightButtonEvent(Action action) { return m_RightButton.m_OnClick.Add(std::move(action)); }
int cPopup::SetCloseButtonEvent(Action action) { return m_CloseButton.m_OnClick.Add(std::move(action)); }

namespace {
// Hooks an action to the press itself instead of the part's m_OnClick list, so it does not wait
// for an auto-close popup to finish closing. The relay's listeners take a float, hence the wrapper
// that ignores it. An empty action or a part without a button adds nothing.
void AddUiClick(const cPopup::cButtonInfo& info, cPopup::Action action) {
  if (!action) return;
  auto button = info.GetComponent<engine::Button>();
  if (!button) return;
  auto relay = cPopupEventRelay::On(button->sceneObject());
  relay->m_Listeners.push_back([action = std::move(action)](float) { action(); });
  BindRelay(button->onClick, relay, "RaiseClick");
}
}  // namespace

void cPopup::SetLeftButtonClickEvent(Action action) { AddUiClick(m_LeftButton, std::move(action)); }
void cPopup::SetRightButtonClickEvent(Action action) { AddUiClick(m_RightButton, std::move(action)); }

// Gives null for a value outside the array; a negative one turns into a huge index and fails the
// same test. AddActionEvent then returns -1, and removing or clearing does nothing.
cListenerList* cPopup::GetActionEvent(eActionEventType type) {
  const auto index = static_cast<std::size_t>(type);
  return index < m_ActionEvent.size() ? &m_ActionEvent[index] : nullptr;
}

int cPopup::AddActionEvent(eActionEventType type, Action action) {
  auto* list = GetActionEvent(type);
  return list ? list->Add(std::move(action)) : -1;
}

// Drops the listeners of that type before adding, whereas AddActionEvent adds to those present.
int cPopup::SetActionEvent(eActionEventType type, Action action) {
  ClearActionEvent(type);
  return AddActionEvent(type, std::move(action));
}

void cPopup::RemoveActionEvent(eActionEventType type, int id) {
  if (auto* list = GetActionEvent(type)) list->Remove(id);
}

void cPopup::ClearActionEvent(eActionEventType type) {
  if (auto* list = GetActionEvent(type)) list->Clear();
}

void cPopup::SetSliderParam(int value, int index) {
  // An index out of range is ignored, and so is an empty slot below.
  if (index < 0 || index >= static_cast<int>(m_SliderObj.size())) return;
  if (auto& slider = m_SliderObj[static_cast<std::size_t>(index)]) slider->SetValue(static_cast<float>(value));
}

// Listeners add up: each call appends to the slider's relay, while BindRelay keeps a single entry
// in onValueChanged, so one change reaches each listener once.
void cPopup::SetSliderChangeEvent(std::function<void(float)> action, int index) {
  if (!action || index < 0 || index >= static_cast<int>(m_SliderObj.size())) return;
  auto& slider = m_SliderObj[static_cast<std::size_t>(index)];
  if (!slider) return;
  auto relay = cPopupEventRelay::On(slider->sceneObject());
  relay->m_Listeners.push_back(std::move(action));
  BindRelay(slider->onValueChanged, relay, "Raise");
}

void cPopup::OnClickConfigButton(int index) {
  if (index < 0 || index >= static_cast<int>(m_SliderObj.size())) return;
  auto& slider = m_SliderObj[static_cast<std::size_t>(index)];
  if (!slider) return;
  // Uses the slider as a switch: 0 becomes 1, and any other value, such as 0.4, becomes 0.
  slider->SetValue(slider->value == 0 ? 1.0f : 0.0f);
}

// ---- Login bonus -----------------------------------------------------------------------------

void cPopup::SetLoginBonus(int num, const std::string& present_name,
                           const std::optional<std::vector<int>>& point_list) {
  const engine::Ref<engine::SceneObject> self(&sceneObject());
  ShowText(SceneObjectExt::Child(self, "Frame/Texts/LoginNum/TextNum"), std::to_string(num));
  ShowText(SceneObjectExt::Child(self, "Frame/Texts/Text2"), std::to_string(num) + "日目ログインボーナス！");
  ShowText(SceneObjectExt::Child(self, "Frame/Texts/Text3"), "「" + present_name + "」プレゼント");

  auto cellTemplate = SceneObjectExt::Child(self, "Frame/LoginPanel/Panel/PresentBase");
  auto panel = SceneObjectExt::Child(self, "Frame/LoginPanel/Panel");
  if (cellTemplate && panel) {
    // Builds a board of 15 days. With num 3, cells 0 and 1 are past days with a check mark and a
    // still icon, cell 2 is today with its icon animator running, and cells 3 to 14 get only their
    // day number.
    for (int i = 0; i < 15; ++i) {
      auto cell = engine::SceneObject::Instantiate(*cellTemplate, &panel->transform());
      if (!cell) continue;
      cell->SetActive(true);
      cell->name = "present" + std::to_string(i);
      cExtensions::SafeSetParent(cell, panel);
      ShowText(SceneObjectExt::Child(cell, "Num/Text"), std::to_string(i + 1));
      if (i >= num) continue;
      auto icon = SceneObjectExt::Child(cell, "Icon");
      cExtensions::SafeSetActivate(icon, true);
      const bool today = i + 1 == num;
      if (icon)
        if (auto iconAnimator = icon->GetComponent<engine::Animator>()) iconAnimator->SetEnabled(today);
      if (!today) cExtensions::SafeSetActivate(SceneObjectExt::Child(cell, "Check"), true);
      // The points may be missing altogether or for the later days; such a cell keeps the text of
      // the template.
      if (point_list && i < static_cast<int>(point_list->size()))
        ShowText(SceneObjectExt::Child(cell, "Point"), std::to_string((*point_list)[static_cast<std::size_t>(i)]));
    }
  }

  auto checkTemplate = SceneObjectExt::Child(self, "Frame/LoginPanel/CheckAnimeBase");
  auto loginPanel = SceneObjectExt::Child(self, "Frame/LoginPanel");
  if (checkTemplate && loginPanel) {
    auto check = engine::SceneObject::Instantiate(*checkTemplate, &loginPanel->transform());
    if (check) {
      check->name = "CheckAnime";
      cExtensions::SafeSetParent(check, loginPanel);
      // The template marks the place of the first day. The copy starts there, and the grid offset
      // is added afterwards in local coordinates.
      check->transform().SetPosition(checkTemplate->transform().Position());
      // C++ division and remainder truncate towards zero, as the grid rule wants.
      const int column = (num - 1) % 5, row = (num - 1) / 5;
      auto local = check->transform().LocalPosition();
      // Five days make a row: num 8 gives column 2 and row 1, so the mark moves 334 to the right
      // and 203 down.
      local.x += static_cast<float>(column * 167);
      local.y += static_cast<float>(row * -203);
      check->transform().SetLocalPosition(local);
      check->SetActive(true);
    }
  }
}

// ---- Filling from a description -------------------------------------------------------------

cPopup::cContentButton cPopup::cContentButton::Show(std::optional<std::string> label, Action action) {
  cContentButton button{eKind::Shown, std::move(label), {}};
  // A button without an action is still shown; it just brings no listener of its own.
  if (action) button.actions.push_back(std::move(action));
  return button;
}

// Builds on TwinButton and then hides the left side, so the lone button is the right one and its
// action becomes a right-button listener.
cPopup::cContent cPopup::SingleButton(const std::string& caption, const std::string& body, const std::string& button,
                                      Action action) {
  cContent content = TwinButton(caption, body, {}, button, {}, std::move(action));
  content.left = cContentButton::Hide();
  return content;
}

cPopup::cContent cPopup::TwinButton(const std::string& caption, const std::string& body, const std::string& left_button,
                                    const std::string& right_button, Action left_action, Action right_action) {
  cContent content;
  // An empty caption stays unset, which makes Fill switch the caption part off. The body is set
  // even when empty, so its part stays on.
  if (!caption.empty()) content.caption = caption;
  content.body = body;
  content.bodyFontSize = 38;
  content.left = cContentButton::Show(left_button, std::move(left_action));
  content.right = cContentButton::Show(right_button, std::move(right_action));
  // OnOpen shows the close button all the same when the left button shows, and lets it run the
  // left listeners.
  content.close = cContentButton::Hide();
  return content;
}

// Carries a description over into the popup, and has to come before Open, which reads the result.
// An unset icon, a font size of 0 or less and an empty key leave the current values. A height of 0
// or less turns the manual height off, so Open takes MIN_HEIGHT.
void cPopup::Fill(const cContent& content) {
  IsManualHeightChange = content.manualHeight > 0;
  if (IsManualHeightChange) SetFrameHeight(content.manualHeight);
  PopType = content.popType;
  ActivateCaption(content.caption.has_value());
  if (content.caption) SetCaptionMessage(*content.caption);
  ActivateBody(content.body.has_value());
  if (content.body) SetBodyMessage(*content.body);
  if (content.bodyFontSize > 0) SetBodyFontSize(content.bodyFontSize);
  if (content.icon) IconType = *content.icon;
  // The old listeners go before the new ones are added, so an answer does not also run actions
  // from an earlier filling. That includes buttons marked Keep, whose label and visibility stay.
  ClearLeftButtonEvent();
  ClearRightButtonEvent();
  ClearCloseButtonEvent();
  const auto apply = [](const cContentButton& button, bool& visible, auto setLabel, auto addAction) {
    if (button.kind == cContentButton::eKind::Keep) return;
    visible = button.kind == cContentButton::eKind::Shown;
    if (!visible) return;
    if (button.label) setLabel(*button.label);
    for (const auto& action : button.actions)
      if (action) addAction(action);
  };
  apply(
      content.left, m_VisibleLeftButton, [this](const std::string& t) { SetLeftButtonMessage(t); },
      [this](const Action& a) { SetLeftButtonEvent(a); });
  apply(
      content.right, m_VisibleRightButton, [this](const std::string& t) { SetRightButtonMessage(t); },
      [this](const Action& a) { SetRightButtonEvent(a); });
  apply(
      content.close, m_VisibleCloseButton, [](const std::string&) {},
      [this](const Action& a) { SetCloseButtonEvent(a); });
  if (!content.key.empty()) UniqueKey = content.key;
}

engine::Ref<cPopup> cPopup::FillAndOpen(engine::Ref<cPopup> popup, const cContent& content) {
  // Null is passed through, so the caller can hand over the result of a creation without testing
  // it first.
  if (!popup) return popup;
  popup->Fill(content);
  popup->Open();
  return popup;
}

// ---- Showing and closing ---------------------------------------------------------------------

void cPopup::AdvanceWebViewHandOff() {
  // Moves each pending mark on from 1 to 2. Other values stay, so a second call without a new 1
  // has no effect.
  if (cSystem::m_WebViewCloseNext == 1) cSystem::m_WebViewCloseNext = 2;
  if (cSystem::m_WebViewError == 1) cSystem::m_WebViewError = 2;
}

// Puts back what one opening may have changed, so a popup that is kept does not pass its
// transition or size on to the next opening. A size or PopType set while the popup is still
// closing is therefore lost.
void cPopup::ResetAfterClose() {
  m_RightButton.SetEnabled(true);
  PopType = ePopType::ScaleFade;
  m_FrameHeight = DEFAULT_HEIGHT;
  m_FrameWidth = DEFAULT_WIDTH;
}

void cPopup::PlaySound(std::string_view templatePath) {
  if (cSystem::AudioMgr) cSystem::AudioMgr->Play(std::string(templatePath), 0);
}

void cPopup::Open() {
  // Opening twice would repeat the layout, the transition and the sound.
  if (m_bOpen) return;
  if (cSystem::m_WebViewEnable) {
    // A page shows: this popup may not cover it, and goes away without a trace.
    ResetAfterClose();
    AdvanceWebViewHandOff();
    engine::Object::Destroy(&sceneObject());
    if (cSystem::ConnectMgr) cSystem::ConnectMgr->PauseNetwork = false;
    return;
  }
  // A mark left over from an earlier page would make OnFrame close a popup that shows a page
  // straight away.
  cSystem::m_WebViewCloseOk = false;

  // Without a manual height the frame gets MIN_HEIGHT, whatever m_FrameHeight holds.
  float height = MIN_HEIGHT;
  if (IsManualHeightChange) {
    height = m_FrameHeight;
    if (height > 1920 && m_Frame) {
      auto local = m_Frame->LocalPosition();
      // Half of the excess over 1920 goes downwards: a height of 2120 puts the frame at y -100.
      local.y = -((height - 1920) * 0.5f);
      m_Frame->SetLocalPosition(local);
    }
    const float aspect = cSystem::GetTargetAspect().x;
    const float screenHeight = aspect > 0 ? static_cast<float>(engine::Screen::Height()) / aspect : 0;
    // A screen of 2400 pixels with an aspect x of 1.25 gives 1920, so a height above 1820 falls
    // back to 1280.
    if (height > screenHeight - 100) {
      m_FrameHeight = 1280;
      height = 1280;
    }
  }
  const float width = m_FrameWidth;
  if (m_Frame) m_Frame->SetSizeDelta({width, height});
  // Comes after the frame's size is set, since a caption that stretches with the frame would
  // otherwise be measured at its old width.
  FitCaption();
  // The body takes the frame height less a fixed remainder: at MIN_HEIGHT it is exactly
  // DEFAULT_HEIGHT high, and each further unit of frame goes to it. CloseUpEmptyParts may still
  // change the figure, so it has to run before the size is applied.
  float bodyHeight = height - (MIN_HEIGHT - DEFAULT_HEIGHT);
  if (m_CloseUpEmptyParts) CloseUpEmptyParts(bodyHeight);
  if (m_Message.m_Data)
    if (auto* body = dynamic_cast<engine::RectTransform*>(&m_Message.m_Data->transform()))
      body->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, bodyHeight);

  // The label attached to the PopType value names the transition, so a new type needs a label that
  // the state machine knows.
  TransitionFSM(LabeledEnumAttribute::GetLabel(PopType));
  ApplyIcon();
  PlaySound(OPEN_SOUND);
  m_bOpen = true;
}

// Moves caption and body up into the room left by a missing icon or caption, and adds the body's
// rise to its height so that its lower edge stays. With the icon at -100, the caption at -250 and
// a body hanging from its top at -400, a missing icon gives a lift of 150: the caption goes to
// -100, the body to -250, and the body grows by 150.
void cPopup::CloseUpEmptyParts(float& bodyHeight) {
  const auto rectOf = [](const engine::Ref<engine::SceneObject>& object) -> engine::RectTransform* {
    return object ? dynamic_cast<engine::RectTransform*>(&object->transform()) : nullptr;
  };
  const engine::Ref<engine::SceneObject> self(&sceneObject());
  auto* icon = rectOf(SceneObjectExt::Child(self, "Frame/Icon"));
  auto* caption = rectOf(m_Caption.m_Data);
  auto* body = rectOf(m_Message.m_Data);
  auto* close = rectOf(m_CloseButton.m_Data);
  // These three are the reference points of the layout, so without one of them nothing moves. The
  // close button is optional.
  if (!icon || !caption || !body) return;
  // Top edges below the frame's top (negative, design units); the parts hang from the top.
  const auto top = [](const engine::RectTransform& rect) {
    return rect.AnchoredPosition().y + rect.SizeDelta().y * (1 - rect.Pivot().y);
  };
  // The template places are kept from the first run, because later ones find the parts already
  // moved and would add the lift again.
  if (!m_TemplateCaptionY) m_TemplateCaptionY = caption->AnchoredPosition().y;
  if (!m_TemplateBodyY) m_TemplateBodyY = body->AnchoredPosition().y;
  const float captionHalf = caption->SizeDelta().y * (1 - caption->Pivot().y);
  const float bodyAbove = top(*body) - body->AnchoredPosition().y;  // 0 for a body hanging from its top
  const bool hasIcon = IconType != eIconType::None;
  const bool hasCaption = m_Caption.Enabled();
  const float lift = hasIcon ? 0 : icon->AnchoredPosition().y - *m_TemplateCaptionY;
  caption->SetAnchoredPosition({caption->AnchoredPosition().x, *m_TemplateCaptionY + lift});
  float bodyTop = *m_TemplateBodyY + bodyAbove + lift;
  if (!hasCaption) {
    // The body's top takes over the caption's top edge. With the numbers above and a caption 80
    // high with a centred pivot, -250 + 40 + 150 gives -60. The left button's flag counts below
    // because OnOpen shows the close button along with it.
    bodyTop = *m_TemplateCaptionY + captionHalf + lift;
    // Below the close mark's row while the mark shows: a wide line would run under it.
    if (close && (m_VisibleCloseButton || m_VisibleLeftButton))
      bodyTop = std::min(bodyTop, close->AnchoredPosition().y - close->SizeDelta().y * 0.5f);
  }
  // Measured from top edge to top edge: from -400 to -60 is a rise of 340, which goes into both
  // the place and the height.
  const float moved = bodyTop - (*m_TemplateBodyY + bodyAbove);
  body->SetAnchoredPosition({body->AnchoredPosition().x, *m_TemplateBodyY + moved});
  bodyHeight += moved;
}

// None and values outside the list have no sprite. ApplyIcon hides the icon for None and otherwise
// leaves the picture as it is.
std::optional<std::string_view> cPopup::IconSpriteName(eIconType type) {
  switch (type) {
    case eIconType::News:
    case eIconType::Support:
      return "news";
    case eIconType::Repair:
      return "Wrench";
    case eIconType::Config:
    case eIconType::Settings:
      return "Settings";
    case eIconType::Badge:
      return "Badge";
    case eIconType::Notebook:
      return "Notebook";
    case eIconType::Pie_chart:
      return "Pie chart";
    case eIconType::Question:
      return "Question";
    case eIconType::Question1:
      return "Question1";
    case eIconType::Tag:
      return "Tag";
    case eIconType::Earphones_microphone:
      return "Earphones microphone";
    case eIconType::Document:
      return "Document";
    case eIconType::Bubbles:
      return "Bubbles";
    case eIconType::None:
      break;
  }
  return std::nullopt;
}

void cPopup::ApplyIcon() {
  auto icon = SceneObjectExt::Child(engine::Ref<engine::SceneObject>(&sceneObject()), "Frame/Icon");
  if (!icon) return;
  // Switched on first, because an earlier opening without an icon may have left it off.
  icon->SetActive(true);
  auto image = icon->GetComponent<engine::Image>();
  if (IconType == eIconType::None) {
    icon->SetActive(false);
  } else if (auto name = IconSpriteName(IconType); name && image) {
    image->SetSprite(GetAtlasSprite(ICON_ATLAS_PATH, *name));
  }
  // The picture takes its own size, and the scale keeps the height the template gave it.
  auto* rect = dynamic_cast<engine::RectTransform*>(&icon->transform());
  if (!rect || !image) return;
  const float before = rect->GetRect().height;
  image->SetNativeSize();
  const float after = rect->GetRect().height;
  // A height of 120 before and 240 after gives a scale of 0.5. The test on the new height keeps
  // the division away from zero.
  if (before != after && after > 0) {
    const float scale = before / after;
    rect->SetLocalScale({scale, scale, scale});
  }
}

// Only starts the closing. m_bOpen goes false at once, which stops a second Close and lets Click
// ignore late taps on an auto-close popup; the listeners have their turn in OnClose and OnClosed.
void cPopup::Close() {
  if (!m_bOpen) return;
  TransitionFSM("SWITCH_1");
  m_bOpen = false;
  if (animator) animator->SetTrigger("Close");
  PlaySound(CLOSE_SOUND);
}

void cPopup::InitPopup() {
  if (m_CanvasGroup) m_CanvasGroup->SetAlpha(0);
}

cPopup::cButtonInfo& cPopup::ButtonOf(eLeftRight type) {
  switch (type) {
    case eLeftRight::Right:
      return m_RightButton;
    case eLeftRight::Close:
      return m_CloseButton;
    case eLeftRight::Left:
      break;
  }
  return m_LeftButton;
}

void cPopup::OnOpen() {
  if (m_VisibleLeftButton) {
    m_VisibleCloseButton = true;
    // Closing by the close button then acts as the left button. One forwarder only, so a popup
    // opened again does not run the left listeners twice.
    m_CloseButton.m_OnClick.Remove(m_CloseForwardId);
    m_CloseForwardId = m_CloseButton.m_OnClick.Add([this] { m_LeftButton.m_OnClick.Invoke(); });
  }
  m_LeftButton.SetEnabled(m_VisibleLeftButton);
  m_RightButton.SetEnabled(m_VisibleRightButton);
  m_CloseButton.SetEnabled(m_VisibleCloseButton);
  // The flags are used up once applied: a button hidden for this opening shows at the next one
  // unless it is hidden again.
  m_VisibleLeftButton = m_VisibleRightButton = m_VisibleCloseButton = true;
  RunOnce(m_ActionEvent[static_cast<std::size_t>(eActionEventType::Open)]);
}

void cPopup::OnOpend() { RunOnce(m_ActionEvent[static_cast<std::size_t>(eActionEventType::Opened)]); }

void cPopup::OnClose() { RunOnce(m_ActionEvent[static_cast<std::size_t>(eActionEventType::Close)]); }

// The answer's listeners run first, while the popup still has the size and type of this opening.
// The Closed list runs after the reset, so sizes it sets are not wiped. Destruction comes last, as
// the steps before it still use the object.
void cPopup::OnClosed() {
  if (m_AutoClose) ButtonOf(m_ClickType).m_OnClick.Invoke();
  ResetAfterClose();
  AdvanceWebViewHandOff();
  RunOnce(m_ActionEvent[static_cast<std::size_t>(eActionEventType::Closed)]);
  if (m_AutoDestroy) engine::Object::Destroy(&sceneObject());
}

namespace {
void Click(cPopup& popup, cPopup::eLeftRight type, cListenerList& listeners) {
  // The first answer holds: a tap on a popup that is already closing (its listeners run in
  // OnClosed) must not swap that answer for another, or lose both.
  if (popup.IsAutoClose() && !popup.IsOpen()) return;
  // Stored before Close, because OnClosed picks the button whose listeners it runs by this value.
  popup.m_ClickType = type;
  if (popup.IsAutoClose()) {
    popup.Close();  // the listeners run in OnClosed
  } else {
    // Without auto-close the popup stays open, and a further tap runs the listeners again.
    listeners.Invoke();
  }
}
}  // namespace

void cPopup::OnClick_LeftButton() { Click(*this, eLeftRight::Left, m_LeftButton.m_OnClick); }
void cPopup::OnClick_RightButton() { Click(*this, eLeftRight::Right, m_RightButton.m_OnClick); }
void cPopup::OnClick_CloseButton() { Click(*this, eLeftRight::Close, m_CloseButton.m_OnClick); }

void cPopup::OnFrame() {
  // Only a popup that shows a page goes with it: a question opened beside the page (a failed login
  // that ends the app, say) still waits for its answer.
  if (m_bOpen && cSystem::m_WebViewCloseOk && !m_WavViewURL.empty()) Close();
}

// ---- In-popup web page -----------------------------------------------------------------------

void cPopup::OnShowWebView(engine::Ref<engine::SceneObject> obj) {
  if (m_WavViewURL.empty()) return;
  bool first = false;
  // The host object is shared through cSystem and kept across scenes, so it is created only when
  // there is none. The first flag then tells a fresh view, which gets the URL, from an existing
  // one that is just shown again.
  if (!cSystem::m_WavViewObj) {
    auto host = engine::SceneObject::Create(std::string(WABVIEW_POPUP_OBJECT_NAME));
    host->KeepAcrossScenes();
    cSystem::m_WavViewObj = host;
    first = true;
  }
  auto controller = cSystem::m_WavViewObj->GetComponent<cWebViewController2>();
  if (!controller) controller = cSystem::m_WavViewObj->AddComponent<cWebViewController2>();
  // The margins go in before the view is shown; without a rect they are left as they are.
  if (obj)
    if (auto* rect = dynamic_cast<engine::RectTransform*>(&obj->transform()))
      controller->SetMargins(WebViewBridge::MarginsFromRect(*rect));
  if (first) {
    controller->Show(m_WavViewURL);
  } else {
    controller->SetMarginsWebView();
    controller->SetVisibilityWebView(true);
    controller->OnChangeWebview();
  }
}

void cPopup::OnHideWabViewPopUp(engine::Ref<engine::SceneObject>) {
  if (!cSystem::m_WavViewObj) return;
  if (auto controller = cSystem::m_WavViewObj->GetComponent<cWebViewController2>()) controller->CloseWebView();
  // Ends a wait that is still running, so that hiding twice leaves one routine.
  StopRoutine(m_HideRoutine);
  m_HideRoutine = PlayRoutine([this] {
    // Checked again until the shared mark allows the closing; false keeps the wait going and true
    // ends it. The mark is taken back before Close, and if OnFrame has closed the popup already,
    // Close returns at its m_bOpen test.
    if (!cSystem::m_WebViewCloseOk) return false;
    cSystem::m_WebViewCloseOk = false;
    Close();
    m_HideRoutine = ROUTINE_ID_NONE;
    return true;
  });
}

// ---- Editor validation -----------------------------------------------------------------------

void cPopup::OnEditCheck() {
  // Brings a height set in the editor into the range from MIN_HEIGHT to MAX_HEIGHT before the
  // frame takes it. The steps below carry the stored flags and texts over to the objects, so the
  // edit shows at once.
  m_FrameHeight = std::clamp(m_FrameHeight, MIN_HEIGHT, MAX_HEIGHT);
  if (m_Frame) m_Frame->SetSizeDelta({m_FrameWidth, m_FrameHeight});
  m_Caption.SwitchEnabled();
  m_LeftButton.SwitchEnabled();
  m_RightButton.SwitchEnabled();
  m_CloseButton.SwitchEnabled();
  SetCaptionMessage(m_Caption.m_Text);
  SetLeftButtonMessage(m_LeftButton.m_Text);
  SetRightButtonMessage(m_RightButton.m_Text);
  WireButtons();
}
