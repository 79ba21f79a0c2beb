// Sound: what the mixer writes for known clips, mixer volumes and snapshots, playback on the engine's
// clock without a device, and WAV files good and bad.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/DataNode.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "support/TestHost.h"

using namespace engine;

namespace {

constexpr int kFrame = 1600;  // output frames in one test frame of 1/30 s

// Stands in for the sound device: the test pulls, as the sound thread would.
class CaptureOutput : public SoundOutput {
 public:
  bool Start(int sampleRate, std::function<void(float*, int)> pull) override {
    rate = sampleRate;
    pull_ = std::move(pull);
    return true;
  }
  void Stop() override { pull_ = {}; }
  std::vector<float> Pull(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2, -9.0f);
    PullInto(out.data(), frames);
    return out;
  }
  void PullInto(float* out, int frames) {
    if (pull_) pull_(out, frames);
  }
  int rate = 0;

 private:
  std::function<void(float*, int)> pull_;
};

std::shared_ptr<AudioClip> Mono(std::vector<float> samples) {
  return AudioClip::Create("clip", samples, 1, AudioClip::kRate);
}

// 0.5 * sin at 480 Hz: exactly 100 frames a period.
std::vector<float> Sine(int frames, int period = 100, float amplitude = 0.5f) {
  std::vector<float> s(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    s[static_cast<std::size_t>(i)] = amplitude * std::sin(2 * kPi * static_cast<float>(i) / period);
  return s;
}

// Distinct, non-periodic values in -0.5..0.5.
std::vector<float> Ramp(int frames) {
  std::vector<float> s(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    s[static_cast<std::size_t>(i)] = static_cast<float>((i * 37) % 1000) / 1000.0f - 0.5f;
  return s;
}

struct Audio : ::testing::Test {
  CaptureOutput output;  // outlives the host, which stops it
  test::TestHost host;
  Ref<AudioSource> source;

  void SetUp() override {
    host.runtime().platform().sound = &output;
    host.Start();
    SceneObject::Create("Listener")->AddComponent<AudioListener>();
    source = SceneObject::Create("Source")->AddComponent<AudioSource>();
  }

  // Runs n frames and returns the left channel they produced; the first call drops the lead.
  std::vector<float> Left(int n, std::vector<float>* right = nullptr) {
    std::vector<float> left;
    for (int f = 0; f < n; ++f) {
      host.Frame();
      if (!leadTaken_) {
        const auto lead = output.Pull(AudioSystem::kLeadFrames);
        for (float v : lead) EXPECT_EQ(v, 0.0f);
        leadTaken_ = true;
      }
      const auto block = output.Pull(kFrame);
      for (int i = 0; i < kFrame; ++i) {
        left.push_back(block[static_cast<std::size_t>(2 * i)]);
        if (right) right->push_back(block[static_cast<std::size_t>(2 * i + 1)]);
      }
    }
    return left;
  }
  bool leadTaken_ = false;
};

void ExpectScaled(const std::vector<float>& out, std::size_t from, const std::vector<float>& clip, float gain) {
  ASSERT_GE(out.size(), from + clip.size());
  for (std::size_t i = 0; i < clip.size(); ++i) ASSERT_FLOAT_EQ(out[from + i], gain * clip[i]) << "at frame " << i;
}

TEST_F(Audio, MixesAClipAtItsVolumeAndEndsWithIt) {
  EXPECT_EQ(output.rate, 0);
  const auto samples = Ramp(2 * kFrame + 500);
  source->clip = Mono(samples);
  source->SetVolume(0.5f);
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  std::vector<float> right;
  auto left = Left(2, &right);
  EXPECT_EQ(output.rate, 48000);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->Time(), 2.0f / 30, 1e-6);
  const auto rest = Left(1, &right);
  left.insert(left.end(), rest.begin(), rest.end());
  ExpectScaled(left, 0, samples, 0.5f);
  ExpectScaled(right, 0, samples, 0.5f);  // mono goes to both sides
  for (std::size_t i = samples.size(); i < left.size(); ++i) ASSERT_EQ(left[i], 0.0f);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(source->Time(), 0.0f);

  // Stereo keeps its sides; a muted source plays on without a sound; volume is clamped.
  std::vector<float> stereo;
  for (int i = 0; i < kFrame; ++i) stereo.insert(stereo.end(), {0.25f, -0.125f});
  source->clip = AudioClip::Create("stereo", stereo, 2, AudioClip::kRate);
  source->SetVolume(7);
  EXPECT_EQ(source->Volume(), 1.0f);
  source->Play();
  right.clear();
  left = Left(1, &right);
  EXPECT_EQ(left[10], 0.25f);
  EXPECT_EQ(right[10], -0.125f);
  source->mute = true;
  source->Play();
  left = Left(1);
  for (float v : left) ASSERT_EQ(v, 0.0f);
  EXPECT_FALSE(source->IsPlaying());  // it still ran its course
}

TEST_F(Audio, PitchChangesSpeedAndDirection) {
  const auto samples = Ramp(4 * kFrame);
  source->clip = Mono(samples);
  source->SetPitch(2);
  source->Play();
  auto left = Left(2);
  EXPECT_FALSE(source->IsPlaying());  // four frames' worth in two
  for (int i = 0; i < 2 * kFrame; ++i)
    ASSERT_FLOAT_EQ(left[static_cast<std::size_t>(i)], samples[static_cast<std::size_t>(2 * i)]);

  // Negative pitch starts at the end and runs to the start.
  source->SetPitch(-1);
  source->Play();
  left = Left(4);
  for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_FLOAT_EQ(left[i], samples[samples.size() - 1 - i]);
  EXPECT_FALSE(source->IsPlaying());

  source->SetPitch(-10);
  EXPECT_EQ(source->Pitch(), -3.0f);
  source->SetPitch(4);
  EXPECT_EQ(source->Pitch(), 3.0f);
}

TEST_F(Audio, LoopWrapsWithoutAStep) {
  // Ten whole periods, so the clip joins itself smoothly.
  const auto samples = Sine(1000);
  source->clip = Mono(samples);
  source->loop = true;
  source->Play();
  auto left = Left(3);
  for (std::size_t i = 0; i < left.size(); ++i) ASSERT_FLOAT_EQ(left[i], samples[i % samples.size()]);
  EXPECT_TRUE(source->IsPlaying());

  // At a fractional pitch the interpolation reaches across the join: no jump larger than the
  // steepest step of the sine itself (0.5 * 2 pi / 100 per frame, times the pitch).
  source->SetPitch(1.37f);
  source->Play();
  left = Left(3);
  const float steepest = 0.5f * 2 * kPi / 100 * 1.37f;
  for (std::size_t i = 1; i < left.size(); ++i) ASSERT_LE(std::fabs(left[i] - left[i - 1]), steepest * 1.01f) << i;
  source->SetPitch(-1.37f);
  left = Left(2);
  for (std::size_t i = 1; i < left.size(); ++i) ASSERT_LE(std::fabs(left[i] - left[i - 1]), steepest * 1.01f) << i;
  EXPECT_TRUE(source->IsPlaying());
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(Audio, DelayPauseAndResume) {
  const auto samples = Ramp(6 * kFrame);
  source->clip = Mono(samples);
  source->PlayDelayed(0.05f);  // 2400 frames
  auto left = Left(1);
  EXPECT_TRUE(source->IsPlaying());
  for (float v : left) ASSERT_EQ(v, 0.0f);
  left = Left(1);
  for (int i = 0; i < 800; ++i) ASSERT_EQ(left[static_cast<std::size_t>(i)], 0.0f);
  for (int i = 800; i < kFrame; ++i)
    ASSERT_FLOAT_EQ(left[static_cast<std::size_t>(i)], samples[static_cast<std::size_t>(i - 800)]);

  // Paused: silent, not playing, the position held; then it goes on from the very next frame.
  source->Pause();
  EXPECT_FALSE(source->IsPlaying());
  const long long held = source->TimeSamples();
  EXPECT_EQ(held, 800);
  left = Left(2);
  for (float v : left) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(source->TimeSamples(), held);
  source->UnPause();
  EXPECT_TRUE(source->IsPlaying());
  left = Left(1);
  for (int i = 0; i < kFrame; ++i)
    ASSERT_FLOAT_EQ(left[static_cast<std::size_t>(i)], samples[static_cast<std::size_t>(800 + i)]);

  // Seeking; a one-shot over the main clip; Stop ends both.
  source->SetTime(1.0f / 30);
  EXPECT_EQ(source->TimeSamples(), kFrame);
  source->PlayOneShot(Mono(std::vector<float>(kFrame, 0.25f)), 0.5f);
  left = Left(1);
  for (int i = 0; i < kFrame; ++i)
    ASSERT_FLOAT_EQ(left[static_cast<std::size_t>(i)], samples[static_cast<std::size_t>(kFrame + i)] + 0.125f);
  source->PlayOneShot(Mono(std::vector<float>(10 * kFrame, 0.25f)));
  source->Stop();
  left = Left(1);
  for (float v : left) ASSERT_EQ(v, 0.0f);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(Audio, NothingClips) {
  // Three loud sources add up far beyond full scale: the limiter holds every sample within the limit.
  for (int n = 0; n < 3; ++n) {
    auto s = n == 0 ? source : SceneObject::Create("Loud")->AddComponent<AudioSource>();
    s->clip = Mono(Sine(6 * kFrame, 100, 0.9f));
    s->Play();
  }
  auto left = Left(6);
  float peak = 0;
  for (float v : left) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, AudioSystem::kLimit);
  EXPECT_GT(peak, 0.9f);
}

TEST_F(Audio, ListenerPauseHoldsEverySource) {
  source->clip = Mono(Ramp(3 * kFrame));
  source->Play();
  Left(1);
  AudioListener::SetPause(true);
  auto left = Left(2);
  for (float v : left) ASSERT_EQ(v, 0.0f);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(source->TimeSamples(), kFrame);
  AudioListener::SetPause(false);
  Left(2);
  EXPECT_FALSE(source->IsPlaying());

  // The global volume glides to its new value over one frame, then holds it.
  source->clip = Mono(std::vector<float>(2 * kFrame, 0.5f));
  AudioListener::SetVolume(0.5f);
  EXPECT_EQ(AudioListener::Volume(), 0.5f);
  source->Play();
  left = Left(2);
  EXPECT_LT(left[0], 0.5f);
  EXPECT_GT(left[0], 0.49f);
  for (int i = kFrame - 1; i < 2 * kFrame; ++i) ASSERT_FLOAT_EQ(left[static_cast<std::size_t>(i)], 0.25f);
}

TEST_F(Audio, TheSoundThreadDrainsWhileFramesRun) {
  for (int n = 0; n < 2; ++n) {
    auto s = n == 0 ? source : SceneObject::Create("Second")->AddComponent<AudioSource>();
    s->clip = Mono(Sine(1000, 100, 0.9f));
    s->loop = true;
    s->Play();
  }
  host.Frame();  // the output starts in the first frame; a device's thread starts inside Start
  std::atomic<bool> stop{false}, heard{false}, wrong{false};
  std::thread sound([&] {
    float block[2 * 256];
    while (!stop.load()) {
      output.PullInto(block, 256);
      for (float v : block) {
        if (!(std::fabs(v) <= AudioSystem::kLimit)) wrong = true;
        if (v != 0) heard = true;
      }
    }
  });
  host.Frame(3);
  while (!heard.load()) std::this_thread::yield();  // the sound thread has reached the sound
  host.Frame(30);                                   // and keeps pulling while these run
  stop = true;
  sound.join();
  EXPECT_FALSE(wrong);
}

TEST_F(Audio, TheDelayStaysBoundedWhenTheDeviceLags) {
  // Ten frames with no pull (a stalled device) leave no more than kMaxFillFrames queued.
  const auto samples = Ramp(12 * kFrame);
  source->clip = Mono(samples);
  source->Play();
  host.Frame(10);
  output.Pull(AudioSystem::kMaxFillFrames);
  EXPECT_EQ(AudioSystem::Current()->UnderrunFrames(), 0u);
  output.Pull(1);
  EXPECT_EQ(AudioSystem::Current()->UnderrunFrames(), 1u);

  // Once it pulls again, what it hears is the present, one lead behind.
  host.Frame();
  for (float v : output.Pull(AudioSystem::kLeadFrames)) ASSERT_EQ(v, 0.0f);
  const auto now = output.Pull(kFrame);
  for (int i = 0; i < kFrame; ++i)
    ASSERT_FLOAT_EQ(now[static_cast<std::size_t>(2 * i)], samples[static_cast<std::size_t>(10 * kFrame + i)]);
}

// ---- Without a device ---------------------------------------------------------------------------

TEST(AudioClock, AClipEndsOnTimeWithoutADevice) {
  test::TestHost host;  // no sound output
  host.Start();
  auto source = SceneObject::Create("Source")->AddComponent<AudioSource>();
  source->clip = Mono(std::vector<float>(AudioClip::kRate, 0.1f));  // one second
  Time::SetTimeScale(0);                                            // sound follows real time, not game time
  source->Play();
  host.Frame(29);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->Time(), 29.0f / 30, 1e-4);
  host.Frame();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_FALSE(AudioSystem::Current()->HasOutput());

  // A delayed start counts too, and a destroyed source drops out quietly.
  source->PlayDelayed(0.5f);
  host.Frame(44);
  EXPECT_TRUE(source->IsPlaying());
  host.Frame();
  EXPECT_FALSE(source->IsPlaying());
  source->loop = true;
  source->Play();
  Object::Destroy(source);
  host.Frame(2);
  Time::SetTimeScale(1);

  // Templates that play on their own start as they are made; a disabled source does not play.
  auto copy = SceneObject::Create("Copy")->AddComponent<AudioSource>();
  copy->SetEnabled(false);
  copy->clip = Mono(std::vector<float>(100, 0.1f));
  copy->Play();
  EXPECT_FALSE(copy->IsPlaying());
  copy->SetEnabled(true);  // playOnAwake
  EXPECT_TRUE(copy->IsPlaying());
  copy->sceneObject().SetActive(false);
  EXPECT_FALSE(copy->IsPlaying());
}

// ---- Mixers -------------------------------------------------------------------------------------

constexpr const char* kMixer = R"(
master:
  name: Master
  children:
    - name: BGM
      volume: -6
      children: [{name: MainMusic}, {name: SubMusic}]
    - {name: SE}
exposed:
  Master: Master
  BGM: BGM
  SE: SE
snapshots:
  - name: Main
  - name: Transition
    volumes: {MainMusic: -80, SubMusic: -20}
)";

