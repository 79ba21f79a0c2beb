/*
 * Starts sounds through the shared cSystem::AudioMgr and keeps the id of the last one, which later
 * volume, pitch, loop, stop, pause and resume calls refer to. An interface event goes through
 * PlayWithCheck to the virtual Play. A cPlaySound name without a registered template makes Play
 * send a request and return; the answer comes to Notify, which registers the template and calls
 * StartSound. A cUiSound start stores the id first, then applies the settings, then raises the
 * play event, so listeners receive the id of a sound that is already set up.
 */
#include "app/story/cUiSound.h"

#include <algorithm>
#include <string>

#include "app/frame/cSystem.h"
#include "app/frame/cUtility.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cTemplateFactory.h"
#include "app/story/cAudioManager.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"

using Library::Common::qbzDefine;

// Play is wrapped in a lambda that calls it virtually, so the derived class decides what starts.
// PlayWithCheck takes its trigger as an int and casts it without a range check; a number that
// differs from m_Trigger just plays nothing.
ZEFRA_TYPE(cUiSound, cBehaviourEx) {
  type.Field("m_UseData", &cUiSound::m_UseData)
      .Field("m_SoundData", &cUiSound::m_SoundData)
      .Field("m_ContentPackageName", &cUiSound::m_ContentPackageName)
      .Field("m_SoundName", &cUiSound::m_SoundName)
      .Field("m_Trigger", &cUiSound::m_Trigger)
      .Field("m_Volume", &cUiSound::m_Volume)
      .Field("m_Pitch", &cUiSound::m_Pitch)
      .Field("m_Delay", &cUiSound::m_Delay)
      .Operation("Play", [](cUiSound& self) { self.Play(); })
      .Operation("PlayWithCheck",
                 [](cUiSound& self, int trigger) { self.PlayWithCheck(static_cast<cUiSound::eTrigger>(trigger)); })
      .Operation("Stop", &cUiSound::Stop)
      .Operation("Pause", &cUiSound::Pause)
      .Operation("Resume", &cUiSound::Resume)
      .Operation("SetVolume", &cUiSound::SetVolume)
      .Operation("SetPitch", &cUiSound::SetPitch)
      .Operation("SetDelay", &cUiSound::SetDelay);
}
ZEFRA_TYPE(cPlaySound, cUiSound) {
  type.Field("m_Loop", &cPlaySound::m_Loop)
      .Field("IsFinishedDestroy", &cPlaySound::IsFinishedDestroy)
      .Operation("SetIsLoop", &cPlaySound::SetIsLoop);
}
ZEFRA_TYPE(cActivePlaySound, cPlaySound) {}
ZEFRA_TYPE(cPlayBGM, cUiSound) {
  type.Field("m_FadeTime", &cPlayBGM::m_FadeTime).Operation("SetFadeTime", &cPlayBGM::SetFadeTime);
}
ZEFRA_TYPE(AnimePlaySe, engine::Behaviour) {
  type.Field("playSeIndex", &AnimePlaySe::playSeIndex)
      .Operation("OnAnimePlaySe", &AnimePlaySe::OnAnimePlaySe)
      .Operation("OnAnimePlayFade", &AnimePlaySe::OnAnimePlayFade);
}

namespace {

engine::Ref<cAudioManager> Manager() { return cSystem::AudioMgr; }

// A copy of a template source through the template factory; none for a missing template.
engine::Ref<engine::AudioSource> CopyOf(const engine::Ref<engine::AudioSource>& original) {
  if (!original) return {};
  // Without a factory the whole scene object is duplicated and the source is taken from the
  // duplicate, so the template itself is not what gets played.
  if (cSystem::TemplateFty) return cSystem::TemplateFty->Create(original);
  auto copy = engine::SceneObject::Instantiate(original->sceneObject());
  return copy ? copy->GetComponent<engine::AudioSource>() : engine::Ref<engine::AudioSource>();
}

}  // namespace

