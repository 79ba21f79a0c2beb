#include "app/actions/FadePopupActions.h"

#include "app/frame/SceneObjectExt.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cFade.h"
#include "app/scenes/cScene.h"
#include "app/scenes/cSceneController.h"
#include "app/storage/cTemplateFactory.h"
#include "engine/core/Asset.h"
#include "engine/core/Template.h"

using engine::Ref;
using engine::SceneObject;

ZEFRA_TYPE(VQX_FadeBase, engine::Action) {
  type.Field("sceneObject", &VQX_FadeBase::sceneObject)
      .Field("fadeColor", &VQX_FadeBase::fadeColor)
      .Field("time", &VQX_FadeBase::time)
      .Field("delay", &VQX_FadeBase::delay)
      .Field("easeType", &VQX_FadeBase::easeType)
      .Field("finishEvent", &VQX_FadeBase::finishEvent);
}
ZEFRA_TYPE(VQX_FadeOut, VQX_FadeBase) {}
ZEFRA_TYPE(VQX_FadeIn, VQX_FadeBase) {}
ZEFRA_TYPE(VQX_OpenPopup, engine::Action) {
  type.Field("isMoment", &VQX_OpenPopup::isMoment)
      .Field("height", &VQX_OpenPopup::height)
      .Field("autoResizeHeight", &VQX_OpenPopup::autoResizeHeight)
      .Field("enableCaption", &VQX_OpenPopup::enableCaption)
      .Field("caption", &VQX_OpenPopup::caption)
      .Field("enableBody", &VQX_OpenPopup::enableBody)
      .Field("body", &VQX_OpenPopup::body)
      .Field("visibleLeftButton", &VQX_OpenPopup::visibleLeftButton)
      .Field("leftButtonText", &VQX_OpenPopup::leftButtonText)
      .Field("leftButtonEventTarget", &VQX_OpenPopup::leftButtonEventTarget)
      .Field("leftButtonEvent", &VQX_OpenPopup::leftButtonEvent)
      .Field("visibleRightButton", &VQX_OpenPopup::visibleRightButton)
      .Field("rightButtonText", &VQX_OpenPopup::rightButtonText)
      .Field("rightButtonEventTarget", &VQX_OpenPopup::rightButtonEventTarget)
      .Field("rightButtonEvent", &VQX_OpenPopup::rightButtonEvent)
      .Field("visibleCloseButton", &VQX_OpenPopup::visibleCloseButton)
      .Field("closeButtonEventTarget", &VQX_OpenPopup::closeButtonEventTarget)
      .Field("closeButtonEvent", &VQX_OpenPopup::closeButtonEvent);
}

namespace {

constexpr std::string_view kFadeTemplate = "Template/UI/Fade";

// A callback that sends the event to the action's own machine while the action still exists.
std::function<void()> Sender(engine::Action& action, const engine::FsmEvent& event) {
  return [self = Ref<engine::Action>(&action), event] {
    if (self && self->HasMachine()) self->SendEvent(event);
  };
}

}  // namespace

// ---- Fades --------------------------------------------------------------------------------------

void VQX_FadeBase::Reset() {
  sceneObject.Clear();
  fadeColor.Clear();
  time = 0.5f;
  delay = 0.0f;
  easeType = engine::EaseType::Linear;
  finishEvent = engine::FsmEvent();
}

bool VQX_FadeBase::Start(const Ref<SceneObject>& object, bool fadeOut) {
  if (!object) return false;
  auto fade = object->GetComponent<cFade>();
  if (!fade) return false;
  // A colour bound to nothing reads as 0: black, as a graph without a colour expects.
  fade->SetFadeColor(fadeColor.IsNone() ? engine::Color{0, 0, 0, 0} : fadeColor.Get());
  fade->Set_fTime(time.Get());
  fade->SetDelay(delay.Get());
  fade->SetEaseType(easeType);
  if (fadeOut) {
    fade->ClearFadeOutCompleteEvent();
    fade->AttachFadeOutCompleteEvent(Sender(*this, finishEvent));
    fade->FadeOut();
  } else {
    fade->ClearFadeInCompleteEvent();
    fade->AttachFadeInCompleteEvent(Sender(*this, finishEvent));
    fade->FadeIn();
  }
  return true;
}

void VQX_FadeOut::OnEnter() {
  Ref<SceneObject> object = sceneObject.Get();
  if (!object && engine::Resources::Exists(kFadeTemplate)) {
    if (auto original = engine::Resources::Load<engine::Template>(kFadeTemplate)) {
      Ref<SceneObject> copy =
          cSystem::TemplateFty ? cSystem::TemplateFty->Create(original) : SceneObject::Instantiate(*original);
      object = SceneObjectExt::Child(copy, "Image");
    }
  }
  if (Start(object, true)) Finish();
}

void VQX_FadeIn::OnEnter() {
  if (Start(sceneObject.Get(), false)) Finish();
}

// ---- Popup --------------------------------------------------------------------------------------

void VQX_OpenPopup::Reset() {
  isMoment = cPopup::ePopType::ScaleFade;
  height = cPopup::MIN_HEIGHT;
  autoResizeHeight = false;
  enableCaption = true;
  caption = std::string();
  enableBody = true;
  body = std::string();
  visibleLeftButton = true;
  leftButtonText = std::string("Yes!");
  leftButtonEventTarget = engine::FsmEventTarget();
  leftButtonEvent = engine::FsmEvent();
  visibleRightButton = true;
  rightButtonText = std::string("No...");
  rightButtonEventTarget = engine::FsmEventTarget();
  rightButtonEvent = engine::FsmEvent();
  visibleCloseButton = true;
  closeButtonEventTarget = engine::FsmEventTarget();
  closeButtonEvent = engine::FsmEvent();
}

void VQX_OpenPopup::OnEnter() {
  if (!cSystem::SceneCtrl || !cSystem::SceneCtrl->Scene) return;
  Ref<cPopup> popup = cSystem::SceneCtrl->Scene->CreateGeneralPurposePopup();
  if (!popup) return;
  popup->PopType = isMoment;
  popup->IsManualHeightChange = !autoResizeHeight.Get();
  popup->SetFrameHeight(height.Get());
  popup->ActivateCaption(enableCaption.Get());
  popup->ActivateBody(enableBody.Get());
  popup->SetVisibleLeftButton(visibleLeftButton.Get());
  popup->SetVisibleRightButton(visibleRightButton.Get());
  popup->SetVisibleCloseButton(visibleCloseButton.Get());
  popup->SetCaptionMessage(caption.Get());
  popup->SetBodyMessage(body.Get());
  popup->SetLeftButtonMessage(leftButtonText.Get());
  popup->SetRightButtonMessage(rightButtonText.Get());
  popup->ClearLeftButtonEvent();
  popup->ClearRightButtonEvent();
  popup->ClearCloseButtonEvent();
  popup->SetLeftButtonEvent(Sender(*this, leftButtonEvent));
  popup->SetRightButtonEvent(Sender(*this, rightButtonEvent));
  popup->SetCloseButtonEvent(Sender(*this, closeButtonEvent));
  popup->Open();
  Finish();
}
