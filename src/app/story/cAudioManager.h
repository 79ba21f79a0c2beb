#pragma once
// The one owner of every sound the app plays: background music, sound effects, the character's
// voice and jingles.
//
//   int id = cSystem::AudioMgr->Play("Template/Audio/SE/se1", 0);   // -1 when nothing plays
//   cSystem::AudioMgr->SetPitch(id, 1.2f);
//   cSystem::AudioMgr->Stop(id);                                  // released in this frame's pass
//
// Every playing sound is a copy of a template object, parented under the manager's object (so it
// survives scene loads), and entered in the cache under the decimal text of its id. Ids count up
// from 0 and are never reused; ID_NONE (-1) and ids that are no longer registered are ignored by
// every id operation. Once a frame the manager releases (destroys) every sound that has played to
// its end or was stopped; a paused sound stays registered until it is resumed and ends, or is
// stopped. Observers given to Play hear ReleaseSound (42, empty arguments) for their own sounds.
//
// The mixer "Audio/Master" carries one exposed volume parameter per sound type (in decibels,
// -80..0 for volumes 0..1), the snapshots "Main" and "Transition" and the BGM groups "MainMusic" and
// "SubMusic". Two BGM slots alternate, so that a new BGM can cross-fade over the previous one.
//
// One instance (cSystem::AudioMgr), made by the root object's start-up and kept across scenes.
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/frame/LabeledEnumAttribute.h"
#include "app/frame/cFlyweight.h"
#include "app/frame/cListenerList.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"

using cPlayFinishEvent = Library::Common::cListenerList;  // the play-finish listeners