// ---- Play event ---------------------------------------------------------------------------------

int cUiSound::cPlayCallBack::Add(std::function<void(int)> listener) {
  // An empty std::function would throw when invoked, so it is refused here with -1, an id that no
  // listener gets.
  if (!listener) return -1;
  // Ids start at 1 and keep rising even after Clear, so an old id cannot remove a newer listener.
  m_Listeners.emplace_back(++m_NextId, std::move(listener));
  return m_NextId;
}

void cUiSound::cPlayCallBack::Remove(int id) {
  std::erase_if(m_Listeners, [id](const auto& entry) { return entry.first == id; });
}

void cUiSound::cPlayCallBack::Invoke(int soundId) const {
  // Iterating over a copy lets a listener add or remove listeners during the call. One added now
  // is first called at the next start; one removed now may still be called in this round.
  const auto snapshot = m_Listeners;
  for (const auto& [id, listener] : snapshot) listener(soundId);
}

std::vector<int> cUiSound::SetPlayEvent(const std::vector<std::function<void(int)>>& callbacks) {
  ClearPlayEvent();
  return AddPlayEvent(callbacks);
}

std::vector<int> cUiSound::AddPlayEvent(const std::vector<std::function<void(int)>>& callbacks) {
  std::vector<int> ids;
  // Empty callbacks get no id, so the result can be shorter than the input: {f, empty, g} on a new
  // component gives {1, 2}.
  for (const auto& callback : callbacks)
    if (callback) ids.push_back(m_OnPlayEvent.Add(callback));
  return ids;
}

void cUiSound::RemovePlayEvent(const std::vector<int>& ids) {
  for (int id : ids) m_OnPlayEvent.Remove(id);
}

void cUiSound::CallPlayEvent() { m_OnPlayEvent.Invoke(m_SoundId); }

// ---- Settings -----------------------------------------------------------------------------------

void cUiSound::SetVolume(float volume) {
  // The clamped member is what reaches the manager, not the argument: SetVolume(1.5) stores and
  // sends 1.0.
  SetRegisterVolume(volume);
  if (auto manager = Manager()) manager->SetVolume(m_SoundId, m_Volume);
}
void cUiSound::SetRegisterVolume(float volume) { m_Volume = std::clamp(volume, 0.0f, 1.0f); }
void cUiSound::SetPitch(float pitch) {
  SetRegisterPitch(pitch);
  if (auto manager = Manager()) manager->SetPitch(m_SoundId, m_Pitch);
}
void cUiSound::SetRegisterPitch(float pitch) { m_Pitch = std::clamp(pitch, -3.0f, 3.0f); }
void cUiSound::SetDelay(float delay) { m_Delay = std::max(0.0f, delay); }

bool cUiSound::CanPlay() const {
  if (!IsActiveAndEnabled()) return false;
  auto button = sceneObject().GetComponent<engine::Button>();
  return !button || button->IsInteractable();
}

// The gate for interface events. Calling Play directly skips both the button check and the trigger
// comparison.
void cUiSound::PlayWithCheck(eTrigger trigger) {
  if (CanPlay() && trigger == m_Trigger) Play();
}