TEST(AudioMixerTest, DecibelParametersAndSnapshots) {
  test::TestHost host;
  host.Start();
  auto mixer = AudioMixer::FromYaml(kMixer, "Mixer.mixer.yaml");
  EXPECT_EQ(Decibels::ToGain(0), 1.0f);
  EXPECT_EQ(Decibels::ToGain(-80), 0.0f);
  EXPECT_EQ(Decibels::ToGain(-200), 0.0f);
  EXPECT_NEAR(Decibels::ToGain(-6.0206f), 0.5f, 1e-5);

  auto se = mixer->FindMatchingGroups("SE").at(0);
  auto main = mixer->FindMatchingGroups("MainMusic").at(0);
  EXPECT_EQ(main->Path(), "Master/BGM/MainMusic");
  EXPECT_EQ(se->audioMixer(), mixer);
  EXPECT_EQ(mixer->FindMatchingGroups("Music").size(), 2u);
  EXPECT_EQ(mixer->FindMatchingGroups("").size(), 5u);
  EXPECT_TRUE(mixer->FindMatchingGroups("Nothing").empty());

  float db = 1;
  EXPECT_TRUE(mixer->GetFloat("BGM", db));
  EXPECT_EQ(db, -6.0f);  // the group's own volume under the first snapshot
  EXPECT_TRUE(mixer->SetFloat("SE", -40));
  EXPECT_TRUE(mixer->GetFloat("SE", db));
  EXPECT_EQ(db, -40.0f);
  EXPECT_NEAR(se->Gain(), 0.01f, 1e-6);
  EXPECT_TRUE(mixer->SetFloat("SE", -500));  // clamped to silence
  EXPECT_EQ(se->Gain(), 0.0f);
  EXPECT_TRUE(mixer->SetFloat("Master", -6.0206f));
  EXPECT_TRUE(mixer->ClearFloat("SE"));
  EXPECT_NEAR(se->Gain(), 0.5f, 1e-5);  // the master's half over the snapshot's 0 dB
  EXPECT_FALSE(mixer->SetFloat("Voice", 0));
  EXPECT_FALSE(mixer->GetFloat("Voice", db));
  EXPECT_FALSE(mixer->ClearFloat("Voice"));
  EXPECT_TRUE(mixer->ClearFloat("Master"));

  // A transition blends in decibels over real seconds; a set parameter stays in charge meanwhile.
  ASSERT_EQ(mixer->FindSnapshot("Nope"), nullptr);
  auto* transition = mixer->FindSnapshot("Transition");
  ASSERT_NE(transition, nullptr);
  mixer->SetFloat("BGM", -3);
  Time::SetTimeScale(0.1f);
  transition->TransitionTo(1);
  host.Frame(15);
  EXPECT_NEAR(main->Volume(), -40, 0.01);
  EXPECT_NEAR(mixer->FindMatchingGroups("SubMusic")[0]->Volume(), -10, 0.01);
  EXPECT_TRUE(mixer->GetFloat("BGM", db));
  EXPECT_EQ(db, -3.0f);
  host.Frame(15);
  EXPECT_EQ(main->Volume(), -80);
  EXPECT_EQ(main->Gain(), 0.0f);
  EXPECT_FALSE(mixer->InTransition());
  Time::SetTimeScale(1);

  // Weighted snapshots: a quarter of the way from Transition back to Main, at once.
  AudioMixerSnapshot* pair[] = {mixer->FindSnapshot("Main"), transition};
  const float weights[] = {0.25f, 0.75f};
  mixer->TransitionToSnapshots(pair, weights, 0);
  EXPECT_NEAR(main->Volume(), -60, 1e-4);
  const float none[] = {0, -1};
  mixer->TransitionToSnapshots(pair, none, 0);  // no weight: nothing changes
  EXPECT_NEAR(main->Volume(), -60, 1e-4);
}

