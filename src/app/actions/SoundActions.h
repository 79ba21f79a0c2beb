#pragma once
// Sounds from a state: play a template copy or a content-package sound and hand its id to the graph,
// change or mute the volume of a sound type, and pause, resume or stop a sound by id. Each forwards
// to the sound manager (cSystem::AudioMgr) and finishes on entry, the volume actions unless they
// run every frame; what they started goes on after the state is left.
#include <cstdint>
#include <optional>
#include <string>

#include "app/story/cAudioManager.h"
#include "engine/fsm/Action.h"
#include "engine/fsm/StateMachine.h"

// Plays a copy of the template `sceneObject` (Resources) or the asset `assetName` of the package
// `contentPackageName` (ContentPackage) and writes the sound id into storeResult (-1 when nothing
// plays). A package sound is played by a cPlaySound on a new object "Fsm_VQX_Sound", which loads the
// asset when needed: storeResult holds -1 until the sound has started.
class VQX_PlaySound : public engine::Action {
  ZEFRA_OBJECT(VQX_PlaySound)
  enum class eSoundType : std::int32_t { ContentPackage = 0, Resources = 1 };

  eSoundType playType = eSoundType::Resources;
  engine::FsmObject sceneObject;  // the template: an object with an audio source
  engine::FsmString contentPackageName;
  engine::FsmString assetName;
  engine::FsmFloat volume = 1.0f;  // 0..1
  engine::FsmFloat pitch = 1.0f;   // -3..3
  engine::FsmFloat delay = 0.0f;   // seconds
  engine::FsmBool loop = false;
  engine::FsmBool finishedDestroySelf = false;  // ContentPackage: the made object goes with its sound
  engine::FsmInt storeResult;

  void Reset() override;
  void OnEnter() override;
  // Every problem, each on its own line ended by a line break.
  std::optional<std::string> ErrorCheck() override;
};

// Sets a sound type's volume from a float variable (named by `volume`) of another machine and
// keeps it in the save record (in memory; Master is not kept).
class VQX_ChangeVolume : public engine::Action {
  ZEFRA_OBJECT(VQX_ChangeVolume)
  engine::FsmObject sceneObject;
  engine::FsmString fsmName;
  engine::FsmString volume;  // the float variable's name
  cAudioManager::eSoundType soundType = cAudioManager::eSoundType::Master;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void DoFsmStateSwitch();

  engine::Ref<engine::SceneObject> previousGo;
  engine::Ref<engine::StateMachine> fsm;
};

// Sets a sound type's volume to `volume` and keeps it in the save record as VQX_ChangeVolume does.
class VQX_ChangeVolumeDirect : public engine::Action {
  ZEFRA_OBJECT(VQX_ChangeVolumeDirect)
  cAudioManager::eSoundType soundType = cAudioManager::eSoundType::Master;
  engine::FsmFloat volume = 1.0f;  // 0..1
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  std::optional<std::string> ErrorCheck() override;
};

// Mutes a sound type (its volume is remembered) or restores it; the save record is not touched.
class VQX_MuteVolume : public engine::Action {
  ZEFRA_OBJECT(VQX_MuteVolume)
  cAudioManager::eSoundType soundType = cAudioManager::eSoundType::Master;
  engine::FsmBool mute = true;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void DoMute();
};

// Pause, resume and stop of the sound whose id `soundID` holds (as VQX_PlaySound stored it). Ids
// that are -1 or no longer registered are ignored; without a sound manager nothing happens.
class VQX_PauseSound : public engine::Action {
  ZEFRA_OBJECT(VQX_PauseSound)
  engine::FsmInt soundID;
  void Reset() override { soundID.Clear(); }
  void OnEnter() override;
};

class VQX_ResumeSound : public engine::Action {
  ZEFRA_OBJECT(VQX_ResumeSound)
  engine::FsmInt soundID;
  void Reset() override { soundID.Clear(); }
  void OnEnter() override;
};

class VQX_StopSound : public engine::Action {
  ZEFRA_OBJECT(VQX_StopSound)
  engine::FsmInt soundID;
  void Reset() override { soundID.Clear(); }
  void OnEnter() override;
};

namespace engine {
template <>
struct EnumNames<VQX_PlaySound::eSoundType> {
  static constexpr EnumName list[] = {{"ContentPackage", 0}, {"Resources", 1}};
  static constexpr std::span<const EnumName> names{list};
};
}  // namespace engine
