// The sound manager: ids and the release pass, pause and resume, the 30-sound limit, the two BGM
// slots with their cross-fade, type volumes and mutes on the mixer, fades, snapshots, templates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame/cSystem.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using Type = cAudioManager::eSoundType;

namespace {

// Counts the ReleaseSound messages it hears and checks their arguments.
struct SoundObserver : cBehaviourEx {
  ZEFRA_OBJECT(SoundObserver)
  int released = 0;
  bool emptyArguments = true;
  // Walks every message of the subject, since one notification can carry several, and counts only
  // the ReleaseSound ones. The base class still gets the call, so its own handling stays in place.
  bool Notify(Ref<cBehaviourEx> subject) override {
    for (int i = 0; i < subject->SubjectData().Count(); ++i) {
      const auto& message = subject->SubjectData().Item(i);
      if (message.Command != Library::Common::qbzDefine::eSendType::ReleaseSound) continue;
      ++released;
      // Once false this stays false, so one bad message among many is enough to fail the test. The
      // null check comes first, so a message without an array clears the flag instead of being
      // dereferenced.
      emptyArguments = emptyArguments && message.Argument && message.Argument->empty();
    }
    return cBehaviourEx::Notify(subject);
  }
};
ZEFRA_TYPE(SoundObserver, cBehaviourEx) {}

// Builds a one-channel clip of constant samples. The sample count is seconds times kRate, cut to a
// whole number, so 0.5 gives half of kRate samples and the length a test asks for is the length it
// gets.
std::shared_ptr<engine::AudioClip> Clip(double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * engine::AudioClip::kRate), 0.1f);
  return engine::AudioClip::Create("tone", samples, 1, engine::AudioClip::kRate);
}

// Starts the host before the manager is asked for, then publishes the manager in cSystem, and runs
// one frame so that each test begins with a manager that has already been through a frame.
struct AudioManager : ::testing::Test {
  AudioManager() {
    host.Start();
    manager = cAudioManager::Instance();
    cSystem::AudioMgr = manager;
    host.Frame();
  }
  // Both are statics that outlive the test. Left set, they would carry this test's manager and its
  // mute hook into the next one. This body runs before the members go, so the host still exists
  // here.
  ~AudioManager() override {
    cSystem::AudioMgr = {};
    cPreferenceManager::s_SetMute = nullptr;
  }

  // A fresh source the manager can take over; it waits for the manager to start it.
  Ref<engine::AudioSource> Source(double seconds, bool loop = false, const char* name = "sound") {
    auto object = SceneObject::Create(name);
    auto source = object->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    source->clip = Clip(seconds);
    source->loop = loop;
    return source;
  }
  // Reads a mixer parameter in decibels. The start value of 1000 is far outside the levels used
  // here, so a failed read cannot pass for a real one. EXPECT is used because ASSERT cannot stand
  // in a function that returns a value.
  float Decibels(std::string_view parameter) {
    float db = 1000;
    EXPECT_TRUE(manager->m_Mixer->GetFloat(parameter, db));
    return db;
  }
  // Gives the reference count of a sound's entry. Entries are keyed by the id written as decimal
  // text, so id 0 is found under "0". An id without an entry gives 0.
  int Entry(int id) {
    for (const auto& [key, info] : manager->mInfos)
      if (key == std::to_string(id)) return info.Count;
    return 0;
  }

  test::TestHost host;
  Ref<cAudioManager> manager;
};

TEST_F(AudioManager, LabelsNameTheMixerParts) {
  using Library::Common::LabeledEnumAttribute;
  EXPECT_EQ(LabeledEnumAttribute::GetLabel(cAudioManager::eBgmGroup::Sub), "SubMusic");
  EXPECT_EQ(LabeledEnumAttribute::GetEnum<cAudioManager::eSnapshot>("Transition"),
            cAudioManager::eSnapshot::Transition);
  // Label lookup is case-sensitive, and an unknown label throws rather than falling back to some
  // default value.
  EXPECT_THROW(LabeledEnumAttribute::GetEnum<cAudioManager::eSnapshot>("transition"), std::invalid_argument);
  ASSERT_TRUE(manager->m_Mixer) << "Audio/Master is an asset of the app";
  // The results are dropped on purpose: the check that each parameter exists sits inside Decibels.
  for (const char* parameter : {"Master", "BGM", "SE", "Voice", "Jingle"}) Decibels(parameter);
  EXPECT_TRUE(manager->m_Mixer->FindSnapshot("Main"));
  EXPECT_TRUE(manager->m_Mixer->FindSnapshot("Transition"));
  EXPECT_EQ(manager->m_Mixer->FindMatchingGroups("MainMusic").size(), 1u);
  EXPECT_EQ(manager->m_Mixer->FindMatchingGroups("SubMusic").size(), 1u);
  EXPECT_TRUE(manager->m_Listener);
}

