/*
 * Animates a character's face by writing blend shape weights on one skinned mesh, and the alpha of
 * an optional graphic on the same object. Two routines only take decisions at intervals, whether
 * to blink and which vowel comes next; the frame methods turn that state into weights. OnFrame
 * writes the cross-fade between expressions and then the lips, and OnLateFrame writes the blink
 * after both, so the later writer wins where they touch the same shape. All of them address shapes
 * through the current expression, so a change of expression must also redirect the lips. The fade
 * callbacks only store an alpha, which OnFrame puts on the graphic.
 */
#include "app/story/cChangeFace.h"

#include <algorithm>

#include "app/frame/cSystem.h"
#include "app/storage/cPreferenceManager.h"
#include "app/ui/cTouch.h"
#include "engine/anim/Tween.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"

namespace {

using eFace = cChangeFace::eFaceType;
using eMouth = cChangeFace::eMouthType;

constexpr eMouth kVowels[] = {eMouth::a, eMouth::i, eMouth::u, eMouth::e, eMouth::o};
// Every mouth shape an expression has besides its base: closed eyes, the vowels and the closed mouth.
constexpr eMouth kMouthShapes[] = {eMouth::me, eMouth::a, eMouth::i, eMouth::u, eMouth::e, eMouth::o, eMouth::x};

constexpr float kCrossFadeSeconds = 0.2f;
constexpr float kBlinkCloseSeconds = 0.1f;
constexpr float kBlinkOpenSeconds = 0.1f;
// OnFrame adds a step before it writes, so a new vowel shows at 50, then 80, and stays there; an
// old one at 80 falls to 50, 20 and 0. The steps count frames, not seconds.
constexpr float kVowelStart = 20;  // weight a new vowel starts from
constexpr float kVowelStep = 30;   // weight change a frame
constexpr float kVowelTop = 80;

// The vowels and the closed mouth, which lie over a face; not the base face or the closed eyes.
bool IsMouthShape(eMouth m) { return static_cast<int>(m) >= static_cast<int>(eMouth::a); }

// The share is clamped, so the result never leaves the span between a and b; a may be the larger
// one, as for falling weights.
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

}  // namespace

ZEFRA_TYPE(cChangeFace, cBehaviourEx) {
  type.Field("ref_SMR_FACE", &cChangeFace::ref_SMR_FACE)
      .Field("goHome", &cChangeFace::goHome)
      .Field("isBlinkActive", &cChangeFace::isBlinkActive)
      .Field("ratio_Close", &cChangeFace::ratio_Close)
      .Field("ratio_HalfClose", &cChangeFace::ratio_HalfClose)
      .Field("ratio_Open", &cChangeFace::ratio_Open)
      .Field("threshold", &cChangeFace::threshold)
      .Field("interval", &cChangeFace::interval)
      .Field("isKeepFace", &cChangeFace::isKeepFace)
      .Field("isKeepFaceDebug", &cChangeFace::isKeepFaceDebug)
      .Field("mouth_stop_flag", &cChangeFace::mouth_stop_flag)
      .Field("m_AwakeAlpha", &cChangeFace::m_AwakeAlpha)
      .Field("m_EaseType", &cChangeFace::m_EaseType)
      .Field("m_Time", &cChangeFace::m_Time)
      .Field("m_Delay", &cChangeFace::m_Delay)
      .Field("FadeColor", &cChangeFace::FadeColor)
      .Operation("SetCangeFace", [](cChangeFace& self, int type) { self.SetCangeFace(static_cast<eFace>(type)); })
      .Operation("InitFaceAll", &cChangeFace::InitFaceAll)
      .Operation("MouthChangeStart", [](cChangeFace& self, std::string text) { self.MouthChangeStart(text); })
      .Operation("OnEndAnimation", &cChangeFace::OnEndAnimation)
      .Operation("SetCloseEyes", &cChangeFace::SetCloseEyes)
      .Operation("SetOpenEyes", &cChangeFace::SetOpenEyes)
      .Operation("SetHalfCloseEyes", &cChangeFace::SetHalfCloseEyes)
      .Operation("ResetTimer", &cChangeFace::ResetTimer)
      .Operation("ForceFadeFinish", &cChangeFace::ForceFadeFinish)
      .Operation("FadeIn_OnStart", &cChangeFace::FadeIn_OnStart)
      .Operation("FadeIn_OnUpdate", &cChangeFace::FadeIn_OnUpdate)
      .Operation("FadeIn_OnComplete", &cChangeFace::FadeIn_OnComplete)
      .Operation("FadeOut_OnStart", &cChangeFace::FadeOut_OnStart)
      .Operation("FadeOut_OnUpdate", &cChangeFace::FadeOut_OnUpdate)
      .Operation("FadeOut_OnComplete", &cChangeFace::FadeOut_OnComplete);
  cFadeEvents::Reflect(type);
}

