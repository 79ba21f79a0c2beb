#pragma once
// The thirteen tween kinds. One template, cTweenKind<Kind, V>, carries everything they share:
// interpolation, the Set...ToCurrentValue pair, the preset-mode overrides of Play and
// ResetToBeginning, the package callbacks OnUpdateTween / OnCompleteTween and the static Begin.
// A kind supplies only its fields and, as plain members that the template finds by name:
//   V& From(); V& To();            its start and end values
//   V Read() const; void Write(V)  the property (lookups of its target component are cached)
// and, where it differs, Interpolate(factor), PresetFrom() / PresetTo(), WriteStart().
// A missing target component is no error: reading gives a neutral value, writing does nothing.
#include <cmath>
#include <memory>
#include <vector>

#include "app/frame/Geometry.h"
#include "app/ui/cTweener.h"
#include "engine/anim/Tween.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

namespace Library::UI::detail {
template <class V>
V Lerp(const V& a, const V& b, float t) {
  return a + (b - a) * t;
}
// The component cached in `cache`, looked up on the object when the cache is empty.
template <class C>
C* Cached(engine::Ref<C>& cache, const engine::Component& owner) {
  if (!cache) cache = owner.sceneObject().GetComponent<C>();
  return cache.get();
}
}  // namespace Library::UI::detail

template <class Kind, class V>
class cTweenKind : public cTweener {
 public:
  using ValueType = V;

  void OnUpdate(float factor, bool) override { self().Write(self().Interpolate(factor)); }
  void SetStartToCurrentValue() override { self().From() = self().Read(); }
  void SetEndToCurrentValue() override { self().To() = self().Read(); }

  void ResetToBeginning() override {
    cTweener::ResetToBeginning();
    if (!m_bPreset) return;
    self().WriteStart();
    engine::TweenParams table{{"from", self().PresetFrom()},
                              {"to", self().PresetTo()},
                              {"easetype", engine::Value(m_eEaseType)},
                              {"looptype", engine::Value(m_eLoopType)},
                              {"time", engine::Value(m_fDuration)},
                              {"delay", engine::Value(m_fDelay)},
                              {"ignoretimescale", engine::Value(true)},
                              {"onupdate", engine::Value("OnUpdateTween")},
                              {"oncomplete", engine::Value("OnCompleteTween")},
                              // Called on this component only: another tween on the same object
                              // must not receive this one's values.
                              {"onupdatetarget", engine::Value(engine::Ref<cTweener>(this))},
                              {"oncompletetarget", engine::Value(engine::Ref<cTweener>(this))}};
    if (m_PresetTween != 0) engine::Tweens::Stop(m_PresetTween);  // one package run per tween
    m_PresetTween = engine::Tweens::ValueTo(sceneObject(), table);
    engine::Tweens::Pause(sceneObject());
    m_bStart = true;
  }

  void Play(bool forward) override {
    cTweener::Play(forward);
    if (!m_bPreset) return;
    if (!m_bStart) ResetToBeginning();
    engine::Tweens::Resume(sceneObject());
  }

  void OnUpdateTween(V value) { self().Write(value); }
  void OnCompleteTween() {
    if (m_eLoopType != 0) return;
    m_pOnFinished.Invoke();
    SetEnabled(false);
  }

  // Begin for this kind: start = the property's current value, end = target.
  static engine::Ref<Kind> Begin(engine::SceneObject& go, float duration, V target,
                                 engine::LoopType loop = engine::LoopType::None) {
    auto tween = cTweener::Begin<Kind>(go, duration, loop);
    tween->From() = tween->Read();
    tween->To() = target;
    Finish(*tween, duration);
    return tween;
  }

  // Defaults that a kind may shadow.
  V Interpolate(float factor) { return Library::UI::detail::Lerp(self().From(), self().To(), ClampFactor(factor)); }
  engine::Value PresetFrom() { return engine::Value(self().From()); }
  engine::Value PresetTo() { return engine::Value(self().To()); }
  void WriteStart() { self().Write(self().From()); }

 protected:
  // A preset run that is cut short by disabling ends with it; the next Play sets up a new one.
  void OnDeactivate() override {
    cTweener::OnDeactivate();
    if (m_PresetTween != 0) engine::Tweens::Stop(m_PresetTween);
    m_PresetTween = 0;
  }
  static void Finish(Kind& tween, float duration) {
    if (duration > 0) return;
    tween.Animation(1, true);
    tween.SetEnabled(false);
  }

 private:
  engine::TweenId m_PresetTween = 0;
  Kind& self() { return static_cast<Kind&>(*this); }
};

class cTweenAlpha : public cTweenKind<cTweenAlpha, float> {
  ZEFRA_OBJECT(cTweenAlpha)
  float m_fFrom = 1, m_fTo = 1;
  mutable engine::Ref<engine::Graphic> m_pGraphic;

