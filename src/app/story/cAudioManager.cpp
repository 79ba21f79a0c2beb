/*
 * Plays sounds as copies of audio templates, each known to callers by a number from which its key
 * in the source cache is derived. Play registers the copy, starts it and records who is to hear of
 * its end; the calls by id find it through that key. Background music alternates between two
 * slots, so that one can fade out while the next fades in. OnFrame moves the fades forward and
 * then releases finished sounds, which runs the finish callbacks and notifies that sound's
 * observers. Volumes by sound type go to the mixer as decibels, and muting builds on them.
 */
#include "app/story/cAudioManager.h"

#include <algorithm>

#include "app/frame/cSystem.h"
#include "app/storage/cPreferenceManager.h"
#include "app/storage/cTemplateFactory.h"
#include "engine/core/Asset.h"
#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

ZEFRA_TYPE(cAudioManager, cBehaviourEx) {
  type.Field("m_IdCounter", &cAudioManager::m_IdCounter)
      .Field("m_fBGMVolume", &cAudioManager::m_fBGMVolume)
      .Field("m_fSEVolume", &cAudioManager::m_fSEVolume)
      .Field("m_fVoiceVolume", &cAudioManager::m_fVoiceVolume)
      .Operation("ActiveListener", &cAudioManager::ActiveListener)
      .Operation("DisposeAll", [](cAudioManager& self) { self.DisposeAll(); })
      .Operation("ClearPlayFinishEvent", &cAudioManager::ClearPlayFinishEvent);
}

using Library::Common::LabeledEnumAttribute;

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
constexpr std::string_view kAutoBindType = "cAutoBind";

}  // namespace

int cAudioManager::SetPlayFinishEvent(std::function<void()> callback) {
  m_pPlayFinish.Clear();
  return m_pPlayFinish.Add(std::move(callback));
}

// ---- Life cycle ---------------------------------------------------------------------------------

void cAudioManager::OnCreate() {
  m_Listener = GetComponent<engine::AudioListener>();
  if (!m_Listener) m_Listener = sceneObject().AddComponent<engine::AudioListener>();
  if (engine::Resources::Exists(MIXER_PATH)) m_Mixer = engine::Resources::Load<engine::AudioMixer>(MIXER_PATH);
  m_fBGMVolume = m_fSEVolume = m_fVoiceVolume = 1;
  m_FadeNowVolume = 1;
  m_BgmID = {ID_NONE, ID_NONE};
  m_MuteVolume.fill(MUTE_NONE);
  // The preference manager applies saved mutes through this hook (by sound-type value).
  cPreferenceManager::s_SetMute = [](int type) {
    // The value becomes an index into m_MuteVolume, so anything outside the enum is dropped before
    // the cast.
    if (type < 0 || type > static_cast<int>(eSoundType::Jingle)) return;
    if (auto manager = m_pInstance) manager->SetMute(static_cast<eSoundType>(type));
  };
}

void cAudioManager::OnRemove() {
  if (m_pInstance.get() == this) cPreferenceManager::s_SetMute = nullptr;
  cBehaviourEx::OnRemove();
}

// ---- Cache --------------------------------------------------------------------------------------

cAudioManager::Source cAudioManager::Find(int id) const {
  if (id < 0) return {};
  const std::string key = Key(id);
  for (const auto& [k, info] : mInfos)
    if (k == key) return info.Object;
  return {};
}

// Runs `fn` on the source of a live id and skips it otherwise, which is why the getters below
// start from 0 and return that for an unknown id. GetValue and Dispose are a pair around the call,
// so `fn` must neither throw nor keep the source.
template <class F>
void cAudioManager::WithSource(int id, F&& fn) {
  if (id < 0) return;
  const std::string key = Key(id);
  if (!IsContains(key) || !Find(id)) return;
  Source source = GetValue(key);
  fn(*source);
  Dispose(source);
}