TEST(AudioMixerTest, MalformedMixersAreReportedWithTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"master: {name: M}\nextra: 1\n", "unknown key"},
      {"master: {name: M, children: [{name: M}]}\n", "second group"},
      {"master: {name: M}\nexposed: {V: Voice}\n", "no group named"},
      {"master: {name: M, volume: -90}\n", "between -80 and 20"},
      {"master: {name: M}\nsnapshots: [{name: S, volumes: {X: 0}}]\n", "no group named"},
      {"master: {name: M}\nsnapshots: [{name: S}, {name: S}]\n", "second snapshot"},
      {"exposed: {}\n", "master"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      AudioMixer::FromYaml(text, "Bad.mixer.yaml");
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find("Bad.mixer.yaml:"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST_F(Audio, GroupVolumesApplyToWhatIsMixed) {
  auto mixer = AudioMixer::FromYaml(kMixer, "Mixer.mixer.yaml");
  source->outputAudioMixerGroup = mixer->FindMatchingGroups("MainMusic")[0];
  const auto samples = Ramp(kFrame);
  source->clip = Mono(samples);
  mixer->SetFloat("BGM", -6.0206f);
  source->Play();
  ExpectScaled(Left(1), 0, samples, 0.5f);
  mixer->SetFloat("Master", -80);
  source->Play();
  for (float v : Left(1)) ASSERT_EQ(v, 0.0f);
}

// ---- WAV files ----------------------------------------------------------------------------------

void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

struct WavFormat {
  int tag = 1, channels = 1, rate = 48000, bits = 16;
};

std::vector<std::uint8_t> Wav(const WavFormat& f, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, static_cast<std::uint32_t>(36 + data.size()));
  PutTag(b, "WAVE");
  PutTag(b, "LIST");  // a chunk to skip, of odd length with its pad byte
  Put32(b, 3);
  b.insert(b.end(), {'a', 'b', 'c', 0});
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, static_cast<unsigned>(f.tag));
  Put16(b, static_cast<unsigned>(f.channels));
  Put32(b, static_cast<std::uint32_t>(f.rate));
  Put32(b, static_cast<std::uint32_t>(f.rate * f.channels * f.bits / 8));
  Put16(b, static_cast<unsigned>(f.channels * f.bits / 8));
  Put16(b, static_cast<unsigned>(f.bits));
  PutTag(b, "data");
  Put32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<std::uint8_t> Pcm16(const std::vector<int>& values) {
  std::vector<std::uint8_t> d;
  for (int v : values) Put16(d, static_cast<unsigned>(v) & 0xFFFF);
  return d;
}

std::vector<std::uint8_t> Float32(const std::vector<float>& values) {
  std::vector<std::uint8_t> d;
  for (float v : values) {
    std::uint32_t word;
    std::memcpy(&word, &v, 4);
    Put32(d, word);
  }
  return d;
}

TEST(AudioWav, DecodesIntegerAndFloatAndResamples) {
  auto clip = AudioClip::FromWav(Wav({}, Pcm16({0, 16384, -32768, 32767})));
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels, 1);
  EXPECT_EQ(clip->samples, (std::vector<float>{0, 0.5f, -1, 32767 / 32768.0f}));

  clip = AudioClip::FromWav(Wav({3, 2, 48000, 32}, Float32({0.25f, -0.75f, 1.5f, NAN})));
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels, 2);
  EXPECT_EQ(clip->samples, (std::vector<float>{0.25f, -0.75f, 1.5f, 0}));

  // 1 kHz at 24 kHz, whole periods: twice the frames, and the same sine at 48 kHz.
  std::vector<int> sine;
  for (int i = 0; i < 2400; ++i)
    sine.push_back(static_cast<int>(std::lround(16384 * std::sin(2 * std::numbers::pi * i / 24.0))));
  clip = AudioClip::FromWav(Wav({1, 1, 24000, 16}, Pcm16(sine)));
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->FrameCount(), 4800);
  EXPECT_DOUBLE_EQ(clip->Length(), 0.1);
  double worst = 0;
  for (int i = 0; i < 4800; ++i)
    worst = std::max(
        worst, std::fabs(clip->samples[static_cast<std::size_t>(i)] - 0.5 * std::sin(2 * std::numbers::pi * i / 48.0)));
  EXPECT_LT(worst, 2e-3);

  // And from code: a rate that needs no work keeps the samples; a bad shape gives nothing.
  EXPECT_EQ(AudioClip::Create("c", std::vector<float>{0.1f, 0.2f}, 2, 48000)->FrameCount(), 1);
  EXPECT_EQ(AudioClip::Create("c", std::vector<float>{0.1f, 0.2f, 0.3f}, 2, 48000), nullptr);
  EXPECT_EQ(AudioClip::Create("c", std::vector<float>{0.1f}, 3, 48000), nullptr);
  EXPECT_EQ(AudioClip::Create("c", std::vector<float>{0.1f}, 1, 0), nullptr);
}