bool cUiSound::HandlesEvent(engine::EventType type) const {
  using E = engine::EventType;
  // This mapping has to agree with the event overrides in the class: if an event is claimed here
  // but its override passes another trigger, PlayWithCheck drops it.
  switch (m_Trigger) {
    case eTrigger::HoverEnter:
      return type == E::PointerEnter;
    case eTrigger::HoverLeave:
      return type == E::PointerExit;
    case eTrigger::PressDown:
      return type == E::PointerDown;
    case eTrigger::PressUp:
      return type == E::PointerUp;
    case eTrigger::Click:
      return type == E::PointerClick;
    case eTrigger::DragEnter:
      return type == E::BeginDrag;
    case eTrigger::DragLeave:
      return type == E::EndDrag;
    case eTrigger::DragOver:
      return type == E::Drag;
    case eTrigger::DragDrop:
      return type == E::Drop;
    case eTrigger::Scroll:
      return type == E::Scroll;
    case eTrigger::Move:
      return type == E::Move;
    case eTrigger::SelectEnter:
      return type == E::Select;
    case eTrigger::SelectLeave:
      return type == E::Deselect;
    // Despite the shared name, this trigger follows UpdateSelected; the engine's Select event
    // belongs to SelectEnter.
    case eTrigger::Select:
      return type == E::UpdateSelected;
    case eTrigger::Submit:
      return type == E::Submit;
    case eTrigger::Cancel:
      return type == E::Cancel;
  }
  return false;
}

void cUiSound::Stop() {
  if (auto manager = Manager()) manager->Stop(m_SoundId);
}
void cUiSound::Pause() {
  if (auto manager = Manager()) manager->Pause(m_SoundId);
}
void cUiSound::Resume() {
  if (auto manager = Manager()) manager->Resume(m_SoundId);
}

// A failed transfer of the sound's package reaches this component as its requester: the shared
// popup offers the retry that resumes the paused transfer queue.
bool cUiSound::Notify(engine::Ref<cBehaviourEx> subject) {
  if (!Library::Common::cUtility::CheckNotifyContentPackageConnectError(subject)) return false;
  return cBehaviourEx::Notify(subject);
}

// ---- cPlaySound ---------------------------------------------------------------------------------

void cPlaySound::SetIsLoop(bool loop) {
  m_Loop = loop;
  if (auto manager = Manager()) manager->SetLoop(m_SoundId, m_Loop);
}

void cPlaySound::Play() {
  auto manager = Manager();
  if (!manager) return;
  // A copy of m_SoundData needs no registration; a name does. Without a template this call only
  // sends the request, and m_SoundId keeps the previous sound's id until the answer arrives.
  if (!m_UseData && !manager->IsRegister(m_SoundName)) {
    if (!cSystem::DatabaseMgr || !cSystem::ContentPackageMgr) return;
    auto entry = cSystem::DatabaseMgr->GetContentPackageInfo(m_ContentPackageName);
    if (!entry) return;
    auto config = cContentPackageManager::tagRequestConfig::Create(entry->Hash.ToHash(), entry->CRC);
    config.SetInterrupt(cContentPackageManager::eInterruptMode::NextConnect);
    cSystem::ContentPackageMgr->RequestLoad<engine::Template>(engine::Ref<cBehaviourEx>(this), m_ContentPackageName,
                                                              m_SoundName, config);
    return;
  }
  StartSound();
}

void cPlaySound::StartSound() {
  auto manager = Manager();
  if (!manager) return;
  engine::Ref<cBehaviourEx> self(this);
  // The id has to be stored before the next three calls, which address the sound by it.
  m_SoundId = m_UseData ? manager->Play(self, CopyOf(m_SoundData), m_Delay) : manager->Play(self, m_SoundName, m_Delay);
  manager->SetPitch(m_SoundId, m_Pitch);
  manager->SetLoop(m_SoundId, m_Loop);
  manager->SetVolume(m_SoundId, m_Volume);
  CallPlayEvent();
}

