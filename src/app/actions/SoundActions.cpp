/*
 * Implements the state graph's sound actions on top of the managers in cSystem. Playing yields an
 * id in storeResult, which the pause, resume and stop actions take back through soundID, while the
 * volume and mute actions work on a whole sound type. Both volume actions go through ApplyVolume,
 * which keeps the mixer and the save record in step. The managers are tested before they are used
 * here, so a graph still moves on when one is missing.
 */
#include "app/actions/SoundActions.h"

#include "app/actions/FsmActionSupport.h"
#include "app/frame/cSystem.h"
#include "app/storage/cPreferenceManager.h"
#include "app/storage/cTemplateFactory.h"
#include "app/story/cUiSound.h"

using engine::Ref;
using engine::SceneObject;
using eSoundType = cAudioManager::eSoundType;

ZEFRA_TYPE(VQX_PlaySound, engine::Action) {
  type.Field("playType", &VQX_PlaySound::playType)
      .Field("sceneObject", &VQX_PlaySound::sceneObject)
      .Field("contentPackageName", &VQX_PlaySound::contentPackageName)
      .Field("assetName", &VQX_PlaySound::assetName)
      .Field("volume", &VQX_PlaySound::volume)
      .Field("pitch", &VQX_PlaySound::pitch)
      .Field("delay", &VQX_PlaySound::delay)
      .Field("loop", &VQX_PlaySound::loop)
      .Field("finishedDestroySelf", &VQX_PlaySound::finishedDestroySelf)
      .Field("storeResult", &VQX_PlaySound::storeResult);
}
ZEFRA_TYPE(VQX_ChangeVolume, engine::Action) {
  type.Field("sceneObject", &VQX_ChangeVolume::sceneObject)
      .Field("fsmName", &VQX_ChangeVolume::fsmName)
      .Field("volume", &VQX_ChangeVolume::volume)
      .Field("soundType", &VQX_ChangeVolume::soundType)
      .Field("everyFrame", &VQX_ChangeVolume::everyFrame);
}
ZEFRA_TYPE(VQX_ChangeVolumeDirect, engine::Action) {
  type.Field("soundType", &VQX_ChangeVolumeDirect::soundType)
      .Field("volume", &VQX_ChangeVolumeDirect::volume)
      .Field("everyFrame", &VQX_ChangeVolumeDirect::everyFrame);
}
ZEFRA_TYPE(VQX_MuteVolume, engine::Action) {
  type.Field("soundType", &VQX_MuteVolume::soundType)
      .Field("mute", &VQX_MuteVolume::mute)
      .Field("everyFrame", &VQX_MuteVolume::everyFrame);
}
ZEFRA_TYPE(VQX_PauseSound, engine::Action) { type.Field("soundID", &VQX_PauseSound::soundID); }
ZEFRA_TYPE(VQX_ResumeSound, engine::Action) { type.Field("soundID", &VQX_ResumeSound::soundID); }
ZEFRA_TYPE(VQX_StopSound, engine::Action) { type.Field("soundID", &VQX_StopSound::soundID); }

namespace {

// Shared by two checks: VQX_PlaySound adds a line break to each message, VQX_ChangeVolumeDirect
// returns the text as it is.
constexpr const char* kVolumeLow = "音量を0以上にしてください。";
constexpr const char* kVolumeHigh = "音量を1以下にしてください。";

// The type's volume on the mixer, then in the in-memory save record (Master has no saved volume).
// Nothing without both managers.
void ApplyVolume(eSoundType type, float value) {
  if (!cSystem::AudioMgr || !cSystem::PrefMgr) return;
  // The value is not clamped here; keeping it within 0..1 is up to the caller.
  cSystem::AudioMgr->SetVolume(type, value);
  auto& save = cSystem::PrefMgr->SaveData;
  // The mixer already has its new level at this point; without a save record just the keeping is
  // left out.
  if (!save) return;
  switch (type) {
    case eSoundType::BGM:
      save->VolumeBGM = value;
      break;
    case eSoundType::SE:
      save->VolumeSE = value;
      break;
    case eSoundType::Voice:
      save->VolumeVoice = value;
      break;
    case eSoundType::Jingle:
      save->VolumeJingle = value;
      break;
    // Listed by name instead of a default label, so a compiler that warns about unhandled
    // enumerators points here when a sound type is added.
    case eSoundType::Master:
      break;
  }
}

}  // namespace