class cAudioManager
    : public Library::DesignPattern::cFlyweight<engine::Ref<engine::AudioSource>, std::string, cAudioManager> {
  ZEFRA_OBJECT(cAudioManager)

  using Source = engine::Ref<engine::AudioSource>;

  enum class eSoundType : std::int32_t { Master = 0, BGM = 1, SE = 2, Voice = 3, Jingle = 4 };
  enum class eSnapshot : std::int32_t { Main = 0, Transition = 1 };
  enum class eBgmGroup : std::int32_t { Main = 0, Sub = 1 };

  static constexpr int VOLUME_OFFSET = 80;  // decibels between silence and full volume
  static constexpr int COUNT_MAX = 30;      // most cache entries when a new sound is registered
  static constexpr float MUTE_NONE = -1;    // a mute-table entry that remembers no volume
  static constexpr int ID_NONE = -1;        // no sound
  static constexpr std::string_view MIXER_PATH = "Audio/Master";

  std::shared_ptr<engine::AudioMixer> m_Mixer;          // loaded when the component is created; may be null
  engine::Ref<engine::AudioListener> m_Listener;        // on the manager's own object
  engine::AudioMixerSnapshot* m_NowSnapshot = nullptr;  // the last snapshot transitioned to
  // Sound templates from content packages, by object name; owned by whoever loaded them.
  std::map<std::string, Source> m_RegisterSources;
  eBgmGroup m_BgmGroup = eBgmGroup::Sub;  // the group of the BGM that started last
  int m_IdCounter = 0;
  std::array<int, 2> m_BgmID{ID_NONE, ID_NONE};     // by eBgmGroup
  float m_CrossFadeValue = 0, m_CrossFadeTime = 0;  // seconds elapsed and total
  // The BGM fade: seconds elapsed, start level, current level (a 0..1 factor), end level, seconds.
  float m_FadeValue = 0, m_FadeStartVolume = 0, m_FadeNowVolume = 1, m_FadeEndVolume = 0, m_FadeTime = 0;
  cPlayFinishEvent m_pPlayFinish;  // raised whenever a finished sound is released
  std::array<float, 5> m_MuteVolume{MUTE_NONE, MUTE_NONE, MUTE_NONE, MUTE_NONE, MUTE_NONE};  // by eSoundType
  float m_fBGMVolume = 1, m_fSEVolume = 1, m_fVoiceVolume = 1;  // the last type volumes given
  // Who hears ReleaseSound, by id text.
  std::map<std::string, std::vector<engine::Ref<cBehaviourEx>>> m_NotifyList;
  // The SE fade, as the BGM fade, on the sound m_FadeSeIndex.
  float m_FadeSeValue = 0, m_FadeSeStartVolume = 0, m_FadeSeNowVolume = 0, m_FadeSeEndVolume = 0, m_FadeSeTime = 0;
  int m_FadeSeIndex = ID_NONE;

  // ---- Playing ----
  // A copy of the named sound (a built-in template path, else a registered template's name).
  int Play(const std::string& fileName, float delay);
  int Play(engine::Ref<cBehaviourEx> observer, const std::string& fileName, float delay);
  // A source the caller copied; the manager takes its object over (and destroys it when refused).
  int Play(Source source, float delay);
  int Play(engine::Ref<cBehaviourEx> observer, Source source, float delay);
  // Starts a BGM in the other group: fadeTime 0 stops the previous BGM at once, above 0 cross-fades.
  int PlayBGM(const std::string& fileName, float fadeTime, float delay);
  int PlayBGM(Source source, float fadeTime, float delay);

  // ---- By id ----
  void Stop(int id);
  void Pause(int id);
  void Resume(int id);
  void SetPitch(int id, float pitch);
  void SetLoop(int id, bool loop);
  void SetVolume(int id, float volume);  // the source's own volume, 0..1
  float GetVolume(int id);
  float GetSoundEndTime(int id);  // the clip's length in seconds
  float GetPlayTime(int id);      // the playback position in seconds
  bool IsPlaying(int id);         // does not touch the reference count

  // ---- By sound type (the mixer) ----
  // volume 0..1 to the type's parameter (clamp01(v) x 80 - 80 dB); BGM also sets the current BGM's
  // source volume. The BGM, SE and voice fields keep v unclamped.
  void SetVolume(eSoundType type, float volume);
  float GetVolume(eSoundType type);  // (dB + 80) / 80; 0 without the parameter
  void ResetVolume();                // every type's parameter back to the snapshots
  void ResetVolume(eSoundType type);
  // Remembers the type's volume (unless one is remembered already) and sets it to 0.
  void SetMute(eSoundType type);
  // Sets the remembered volume back (1 for a remembered 0 or less) and forgets it.
  void ResumeMute(eSoundType type);

  // ---- Fades and snapshots ----
  void FadeBGM(float fadeTime, float endVolume);
  // Starts at the BGM fade's current level.
  void FadeSE(float fadeTime, float endVolume, int id);
  void ChangeSnapshot(eSnapshot snapshot, float time);
  void ChangeSnapshot(const std::string& snapshotName, float time);
  void ActiveListener(bool active);

  // ---- Templates ----
  // Registers a template under its object's name, replacing one of that name.
  void RegisterDirect(Source source);
  // A template of that name whose object still exists.
  bool IsRegister(const std::string& name) const;
  // Forgets every registered template; playing sounds stay.
  void DisposeAll() override;

  // ---- Play-finish event ----
  void ClearPlayFinishEvent() { m_pPlayFinish.Clear(); }
  int AddPlayFinishEvent(std::function<void()> callback) { return m_pPlayFinish.Add(std::move(callback)); }
  int SetPlayFinishEvent(std::function<void()> callback);
  void RemovePlayFinishEvent(int id) { m_pPlayFinish.Remove(id); }

  // The decimal key text of an id.
  static std::string Key(int id) { return std::to_string(id); }

  // The cache's source under the id's key, or none (no entry, or its source is gone).
  Source Find(int id) const;

  // Copies a template (a built-in resource path, else a registered template's name) under the
  // manager; none when neither exists.
  Source Creator(const std::string& key) override;
  void Deletor(Source& obj) override;
  void Dispose(Source& obj) override;
  void ForceDispose(Source& obj) override;
  bool Checker(Source& entryObject, Source& obj) override { return entryObject == obj; }
  bool EqualKey(const std::string& a, const std::string& b) override { return a == b; }

 protected:
  void OnCreate() override;
  void OnFrame() override;
  void OnRemove() override;

 private:
  // Runs fn on the id's source with one reference taken for the call; nothing for an unknown id.
  template <class F>
  void WithSource(int id, F&& fn);
  int StartBGM(const std::function<int()>& play, float fadeTime);
  void SendNotifyMessage(const std::string& key);
  void ReleaseFinished();
  static void Step(float& value, float total, float delta);
  void Destroy(Source& source);
};

template <>
struct Library::Common::EnumLabels<cAudioManager::eSoundType> {
  static constexpr EnumLabel<cAudioManager::eSoundType> table[] = {{cAudioManager::eSoundType::Master, "Master"},
                                                                   {cAudioManager::eSoundType::BGM, "BGM"},
                                                                   {cAudioManager::eSoundType::SE, "SE"},
                                                                   {cAudioManager::eSoundType::Voice, "Voice"},
                                                                   {cAudioManager::eSoundType::Jingle, "Jingle"}};
};
template <>
struct Library::Common::EnumLabels<cAudioManager::eSnapshot> {
  static constexpr EnumLabel<cAudioManager::eSnapshot> table[] = {{cAudioManager::eSnapshot::Main, "Main"},
                                                                  {cAudioManager::eSnapshot::Transition, "Transition"}};
};
template <>
struct Library::Common::EnumLabels<cAudioManager::eBgmGroup> {
  static constexpr EnumLabel<cAudioManager::eBgmGroup> table[] = {{cAudioManager::eBgmGroup::Main, "MainMusic"},
                                                                  {cAudioManager::eBgmGroup::Sub, "SubMusic"}};
};
// The sound types by name in scene and graph data (numbers are accepted too).
template <>
struct engine::EnumNames<cAudioManager::eSoundType> {
  static constexpr EnumName list[] = {{"Master", 0}, {"BGM", 1}, {"SE", 2}, {"Voice", 3}, {"Jingle", 4}};
  static constexpr std::span<const EnumName> names{list};
};
