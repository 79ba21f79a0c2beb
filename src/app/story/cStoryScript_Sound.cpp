// Sounds of the scenario player: story sound effects from content packages, the story music, and
// the voice lines whose end stops the home character's lips.
#include "app/frame/cSystem.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cTemplateFactory.h"
#include "app/story/cAudioManager.h"
#include "app/story/cStoryScript.h"
#include "app/story/cUiSound.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Asset.h"
#include "engine/core/Template.h"

namespace {

// The shared package holds the sounds se3 to se9; every other sound X is "story/se/" + X.
std::string SePackage(const std::string& name) {
  static const std::array<std::string_view, 7> shared{"se3", "se4", "se5", "se6", "se7", "se8", "se9"};
  // The whole name has to match: "se5" comes from the shared package, while "se10" gives
  // "story/se/se10".
  for (auto s : shared)
    if (name == s) return Library::Common::cEnumEx::lbl(cContentPackageNameEnum::scene__s_l_init);
  return "story/se/" + name;
}

// Every voice-like sound shares one key, so that a new one replaces (and stops) the last.
std::string SeKey(const std::string& name) { return name.find("voice") != std::string::npos ? "voice" : name; }

// Answers the sound before it is played, so that a caller can still attach a play event.
engine::Ref<cPlaySound> NewSoundObject(const std::string& package, const std::string& asset, bool loop, float volume) {
  auto object = engine::SceneObject::Create("Sound");
  auto sound = object->AddComponent<cPlaySound>();
  sound->SetContentPackageName(package);
  sound->SetSoundName(asset);
  sound->SetRegisterPitch(1);
  sound->SetIsRegisterLoop(loop);
  sound->IsFinishedDestroy = true;
  sound->SetRegisterVolume(volume);
  sound->SetDelay(0);
  return sound;
}

}  // namespace

void cStoryScript::PlaySe(const std::string& se_str, bool loop) {
  const std::string key = SeKey(se_str);
  // The id is known only when the play event arrives; until then -1 replaces the id of an earlier
  // sound under the same key.
  m_SoundResult[key] = -1;
  auto sound = NewSoundObject(SePackage(se_str), se_str, loop, 0.3f);
  engine::Ref<cStoryScript> self(this);
  // Attached before Play so that the event cannot be missed. The callback tests the player before
  // it writes the id, as the event may come later than this call.
  sound->AddPlayEvent({[self, key](int id) {
    if (self) self->m_SoundResult[key] = id;
  }});
  sound->Play();
}

// Plays at full volume instead of 0.3 and records no id, so StopSe cannot reach a sound started
// here.
void cStoryScript::PlaySe(const std::string& content_package_name, const std::string& asset_name, bool loop) {
  NewSoundObject(content_package_name, asset_name, loop, 1)->Play();
}

void cStoryScript::StopSe(const std::string& se_str) {
  // Uses the same key as PlaySe: stopping any name that contains "voice" stops the latest
  // voice-like sound, whatever its exact name.
  auto found = m_SoundResult.find(SeKey(se_str));
  if (found == m_SoundResult.end() || !cSystem::AudioMgr) return;
  cSystem::AudioMgr->Stop(found->second);
}

void cStoryScript::ChangeSound(const std::string& bgm_str) {
  // Other names are ignored, and the current music and its recorded type stay as they are.
  if (bgm_str != "bgm1" && bgm_str != "bgm2") return;
  cSystem::now_bgm_type = bgm_str == "bgm1" ? cSystem::eBgmType::Title : cSystem::eBgmType::Home;
  if (cSystem::AudioMgr) m_BgmResult = cSystem::AudioMgr->PlayBGM("Template/Audio/BGM/" + bgm_str, 0, 0);
}

void cStoryScript::StopBgm() {
  // -1 stands for no story music, which makes a repeated stop harmless.
  if (m_BgmResult == -1) return;
  if (cSystem::AudioMgr) cSystem::AudioMgr->Stop(m_BgmResult);
  m_BgmResult = -1;
}

// Does not stop an earlier voice itself; Cmd_Text calls StopVoice first. If the audio manager, the
// template or its audio source is absent, it returns without touching m_playVoiceId.
void cStoryScript::PlayVoice(const std::string& voice_name) {
  const std::string path = "Template/Audio/Voice/" + voice_name;
  if (!cSystem::AudioMgr || !engine::Resources::Exists(path)) return;
  auto templ = engine::Resources::Load<engine::Template>(path);
  if (!templ) return;
  auto copy = engine::SceneObject::Instantiate(*templ);
  auto source = copy ? copy->GetComponent<engine::AudioSource>() : engine::Ref<engine::AudioSource>();
  if (!source) {
    // The instantiated copy has no other owner here, so it is destroyed when it carries no audio
    // source.
    if (copy) engine::Object::Destroy(copy);
    return;
  }
  source->SetVolume(1);
  m_playVoiceId = cSystem::AudioMgr->Play(source, 0);
  // A negative id means that nothing plays, so there is no end to wait for.
  if (m_playVoiceId >= 0) StartRoutine(VoiceCheck(source, m_playVoiceId));
}

// Looks once per physics step whether the source has gone or fallen silent, then closes the lips
// and ends.
engine::Routine cStoryScript::VoiceCheck(engine::Ref<engine::AudioSource> source, int id) {
  while (true) {
    co_await engine::PhysicsStep{};
    if (!source || !source->IsPlaying()) {
      // The id tells whether this voice is still the current one. If voice 7 was replaced by voice
      // 8, the routine for 7 finds 8 here and ends without closing the lips that now belong to 8.
      if (id == m_playVoiceId) {
        m_playVoiceId = -1;
        Face_MouthStop();
      }
      co_return;
    }
  }
}

void cStoryScript::StopVoice(int) {
  if (m_playVoiceId < 0) return;
  if (cSystem::AudioMgr) cSystem::AudioMgr->Stop(m_playVoiceId);
  // Once the id is cleared, the VoiceCheck routine of this voice no longer matches it and ends
  // quietly, so the mouth is not stopped a second time during a later text.
  m_playVoiceId = -1;
  Face_MouthStop();
}

void cStoryScript::Cmd_BgmPlay(const ScriptRow& row) {
  // A row without a music name changes nothing, but the script still has to be moved on.
  if (row.size() >= 2) ChangeSound(row[1]);
  NextRow();
}

void cStoryScript::Cmd_BgmStop(const ScriptRow&) {
  StopBgm();
  NextRow();
}

void cStoryScript::Cmd_SePlay(const ScriptRow& row) {
  PlaySe(row[1], false);
  NextRow();
}

void cStoryScript::Cmd_SeStop(const ScriptRow& row) {
  StopSe(row[1]);
  NextRow();
}
