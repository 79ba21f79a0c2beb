#include "app/actions/LookActions.h"

#include "engine/anim/Tween.h"
#include "engine/render/Material.h"

using engine::Color;
using engine::Ref;
using engine::SceneObject;

ZEFRA_TYPE(UiShadowSetColor, engine::Action) {
  type.Field("sceneObject", &UiShadowSetColor::sceneObject)
      .Field("color", &UiShadowSetColor::color)
      .Field("red", &UiShadowSetColor::red)
      .Field("green", &UiShadowSetColor::green)
      .Field("blue", &UiShadowSetColor::blue)
      .Field("alpha", &UiShadowSetColor::alpha)
      .Field("resetOnExit", &UiShadowSetColor::resetOnExit)
      .Field("everyFrame", &UiShadowSetColor::everyFrame);
}
ZEFRA_TYPE(TweenColorToUiGraphic, engine::TweenAction) {
  type.Field("sceneObject", &TweenColorToUiGraphic::sceneObject)
      .Field("id", &TweenColorToUiGraphic::id)
      .Field("transformColor", &TweenColorToUiGraphic::transformColor)
      .Field("vectorColor", &TweenColorToUiGraphic::vectorColor)
      .Field("time", &TweenColorToUiGraphic::time)
      .Field("delay", &TweenColorToUiGraphic::delay)
      .Field("easeType", &TweenColorToUiGraphic::easeType)
      .Field("loopType", &TweenColorToUiGraphic::loopType);
}
ZEFRA_TYPE(UiGraphicAnimateColor, engine::EaseAction) {
  type.Field("sceneObject", &UiGraphicAnimateColor::sceneObject)
      .Field("fromValue", &UiGraphicAnimateColor::fromValue)
      .Field("toValue", &UiGraphicAnimateColor::toValue);
}
ZEFRA_TYPE(VQX_CameraAnimateOrthographicSize, engine::EaseAction) {
  type.Field("sceneObject", &VQX_CameraAnimateOrthographicSize::sceneObject)
      .Field("fromValue", &VQX_CameraAnimateOrthographicSize::fromValue)
      .Field("toValue", &VQX_CameraAnimateOrthographicSize::toValue);
}
ZEFRA_TYPE(YRD_ChangeMaterialTextures, engine::Action) {
  type.Field("material", &YRD_ChangeMaterialTextures::material).Field("texture", &YRD_ChangeMaterialTextures::texture);
}
ZEFRA_TYPE(VQX_GetCameraOrthographicSize, engine::Action) {
  type.Field("sceneObject", &VQX_GetCameraOrthographicSize::sceneObject)
      .Field("value", &VQX_GetCameraOrthographicSize::value)
      .Field("everyFrame", &VQX_GetCameraOrthographicSize::everyFrame);
}

// ---- UiShadowSetColor ---------------------------------------------------------------------------

void UiShadowSetColor::Reset() {
  sceneObject = engine::FsmOwnerDefault{};
  color.Clear();
  red.Clear();
  green.Clear();
  blue.Clear();
  alpha.Clear();
  resetOnExit.Clear();
  everyFrame = false;
}

void UiShadowSetColor::OnEnter() {
  if (Ref<SceneObject> object = sceneObject.Get(*this)) _component = object->GetComponent<engine::Shadow>();
  if (resetOnExit.Get() && _component) _originalColor = _component->EffectColor();
  DoSetColorValue();
  if (!everyFrame) Finish();
}

void UiShadowSetColor::DoSetColorValue() {
  if (!_component) return;
  Color c = color.IsNone() ? _component->EffectColor() : color.Get();
  if (!red.IsNone()) c.r = red.Get();
  if (!green.IsNone()) c.g = green.Get();
  if (!blue.IsNone()) c.b = blue.Get();
  if (!alpha.IsNone()) c.a = alpha.Get();
  _component->SetEffectColor(c);
}

void UiShadowSetColor::OnUpdate() { DoSetColorValue(); }

void UiShadowSetColor::OnExit() {
  if (_component && resetOnExit.Get()) _component->SetEffectColor(_originalColor);
}

// ---- TweenColorToUiGraphic ----------------------------------------------------------------------

void TweenColorToUiGraphic::Reset() {
  TweenAction::Reset();
  sceneObject = engine::FsmOwnerDefault{};
  id.Clear();
  transformColor.Clear();
  vectorColor.Clear();
  time = 1.0f;
  delay = 0.0f;
  easeType = engine::EaseType::Linear;
  loopType = engine::LoopType::None;
}

Color TweenColorToUiGraphic::TargetColor() const {
  Color c = vectorColor.IsNone() ? Color{0, 0, 0, 1} : vectorColor.Get();
  if (Ref<SceneObject> other = transformColor.Get())
    if (auto graphic = other->GetComponent<engine::Graphic>()) {
      const Color g = graphic->GetColor();
      c = Color{g.r + c.r, g.g + c.g, g.b + c.b, g.a + c.a};
    }
  return c;
}

void TweenColorToUiGraphic::OnEnter() {
  OnEnterTween(sceneObject);
  if (loopType != engine::LoopType::None) SetLooping(true);
  DoTween();
}

