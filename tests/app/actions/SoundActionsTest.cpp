// Sound actions against the real sound manager: template and package plays with their settings and
// id, pause/resume/stop by id, type volumes with the save record, mutes, and the edit-time checks.
#include <vector>

#include "FsmFixture.h"
#include "app/actions/SoundActions.h"
#include "app/frame/cSystem.h"
#include "app/storage/cPreferenceManager.h"
#include "base/NumberFormat.h"
#include "engine/audio/AudioClip.h"

namespace actions_test {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Value;
using Type = cAudioManager::eSoundType;

struct SoundActions : FsmFixture {
  // The managers are created once the host runs and are then put into cSystem by hand, because the
  // base's empty scene does not do it. A frame runs with both in place before the test body.
  void SetUp() override {
    FsmFixture::SetUp();
    manager = cAudioManager::Instance();
    cSystem::AudioMgr = manager;
    cSystem::PrefMgr = cPreferenceManager::Instance();
    host.Frame();
  }
  // These are statics that outlive the fixture and its host. Left set, they would carry this
  // test's managers and mute hook into the next test.
  void TearDown() override {
    cSystem::AudioMgr = {};
    cSystem::PrefMgr = {};
    cPreferenceManager::s_SetMute = nullptr;
  }
  // A silent-start template of `seconds` length: only its copies play.
  Ref<engine::AudioSource> Template(const char* name, double seconds) {
    auto source = Object(name)->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    // With one channel the number of samples is the length times the clip rate, so the length
    // asked for is also the playing time at pitch 1.
    std::vector<float> samples(static_cast<std::size_t>(seconds * engine::AudioClip::kRate), 0.1f);
    source->clip = engine::AudioClip::Create("tone", samples, 1, engine::AudioClip::kRate);
    return source;
  }
  float Decibels(std::string_view parameter) {
    // 1000 lies far outside the -80 to 0 that the tests expect, so a parameter that could not be
    // read never matches by chance.
    float db = 1000;
    EXPECT_TRUE(manager->m_Mixer && manager->m_Mixer->GetFloat(parameter, db));
    return db;
  }

  Ref<cAudioManager> manager;
};

TEST_F(SoundActions, ATemplateCopyPlaysWithItsSettingsAndIsPausedResumedAndStoppedById) {
  // The sound is long and set to loop, so it does not end by itself during the test; only
  // VQX_StopSound can take it out of the manager.
  auto templ = Template("se_template", 5);
  auto& m = Machine(R"(
variables: {Template: sceneObject, Id: int}
states:
  Play:
    actions: [{type: VQX_PlaySound, sceneObject: {var: Template}, volume: 0.4, pitch: 1.5, loop: true, storeResult: {var: Id}}]
    transitions: {PAUSE: Paused}
  Paused:
    actions: [{type: VQX_PauseSound, soundID: {var: Id}}]
    transitions: {RESUME: Resumed}
  Resumed:
    actions: [{type: VQX_ResumeSound, soundID: {var: Id}}]
    transitions: {STOP: Stopped}
  Stopped:
    actions: [{type: VQX_StopSound, soundID: {var: Id}}]
)",
                    [&](engine::StateMachine& sm) {
                      // An impossible id to start with, so an id of 0 or more proves that the
                      // action stored one.
                      SetVar(sm, "Id", Value(-7));
                      SetVar(sm, "Template", Value(Ref<SceneObject>(&templ->sceneObject())));
                    });
  const int id = Var(m, "Id").As<int>();
  ASSERT_GE(id, 0);
  auto source = manager->Find(id);
  ASSERT_TRUE(source);
  EXPECT_NE(source.get(), templ.get()) << "a copy plays, not the template";
  EXPECT_FLOAT_EQ(source->Volume(), 0.4f);
  EXPECT_FLOAT_EQ(source->Pitch(), 1.5f);
  EXPECT_TRUE(source->loop);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_FALSE(templ->IsPlaying());