// The key is tried as a resource path first and then as the name of a registered template, so a
// resource wins over a template of the same name.
cAudioManager::Source cAudioManager::Creator(const std::string& key) {
  engine::Ref<engine::SceneObject> copy;
  if (!key.empty() && engine::Resources::Exists(key)) {
    if (auto original = engine::Resources::Load<engine::Template>(key))
      copy =
          cSystem::TemplateFty ? cSystem::TemplateFty->Create(original) : engine::SceneObject::Instantiate(*original);
  }
  if (!copy) {
    auto it = m_RegisterSources.find(key);
    if (it == m_RegisterSources.end() || !it->second) return {};
    engine::Ref<engine::SceneObject> original(&it->second->sceneObject());
    copy = cSystem::TemplateFty ? cSystem::TemplateFty->Create(original) : engine::SceneObject::Instantiate(*original);
  }
  if (!copy) return {};
  copy->transform().SetParent(&transform(), false);
  // A copy of a content-package object carries its binder: the copy's content is already there.
  if (const engine::TypeInfo* binder = engine::TypeInfo::Find(kAutoBindType)) {
    // The field may be declared on a base of the component's type, so the pointer is cast to the
    // field's owner before the write.
    if (const engine::FieldInfo* field = binder->FindField("IsLoadFinished"); field && field->set) {
      for (const auto& component : copy->Components())
        if (component && component->Type().IsA(*binder))
          field->set(field->owner->Cast(component.get()), engine::Value(true));
    }
  }
  return copy->GetComponent<engine::AudioSource>();
}

void cAudioManager::Destroy(Source& source) {
  if (source) {
    engine::Ref<engine::SceneObject> object(&source->sceneObject());
    if (cSystem::TemplateFty)
      cSystem::TemplateFty->Destroy(object);
    else
      engine::Object::Destroy(object);
  }
  source = {};
}

void cAudioManager::Deletor(Source& obj) { Destroy(obj); }

// A source outside the cache, such as one that Play has not registered yet, has no entry to
// release and is destroyed directly.
void cAudioManager::Dispose(Source& obj) {
  if (IsContains(obj))
    Release(obj, false);
  else
    Destroy(obj);
}

void cAudioManager::ForceDispose(Source& obj) {
  if (IsContains(obj))
    Release(obj, true);
  else
    Destroy(obj);
}

// ---- Playing ------------------------------------------------------------------------------------

int cAudioManager::Play(const std::string& fileName, float delay) {
  return Play(engine::Ref<cBehaviourEx>(), fileName, delay);
}

int cAudioManager::Play(engine::Ref<cBehaviourEx> observer, const std::string& fileName, float delay) {
  return Play(std::move(observer), CreateValue(fileName), delay);
}

int cAudioManager::Play(Source source, float delay) {
  return Play(engine::Ref<cBehaviourEx>(), std::move(source), delay);
}

