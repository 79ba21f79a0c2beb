#pragma once
// Actions that change how things look: the colour of an interface shadow, tweened and eased colours
// of an interface graphic, textures of materials, and a camera's orthographic size.
#include <vector>

#include "engine/anim/Ease.h"
#include "engine/fsm/ActionBases.h"
#include "engine/render/Camera.h"
#include "engine/ui/Effects.h"
#include "engine/ui/Graphic.h"

// Sets the shadow effect's colour: `color` (or the current colour when none) with each given
// channel replacing its own; with resetOnExit the colour from entry time returns on exit.
class UiShadowSetColor : public engine::Action {
  ZEFRA_OBJECT(UiShadowSetColor)
  engine::FsmOwnerDefault sceneObject;
  engine::FsmColor color;
  engine::FsmFloat red, green, blue, alpha;
  engine::FsmBool resetOnExit;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;
  void DoSetColorValue();

  engine::Ref<engine::Shadow> _component;
  engine::Color _originalColor;
};

// Tweens the graphic's colour to `vectorColor` (black when none), plus the colour of
// `transformColor`'s graphic when given. The end colour is in place once the state is left.
class TweenColorToUiGraphic : public engine::TweenAction {
  ZEFRA_OBJECT(TweenColorToUiGraphic)
  engine::FsmOwnerDefault sceneObject;
  engine::FsmString id;
  engine::FsmObject transformColor;
  engine::FsmColor vectorColor;
  engine::FsmFloat time = 1.0f;   // seconds
  engine::FsmFloat delay = 0.0f;  // seconds
  engine::EaseType easeType = engine::EaseType::Linear;
  engine::LoopType loopType = engine::LoopType::None;

  void Reset() override;
  void OnEnter() override;
  void OnExit() override;
  void DoTween();

 private:
  engine::Color TargetColor() const;
};

// Eases the graphic's colour from `fromValue` to `toValue`; writes the exact end colour in the frame
// the easing ends, then finishes and sends finishEvent one frame later.
class UiGraphicAnimateColor : public engine::EaseAction {
  ZEFRA_OBJECT(UiGraphicAnimateColor)
  engine::FsmOwnerDefault sceneObject;
  engine::FsmColor fromValue;
  engine::FsmColor toValue;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;

  engine::Ref<engine::Graphic> _component;
  bool finishInNextStep = false;
};

// The same for a camera's orthographic size.
class VQX_CameraAnimateOrthographicSize : public engine::EaseAction {
  ZEFRA_OBJECT(VQX_CameraAnimateOrthographicSize)
  engine::FsmOwnerDefault sceneObject;
  engine::FsmFloat fromValue;
  engine::FsmFloat toValue;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;

  engine::Ref<engine::Camera> m_Component;
  bool m_FinishInNextStep = false;
};

// Puts texture i into "_MainTex" of the first material entry i that holds a material; only that one.
class YRD_ChangeMaterialTextures : public engine::Action {
  ZEFRA_OBJECT(YRD_ChangeMaterialTextures)
  std::vector<engine::FsmMaterial> material;
  std::vector<engine::FsmTexture> texture;  // by index; a missing entry is no texture

  void Reset() override;
  void OnEnter() override;
  void DoSetMaterialTexture();
};

class VQX_GetCameraOrthographicSize : public engine::Action {
  ZEFRA_OBJECT(VQX_GetCameraOrthographicSize)
  engine::FsmOwnerDefault sceneObject;
  engine::FsmFloat value;  // receives the size
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void DoGetOrthographicSize();

  engine::Ref<engine::Camera> m_Component;
};