  m.SendEvent("PAUSE");
  // Several frames pass while the sound is paused, to show that the manager does not take the
  // silence for an end and drop the source.
  host.Frame(3);
  EXPECT_TRUE(source->IsPaused());
  EXPECT_TRUE(manager->Find(id)) << "a paused sound stays registered";
  m.SendEvent("RESUME");
  host.Frame();
  EXPECT_TRUE(manager->IsPlaying(id));
  m.SendEvent("STOP");
  // Stopping takes effect with the frames that follow, so the test waits until the id is gone
  // before it counts.
  ASSERT_TRUE(host.RunUntil([&] { return !manager->Find(id); }, 5));
  EXPECT_EQ(manager->Count(), 0);
}

TEST_F(SoundActions, NothingToPlayLeavesMinusOneAndNoCopy) {
  auto silent = Object("not_a_sound");
  // The first play has no template at all, the second an object without an AudioSource. Both ids
  // start at 5, so -1 must have been written. The stop action then runs with that -1 and must find
  // nothing to stop.
  auto& m = Machine(R"(
variables: {Template: sceneObject, Id: int, Id2: int}
states:
  Play:
    actions:
      - {type: VQX_PlaySound, storeResult: {var: Id}}
      - {type: VQX_PlaySound, sceneObject: {var: Template}, storeResult: {var: Id2}}
      - {type: VQX_StopSound, soundID: {var: Id}}
)",
                    [&](engine::StateMachine& sm) {
                      SetVar(sm, "Id", Value(5));
                      SetVar(sm, "Id2", Value(5));
                      SetVar(sm, "Template", Value(silent));
                    });
  host.Frame(2);
  EXPECT_EQ(Var(m, "Id").As<int>(), -1);
  EXPECT_EQ(Var(m, "Id2").As<int>(), -1);
  EXPECT_EQ(manager->Count(), 0);
  EXPECT_EQ(silent->transform().Children().size(), 0u);
  EXPECT_EQ(manager->transform().Children().size(), 0u) << "the copy without a source is not left behind";
}

TEST_F(SoundActions, APackageSoundHandsItsIdBackWhenItStartsAndItsObjectGoesWithIt) {
  // A package the catalogue does not know: nothing is requested, nothing starts, -1 stays.
  auto& missing = Machine(R"(
variables: {Id: int}
states:
  Play:
    actions: [{type: VQX_PlaySound, playType: ContentPackage, contentPackageName: nothing/here, assetName: nothing,
               finishedDestroySelf: true, storeResult: {var: Id}}]
)",
                          [&](engine::StateMachine& sm) { SetVar(sm, "Id", Value(9)); });
  EXPECT_EQ(Var(missing, "Id").As<int>(), -1);
  // The holder object of the failed play is still there. It is renamed so that the same search
  // further down can only find the holder of the second play.
  Ref<SceneObject> idle = SceneObject::Find("Fsm_VQX_Sound");
  ASSERT_TRUE(idle);
  idle->name = "idle";

  // A template registered under the asset name: the component plays it at once.
  manager->RegisterDirect(Template("chime", 0.2));
  auto& m = Machine(R"(
variables: {Id: int}
states:
  Play:
    actions: [{type: VQX_PlaySound, playType: ContentPackage, contentPackageName: story/se/chime, assetName: chime,
               volume: 0.5, finishedDestroySelf: true, storeResult: {var: Id}}]
)");
  const int id = Var(m, "Id").As<int>();
  ASSERT_GE(id, 0);
  EXPECT_FLOAT_EQ(manager->GetVolume(id), 0.5f);
  Ref<SceneObject> holder = SceneObject::Find("Fsm_VQX_Sound");
  ASSERT_TRUE(holder);
  // The end comes in two steps: the manager drops the finished sound first, then the holder
  // destroys itself. Both plays ask for finishedDestroySelf, but the idle one never had a sound
  // that could finish, so it remains.
  ASSERT_TRUE(host.RunUntil([&] { return !manager->Find(id); }, 30));
  ASSERT_TRUE(host.RunUntil([&] { return !holder; }, 5)) << "released: its object goes";
  EXPECT_TRUE(idle) << "an object whose sound never started stays";
}