void TweenColorToUiGraphic::DoTween() {
  Ref<SceneObject> object = sceneObject.Get(*this);
  if (!object) return;
  animationType = "color";
  engine::TweenParams params;
  params.Set("color", engine::Value(TargetColor()))
      .Set("name", engine::Value(id.Get()))
      .Set("time", engine::Value(time.IsNone() ? 1.0f : time.Get()))
      .Set("delay", engine::Value(delay.Get()))
      .Set("easetype", easeType)
      .Set("looptype", loopType)
      .Set("oncomplete", engine::Value("TweenOnComplete"))
      .Set("oncompleteparams", engine::Value(animationId))
      .Set("onstart", engine::Value("TweenOnStart"))
      .Set("onstartparams", engine::Value(animationId))
      .Set("includechildren", engine::Value(false))
      .Set("ignoretimescale", engine::Value(realTime.Get()));
  engine::Tweens::ColorTo(*object, params);
}

void TweenColorToUiGraphic::OnExit() {
  if (Ref<SceneObject> object = sceneObject.Get(*this))
    if (auto graphic = object->GetComponent<engine::Graphic>()) graphic->SetColor(TargetColor());
  OnExitTween(sceneObject);
}

// ---- Easing a colour or a size ------------------------------------------------------------------

namespace {
std::vector<float> Channels(Color c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

void UiGraphicAnimateColor::Reset() {
  EaseAction::Reset();
  sceneObject = engine::FsmOwnerDefault{};
  fromValue.Clear();
  toValue.Clear();
}

void UiGraphicAnimateColor::OnEnter() {
  EaseAction::OnEnter();
  if (Ref<SceneObject> object = sceneObject.Get(*this)) _component = object->GetComponent<engine::Graphic>();
  fromFloats = Channels(fromValue.Get());
  toFloats = Channels(toValue.Get());
  resultFloats.assign(4, 0.0f);
  finishInNextStep = false;
}

void UiGraphicAnimateColor::OnUpdate() {
  EaseAction::OnUpdate();
  if (!_component) return;
  Color c = _component->GetColor();
  if (isRunning && resultFloats.size() == 4)
    c = Color{resultFloats[0], resultFloats[1], resultFloats[2], resultFloats[3]};
  if (finishInNextStep) {
    Finish();
    SendEvent(finishEvent);
  } else if (finishAction) {
    c = reverse.Get() ? fromValue.Get() : toValue.Get();
    finishInNextStep = true;
  }
  _component->SetColor(c);
}

void UiGraphicAnimateColor::OnExit() {}

void VQX_CameraAnimateOrthographicSize::Reset() {
  EaseAction::Reset();
  sceneObject = engine::FsmOwnerDefault{};
  fromValue.Clear();
  toValue.Clear();
}

void VQX_CameraAnimateOrthographicSize::OnEnter() {
  EaseAction::OnEnter();
  if (Ref<SceneObject> object = sceneObject.Get(*this)) m_Component = object->GetComponent<engine::Camera>();
  fromFloats = {fromValue.Get()};
  toFloats = {toValue.Get()};
  resultFloats.assign(1, 0.0f);
  m_FinishInNextStep = false;
}

void VQX_CameraAnimateOrthographicSize::OnUpdate() {
  EaseAction::OnUpdate();
  if (!m_Component) return;
  float size = m_Component->orthographicSize;
  if (isRunning && !resultFloats.empty()) size = resultFloats[0];
  if (m_FinishInNextStep) {
    Finish();
    SendEvent(finishEvent);
  } else if (finishAction) {
    size = reverse.Get() ? fromValue.Get() : toValue.Get();
    m_FinishInNextStep = true;
  }
  m_Component->orthographicSize = size;
}

void VQX_CameraAnimateOrthographicSize::OnExit() {}

// ---- YRD_ChangeMaterialTextures -----------------------------------------------------------------

void YRD_ChangeMaterialTextures::Reset() {
  material.clear();
  texture.clear();
}

// Entries without a material are passed over: this action has no renderer of its own to fall back on.
void YRD_ChangeMaterialTextures::DoSetMaterialTexture() {
  for (std::size_t i = 0; i < material.size(); ++i) {
    std::shared_ptr<engine::Material> m = material[i].Get();
    if (!m) continue;
    m->SetTexture("_MainTex", i < texture.size() ? texture[i].Get() : nullptr);
    return;
  }
}

void YRD_ChangeMaterialTextures::OnEnter() {
  DoSetMaterialTexture();
  Finish();
}

// ---- VQX_GetCameraOrthographicSize --------------------------------------------------------------

void VQX_GetCameraOrthographicSize::Reset() {
  sceneObject = engine::FsmOwnerDefault{};
  value.Clear();
  everyFrame = false;
}

void VQX_GetCameraOrthographicSize::DoGetOrthographicSize() {
  if (m_Component) value.Set(m_Component->orthographicSize);
}

void VQX_GetCameraOrthographicSize::OnEnter() {
  if (Ref<SceneObject> object = sceneObject.Get(*this)) m_Component = object->GetComponent<engine::Camera>();
  DoGetOrthographicSize();
  if (!everyFrame) Finish();
}

void VQX_GetCameraOrthographicSize::OnUpdate() { DoGetOrthographicSize(); }