TEST(AudioWav, MalformedFilesGiveAnErrorNeverACrash) {
  const auto good = Wav({}, Pcm16(std::vector<int>(200, 1000)));
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"garbage", std::vector<std::uint8_t>(300, 0xA5)});
  cases.push_back({"no data chunk", std::vector<std::uint8_t>(good.begin(), good.begin() + 48)});
  for (std::size_t keep : {4ul, 11ul, 30ul, 52ul, good.size() - 1})
    cases.push_back(
        {"truncated to " + std::to_string(keep), std::vector<std::uint8_t>(good.begin(), good.begin() + keep)});
  auto absurd = good;  // a data chunk that claims 4 GB
  std::memset(&absurd[52], 0xFF, 4);
  cases.push_back({"data size 4 GB", absurd});
  cases.push_back({"no samples", Wav({}, {})});
  cases.push_back({"odd data", Wav({}, {1, 2, 3})});
  cases.push_back({"8 bits", Wav({1, 1, 48000, 8}, {1, 2})});
  cases.push_back({"24 bits", Wav({1, 1, 48000, 24}, {1, 2, 3})});
  cases.push_back({"6 channels", Wav({1, 6, 48000, 16}, std::vector<std::uint8_t>(12, 0))});
  cases.push_back({"no channels", Wav({1, 0, 48000, 16}, std::vector<std::uint8_t>(12, 0))});
  cases.push_back({"rate 0", Wav({1, 1, 0, 16}, {1, 2})});
  cases.push_back({"rate 4 GHz", Wav({1, 1, -1, 16}, {1, 2})});
  cases.push_back({"compressed", Wav({2, 1, 48000, 16}, {1, 2})});
  // Really in the file, but past the length limit once resampled (1000 Hz to 48 kHz): refused
  // before the 48 million frames are made.
  cases.push_back({"too long", Wav({1, 1, 1000, 16}, std::vector<std::uint8_t>(2'000'000, 0))});
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    std::string error;
    EXPECT_EQ(AudioClip::FromWav(bytes, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }

  // Damaged headers decode to something or to nothing, but never crash or run away.
  for (std::size_t i = 0; i < 56; ++i) {
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      auto damaged = good;
      damaged[i] ^= flip;
      auto clip = AudioClip::FromWav(damaged);
      if (clip) EXPECT_LE(clip->FrameCount(), AudioClip::kMaxFrames);
    }
  }
}