// ---- VQX_PlaySound ------------------------------------------------------------------------------

void VQX_PlaySound::Reset() {
  playType = eSoundType::Resources;
  sceneObject.Clear();
  contentPackageName = std::string();
  assetName = std::string();
  volume = 1.0f;
  pitch = 1.0f;
  delay = 0.0f;
  loop = false;
  finishedDestroySelf = false;
  storeResult.Clear();
}

void VQX_PlaySound::OnEnter() {
  switch (playType) {
    case eSoundType::ContentPackage: {
      // Has to be written before Play(): if the play event came during that call, a later write
      // would put ID_NONE over the new id. It also clears the id of an earlier entry, which a
      // pause or stop could otherwise still reach.
      storeResult.Set(cAudioManager::ID_NONE);
      auto holder = SceneObject::Create("Fsm_VQX_Sound");
      auto sound = holder->AddComponent<cPlaySound>();
      sound->SetContentPackageName(contentPackageName.Get());
      sound->SetSoundName(assetName.Get());
      sound->SetRegisterPitch(pitch.Get());
      sound->SetIsRegisterLoop(loop.Get());
      sound->SetRegisterVolume(volume.Get());
      sound->SetDelay(delay.Get());
      sound->IsFinishedDestroy = finishedDestroySelf.Get();
      // The component outlives neither the scene nor, possibly, this machine: write only while the
      // action is still there.
      sound->AddPlayEvent({[self = Ref<VQX_PlaySound>(this)](int id) {
        if (self) self->storeResult.Set(id);
      }});
      // Follows the settings and the listener, so that a sound starting at once already has its
      // volume, pitch and delay and its id is reported.
      sound->Play();
      break;
    }
    case eSoundType::Resources: {
      int id = cAudioManager::ID_NONE;
      Ref<SceneObject> original = sceneObject.Get();
      if (auto manager = cSystem::AudioMgr; manager && original) {
        // The factory's presence decides both how the copy is made here and how it is given back
        // below; the two tests must stay in step, so that a factory copy is returned to the
        // factory and a plain one is destroyed by the engine.
        Ref<SceneObject> copy =
            cSystem::TemplateFty ? cSystem::TemplateFty->Create(original) : SceneObject::Instantiate(*original);
        if (copy) {
          if (auto source = copy->GetComponent<engine::AudioSource>()) {
            id = manager->Play(source, delay.Get());
          } else if (cSystem::TemplateFty) {
            cSystem::TemplateFty->Destroy(copy);  // nothing to play: the copy is not left behind
          } else {
            engine::Object::Destroy(copy);
          }
        }
        // These settings are addressed by id and so can only follow Play(). Given an id, SetVolume
        // concerns this one sound, whereas ApplyVolume passes a sound type. When there was no copy
        // or no audio source, id is still ID_NONE here.
        manager->SetPitch(id, pitch.Get());
        manager->SetLoop(id, loop.Get());
        manager->SetVolume(id, volume.Get());
      }
      // Written even when nothing was played, so ID_NONE replaces the id left by an earlier entry.
      storeResult.Set(id);
      break;
    }
  }
  Finish();
}

// Collects the problems instead of stopping at the first. With a template given, volume 1.5, pitch
// 1 and delay -1, the text has two lines, the volume message and then the delay message. No value
// means that no problem was found.
std::optional<std::string> VQX_PlaySound::ErrorCheck() {
  // A field bound to a variable counts as given: its value arrives at run time.
  auto givenObject = [](const engine::FsmObject& f) { return f.IsVariable() || f.Get(); };
  auto givenText = [](const engine::FsmString& f) { return f.IsVariable() || !f.Get().empty(); };
  std::string text;
  switch (playType) {
    case eSoundType::Resources:
      if (!givenObject(sceneObject)) text += "サウンドデータを設定してください。\n";
      break;
    case eSoundType::ContentPackage:
      if (!givenText(contentPackageName) || !givenText(assetName)) text += "サウンドデータを設定してください。\n";
      break;
    // Catches a stored number other than 0 and 1. OnEnter has no case for such a number: it would
    // play nothing, leave storeResult alone and finish.
    default:
      text += "不明なサウンドタイプです。\n";
      break;
  }
  // The limits themselves pass: 0 and 1 for the volume, -3 and 3 for the pitch, 0 for the delay.
  // Numbers are judged by the value they hold at the time of the check.
  const float v = volume.Get();
  if (v < 0)
    text += std::string(kVolumeLow) + "\n";
  else if (v > 1)
    text += std::string(kVolumeHigh) + "\n";
  const float p = pitch.Get();
  if (p < -3)
    text += "音程を-3以上にしてください。\n";
  else if (p > 3)
    text += "音程を3以下にしてください。\n";
  if (delay.Get() < 0) text += "遅延を0以上にしてください。\n";
  if (text.empty()) return std::nullopt;
  return text;
}