  float& From() { return m_fFrom; }
  float& To() { return m_fTo; }
  // The graphic's alpha; without a graphic the canvas group's; 0 with neither.
  float Read() const;
  void Write(float alpha);
  void SetStartToEnd(float start, float end) { m_fFrom = start, m_fTo = end; }
};

// A sprite from a list, by index; an index outside the list is clamped to it.
class cTweenAnime : public cTweenKind<cTweenAnime, int> {
  ZEFRA_OBJECT(cTweenAnime)
  std::vector<std::shared_ptr<engine::Sprite>> m_pSprite;
  bool m_bSpriteFoldout = false;
  int m_nFrom = 0, m_nTo = 0;
  mutable engine::Ref<engine::Image> m_pImage;

  int& From() { return m_nFrom; }
  int& To() { return m_nTo; }
  // The index of the image's sprite in the list; 0 when it is not there.
  int Read() const;
  void Write(int index);
  int Interpolate(float factor) { return static_cast<int>(static_cast<float>(m_nTo - m_nFrom + 0.9999f) * factor); }
  engine::Value PresetFrom() { return engine::Value(m_nFrom); }
  engine::Value PresetTo() { return engine::Value(static_cast<float>(m_nTo) + 0.9999f); }
  void SetStartToCurrentValue() override { m_nFrom = 0; }
  void SetEndToCurrentValue() override { m_nTo = LastIndex(); }
  static engine::Ref<cTweenAnime> Begin(engine::SceneObject& go, float duration, int index);

 protected:
  virtual void OnCreateTween();
  void OnCreate() override { OnCreateTween(); }

 private:
  int LastIndex() const { return m_pSprite.empty() ? 0 : static_cast<int>(m_pSprite.size()) - 1; }
};

// A cell of a sprite sheet of m_Partition.m_X columns and m_Partition.m_Y rows, row by row.
class cTweenAnimeUV : public cTweenKind<cTweenAnimeUV, int> {
  ZEFRA_OBJECT(cTweenAnimeUV)
  Library::Common::Point m_Partition;
  bool m_ReverseReferenceX = false, m_ReverseReferenceY = false;
  int m_nFrom = 0;
  mutable engine::Ref<engine::MeshRenderer> m_pMesh;
  mutable engine::Ref<engine::RawImage> m_pImage;

  int& From() { return m_nFrom; }
  int& To() { return m_nTo; }  // unused: the run always ends on the last cell
  int Read() const;
  void Write(int cell);
  int Interpolate(float factor) { return static_cast<int>(static_cast<float>(Cells() - 1 + 0.9999f) * factor); }
  engine::Value PresetFrom() { return engine::Value(m_nFrom); }
  engine::Value PresetTo() { return engine::Value(static_cast<float>(Cells() - 1) + 0.9999f); }
  void SetStartToCurrentValue() override { m_nFrom = Read(); }
  void SetEndToCurrentValue() override {}
  // Column or row counts below 1 become 1 (as when the settings are edited).
  void OnValidate();
  static engine::Ref<cTweenAnimeUV> Begin(engine::SceneObject& go, float duration, int coordinate);

 private:
  int m_nTo = 0;
  int Columns() const { return m_Partition.m_X < 1 ? 1 : m_Partition.m_X; }
  int Rows() const { return m_Partition.m_Y < 1 ? 1 : m_Partition.m_Y; }
  int Cells() const { return Columns() * Rows(); }
};

class cTweenColor : public cTweenKind<cTweenColor, engine::Color> {
  ZEFRA_OBJECT(cTweenColor)
  engine::Color m_pFrom = engine::Color::White(), m_pTo = engine::Color::White();
  mutable engine::Ref<engine::Graphic> m_pGraphic;
  mutable engine::Ref<engine::SpriteRenderer> m_pSprite;

  engine::Color& From() { return m_pFrom; }
  engine::Color& To() { return m_pTo; }
  engine::Color Read() const;
  void Write(engine::Color c);
};

// Shared by the two camera kinds: a float field of the object's camera.
template <class Kind, float engine::Camera::* Field>
class cTweenCameraValue : public cTweenKind<Kind, float> {
 public:
  float m_fFrom = 45, m_fTo = 45;
  mutable engine::Ref<engine::Camera> m_pCamera;
  float& From() { return m_fFrom; }
  float& To() { return m_fTo; }
  float Read() const {
    auto* c = Library::UI::detail::Cached(m_pCamera, *this);
    return c ? c->*Field : 0.0f;
  }
  void Write(float v) {
    if (auto* c = Library::UI::detail::Cached(m_pCamera, *this)) c->*Field = v;
  }
};
class cTweenFOV : public cTweenCameraValue<cTweenFOV, &engine::Camera::fieldOfView> {
  ZEFRA_OBJECT(cTweenFOV)
};
class cTweenOrthoSize : public cTweenCameraValue<cTweenOrthoSize, &engine::Camera::orthographicSize> {
  ZEFRA_OBJECT(cTweenOrthoSize)
};