// ---- Through resources and scene data -----------------------------------------------------------

TEST(AudioAssets, ClipsMixersAndSourcesLoadFromFiles) {
  const auto folder = std::filesystem::temp_directory_path() / ("zefra-audio-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "AudioTest");
  {
    const auto wav = Wav({}, Pcm16(std::vector<int>(4800, 8192)));
    std::ofstream(folder / "AudioTest/Beep.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    std::ofstream(folder / "AudioTest/Broken.wav") << "RIFF....WAVEjunk";
    std::ofstream(folder / "AudioTest/Mix.mixer.yaml") << kMixer;
    std::ofstream(folder / "AudioTest/Voice.yaml") << R"(
object:
  name: Voice
  components:
    - type: AudioSource
      clip: AudioTest/Beep
      outputAudioMixerGroup: AudioTest/Mix#SE
      volume: 0.5
      pitch: -1
      loop: false
)";
  }
  {
    test::TestHost host(folder.string());
    host.Start();
    auto clip = Resources::Load<AudioClip>("AudioTest/Beep");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->FrameCount(), 4800);
    EXPECT_EQ(clip->samples[0], 0.25f);
    host.ExpectErrors(1);
    EXPECT_EQ(Resources::Load<AudioClip>("AudioTest/Broken"), nullptr);
    EXPECT_NE(host.ErrorLines().back().find("AudioTest/Broken.wav"), std::string::npos) << host.ErrorLines().back();

    auto se = Resources::Load<AudioMixerGroup>("AudioTest/Mix#SE");
    ASSERT_TRUE(se);
    EXPECT_EQ(se->audioMixer(), Resources::Load<AudioMixer>("AudioTest/Mix"));

    auto voice = SceneObject::Instantiate(*Resources::Load<Template>("AudioTest/Voice"));
    ASSERT_TRUE(voice);
    auto source = voice->GetComponent<AudioSource>();
    EXPECT_EQ(source->clip, clip);
    EXPECT_EQ(source->outputAudioMixerGroup, se);
    EXPECT_EQ(source->Volume(), 0.5f);
    EXPECT_EQ(source->Pitch(), -1.0f);
    EXPECT_TRUE(source->IsPlaying());  // played on its own as it was made, backwards from the end
    EXPECT_EQ(source->TimeSamples(), 4799);
    host.Frame(3);
    EXPECT_FALSE(source->IsPlaying());
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