TEST_F(SoundActions, TypeVolumesReachTheMixerAndTheSaveRecordExceptMaster) {
  auto& save = *cSystem::PrefMgr->SaveData;
  // 0.9 is none of the volumes used in the table, so each saved value that is written can be told
  // from one left alone.
  save.VolumeBGM = save.VolumeSE = save.VolumeVoice = save.VolumeJingle = 0.9f;
  // The saved pointers lead into the live save record, so reading through them after an action
  // gives the value that it stored.
  struct Case {
    const char* type;
    float volume;
    float* saved;  // null: nothing saved
  } cases[] = {{"Master", 0.5f, nullptr},
               {"BGM", 0.25f, &save.VolumeBGM},
               {"SE", 0.75f, &save.VolumeSE},
               {"Voice", 0.0f, &save.VolumeVoice},
               {"Jingle", 1.0f, &save.VolumeJingle}};
  for (const auto& c : cases) {
    // Every row gets its own machine with one action, which runs on entry; mixer and save record
    // can be compared right away.
    Machine(std::string("states: {S: {actions: [{type: VQX_ChangeVolumeDirect, soundType: ") + c.type +
            ", volume: " + base::FormatShortest(c.volume) + "}]}}");
    // Volume 0 to 1 maps linearly to -80 to 0 decibels: 0.25 gives 20 - 80 = -60, the silent Voice
    // row -80 and the full Jingle row 0.
    EXPECT_FLOAT_EQ(Decibels(c.type), c.volume * 80 - 80) << c.type;
    if (c.saved) EXPECT_FLOAT_EQ(*c.saved, c.volume) << c.type;
  }
  EXPECT_FLOAT_EQ(save.VolumeBGM, 0.25f) << "Master changed no saved volume";
}

TEST_F(SoundActions, ChangeVolumeFollowsAnotherMachinesFloatEveryFrame) {
  // The fixture names every machine "Main", which is the fsmName that the following graph asks for
  // on the slider's object.
  auto& slider = Machine("variables: {Level: float}\nstates: {Idle: {}}");
  slider.sceneObject().name = "Slider";
  // The first action reads the slider's Level in every frame; the second names a float that the
  // slider does not have.
  auto& m =
      Machine(R"(
variables: {Slider: sceneObject}
states:
  Follow:
    actions:
      - {type: VQX_ChangeVolume, sceneObject: {var: Slider}, fsmName: Main, volume: Level, soundType: SE, everyFrame: true}
      - {type: VQX_ChangeVolume, sceneObject: {var: Slider}, fsmName: Main, volume: NoSuchLevel, soundType: Voice}
)",
              [&](engine::StateMachine& sm) { SetVar(sm, "Slider", Value(Ref<SceneObject>(&slider.sceneObject()))); });
  const float voiceBefore = Decibels("Voice");
  // Level changes from outside, and one frame later both mixer and save record must agree with it;
  // 0.6 gives 48 - 80 = -32 decibels.
  for (float level : {0.2f, 0.6f, 1.0f}) {
    SetVar(slider, "Level", Value(level));
    host.Frame();
    EXPECT_FLOAT_EQ(Decibels("SE"), level * 80 - 80);
    EXPECT_FLOAT_EQ(cSystem::PrefMgr->SaveData->VolumeSE, level);
  }
  EXPECT_FLOAT_EQ(Decibels("Voice"), voiceBefore) << "a float the machine lacks changes nothing";
  // everyFrame keeps the first action running for good. The second runs once and is finished even
  // though it found no float to read.
  EXPECT_FALSE(m.ActiveState()->actions[0]->IsFinished());
  EXPECT_TRUE(m.ActiveState()->actions[1]->IsFinished());
}