class cTweenFilled : public cTweenKind<cTweenFilled, float> {
  ZEFRA_OBJECT(cTweenFilled)
  float m_fFrom = 1, m_fTo = 1;
  mutable engine::Ref<engine::Image> m_pImage;
  float& From() { return m_fFrom; }
  float& To() { return m_fTo; }
  float Read() const;
  void Write(float amount);
  void OnValidate();  // start and end clamped to 0..1
};

// Shared by height and width: one component of the rectangle's size delta.
template <class Kind, int Axis>
class cTweenSize : public cTweenKind<Kind, float> {
 public:
  float m_fFrom = 100, m_fTo = 100;
  float& From() { return m_fFrom; }
  float& To() { return m_fTo; }
  float Read() const {
    auto* rt = dynamic_cast<engine::RectTransform*>(&this->transform());
    if (!rt) return 0;
    return Axis == 0 ? rt->SizeDelta().x : rt->SizeDelta().y;
  }
  void Write(float v) {
    auto* rt = dynamic_cast<engine::RectTransform*>(&this->transform());
    if (!rt) return;
    engine::Vector2 s = rt->SizeDelta();
    (Axis == 0 ? s.x : s.y) = v;
    rt->SetSizeDelta(s);
  }
};
class cTweenHeight : public cTweenSize<cTweenHeight, 1> {
  ZEFRA_OBJECT(cTweenHeight)
};
class cTweenWidth : public cTweenSize<cTweenWidth, 0> {
  ZEFRA_OBJECT(cTweenWidth)
};

class cTweenPosition : public cTweenKind<cTweenPosition, engine::Vector3> {
  ZEFRA_OBJECT(cTweenPosition)
  engine::Vector3 m_vFrom, m_vTo;
  engine::Vector3& From() { return m_vFrom; }
  engine::Vector3& To() { return m_vTo; }
  // The anchored position (with local z) on a rectangle, else the local position.
  engine::Vector3 Read() const;
  void Write(engine::Vector3 p);
  void SetStartToEnd(engine::Vector3 start, engine::Vector3 end) { m_vFrom = start, m_vTo = end; }
  using cTweenKind::Begin;
  static engine::Ref<cTweenPosition> Begin(engine::SceneObject& go, float duration, engine::Vector3 from,
                                           engine::Vector3 to, engine::LoopType loop);
};

class cTweenRotation : public cTweenKind<cTweenRotation, engine::Vector3> {
  ZEFRA_OBJECT(cTweenRotation)
  engine::Vector3 m_vFrom, m_vTo;
  engine::Vector3& From() { return m_vFrom; }
  engine::Vector3& To() { return m_vTo; }
  engine::Vector3 Read() const { return transform().LocalEulerAngles(); }
  void Write(engine::Vector3 e) { transform().SetLocalEulerAngles(e); }
};

class cTweenScale : public cTweenKind<cTweenScale, engine::Vector3> {
  ZEFRA_OBJECT(cTweenScale)
  engine::Vector3 m_vFrom = engine::Vector3::One(), m_vTo = engine::Vector3::One();
  engine::Vector3& From() { return m_vFrom; }
  engine::Vector3& To() { return m_vTo; }
  engine::Vector3 Read() const { return transform().LocalScale(); }
  void Write(engine::Vector3 s) { transform().SetLocalScale(s); }
};

// The texture offset of the mesh renderer's materials, else the raw image's UV position. In curve
// mode the run ends at m_Direction; m_To is the end of a preset run only.
class cTweenScrollUV : public cTweenKind<cTweenScrollUV, engine::Vector2> {
  ZEFRA_OBJECT(cTweenScrollUV)
  Library::Common::Point m_Direction;
  engine::Vector2 m_From, m_To;
  mutable engine::Ref<engine::RawImage> m_pImage;
  mutable engine::Ref<engine::MeshRenderer> m_pMesh;
  engine::Vector2& From() { return m_From; }
  engine::Vector2& To() { return m_To; }
  engine::Vector2 Read() const;
  void Write(engine::Vector2 offset);
  engine::Vector2 Interpolate(float factor) {
    const engine::Vector2 end{static_cast<float>(m_Direction.m_X), static_cast<float>(m_Direction.m_Y)};
    return Library::UI::detail::Lerp(m_From, end, ClampFactor(factor));
  }
  void SetDirection(engine::Vector2 dir) {
    m_Direction = Library::Common::Point(static_cast<int>(dir.x), static_cast<int>(dir.y));
  }
};