TEST_F(AudioManager, ASoundIsReleasedOnceWhenItEndsAndItsIdIsThenIgnored) {
  auto observer = SceneObject::Create("observer")->AddComponent<SoundObserver>();
  int finished = 0;
  manager->AddPlayFinishEvent([&] { ++finished; });
  auto source = Source(0.5);
  const int id = manager->Play(observer, source, 0);
  // Ids count from 0, so 0 is a real sound and must not be taken to mean "none"; that is what
  // ID_NONE is for.
  EXPECT_EQ(id, 0);
  // The manager takes the source over by moving its object under its own transform.
  EXPECT_EQ(source->transform().Parent(), &manager->transform());
  EXPECT_TRUE(manager->IsPlaying(id));
  EXPECT_FLOAT_EQ(manager->GetSoundEndTime(id), 0.5f);
  manager->SetVolume(id, 0.25f);
  EXPECT_FLOAT_EQ(manager->GetVolume(id), 0.25f);
  EXPECT_EQ(Entry(id), 1) << "id operations give their reference back";

  ASSERT_TRUE(host.RunUntil([&] { return observer->released > 0; }, 30));
  // Further frames give the release pass the chance to report the same sound again; the counts
  // below must still be 1.
  host.Frame(3);
  EXPECT_EQ(observer->released, 1);
  EXPECT_TRUE(observer->emptyArguments);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(manager->Count(), 0);
  EXPECT_FALSE(source) << "the sound's object is destroyed";

  // A released id is ignored and creates no entry.
  manager->SetPitch(id, 2);
  // Calls with a released id do nothing, and the getters answer false or 0. Count is read again
  // afterwards because a lookup that added an entry for the missing id would show up there.
  manager->Stop(id);
  EXPECT_FALSE(manager->IsPlaying(id));
  EXPECT_EQ(manager->GetVolume(id), 0);
  EXPECT_EQ(manager->GetPlayTime(id), 0);
  EXPECT_EQ(manager->Count(), 0);
  host.Frame();
  EXPECT_EQ(manager->Play(Source(1), 0), 1) << "ids are never reused";
}

TEST_F(AudioManager, APausedSoundStaysUntilResumedOrStopped) {
  auto observer = SceneObject::Create("observer")->AddComponent<SoundObserver>();
  const int id = manager->Play(observer, Source(5), 0);
  host.Frame();
  manager->Pause(id);
  // The release pass runs during these frames. It has to tell a paused sound from an ended one, or
  // the entry would be gone before Resume.
  host.Frame(5);
  EXPECT_EQ(observer->released, 0);
  EXPECT_EQ(manager->Count(), 1);
  manager->Resume(id);
  EXPECT_TRUE(manager->IsPlaying(id));
  host.Frame();
  manager->Pause(id);
  host.Frame();
  manager->Stop(id);
  host.Frame();
  EXPECT_EQ(observer->released, 1) << "stopped while paused: released in the next pass";
  EXPECT_FALSE(manager->IsPlaying(id));
}

// Fills the manager with ids 0 to 29. One more sound is refused until a stopped one has been
// released, and the freed place gets a new id, not the old one.
TEST_F(AudioManager, ThirtySoundsAtMost) {
  std::vector<int> ids;
  for (int i = 0; i < cAudioManager::COUNT_MAX; ++i) ids.push_back(manager->Play(Source(10), 0));
  EXPECT_EQ(ids.back(), 29);
  // The refused source belongs to the manager all the same: its object is destroyed by the next
  // frame, and the Ref then tests false.
  auto refused = Source(10);
  EXPECT_EQ(manager->Play(refused, 0), cAudioManager::ID_NONE);
  host.Frame();
  EXPECT_FALSE(refused) << "a refused copy does not play on untracked";
  EXPECT_EQ(manager->Play("no/such/sound", 0), cAudioManager::ID_NONE);
  manager->Stop(ids[3]);
  // The place is counted as free only after the release pass, so a frame has to run between Stop
  // and the next Play. The id after it is 30, which shows that refused calls use up no id.
  host.Frame();
  EXPECT_EQ(manager->Count(), 29);
  EXPECT_EQ(manager->Play(Source(10), 0), 30);
}

