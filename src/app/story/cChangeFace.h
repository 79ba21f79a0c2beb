#pragma once
// The character's face: expression cross-fades, random blinks and lip movement while a text is read,
// all through the blend shapes of the face mesh. Shapes are named "BS.nuvia00" + f + "_" + f + "_" + m
// (f the expression, m the mouth: "BS.nuvia001_1_1" is Normal's base face); a shape the mesh lacks is
// skipped by every operation. Weights are 0..100.
//
// It sits on the character model's root object beside its animator. The home scene changes the
// expression and receives the end of one-shot animations through OnEndAnimation (Links.EndAnimation,
// else the operation of that name on goHome's cSceneHome); the scenario player starts the lips with
// MouthChangeStart, stops them with mouth_stop_flag and clears the face with InitFaceAll.
//
// Shapes add up: an expression's base (m 1) and closed-eyes (m 2) shapes are whole faces that the
// blink cross-fades; the vowels and the closed mouth (m 3..8) move only the mouth and lie over
// either, so the lips never fade the expression out beneath them.
//
// Per frame: OnFrame runs the mouth pulse, the fade colour, the arming of the blink timer, the
// expression cross-fade and the lip weights (by frame, not by time: a vowel rises 30 a frame to its
// top of 80); OnLateFrame runs the blink (close over 0.1 s, hold 0.05 to 0.08 s, open over 0.1 s).
// Blinks are chosen by a routine every `interval` seconds when a random draw exceeds `threshold`.
//
// It also carries the six alpha-fade events of the screen fade's design, answered by the tween
// callbacks FadeIn_OnStart .. FadeOut_OnComplete; it starts no fade itself. Main thread only.
#include <functional>
#include <string>

#include "app/frame/Timer.h"
#include "app/frame/cBehaviourEx.h"
#include "app/ui/cFadeEvents.h"
#include "engine/anim/Ease.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace engine {
class SkinnedMeshRenderer;
class Graphic;
class SceneObject;
}  // namespace engine

class cChangeFace : public cBehaviourEx, public cFadeEvents {
  ZEFRA_OBJECT(cChangeFace)

  enum class eFaceType { Normal = 1, Happy = 2, Sad = 3, Angry = 4, Surprised = 5, Tinging = 6 };
  enum class eMouthType { normal = 1, me = 2, a = 3, i = 4, u = 5, e = 6, o = 7, x = 8 };
  enum class eBlinkStatus { Close = 0, HalfClose = 1, Open = 2 };
  enum class eFadeMode { FadeIn = 0, FadeOut = 1 };

  static constexpr float MOUTH_TIME = 0.12f;      // seconds between two mouth shapes
  static constexpr float KEEP_TIME = 0.1f;        // fall time of the mouth pulse
  static constexpr int kFastestMessageSpeed = 5;  // the reader's speed that shows a whole text at once

  // The face mesh. When the scene data leaves it unset (a model made from a file carries no fields),
  // the first skinned mesh below the object named "Face" is taken at creation.
  engine::Ref<engine::SkinnedMeshRenderer> ref_SMR_FACE;
  engine::Ref<engine::SceneObject> goHome;  // the home scene's object

  eFaceType m_FaceType = eFaceType::Normal;
  eFaceType m_FaceTypePre = eFaceType::Normal;
  float m_FaceuValue = 0;
  float m_FaceuValuePre = 0;
  Timer m_ChangeFaceTimer;
  bool m_ChangeFaceFlag = false;

  bool isBlinkActive = true;
  bool isBlink = false;
  eBlinkStatus eyeStatus = eBlinkStatus::Close;
  float ratio_Close = 100;
  float ratio_HalfClose = 20;
  float ratio_Open = 0;
  float threshold = 0.3f;  // a blink starts when the draw in [0, 1] is above it
  float interval = 3;      // seconds between two draws
  bool timerStarted = false;
  Timer m_ChangeBlinkTimer;

  eMouthType prev_mouth = eMouthType::normal;
  bool mouth_stop_flag = false;
  bool m_fMouthRoutine = false;
  bool m_MouthResetFlag = false;
  eFaceType m_AddFaceType = eFaceType::Normal;
  eMouthType m_AddMouthType = eMouthType::normal;
  float m_AddFaceValue = 0;
  eFaceType m_SubFaceType = eFaceType::Normal;
  eMouthType m_SubMouthType = eMouthType::normal;
  float m_SubFaceValue = 0;
  int isKeepFace = 0;       // mouth pulse: 0 none, 1 rising, 2 falling
  int isKeepFaceDebug = 0;  // not 0: the pulse is suspended
  Timer m_ChangeMouthTimer;
  float mouth_type_value = 0;

  // Fade part.
  float m_AwakeAlpha = 1;
  engine::EaseType m_EaseType = engine::EaseType::Linear;
  float m_Time = 0.5f;
  float m_Delay = 0;
  float m_fNow = 0;
  float m_fTo = 0;
  bool IsFadeInFinish = false;
  bool IsFadeOutFinish = false;
  eFadeMode FadeMode = eFadeMode::FadeIn;
  engine::Color FadeColor = engine::Color::White();

  // Calls into the home, which lives in a later folder and sets them at its start-up.
  struct cLinks {
    // The end of a one-shot animation, told to the home scene on `home` (goHome).
    std::function<void(engine::SceneObject& home)> EndAnimation;
  };
  static inline cLinks Links;

  void SetCangeFace(eFaceType type);
  void InitFaceAll();
  void MouthChangeStart(const std::string& text);
  void OnEndAnimation();
  void SetCloseEyes();
  void SetOpenEyes();
  void SetHalfCloseEyes();
  void ResetTimer() { timerStarted = false; }

  // The index of a shape of this face mesh, -1 when it has none (or there is no mesh).
  int GetBlendShapeIndex(eFaceType face, eMouthType mouth) const;
  float GetWeight(eFaceType face, eMouthType mouth) const;
  static std::string ShapeName(eFaceType face, eMouthType mouth);

  // Fade part.
  float Alpha() const;  // the graphic's alpha, 0 without graphic
  void Set_fTime(float seconds) { m_Time = seconds; }
  void ForceFadeFinish();
  void FadeIn_OnStart();
  void FadeIn_OnUpdate(float value);
  void FadeIn_OnComplete();
  void FadeOut_OnStart();
  void FadeOut_OnUpdate(float value);
  void FadeOut_OnComplete();

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnLateFrame() override;

 private:
  void SetWeight(eFaceType face, eMouthType mouth, float weight);
  void MouthPulse();
  void Blink();
  void ChangeMouth();
  void ResetMouth();
  void FinishCrossFade();
  engine::Routine BlinkChooser();
  engine::Routine LipTicks();
  float Random01();

  engine::Ref<engine::Graphic> m_pGraphic;
  engine::RoutineHandle routine;  // the blink chooser, started again at each activation
  engine::RoutineHandle m_MouthRoutine;
  bool m_Started = false;  // the first frame has run
};

namespace engine {
template <>
struct EnumNames<cChangeFace::eFaceType> {
  static constexpr EnumName list[] = {{"Normal", 1}, {"Happy", 2},     {"Sad", 3},
                                      {"Angry", 4},  {"Surprised", 5}, {"Tinging", 6}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<cChangeFace::eFadeMode> {
  static constexpr EnumName list[] = {{"FadeIn", 0}, {"FadeOut", 1}};
  static constexpr std::span<const EnumName> names{list};
};
}  // namespace engine
