// Sound components: trigger and button checks, clamped settings applied to the playing sound,
// self-destruction once the sound is released, package sounds that outlive their first component,
// background music, animation-event SE.
#include <gtest/gtest.h>

#include <vector>

#include "app/frame/cSystem.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "app/story/cUiSound.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using Trigger = Library::Common::qbzDefine::eTrigger;

namespace {

// Gives every test a running host and a sound manager that the components reach through cSystem.
// Both helpers build their sounds in code, so most tests need no asset folder.
struct SoundComponents : ::testing::Test {
  SoundComponents() {
    host.Start();
    manager = cAudioManager::Instance();
    cSystem::AudioMgr = manager;
    host.Frame();
  }
  ~SoundComponents() override {
    // These two are static and would outlast the host, so they are cleared while it still exists.
    cSystem::AudioMgr = {};
    cPreferenceManager::s_SetMute = nullptr;
  }
  // A template object in the scene; it plays only in its copies.
  Ref<engine::AudioSource> Template(double seconds) {
    auto source = SceneObject::Create("se_template")->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    // The sample count sets the length: 0.2 s gives a fifth of kRate samples in the single
    // channel.
    std::vector<float> samples(static_cast<std::size_t>(seconds * engine::AudioClip::kRate), 0.1f);
    source->clip = engine::AudioClip::Create("tone", samples, 1, engine::AudioClip::kRate);
    return source;
  }
  // Makes a component that plays the given template directly instead of looking a sound up by
  // name. It serves cPlaySound and cPlayBGM alike.
  template <class T>
  Ref<T> Component(Ref<engine::AudioSource> data) {
    auto component = SceneObject::Create("sound")->AddComponent<T>();
    component->m_UseData = true;
    component->m_SoundData = data;
    return component;
  }