TEST_F(SoundActions, MuteRemembersTheVolumeAndUnmuteRestoresIt) {
  manager->SetVolume(Type::BGM, 0.5f);
  // The saved volume differs from the 0.5 in the mixer on purpose. A restore that took it from the
  // save record would give 0.3 * 80 - 80 = -56 instead of -40.
  cSystem::PrefMgr->SaveData->VolumeBGM = 0.3f;
  // The machine starts in Unmute, so the first un-mute comes before any mute. Mute then mutes
  // twice; if the second one remembered the volume again, it would keep silence and the later
  // un-mute would stay at -80.
  auto& m = Machine(R"(
states:
  Unmute:
    actions: [{type: VQX_MuteVolume, soundType: BGM, mute: false}]
    transitions: {MUTE: Mute}
  Mute:
    actions: [{type: VQX_MuteVolume, soundType: BGM}, {type: VQX_MuteVolume, soundType: BGM}]
    transitions: {UNMUTE: Unmute}
)");
  EXPECT_FLOAT_EQ(Decibels("BGM"), -40) << "no earlier mute: un-muting changes nothing";
  m.SendEvent("MUTE");
  host.Frame();
  EXPECT_FLOAT_EQ(Decibels("BGM"), -80);
  m.SendEvent("UNMUTE");
  host.Frame();
  EXPECT_FLOAT_EQ(Decibels("BGM"), -40) << "muting twice keeps the volume from before the first";
  EXPECT_FLOAT_EQ(cSystem::PrefMgr->SaveData->VolumeBGM, 0.3f) << "mutes are not saved";
}

TEST_F(SoundActions, EditTimeChecksListEveryProblemInOrder) {
  VQX_PlaySound play;
  // The values after Reset pass every range check, so the missing sound data is the only
  // complaint.
  play.Reset();
  EXPECT_EQ(play.ErrorCheck(), "サウンドデータを設定してください。\n") << "Resources without a template";
  engine::FsmVariable runTime("Template", engine::FsmVariableKind::SceneObject);
  // A bound variable may still be empty while editing, so the binding alone satisfies the check.
  play.sceneObject.BindVariable(runTime);
  EXPECT_EQ(play.ErrorCheck(), std::nullopt) << "bound to a variable: given at run time";
  play.sceneObject = Object("t");
  EXPECT_EQ(play.ErrorCheck(), std::nullopt);
  // Each problem adds a line of its own, and the pitch line comes before the delay line. Pitch may
  // go from -3 to 3, and delay must not be below 0.
  play.pitch = 4.0f;
  play.delay = -1.0f;
  EXPECT_EQ(play.ErrorCheck(), "音程を3以下にしてください。\n遅延を0以上にしてください。\n");
  // The lower ends of the ranges: volume is reported ahead of pitch, and a delay of exactly 0 is
  // accepted.
  play.pitch = -3.5f;
  play.delay = 0.0f;
  play.volume = -0.1f;
  EXPECT_EQ(play.ErrorCheck(), "音量を0以上にしてください。\n音程を-3以上にしてください。\n");
  play.pitch = 1.0f;
  play.volume = 1.5f;
  // For a package the sound data check looks at the package fields. The name alone is not enough,
  // as no assetName is set, and the sceneObject given earlier does not count.
  play.playType = VQX_PlaySound::eSoundType::ContentPackage;
  play.contentPackageName = std::string("story/se/se10");
  EXPECT_EQ(play.ErrorCheck(), "サウンドデータを設定してください。\n音量を1以下にしてください。\n");
  play.volume = 1.0f;
  // A value outside the known types gets its own message in place of the one about sound data.
  play.playType = static_cast<VQX_PlaySound::eSoundType>(7);
  EXPECT_EQ(play.ErrorCheck(), "不明なサウンドタイプです。\n");

  VQX_ChangeVolumeDirect direct;
  direct.Reset();
  EXPECT_EQ(direct.ErrorCheck(), std::nullopt);
  direct.volume = -1.0f;
  // This action has just the volume to check, and its messages carry no line break at the end,
  // unlike those of VQX_PlaySound.
  EXPECT_EQ(direct.ErrorCheck(), "音量を0以上にしてください。");
  direct.volume = 2.0f;
  EXPECT_EQ(direct.ErrorCheck(), "音量を1以下にしてください。");
}

}  // namespace
}  // namespace actions_test