bool cPlaySound::Notify(engine::Ref<cBehaviourEx> subject) {
  auto manager = Manager();
  // The subject tells which manager is reporting: the package manager brings a template, the sound
  // manager reports releases.
  if (subject && manager && subject.get() == static_cast<cBehaviourEx*>(cSystem::ContentPackageMgr.get())) {
    for (int i = 0; i < subject->SubjectData().Count(); ++i) {
      const auto& message = subject->SubjectData().Item(i);
      if (message.Command != qbzDefine::eSendType::GetContentPackage) continue;
      engine::Ref<engine::AudioSource> source;
      // Slot 0 holds either a scene object, used as it stands, or an asset from which an instance
      // is made.
      if (const auto* object = message.Get<engine::Ref<engine::SceneObject>>(0); object && *object) {
        source = (*object)->GetComponent<engine::AudioSource>();
      } else if (const auto* asset = message.Get<std::shared_ptr<engine::Asset>>(0)) {
        // A template from the package: one resident, silent instance serves as the manager's
        // template, so copies are made of it by name. It sits at the root of the scene, not under
        // this component, whose object may go with its first sound: the registration outlives it and
        // later plays of the same name copy this instance until the scene ends.
        if (auto templ = std::dynamic_pointer_cast<engine::Template>(*asset)) {
          if (templ->name.starts_with("bgm")) continue;
          auto holder = engine::SceneObject::Instantiate(*templ);
          if (!holder) continue;
          // StartSound asks for m_SoundName, so the instance takes that name whatever the template
          // was called.
          holder->name = m_SoundName;
          source = holder->GetComponent<engine::AudioSource>();
          if (source)
            source->Stop();
          else
            engine::Object::Destroy(holder);
        }
      }
      if (!source || source->sceneObject().name.starts_with("bgm")) continue;
      manager->RegisterDirect(source);
      // StartSound rather than Play, which would send another request if the name were still
      // unregistered.
      StartSound();
    }
  } else if (subject && manager && subject == engine::Ref<cBehaviourEx>(manager)) {
    for (int i = 0; i < subject->SubjectData().Count(); ++i)
      if (subject->SubjectData().Item(i).Command == qbzDefine::eSendType::ReleaseSound && IsFinishedDestroy) {
        engine::Object::Destroy(&sceneObject());
        break;
      }
  }
  return cUiSound::Notify(subject);
}

// Starts without PlayWithCheck, so neither the trigger nor a disabled button holds it back.
void cActivePlaySound::OnActivate() {
  cPlaySound::OnActivate();
  Play();
}

// ---- cPlayBGM -----------------------------------------------------------------------------------

void cPlayBGM::SetFadeTime(float seconds) { m_FadeTime = std::max(0.0f, seconds); }

// A name goes straight to the manager; unlike cPlaySound, no package is requested here. m_FadeTime
// goes with the start call, and looping is forced on afterwards.
void cPlayBGM::Play() {
  auto manager = Manager();
  if (!manager) return;
  m_SoundId = m_UseData ? manager->PlayBGM(CopyOf(m_SoundData), m_FadeTime, m_Delay)
                        : manager->PlayBGM(m_SoundName, m_FadeTime, m_Delay);
  manager->SetPitch(m_SoundId, m_Pitch);
  manager->SetLoop(m_SoundId, true);
  manager->SetVolume(m_SoundId, m_Volume);
  CallPlayEvent();
}

// ---- AnimePlaySe --------------------------------------------------------------------------------

void AnimePlaySe::OnAnimePlaySe(int number) {
  auto manager = Manager();
  // The number is appended without padding: 7 gives "Template/Audio/SE/se7".
  const std::string path = "Template/Audio/SE/se" + std::to_string(number);
  // A number without a template leaves playSeIndex on the sound before, so a later fade still
  // addresses that one.
  if (!manager || !engine::Resources::Exists(path)) return;
  auto templ = engine::Resources::Load<engine::Template>(path);
  if (!templ) return;
  auto copy = cSystem::TemplateFty ? cSystem::TemplateFty->Create(templ) : engine::SceneObject::Instantiate(*templ);
  if (!copy) return;
  auto source = copy->GetComponent<engine::AudioSource>();
  if (!source) {
    engine::Object::Destroy(copy);
    return;
  }
  playSeIndex = manager->Play(source, 0);
}

void AnimePlaySe::OnAnimePlayFade() {
  if (playSeIndex < 0) return;
  if (auto manager = Manager()) manager->FadeSE(0.5f, 0, playSeIndex);
}