  test::TestHost host;
  Ref<cAudioManager> manager;
};

TEST_F(SoundComponents, PlaysOnItsTriggerOnlyWhenTheButtonIsInteractable) {
  auto sound = Component<cPlaySound>(Template(5));
  // The button sits on the same object as the sound, which is where its interactable state is
  // looked up.
  auto button = sound->sceneObject().AddComponent<engine::Button>();
  std::vector<int> started;
  sound->AddPlayEvent({[&](int id) { started.push_back(id); }});
  EXPECT_TRUE(sound->HandlesEvent(engine::EventType::PointerClick));
  EXPECT_FALSE(sound->HandlesEvent(engine::EventType::Drag)) << "drags stay with the scroll view";

  button->SetInteractable(false);
  engine::PointerEventData click;
  sound->OnPointerClick(click);
  EXPECT_TRUE(started.empty());
  button->SetInteractable(true);
  sound->OnPointerDown(click);
  EXPECT_TRUE(started.empty()) << "not its trigger";
  sound->OnPointerClick(click);
  // Of the three pointer calls only the last one counts: the first click met a disabled button,
  // and the press was not the trigger.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], sound->m_SoundId);
  EXPECT_TRUE(manager->IsPlaying(sound->m_SoundId));
}

TEST_F(SoundComponents, SettingsAreClampedAndAppliedToThePlayingSound) {
  auto sound = Component<cPlaySound>(Template(5));
  sound->Play();
  // The id is kept because the second Play below may give the component another one, while the
  // checks before it concern this first sound.
  const int id = sound->m_SoundId;
  // Each of the three values lies outside its range: volume 1.5 becomes 1, pitch -5 becomes -3 and
  // delay -1 becomes 0.
  sound->SetVolume(1.5f);
  sound->SetPitch(-5);
  sound->SetDelay(-1);
  sound->SetIsLoop(true);
  EXPECT_FLOAT_EQ(sound->Volume(), 1);
  EXPECT_FLOAT_EQ(sound->Pitch(), -3);
  EXPECT_FLOAT_EQ(sound->Delay(), 0);
  // Only one sound has been started, so the front entry is the copy now playing. Reading its
  // source shows that the settings reached the engine and not just the component.
  auto source = manager->mInfos.front().second.Object;
  EXPECT_FLOAT_EQ(source->Volume(), 1);
  EXPECT_FLOAT_EQ(source->Pitch(), -3);
  EXPECT_TRUE(source->loop);
  sound->SetRegisterVolume(0.3f);
  EXPECT_FLOAT_EQ(manager->GetVolume(id), 1) << "registered for the next start only";
  sound->Play();
  EXPECT_FLOAT_EQ(manager->GetVolume(sound->m_SoundId), 0.3f);
}

TEST_F(SoundComponents, AFinishedDestroyComponentGoesOnlyWhenItsLoopingSoundIsReleased) {
  auto sound = Component<cPlaySound>(Template(0.2));
  sound->IsFinishedDestroy = true;
  // Looping is registered before Play, so the sound loops from its start.
  sound->SetIsRegisterLoop(true);
  // The handle is taken early because the component goes together with its object; afterwards only
  // the handle can tell whether the object still exists.
  Ref<SceneObject> object(&sound->sceneObject());
  sound->Play();
  // Twenty frames are about 0.67 s, over three lengths of the 0.2 s clip, so a sound without the
  // loop would have ended.
  host.Frame(20);
  EXPECT_TRUE(object) << "looping: never ends by itself";
  sound->Pause();
  host.Frame(3);
  EXPECT_TRUE(object) << "paused: still registered";
  sound->Stop();
  ASSERT_TRUE(host.RunUntil([&] { return !object; }, 5));
}

TEST_F(SoundComponents, AStaleOrRefusedIdHasNoEffect) {
  // No template is given to this component, so it has to find its sound by name.
  auto sound = SceneObject::Create("sound")->AddComponent<cPlaySound>();
  sound->SetSoundName("no/such/sound");
  int raised = 0;
  // Counts the events raised with id -1, the id of a refused start.
  sound->AddPlayEvent({[&](int id) { raised += id == -1; }});
  // Not registered, and its package is not in the catalogue: nothing is requested or played.
  sound->m_ContentPackageName = "nothing/here";
  sound->Play();
  // With nothing to play there is no event at all, unlike the refusal further down.
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(sound->m_SoundId, -1);
  // Registered, but the manager is full: it refuses, and the event still fires.
  auto templ = Template(5);
  // The object's name is the key under which the manager registers the template, so it must be set
  // before RegisterDirect.
  templ->sceneObject().name = "no/such/sound";
  manager->RegisterDirect(templ);
  // Each play must be accepted until the manager holds COUNT_MAX sounds; only then is the next one
  // refused for lack of room.
  for (int i = 0; i < cAudioManager::COUNT_MAX; ++i) ASSERT_GE(manager->Play("no/such/sound", 0), 0);
  sound->Play();
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(sound->m_SoundId, -1);
  // The component holds -1 here, so neither call may touch a running sound: the count stays at
  // COUNT_MAX and each volume at 1, not 0.5.
  sound->Stop();
  sound->SetVolume(0.5f);
  EXPECT_EQ(manager->Count(), cAudioManager::COUNT_MAX);
  for (const auto& [key, info] : manager->mInfos) EXPECT_FLOAT_EQ(info.Object->Volume(), 1) << key;
}

// A package sound arrives once: the component that asked for it may go with its sound, and later
// plays of the same name copy the template it registered, until that template's scene ends.
TEST_F(SoundComponents, APackageSoundOutlivesTheComponentThatFetchedIt) {
  cSystem::ContentPackageMgr = cContentPackageManager::Instance();
  // Plays the part of a finished download: the template is put on the package manager's subject
  // data, the requester is notified by hand, and the data is cleared so that the next delivery
  // starts empty.
  auto arrive = [&](const Ref<cPlaySound>& requester) {
    auto templ = engine::Resources::Load<engine::Template>("Template/Audio/SE/se5");
    // An ASSERT inside a lambda leaves only the lambda, so the test checks the sound id itself
    // after calling it.
    ASSERT_TRUE(templ);
    auto& packages = *cSystem::ContentPackageMgr;
    // std::any gives back only the exact type that was stored, so the template is converted to a
    // shared_ptr of engine::Asset before it goes in.
    packages.SubjectData().Add(Library::Common::qbzDefine::eSendType::GetContentPackage,
                               {std::any(std::shared_ptr<engine::Asset>(templ))});
    requester->Notify(Ref<cBehaviourEx>(&packages));
    packages.SubjectData().Clear();
  };
  auto fetcher = [&] {
    auto sound = SceneObject::Create("Sound")->AddComponent<cPlaySound>();
    sound->SetContentPackageName("scene/s_l_init");
    sound->SetSoundName("se5");
    sound->IsFinishedDestroy = true;
    return sound;
  };

  auto first = fetcher();
  Ref<SceneObject> firstObject(&first->sceneObject());
  arrive(first);
  ASSERT_GE(first->m_SoundId, 0);
  EXPECT_TRUE(manager->IsPlaying(first->m_SoundId));
  ASSERT_TRUE(host.RunUntil([&] { return !firstObject; }, 300)) << "released: its object goes";
  host.Frame();

  // Two rounds are needed: the second shows that the end of the first copy, and of its component,
  // did not take the template away.
  for (int play = 0; play < 2; ++play) {
    ASSERT_TRUE(manager->IsRegister("se5"));
    auto again = fetcher();
    // No delivery follows this Play, so a valid id can only come from the template already
    // registered.
    again->Play();
    ASSERT_GE(again->m_SoundId, 0) << "play " << play << ": copied from the registered template";
    EXPECT_TRUE(manager->IsPlaying(again->m_SoundId));
    Ref<SceneObject> object(&again->sceneObject());
    ASSERT_TRUE(host.RunUntil([&] { return !object; }, 300));
  }

  // Its scene gone without a reset (a scene load at once): the next play asks the package again.
  Ref<SceneObject> resident = SceneObject::Find("se5");
  ASSERT_TRUE(resident);
  // Having no parent, the template hangs under neither the manager nor the component that fetched
  // it, so it lives as long as its scene.
  EXPECT_EQ(resident->transform().Parent(), nullptr);
  engine::Object::DestroyNow(resident.get());
  // The registration must not outlive the template; otherwise the next play would try to copy a
  // destroyed object.
  EXPECT_FALSE(manager->IsRegister("se5"));
  auto late = fetcher();
  late->Play();  // not in the catalogue here: nothing is asked for or played
  EXPECT_EQ(late->m_SoundId, -1);
  // The delivery alone starts the sound; no further Play is needed.
  arrive(late);
  EXPECT_GE(late->m_SoundId, 0);
  // The fixture's destructor does not clear this one, so the test does it.
  cSystem::ContentPackageMgr = {};
}

TEST_F(SoundComponents, BackgroundMusicLoopsAndCrossFadesOrCuts) {
  auto first = Component<cPlayBGM>(Template(1));
  first->SetFadeTime(0);
  first->Play();
  const int a = first->m_SoundId;
  // Nothing here asked for a loop; cPlayBGM sets it by itself.
  EXPECT_TRUE(manager->mInfos.front().second.Object->loop);
  host.Frame();
  auto second = Component<cPlayBGM>(Template(1));
  // A negative fade time is clamped to 0, which makes the next start a cut and not a cross-fade.
  second->SetFadeTime(-2);
  EXPECT_FLOAT_EQ(second->FadeTime(), 0);
  second->Play();
  host.Frame();
  EXPECT_FALSE(manager->IsPlaying(a)) << "fade time 0: the previous BGM stops at once";

  auto third = Component<cPlayBGM>(Template(1));  // default 0.5 s
  third->Play();
  host.Frame(8);
  // Eight frames are about 0.27 s of the 0.5 s fade, so the old music is near half volume.
  // Counting seven or eight of them gives 0.53 or 0.47, both within the tolerance.
  EXPECT_NEAR(manager->GetVolume(second->m_SoundId), 0.5f, 0.05f);
  // Eighteen frames in all are 0.6 s, past the end of the fade.
  host.Frame(10);
  EXPECT_FLOAT_EQ(manager->GetVolume(second->m_SoundId), 0);
  EXPECT_FLOAT_EQ(manager->GetVolume(third->m_SoundId), 1);
}

TEST_F(SoundComponents, AnimationEventsWithoutATemplatePlayNothing) {
  auto se = SceneObject::Create("anime")->AddComponent<AnimePlaySe>();
  se->OnAnimePlayFade();
  EXPECT_EQ(manager->m_FadeSeIndex, -1);
  se->OnAnimePlaySe(987654);
  EXPECT_EQ(se->playSeIndex, -1);
  // Neither event may leave an entry in the manager, besides returning no index.
  EXPECT_EQ(manager->Count(), 0);
}

}  // namespace
