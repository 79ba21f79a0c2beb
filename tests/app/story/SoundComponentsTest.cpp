// Sound components: trigger and button checks, clamped settings applied to the playing sound,
// self-destruction once the sound is released, background music, animation-event SE.
#include <gtest/gtest.h>

#include <vector>

#include "app/frame/cSystem.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cAudioManager.h"
#include "app/story/cUiSound.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using Trigger = Library::Common::qbzDefine::eTrigger;

namespace {

struct SoundComponents : ::testing::Test {
  SoundComponents() {
    host.Start();
    manager = cAudioManager::Instance();
    cSystem::AudioMgr = manager;
    host.Frame();
  }
  ~SoundComponents() override {
    cSystem::AudioMgr = {};
    cPreferenceManager::s_SetMute = nullptr;
  }
  // A template object in the scene; it plays only in its copies.
  Ref<engine::AudioSource> Template(double seconds) {
    auto source = SceneObject::Create("se_template")->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    std::vector<float> samples(static_cast<std::size_t>(seconds * engine::AudioClip::kRate), 0.1f);
    source->clip = engine::AudioClip::Create("tone", samples, 1, engine::AudioClip::kRate);
    return source;
  }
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
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], sound->m_SoundId);
  EXPECT_TRUE(manager->IsPlaying(sound->m_SoundId));
}

TEST_F(SoundComponents, SettingsAreClampedAndAppliedToThePlayingSound) {
  auto sound = Component<cPlaySound>(Template(5));
  sound->Play();
  const int id = sound->m_SoundId;
  sound->SetVolume(1.5f);
  sound->SetPitch(-5);
  sound->SetDelay(-1);
  sound->SetIsLoop(true);
  EXPECT_FLOAT_EQ(sound->Volume(), 1);
  EXPECT_FLOAT_EQ(sound->Pitch(), -3);
  EXPECT_FLOAT_EQ(sound->Delay(), 0);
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
  sound->SetIsRegisterLoop(true);
  Ref<SceneObject> object(&sound->sceneObject());
  sound->Play();
  host.Frame(20);
  EXPECT_TRUE(object) << "looping: never ends by itself";
  sound->Pause();
  host.Frame(3);
  EXPECT_TRUE(object) << "paused: still registered";
  sound->Stop();
  ASSERT_TRUE(host.RunUntil([&] { return !object; }, 5));
}

TEST_F(SoundComponents, AStaleOrRefusedIdHasNoEffect) {
  auto sound = SceneObject::Create("sound")->AddComponent<cPlaySound>();
  sound->SetSoundName("no/such/sound");
  int raised = 0;
  sound->AddPlayEvent({[&](int id) { raised += id == -1; }});
  // Not registered, and its package is not in the catalogue: nothing is requested or played.
  sound->m_ContentPackageName = "nothing/here";
  sound->Play();
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(sound->m_SoundId, -1);
  // Registered under that name but not resolvable as a copy: the manager refuses, the event still fires.
  auto templ = Template(1);
  templ->sceneObject().name = "no/such/sound";
  manager->RegisterDirect(templ);
  engine::Object::DestroyNow(&templ->sceneObject());
  sound->Play();
  EXPECT_EQ(raised, 1);
  sound->Stop();
  sound->SetVolume(0.5f);
  EXPECT_EQ(manager->Count(), 0);
}

TEST_F(SoundComponents, BackgroundMusicLoopsAndCrossFadesOrCuts) {
  auto first = Component<cPlayBGM>(Template(1));
  first->SetFadeTime(0);
  first->Play();
  const int a = first->m_SoundId;
  EXPECT_TRUE(manager->mInfos.front().second.Object->loop);
  host.Frame();
  auto second = Component<cPlayBGM>(Template(1));
  second->SetFadeTime(-2);
  EXPECT_FLOAT_EQ(second->FadeTime(), 0);
  second->Play();
  host.Frame();
  EXPECT_FALSE(manager->IsPlaying(a)) << "fade time 0: the previous BGM stops at once";

  auto third = Component<cPlayBGM>(Template(1));  // default 0.5 s
  third->Play();
  host.Frame(8);
  EXPECT_NEAR(manager->GetVolume(second->m_SoundId), 0.5f, 0.05f);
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
  EXPECT_EQ(manager->Count(), 0);
}

}  // namespace