// ---- Shapes ------------------------------------------------------------------------------------

std::string cChangeFace::ShapeName(eFaceType face, eMouthType mouth) {
  // The face number goes in twice and the mouth number once: face 2 with mouth 3 ends in 002_2_3.
  // The result must match the mesh's shape names exactly, so renumbering either enum breaks the
  // lookup.
  const std::string f = std::to_string(static_cast<int>(face));
  return "BS.nuvia00" + f + "_" + f + "_" + std::to_string(static_cast<int>(mouth));
}

int cChangeFace::GetBlendShapeIndex(eFaceType face, eMouthType mouth) const {
  // Without a mesh the answer is -1, which GetWeight and SetWeight treat like a shape that does
  // not exist.
  return ref_SMR_FACE ? ref_SMR_FACE->GetBlendShapeIndex(ShapeName(face, mouth)) : -1;
}

float cChangeFace::GetWeight(eFaceType face, eMouthType mouth) const {
  const int index = GetBlendShapeIndex(face, mouth);
  return index < 0 ? 0 : ref_SMR_FACE->GetBlendShapeWeight(index);
}

void cChangeFace::SetWeight(eFaceType face, eMouthType mouth, float weight) {
  const int index = GetBlendShapeIndex(face, mouth);
  // A missing shape is skipped silently, which lets callers run through kMouthShapes without
  // knowing which shapes an expression has.
  if (index >= 0) ref_SMR_FACE->SetBlendShapeWeight(index, weight);
}

// ---- Life cycle --------------------------------------------------------------------------------