TEST_F(AudioManager, BgmSlotsAlternateAndZeroFadeStopsThePreviousAtOnce) {
  // Set before any BGM exists: the type volume is remembered and given to sources that start
  // later, as the second BGM shows with 0.8.
  manager->SetVolume(Type::BGM, 0.8f);
  const int first = manager->PlayBGM(Source(10, true), 0, 0);
  EXPECT_EQ(manager->m_BgmID[0], first);
  EXPECT_EQ(manager->m_BgmGroup, cAudioManager::eBgmGroup::Main);
  host.Frame();
  // The second BGM goes into the other slot. With a fade time of 0 the previous one is stopped
  // immediately, although it loops and would never end by itself.
  const int second = manager->PlayBGM(Source(10, true), 0, 0);
  EXPECT_EQ(manager->m_BgmID[1], second);
  EXPECT_FLOAT_EQ(manager->GetVolume(second), 0.8f);
  host.Frame();
  EXPECT_FALSE(manager->IsPlaying(first)) << "stopped and released in the same frame";
  EXPECT_EQ(manager->Count(), 1);

  // A name that resolves to nothing still ends the previous BGM.
  EXPECT_EQ(manager->PlayBGM("no/such/bgm", 0, 0), cAudioManager::ID_NONE);
  // The failed call started nothing, so a count of 0 after this frame means that the looping
  // second BGM was stopped by it.
  host.Frame();
  EXPECT_EQ(manager->Count(), 0);
}

TEST_F(AudioManager, CrossFadeMovesBothBgmsLinearlyAndTheThirdStopsTheFirst) {
  const int first = manager->PlayBGM(Source(10, true), 0, 0);
  host.Frame();
  // A fade of 2 seconds is 60 frames at 30 frames a second. Halfway, after 30 frames, the old BGM
  // has gone from 1 to 0.5 and the new one from 0 to 0.5.
  const int second = manager->PlayBGM(Source(10, true), 2, 0);
  EXPECT_FLOAT_EQ(manager->GetVolume(second), 1) << "its first frame plays at its own volume";
  host.Frame(30);
  EXPECT_NEAR(manager->GetVolume(first), 0.5f, 1e-3f);
  EXPECT_NEAR(manager->GetVolume(second), 0.5f, 1e-3f);
  // Makes 61 frames in all, one past the end of the fade, so both volumes sit exactly on their
  // final values.
  host.Frame(31);
  EXPECT_FLOAT_EQ(manager->GetVolume(first), 0);
  EXPECT_FLOAT_EQ(manager->GetVolume(second), 1);
  EXPECT_TRUE(manager->IsPlaying(first)) << "the faded-out BGM plays on at volume 0";

  // The silent first BGM still holds its entry at this point. Starting a third with no fade must
  // end both earlier ones, not just the audible one.
  const int third = manager->PlayBGM(Source(10, true), 0, 0);
  host.Frame();
  EXPECT_FALSE(manager->IsPlaying(first));
  EXPECT_FALSE(manager->IsPlaying(second));
  EXPECT_TRUE(manager->IsPlaying(third));
}

TEST_F(AudioManager, TypeVolumesMapToDecibelsAndMutesRestore) {
  const int bgm = manager->PlayBGM(Source(10, true), 0, 0);
  manager->SetVolume(Type::BGM, 0.5f);
  // The values checked in this test fit a straight line, 80 * (volume - 1): 0.5 gives -40, full
  // volume 0, and a mute -80.
  EXPECT_FLOAT_EQ(Decibels("BGM"), -40);
  EXPECT_FLOAT_EQ(manager->GetVolume(bgm), 0.5f);
  EXPECT_FLOAT_EQ(manager->GetVolume(Type::BGM), 0.5f);
  // The level on the mixer is capped at 0 dB, where the line would give +40, while the field keeps
  // the 1.5 that was passed in.
  manager->SetVolume(Type::SE, 1.5f);
  EXPECT_FLOAT_EQ(Decibels("SE"), 0);
  EXPECT_FLOAT_EQ(manager->m_fSEVolume, 1.5f);

  manager->SetVolume(Type::SE, 0.6f);
  manager->SetMute(Type::SE);
  // The second mute finds the volume already at 0. Storing that would overwrite the remembered 0.6
  // and lose it.
  manager->SetMute(Type::SE);
  EXPECT_FLOAT_EQ(manager->GetVolume(Type::SE), 0);
  manager->ResumeMute(Type::SE);
  EXPECT_NEAR(manager->GetVolume(Type::SE), 0.6f, 1e-5f) << "a second mute keeps the first remembered volume";
  manager->ResumeMute(Type::SE);
  EXPECT_NEAR(manager->GetVolume(Type::SE), 0.6f, 1e-5f) << "nothing remembered: nothing changes";

  // A muted volume of 0 comes back as full volume.
  manager->SetVolume(Type::Voice, 0);
  manager->SetMute(Type::Voice);
  manager->ResumeMute(Type::Voice);
  EXPECT_FLOAT_EQ(manager->GetVolume(Type::Voice), 1);

  // The preference manager's mute hook reaches this manager.
  ASSERT_TRUE(cPreferenceManager::s_SetMute);
  // The hook takes a plain int, so the type is cast; the enum's numeric values are part of this
  // contract.
  cPreferenceManager::s_SetMute(static_cast<int>(Type::Master));
  EXPECT_FLOAT_EQ(Decibels("Master"), -80);

  // Drops the value set from code, so the parameter follows the snapshot again. Without it Master
  // would stay at the muted -80.
  manager->ResetVolume();
  EXPECT_FLOAT_EQ(Decibels("Master"), 0) << "the snapshot's value applies again";
}