// ---- VQX_ChangeVolume ---------------------------------------------------------------------------

void VQX_ChangeVolume::Reset() {
  sceneObject.Clear();
  fsmName.Clear();
  volume.Clear();
  soundType = eSoundType::Master;
  everyFrame = false;
}

void VQX_ChangeVolume::OnEnter() {
  DoFsmStateSwitch();
  // With everyFrame nothing in this action calls Finish(), so OnUpdate goes on carrying changes of
  // the other machine's variable over to the sound type.
  if (!everyFrame) Finish();
}

void VQX_ChangeVolume::OnUpdate() { DoFsmStateSwitch(); }

void VQX_ChangeVolume::DoFsmStateSwitch() {
  engine::StateMachine* machine = fsm_actions::CachedMachine(previousGo, fsm, sceneObject.Get(), fsmName.Get());
  if (!machine) return;
  // `volume` holds a name, not a number: if it names a float that stands at 0.4, ApplyVolume gets
  // 0.4. The name is read again on each run, so a changed name takes effect with the next one.
  engine::FsmVariable& variable = machine->GetVariable(volume.Get(), engine::FsmVariableKind::Float);
  if (variable.IsDetached()) return;  // neither the machine nor the globals have that float
  ApplyVolume(soundType, variable.GetFloat());
}

// ---- VQX_ChangeVolumeDirect ---------------------------------------------------------------------

void VQX_ChangeVolumeDirect::Reset() {
  soundType = eSoundType::Master;
  volume = 1.0f;
  everyFrame = false;
}

void VQX_ChangeVolumeDirect::OnEnter() {
  ApplyVolume(soundType, volume.Get());
  if (!everyFrame) Finish();
}

// Repeats the write to both the mixer and the save record, so a level set elsewhere in the
// meantime is replaced on the next update.
void VQX_ChangeVolumeDirect::OnUpdate() { ApplyVolume(soundType, volume.Get()); }

// A number can break just one of the two limits, so the first message found is the whole result.
std::optional<std::string> VQX_ChangeVolumeDirect::ErrorCheck() {
  if (volume.Get() < 0) return kVolumeLow;
  if (volume.Get() > 1) return kVolumeHigh;
  return std::nullopt;
}

// ---- VQX_MuteVolume -----------------------------------------------------------------------------

void VQX_MuteVolume::Reset() {
  soundType = eSoundType::Master;
  mute = true;
  everyFrame = false;
}

void VQX_MuteVolume::OnEnter() {
  DoMute();
  if (!everyFrame) Finish();
}

void VQX_MuteVolume::OnUpdate() { DoMute(); }

void VQX_MuteVolume::DoMute() {
  // The preference manager is a condition here as in ApplyVolume, although muting goes to the
  // mixer alone.
  if (!cSystem::AudioMgr || !cSystem::PrefMgr) return;
  // Read on each run, so with everyFrame a bound variable can mute and restore the type while the
  // state lasts.
  if (mute.Get())
    cSystem::AudioMgr->SetMute(soundType);
  else
    cSystem::AudioMgr->ResumeMute(soundType);
}

// ---- Pause, resume, stop ------------------------------------------------------------------------

void VQX_PauseSound::OnEnter() {
  // The id is read once, on entry. For a package sound that has not started yet, the stored id is
  // still -1 and the pause reaches no sound.
  if (cSystem::AudioMgr) cSystem::AudioMgr->Pause(soundID.Get());
  Finish();
}

void VQX_ResumeSound::OnEnter() {
  if (cSystem::AudioMgr) cSystem::AudioMgr->Resume(soundID.Get());
  Finish();
}

void VQX_StopSound::OnEnter() {
  if (cSystem::AudioMgr) cSystem::AudioMgr->Stop(soundID.Get());
  // Outside the manager test, as in the two actions above, so that the state is not held up
  // without sound.
  Finish();
}