void cChangeFace::OnCreate() {
  m_fNow = m_AwakeAlpha;
  m_pGraphic = GetComponent<engine::Graphic>();
  // A mesh that is already set wins; otherwise the first one found on an object named Face is
  // taken. If there is none, the reference stays empty and weight changes have no effect.
  if (!ref_SMR_FACE)
    for (auto& mesh : sceneObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
      if (mesh->sceneObject().name == "Face") {
        ref_SMR_FACE = mesh;
        break;
      }
}

void cChangeFace::OnActivate() {
  // Before the first frame nothing is started here, because OnFirstFrame starts the chooser
  // itself; without the check two choosers would run. Later activations need a new one, since
  // deactivation ended the old.
  if (m_Started) routine = StartRoutine(BlinkChooser());
}

// The engine ends the routines of an inactive object: the lips are no longer running, so the next
// text may start them again.
void cChangeFace::OnDeactivate() {
  m_fMouthRoutine = false;
  mouth_stop_flag = false;
}

void cChangeFace::OnFirstFrame() {
  timerStarted = false;
  routine = StartRoutine(BlinkChooser());
  m_FaceType = eFaceType::Normal;
  m_Started = true;
}

void cChangeFace::OnFrame() {
  if (isKeepFaceDebug == 0) MouthPulse();
  if (m_pGraphic) {
    // The whole colour is rewritten each frame from FadeColor and m_fNow, so a colour set on the
    // graphic from elsewhere lasts only until the next frame.
    engine::Color c = FadeColor;
    c.a = m_fNow;
    m_pGraphic->SetColor(c);
  }
  // Prepares the first closing phase before OnLateFrame can call Blink, which expects its timer to
  // be set already.
  if (!timerStarted) {
    eyeStatus = eBlinkStatus::Close;
    timerStarted = true;
    m_ChangeBlinkTimer.Set(kBlinkCloseSeconds);
  }
  if (m_ChangeFaceFlag) {
    m_ChangeFaceTimer.OnFrame();
    if (m_ChangeFaceTimer.HasCompleted()) {
      FinishCrossFade();
    } else {
      // The two bases add up to 100 throughout: halfway through, after 0.1 s, the old and the new
      // face both stand at 50.
      const float share = m_ChangeFaceTimer.GetPercentageComplete();
      m_FaceuValue = Lerp(0, 100, share);
      m_FaceuValuePre = Lerp(100, 0, share);
      SetWeight(m_FaceType, eMouthType::normal, m_FaceuValue);
      SetWeight(m_FaceTypePre, eMouthType::normal, m_FaceuValuePre);
    }
  }
  if (m_fMouthRoutine) {
    m_AddFaceValue += kVowelStep;
    m_SubFaceValue -= kVowelStep;
    // Only mouth shapes blend here: the expression's base (and closed-eyes) face lies under every
    // mouth and is never faded out by it.
    if (prev_mouth == eMouthType::normal || prev_mouth == eMouthType::x) {
      // While the mouth is at rest, before a vowel has been picked, both blending shapes are held
      // at 0 and the rest shape is shown in full.
      if (IsMouthShape(m_AddMouthType)) SetWeight(m_AddFaceType, m_AddMouthType, 0);
      if (IsMouthShape(m_SubMouthType)) SetWeight(m_SubFaceType, m_SubMouthType, 0);
      SetWeight(m_FaceType, prev_mouth, 100);
    } else {
      // The falling shape is written last: the same vowel drawn twice closes a little between
      // its two syllables.
      if (IsMouthShape(m_AddMouthType))
        SetWeight(m_AddFaceType, m_AddMouthType, std::clamp(m_AddFaceValue, 0.0f, kVowelTop));
      // The running values have no limit of their own and go on past 0 and 80 until the next pick,
      // so the clamp is what holds the shapes in range. A base face as the falling shape is left
      // out and keeps its weight.
      if (IsMouthShape(m_SubMouthType))
        SetWeight(m_SubFaceType, m_SubMouthType, std::clamp(m_SubFaceValue, 0.0f, kVowelTop));
    }
    // Remembers that the lips have moved, so that the first frame after they end, by whatever way,
    // resets the mouth once and not on every idle frame.
    m_MouthResetFlag = true;
  } else if (m_MouthResetFlag) {
    m_MouthResetFlag = false;
    ResetMouth();
  }
}

void cChangeFace::OnLateFrame() {
  if (isBlinkActive && isBlink) Blink();
}

// A single swell of the mouth shape, driven by isKeepFace: 1 raises the shape to 100, 2 lowers it
// over KEEP_TIME, and 0 is idle. mouth_type_value keeps the last value of the rise, so the fall
// starts from there: from 95 if that was the last step before the timer ran out.
void cChangeFace::MouthPulse() {
  if (isKeepFace == 1) {
    m_ChangeMouthTimer.OnFrame();
    if (m_ChangeMouthTimer.HasCompleted()) {
      SetWeight(m_FaceType, prev_mouth, 100);
      isKeepFace = 2;
      m_ChangeMouthTimer.Set(KEEP_TIME);
    } else {
      mouth_type_value = Lerp(0, 100, m_ChangeMouthTimer.GetPercentageComplete());
      SetWeight(m_FaceType, prev_mouth, mouth_type_value);
    }
  } else if (isKeepFace == 2) {
    m_ChangeMouthTimer.OnFrame();
    if (m_ChangeMouthTimer.HasCompleted()) {
      SetWeight(m_FaceType, prev_mouth, 0);
      isKeepFace = 0;
    } else {
      SetWeight(m_FaceType, prev_mouth, Lerp(mouth_type_value, 0, m_ChangeMouthTimer.GetPercentageComplete()));
    }
  }
}

// ---- Expression --------------------------------------------------------------------------------

void cChangeFace::FinishCrossFade() {
  m_ChangeFaceFlag = false;
  // The previous base first: a cross-fade of an expression with itself ends on its full face.
  SetWeight(m_FaceTypePre, eMouthType::normal, 0);
  SetWeight(m_FaceType, eMouthType::normal, 100);
}

void cChangeFace::SetCangeFace(eFaceType type) {
  // A fade still running is completed first. Otherwise m_FaceTypePre would be overwritten below
  // and the face it named would keep part of its weight.
  if (m_ChangeFaceFlag) FinishCrossFade();
  if (type == eFaceType::Happy) {
    // Happy's eyes are already closed arcs: no blinks over them.
    isBlinkActive = false;
    // Must run before m_FaceType changes: it opens the eyes of the outgoing expression, which a
    // blink may have left partly closed.
    SetOpenEyes();
    isBlink = false;
  } else {
    isBlinkActive = true;
  }
  m_FaceTypePre = m_FaceType;
  m_FaceType = type;
  m_ChangeFaceTimer.Set(kCrossFadeSeconds);
  m_ChangeFaceFlag = true;
  // The outgoing expression loses its eye and mouth shapes at once; only its base fades out over
  // time.
  for (eMouthType mouth : kMouthShapes) SetWeight(m_FaceTypePre, mouth, 0);
  // The lips go on in the new expression: a vowel still rising or falling on the old one would
  // otherwise be written again after the clearing above and then stay open once the lips stop.
  m_AddFaceType = type;
  m_SubFaceType = type;
}

void cChangeFace::InitFaceAll() {
  // Clears every shape of the mesh by index, including those of other expressions.
  if (ref_SMR_FACE)
    for (int i = 0; i < ref_SMR_FACE->BlendShapeCount(); ++i) ref_SMR_FACE->SetBlendShapeWeight(i, 0);
  isBlink = false;
  eyeStatus = eBlinkStatus::Close;
  if (m_fMouthRoutine) {
    StopRoutine(m_MouthRoutine);
    // A routine stopped from outside never reaches the end of LipTicks, where this flag is
    // normally cleared. Left set, it would make MouthChangeStart return early each time.
    m_fMouthRoutine = false;
  }
}

void cChangeFace::OnEndAnimation() {
  if (!goHome) return;
  if (Links.EndAnimation) {
    // The link replaces the call by name below, so the home is told once and not twice.
    Links.EndAnimation(*goHome);
    return;
  }
  // Without the link, by name, as the scene data reaches the home.
  if (auto home = goHome->GetComponent("cSceneHome")) engine::CallByName(*home, "OnEndAnimation");
}

// ---- Eyes --------------------------------------------------------------------------------------

void cChangeFace::SetCloseEyes() {
  SetWeight(m_FaceType, eMouthType::normal, 0);
  SetWeight(m_FaceType, eMouthType::me, ratio_Close);
}

void cChangeFace::SetOpenEyes() {
  SetWeight(m_FaceType, eMouthType::normal, 100);
  SetWeight(m_FaceType, eMouthType::me, ratio_Open);
}

// Unlike the other two eye setters, this leaves the base face's weight as it is.
void cChangeFace::SetHalfCloseEyes() { SetWeight(m_FaceType, eMouthType::me, ratio_HalfClose); }

float cChangeFace::Random01() { return engine::Random::Value(); }

engine::Routine cChangeFace::BlinkChooser() {
  for (;;) {
    const float r = Random01();
    // A higher threshold means fewer blinks: at 0.7 a draw of 0.8 starts one and a draw of 0.5
    // does not. A draw during a running blink changes nothing.
    if (!isBlink && r > threshold) isBlink = true;
    co_await engine::Seconds{interval};
  }
}

// Advances a blink by one frame. The states name phases: Close is closing, HalfClose holds the
// eyes shut, Open is opening. They share one timer, so each phase sets it for the next before it
// hands over. A full blink takes about 0.1 s, then 0.05 to 0.08 s shut, then 0.1 s.
void cChangeFace::Blink() {
  switch (eyeStatus) {
    case eBlinkStatus::Close:
      m_ChangeBlinkTimer.OnFrame();
      if (m_ChangeBlinkTimer.HasCompleted()) {
        SetCloseEyes();
        m_ChangeBlinkTimer.Set(engine::Random::Range(0.05f, 0.08f));
        eyeStatus = eBlinkStatus::HalfClose;
      } else {
        const float l = Lerp(ratio_Open, ratio_Close, m_ChangeBlinkTimer.GetPercentageComplete());
        // The base gives up what the closed eyes gain. With ratio_Open 0 and ratio_Close 100, half
        // of the closing time gives 50 for both.
        SetWeight(m_FaceType, eMouthType::normal, ratio_Close - l);
        SetWeight(m_FaceType, eMouthType::me, l);
      }
      break;
    case eBlinkStatus::HalfClose:
      m_ChangeBlinkTimer.OnFrame();
      if (m_ChangeBlinkTimer.HasCompleted()) {
        m_ChangeBlinkTimer.Set(kBlinkOpenSeconds);
        eyeStatus = eBlinkStatus::Open;
      }
      break;
    case eBlinkStatus::Open:
      m_ChangeBlinkTimer.OnFrame();
      if (m_ChangeBlinkTimer.HasCompleted()) {
        SetOpenEyes();
        // Releases the blink so that BlinkChooser may start another; the state and timer are set
        // back for its closing phase.
        isBlink = false;
        eyeStatus = eBlinkStatus::Close;
        m_ChangeBlinkTimer.Set(kBlinkCloseSeconds);
      } else {
        const float l = Lerp(ratio_Close, ratio_Open, m_ChangeBlinkTimer.GetPercentageComplete());
        SetWeight(m_FaceType, eMouthType::normal, ratio_Close - l);
        SetWeight(m_FaceType, eMouthType::me, l);
      }
      break;
  }
}

// ---- Lips --------------------------------------------------------------------------------------

void cChangeFace::MouthChangeStart(const std::string&) {
  // On an inactive object the flag below would be set with no routine running to clear it.
  if (!sceneObject().ActiveInHierarchy()) return;
  if (cSystem::PrefMgr && cSystem::PrefMgr->SaveData &&
      cSystem::PrefMgr->SaveData->MessageSpeed == kFastestMessageSpeed)
    return;  // a whole text at once: no lips
  // Withdraws a stop that LipTicks has not seen yet, so a text that follows quickly keeps the lips
  // moving without a break.
  mouth_stop_flag = false;
  if (m_fMouthRoutine) return;  // the running routine goes on
  m_fMouthRoutine = true;
  m_MouthRoutine = StartRoutine(LipTicks());
}

engine::Routine cChangeFace::LipTicks() {
  for (;;) {
    // The stop request is read only between waits, so the lips may go on for up to MOUTH_TIME
    // after it was made.
    if (mouth_stop_flag) {
      ResetMouth();
      mouth_stop_flag = false;
      m_fMouthRoutine = false;
      co_return;
    }
    ChangeMouth();
    co_await engine::Seconds{MOUTH_TIME};
  }
}

void cChangeFace::ChangeMouth() {
  const auto pick = static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(std::size(kVowels))));
  const eMouthType mouth = kVowels[pick];
  // Starts the fall from the weight the old shape has now, so a vowel caught at 50 goes on to 20
  // and does not jump. This and m_SubMouthType must be read before prev_mouth takes the new vowel.
  m_SubFaceValue = GetWeight(m_FaceType, prev_mouth);
  m_SubFaceType = m_FaceType;
  m_SubMouthType = prev_mouth;
  m_AddFaceType = m_FaceType;
  m_AddMouthType = mouth;
  m_AddFaceValue = kVowelStart;
  prev_mouth = mouth;
}