TEST_F(AudioManager, FadesFollowTheBgmLevel) {
  const int bgm = manager->PlayBGM(Source(10, true), 0, 0);
  manager->FadeBGM(0, 0.2f);
  host.Frame(3);
  EXPECT_FLOAT_EQ(manager->m_FadeNowVolume, 1) << "a fade of time 0 runs no step";
  manager->FadeBGM(1, 0.3f);
  // One second is 30 frames; the extra frame lets the fade land exactly on 0.3.
  host.Frame(31);
  EXPECT_FLOAT_EQ(manager->m_FadeNowVolume, 0.3f);
  EXPECT_FLOAT_EQ(manager->GetVolume(bgm), 0.3f);

  const int se = manager->Play(Source(10), 0);
  manager->FadeSE(0.5f, 0, se);
  host.Frame();
  // The fade begins at the current BGM level of 0.3, not at the sound's own volume. One frame is
  // 1/15 of the 0.5 seconds, so the result is 0.3 * 14/15 = 0.28.
  EXPECT_NEAR(manager->GetVolume(se), 0.3f * (1 - (1.0f / 30) / 0.5f), 1e-4f) << "starts at the BGM level";
  host.Frame(15);
  EXPECT_FLOAT_EQ(manager->GetVolume(se), 0);
}

TEST_F(AudioManager, SnapshotsTransitionAndUnknownNamesChangeNothing) {
  const float before = manager->m_Mixer->FindMatchingGroups("BGM").front()->Volume();
  manager->ChangeSnapshot(cAudioManager::eSnapshot::Transition, 0);
  // Even with a transition time of 0 the group's level is read only after a frame has run.
  host.Frame();
  auto* transition = manager->m_Mixer->FindSnapshot("Transition");
  EXPECT_EQ(manager->m_NowSnapshot, transition);
  EXPECT_LT(manager->m_Mixer->FindMatchingGroups("BGM").front()->Volume(), before);
  manager->ChangeSnapshot("NoSuchSnapshot", 0);
  EXPECT_EQ(manager->m_NowSnapshot, transition);
  manager->ChangeSnapshot(cAudioManager::eSnapshot::Main, 0);
  host.Frame();
  EXPECT_FLOAT_EQ(manager->m_Mixer->FindMatchingGroups("BGM").front()->Volume(), before);
}

TEST_F(AudioManager, RegisteredTemplatesPlayByNameOnTheResidentMixer) {
  // A template that came with its own copy of the mixer.
  auto foreign =
      engine::AudioMixer::FromYaml("master:\n  name: Master\n  children: [{name: SE}]\n", "foreign.mixer.yaml");
  auto templ = Source(10, false, "voice_01");
  // Points the template at a group of the other mixer. A played copy must end up in the group with
  // the same name on the manager's own mixer, or type volumes and mutes would not reach it.
  templ->outputAudioMixerGroup = foreign->FindMatchingGroups("SE").front();
  manager->RegisterDirect(templ);
  EXPECT_TRUE(manager->IsRegister("voice_01"));

  const int id = manager->Play("voice_01", 0);
  ASSERT_NE(id, cAudioManager::ID_NONE);
  // Only one sound has been played so far, so the front entry is this copy.
  Ref<engine::AudioSource> copy = manager->mInfos.front().second.Object;
  EXPECT_NE(copy, templ);
  EXPECT_EQ(copy->outputAudioMixerGroup->audioMixer(), manager->m_Mixer);
  EXPECT_EQ(copy->outputAudioMixerGroup->name, "SE");

  // GetValue shares one copy by key; the release pass removes it once it stops.
  templ->playOnAwake = true;
  // Two calls with one key return the same copy and raise its count to 2. The template's
  // playOnAwake was switched on so that this copy starts without a call to Play.
  auto shared = manager->GetValue("voice_01");
  EXPECT_EQ(manager->GetValue("voice_01"), shared);
  EXPECT_EQ(manager->mInfos.back().second.Count, 2);
  shared->Stop();
  // The release pass goes by the stopped source and removes the entry even though its count is
  // still 2. What remains is the sound started by Play.
  host.Frame();
  EXPECT_EQ(manager->Count(), 1);

  // Forgets the templates only. Copies already playing are independent of them, but the name no
  // longer resolves.
  manager->DisposeAll();
  EXPECT_FALSE(manager->IsRegister("voice_01"));
  EXPECT_TRUE(manager->IsPlaying(id)) << "playing sounds stay";
  EXPECT_EQ(manager->Play("voice_01", 0), cAudioManager::ID_NONE);
}

}  // namespace