int cAudioManager::Play(engine::Ref<cBehaviourEx> observer, Source source, float delay) {
  if (Count() >= COUNT_MAX || !source) {
    // The copy is ours: a refused one would otherwise play on, untracked, under the manager.
    Destroy(source);
    return ID_NONE;
  }
  // Find derives the same key from the id, and the counter moves on only in the return: with the
  // counter at 7 the sound is stored under Key(7), 7 is returned and the next sound gets 8. A
  // refused play uses up no number.
  const std::string key = Key(m_IdCounter);
  RegisterValue(source, key);
  source->transform().SetParent(&transform(), false);
  source->transform().SetLocalPosition({0, 0, 0});
  source->transform().SetLocalRotation(engine::Quaternion::Identity());
  source->transform().SetLocalScale({1, 1, 1});
  source->sceneObject().layer = sceneObject().layer;
  if (delay != 0)
    source->PlayDelayed(delay);
  else
    source->Play();
  // A source that came with its own copy of the mixer goes to the resident mixer's group of the
  // same name.
  if (source->outputAudioMixerGroup && m_Mixer) {
    const std::string& name = source->outputAudioMixerGroup->name;
    // The search can return groups other than the exact one, hence the comparison. `name` refers
    // into the old group, so it must not be read once that group is replaced; the break sees to
    // that.
    for (auto& group : m_Mixer->FindMatchingGroups(name))
      if (group && group->name == name) {
        source->outputAudioMixerGroup = group;
        break;
      }
  }
  auto& list = m_NotifyList[key];
  if (std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
  return m_IdCounter++;
}

int cAudioManager::PlayBGM(const std::string& fileName, float fadeTime, float delay) {
  // Passed as a callable so that the sound is created and started only after StartBGM has switched
  // slots and stopped the slot's former occupant.
  return StartBGM([&] { return Play(fileName, delay); }, fadeTime);
}

int cAudioManager::PlayBGM(Source source, float fadeTime, float delay) {
  return StartBGM([&] { return Play(std::move(source), delay); }, fadeTime);
}

// The group doubles as the slot index, so Main and Sub must stay 0 and 1 for `1 - slot` to name
// the other slot. With A in Main and B in Sub, a third BGM goes to Main, stops A if it is still
// there and crossfades with B.
int cAudioManager::StartBGM(const std::function<int()>& play, float fadeTime) {
  const eBgmGroup next = m_BgmGroup == eBgmGroup::Main ? eBgmGroup::Sub : eBgmGroup::Main;
  m_BgmGroup = next;
  const auto slot = static_cast<std::size_t>(next);
  const std::size_t other = 1 - slot;
  // The BGM started two calls ago is in the slot now reused.
  if (Find(m_BgmID[slot])) Stop(m_BgmID[slot]);
  const int id = m_BgmID[slot] = play();
  if (Source played = Find(id); played && played->outputAudioMixerGroup && m_Mixer) {
    const std::string current = played->outputAudioMixerGroup->name;
    // The search goes by the slot's label and the choice by the group's own name, so the source
    // moves to the equally named group found for this slot.
    for (auto& group : m_Mixer->FindMatchingGroups(LabeledEnumAttribute::GetLabel(next)))
      if (group && group->name == current) {
        played->outputAudioMixerGroup = group;
        break;
      }
  }
  fadeTime = std::max(fadeTime, 0.0f);
  if (fadeTime > 0) {
    // The volumes follow from the next frame on.
    m_CrossFadeValue = 0;
    m_CrossFadeTime = fadeTime;
  } else {
    Stop(m_BgmID[other]);
    // The set volume and the fade level multiply: 0.8 set and a fade resting at 0.5 start the new
    // BGM at 0.4.
    if (Find(id)) SetVolume(id, m_fBGMVolume * m_FadeNowVolume);
  }
  return id;
}

// ---- By id --------------------------------------------------------------------------------------

void cAudioManager::Stop(int id) {
  // The entry stays in the cache for now; ReleaseFinished finds it no longer playing and removes
  // it, so a stop also runs the finish callbacks and notifies the observers.
  WithSource(id, [](engine::AudioSource& s) { s.Stop(); });
}
void cAudioManager::Pause(int id) {
  WithSource(id, [](engine::AudioSource& s) { s.Pause(); });
}
void cAudioManager::Resume(int id) {
  WithSource(id, [](engine::AudioSource& s) { s.UnPause(); });
}
void cAudioManager::SetPitch(int id, float pitch) {
  WithSource(id, [pitch](engine::AudioSource& s) { s.SetPitch(pitch); });
}
void cAudioManager::SetLoop(int id, bool loop) {
  WithSource(id, [loop](engine::AudioSource& s) { s.loop = loop; });
}
void cAudioManager::SetVolume(int id, float volume) {
  WithSource(id, [volume](engine::AudioSource& s) { s.SetVolume(volume); });
}
float cAudioManager::GetVolume(int id) {
  float v = 0;
  WithSource(id, [&v](engine::AudioSource& s) { v = s.Volume(); });
  return v;
}
float cAudioManager::GetSoundEndTime(int id) {
  float v = 0;
  WithSource(id, [&v](engine::AudioSource& s) { v = s.clip ? static_cast<float>(s.clip->Length()) : 0.0f; });
  return v;
}
float cAudioManager::GetPlayTime(int id) {
  float v = 0;
  WithSource(id, [&v](engine::AudioSource& s) { v = s.Time(); });
  return v;
}
bool cAudioManager::IsPlaying(int id) {
  Source source = Find(id);
  return source && source->IsPlaying();
}

// ---- By sound type ------------------------------------------------------------------------------

void cAudioManager::SetVolume(eSoundType type, float volume) {
  switch (type) {
    case eSoundType::Voice:
      m_fVoiceVolume = volume;
      break;
    case eSoundType::SE:
      m_fSEVolume = volume;
      break;
    case eSoundType::BGM:
      if (Find(m_BgmID[static_cast<int>(m_BgmGroup)])) SetVolume(m_BgmID[static_cast<int>(m_BgmGroup)], volume);
      m_fBGMVolume = volume;
      break;
    case eSoundType::Master:
    case eSoundType::Jingle:
      break;
  }
  // Volume maps linearly to decibels: 1 gives 0, 0.5 gives half of -VOLUME_OFFSET and 0 gives
  // -VOLUME_OFFSET. The clamp covers the mixer alone, so 1.5 for SE is stored as 1.5 yet sent as 0
  // dB.
  if (m_Mixer)
    m_Mixer->SetFloat(LabeledEnumAttribute::GetLabel(type),
                      Clamp01(volume) * static_cast<float>(VOLUME_OFFSET) - static_cast<float>(VOLUME_OFFSET));
}

float cAudioManager::GetVolume(eSoundType type) {
  float decibels = 0;
  if (!m_Mixer || !m_Mixer->GetFloat(LabeledEnumAttribute::GetLabel(type), decibels)) return 0;
  // The inverse of the mapping in SetVolume: minus half the offset comes back as 0.5.
  return (decibels + static_cast<float>(VOLUME_OFFSET)) / static_cast<float>(VOLUME_OFFSET);
}

void cAudioManager::ResetVolume() {
  for (int t = 0; t <= static_cast<int>(eSoundType::Jingle); ++t) ResetVolume(static_cast<eSoundType>(t));
}

void cAudioManager::ResetVolume(eSoundType type) {
  if (m_Mixer) m_Mixer->ClearFloat(LabeledEnumAttribute::GetLabel(type));
}

void cAudioManager::SetMute(eSoundType type) {
  float& remembered = m_MuteVolume[static_cast<std::size_t>(type)];
  // Muting again keeps the volume from before the first mute, so that un-muting restores it.
  if (remembered == MUTE_NONE) remembered = GetVolume(type);
  // For BGM this also stores 0 as the set volume, so fades running during the mute multiply by 0
  // and stay silent.
  SetVolume(type, 0);
}

void cAudioManager::ResumeMute(eSoundType type) {
  float& remembered = m_MuteVolume[static_cast<std::size_t>(type)];
  if (remembered == MUTE_NONE) return;
  // A type muted while at 0, or with no mixer to read from, has 0 remembered; it comes back at
  // full volume rather than staying silent.
  const float volume = remembered <= 0 ? 1.0f : remembered;
  SetVolume(type, volume);
  remembered = MUTE_NONE;
}

// ---- Fades and snapshots ------------------------------------------------------------------------

void cAudioManager::FadeBGM(float fadeTime, float endVolume) {
  m_FadeValue = 0;
  m_FadeTime = fadeTime;
  // Starting from the level reached so far avoids a jump: a call that interrupts a fade from 1 to
  // 0 at 0.4 goes on from 0.4.
  m_FadeStartVolume = m_FadeNowVolume;
  m_FadeEndVolume = endVolume;
}

void cAudioManager::FadeSE(float fadeTime, float endVolume, int id) {
  m_FadeSeValue = 0;
  m_FadeSeTime = fadeTime;
  m_FadeSeStartVolume = m_FadeNowVolume;
  m_FadeSeEndVolume = endVolume;
  m_FadeSeIndex = id;
}

void cAudioManager::ChangeSnapshot(eSnapshot snapshot, float time) {
  ChangeSnapshot(LabeledEnumAttribute::GetLabel(snapshot), time);
}

void cAudioManager::ChangeSnapshot(const std::string& snapshotName, float time) {
  if (!m_Mixer) return;
  engine::AudioMixerSnapshot* next = m_Mixer->FindSnapshot(snapshotName);
  if (!next) return;
  if (!m_NowSnapshot) {
    next->TransitionTo(time);
  } else {
    engine::AudioMixerSnapshot* const pair[] = {m_NowSnapshot, next};
    const float weights[] = {0.0f, 1.0f};
    m_Mixer->TransitionToSnapshots(pair, weights, time);
  }
  m_NowSnapshot = next;
}

void cAudioManager::ActiveListener(bool active) {
  if (m_Listener) m_Listener->SetEnabled(active);
}

// ---- Templates ----------------------------------------------------------------------------------

void cAudioManager::RegisterDirect(Source source) {
  if (!source) return;
  m_RegisterSources[source->sceneObject().name] = source;
}

// A template whose object has gone (its scene ended without a reset of the manager, a scene load
// at once) is no template: the caller fetches the sound again instead of copying nothing.
bool cAudioManager::IsRegister(const std::string& name) const {
  auto it = m_RegisterSources.find(name);
  return it != m_RegisterSources.end() && it->second;
}

void cAudioManager::DisposeAll() { m_RegisterSources.clear(); }

// ---- Per frame ----------------------------------------------------------------------------------

void cAudioManager::Step(float& value, float total, float delta) { value = std::min(value + delta, total); }

void cAudioManager::OnFrame() {
  const float delta = engine::Time::DeltaTime();
  const auto group = static_cast<std::size_t>(m_BgmGroup);
  // The value starts at 0, so the test passes only for a total above 0 and the division is never
  // by 0. Step stops at the total, which makes the last ratio exactly 1 and ends the fade.
  // m_FadeNowVolume then keeps the end level for BGMs started later.
  if (m_FadeValue < m_FadeTime) {
    Step(m_FadeValue, m_FadeTime, delta);
    m_FadeNowVolume = Lerp(m_FadeStartVolume, m_FadeEndVolume, m_FadeValue / m_FadeTime);
    if (Find(m_BgmID[group])) SetVolume(m_BgmID[group], m_FadeNowVolume * m_fBGMVolume);
  }
  if (m_FadeSeValue < m_FadeSeTime) {
    Step(m_FadeSeValue, m_FadeSeTime, delta);
    m_FadeSeNowVolume = Lerp(m_FadeSeStartVolume, m_FadeSeEndVolume, m_FadeSeValue / m_FadeSeTime);
    if (Find(m_FadeSeIndex)) SetVolume(m_FadeSeIndex, m_FadeSeNowVolume * m_fSEVolume);
  }
  if (m_CrossFadeValue < m_CrossFadeTime) {
    Step(m_CrossFadeValue, m_CrossFadeTime, delta);
    const float t = m_CrossFadeValue / m_CrossFadeTime;
    // This comes after the BGM fade to use its fresh level and overwrite the volume set there.
    // With 0.8 set, a fade level of 0.5 and t at 0.25, the level is 0.4: the old BGM gets 0.3 and
    // the new one 0.1. At t = 1 the old one is silent but not stopped; StartBGM does that when it
    // reuses the slot.
    const float level = m_fBGMVolume * m_FadeNowVolume;
    const int out = m_BgmID[1 - group];
    if (Find(out)) SetVolume(out, (1 - t) * level);
    if (Find(m_BgmID[group])) SetVolume(m_BgmID[group], t * level);
  }
  ReleaseFinished();
}

// Each removal restarts the scan, since the callbacks may start or stop sounds and shift the
// entries. An entry that is found must leave the cache in that same pass, or the loop would not
// end.
void cAudioManager::ReleaseFinished() {
  for (;;) {
    bool found = false;
    for (std::size_t i = 0; i < mInfos.size(); ++i) {
      const std::string key = mInfos[i].first;
      Source source = mInfos[i].second.Object;
      // The object was destroyed elsewhere: the observers are still told, but the finish callbacks
      // do not run.
      if (!source) {
        mInfos.erase(mInfos.begin() + static_cast<std::ptrdiff_t>(i));
        SendNotifyMessage(key);
        m_NotifyList.erase(key);
        found = true;
        break;
      }
      // A paused sound reports not playing, yet stays until it is stopped or has played out.
      if (!source->IsPlaying() && !source->IsPaused()) {
        // Released ahead of the callbacks, so that one which starts the next sound no longer meets
        // this one in the cache.
        ForceDispose(source);
        m_pPlayFinish.Invoke();
        SendNotifyMessage(key);
        m_NotifyList.erase(key);
        found = true;
        break;
      }
    }
    if (!found) return;
  }
}

void cAudioManager::SendNotifyMessage(const std::string& key) {
  auto it = m_NotifyList.find(key);
  if (it == m_NotifyList.end()) return;
  // Copied because an observer may react by playing a sound, which changes m_NotifyList.
  const auto observers = it->second;
  ClearObserver();
  for (const auto& observer : observers)
    if (observer) AttachObserver(observer);
  SubjectData().Add(Library::Common::qbzDefine::eSendType::ReleaseSound, {});
  // Cleaning up in a destructor means that a throwing observer cannot leave this message or its
  // observers attached for the next notice.
  struct Clear {
    cAudioManager& self;
    ~Clear() {
      self.ClearObserver();
      self.SubjectData().Clear();
    }
  } clear{*this};
  SendSubject();
}