void cChangeFace::ResetMouth() {
  for (eMouthType mouth : kMouthShapes) SetWeight(m_FaceType, mouth, 0);
  // Rest is the closed mouth where the expression has one, else its base face. prev_mouth records
  // which, and the next vowel blends away from it: a closed mouth at 100 falls to 70, 40, 10 and
  // 0.
  if (GetBlendShapeIndex(m_FaceType, eMouthType::x) >= 0) {
    SetWeight(m_FaceType, eMouthType::x, 100);
    prev_mouth = eMouthType::x;
  } else {
    SetWeight(m_FaceType, eMouthType::normal, 100);
    prev_mouth = eMouthType::normal;
  }
}

// ---- Fade part ---------------------------------------------------------------------------------

float cChangeFace::Alpha() const { return m_pGraphic ? m_pGraphic->GetColor().a : 0; }

void cChangeFace::FadeIn_OnStart() { m_OnFadeInStart.Invoke(); }

void cChangeFace::FadeIn_OnUpdate(float value) {
  m_OnFadeInUpdate.Invoke();
  // Stored after the listeners have run, so during the event m_fNow still holds the previous
  // value. The graphic gets the new one in OnFrame.
  m_fNow = value;
}

void cChangeFace::FadeIn_OnComplete() {
  m_OnFadeInComplete.Invoke();
  IsFadeInFinish = true;
  // Sets the exact end value, whatever the last update delivered.
  m_fNow = m_fTo;
  // Added at most once, even if the completion runs again; FadeOut_OnStart takes it away.
  if (!GetComponent<cIgnoreTouch>()) sceneObject().AddComponent<cIgnoreTouch>();
}

void cChangeFace::FadeOut_OnStart() {
  m_OnFadeOutStart.Invoke();
  if (auto pass = GetComponent<cIgnoreTouch>()) engine::Object::Destroy(pass);
}

void cChangeFace::FadeOut_OnUpdate(float value) {
  m_OnFadeOutUpdate.Invoke();
  m_fNow = value;
}

void cChangeFace::FadeOut_OnComplete() {
  m_OnFadeOutComplete.Invoke();
  IsFadeOutFinish = true;
  m_fNow = m_fTo;
}

void cChangeFace::ForceFadeFinish() {
  // The tweens are stopped first so that no later update overwrites the end value. The completion
  // is then run by hand, so its listeners, finish flag and touch component follow as after a full
  // fade.
  engine::Tweens::Stop(sceneObject());
  if (FadeMode == eFadeMode::FadeIn)
    FadeIn_OnComplete();
  else
    FadeOut_OnComplete();
}
