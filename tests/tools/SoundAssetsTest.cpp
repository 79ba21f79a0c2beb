// The generated sounds, read back from what the build wrote: lengths, headroom, silent ends of the
// one-shots, click-free joins of the loops, effects that differ from one another, and the sound
// templates that name them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/DataNode.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "support/TestHost.h"

namespace {

namespace fs = std::filesystem;
const fs::path kAssets = ZEFRA_GENERATED_ASSETS;
const fs::path kSources = fs::path(ZEFRA_SOURCE_DIR) / "assets";

struct Expected {
  const char* path;
  bool loop;
  double minSeconds, maxSeconds;
};
const Expected kSounds[] = {
    {"Audio/BGM/bgm1", true, 15, 40},       {"Audio/BGM/bgm2", true, 15, 40},
    {"Audio/SE/se1", false, 0.05, 0.6},     {"Audio/SE/se2", false, 0.05, 0.6},
    {"Audio/SE/se3", false, 0.03, 0.4},     {"Audio/SE/se4", false, 0.4, 2},
    {"Audio/SE/se5", false, 0.3, 2},        {"Audio/SE/se6", false, 0.1, 1},
    {"Audio/SE/se7", false, 0.05, 0.5},     {"Audio/SE/se8", false, 0.05, 0.5},
    {"Audio/SE/se9", true, 0.1, 1},         {"Audio/SE/se10", false, 0.2, 1.5},
    {"Audio/SE/se11", false, 1.2, 2.5},     {"Audio/Voice/voice01", false, 0.2, 2},
    {"Audio/Voice/voice02", false, 0.2, 2}, {"Audio/Voice/voice03", false, 0.2, 2},
    {"Audio/Voice/voice04", false, 0.2, 2}, {"Audio/Voice/voice05", false, 0.2, 2},
    {"Audio/Voice/voice06", false, 0.2, 2},
};

std::shared_ptr<engine::AudioClip> Load(const std::string& path) {
  std::ifstream in(kAssets / (path + ".wav"), std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto clip = engine::AudioClip::FromWav(bytes, &error);
  EXPECT_TRUE(clip) << path << ": " << error;
  return clip;
}

// The strongest frequency (50 Hz .. 8 kHz, quarter semitones) of the loudest window in a range.
double MainHz(const std::vector<float>& s, std::size_t from, std::size_t to) {
  const std::size_t window = std::min<std::size_t>(2048, to - from);
  std::size_t best = from;
  double bestEnergy = -1;
  for (std::size_t a = from; a + window <= to; a += window / 2) {
    double e = 0;
    for (std::size_t i = a; i < a + window; ++i) e += static_cast<double>(s[i]) * s[i];
    if (e > bestEnergy) bestEnergy = e, best = a;
  }
  double mainHz = 0, mainPower = 0;
  for (double hz = 50; hz < 8000; hz *= 1.0145) {
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi * hz / engine::AudioClip::kRate);
    std::complex<double> turn = 1, acc = 0;
    for (std::size_t i = 0; i < window; ++i, turn *= step) {
      const double w =
          0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(window - 1));
      acc += w * static_cast<double>(s[best + i]) * turn;
    }
    if (std::norm(acc) > mainPower) mainPower = std::norm(acc), mainHz = hz;
  }
  return mainHz;
}

TEST(SoundAssets, EveryClipHasItsLengthHeadroomAndCleanEnds) {
  for (const Expected& e : kSounds) {
    SCOPED_TRACE(e.path);
    auto clip = Load(e.path);
    if (!clip) continue;
    EXPECT_EQ(clip->channels, 1);
    EXPECT_GE(clip->Length(), e.minSeconds);
    EXPECT_LE(clip->Length(), e.maxSeconds);
    const auto& s = clip->samples;
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    EXPECT_LT(peak, 0.6f) << "soft, and far from clipping";
    EXPECT_GT(peak, 0.2f) << "audible";
    if (!e.loop) {
      EXPECT_LT(std::abs(s.front()), 0.003f) << "starts from silence";
      EXPECT_LT(std::abs(s.back()), 0.003f) << "ends in silence";
      continue;
    }
    // A click is a break in the waveform: the sample after it is far from what the two before it
    // predict. Across the join (wrapping around) the miss must be of the size of a typical (median)
    // miss inside the clip; a note cut off at the end misses by some twenty times that.
    const std::size_t n = s.size();
    auto miss = [&](std::size_t i) { return std::abs(s[i % n] - 2 * s[(i + n - 1) % n] + s[(i + n - 2) % n]); };
    std::vector<float> misses;
    for (std::size_t i = 2; i < n; ++i) misses.push_back(miss(i));
    const std::size_t rank = misses.size() / 2;
    std::nth_element(misses.begin(), misses.begin() + static_cast<std::ptrdiff_t>(rank), misses.end());
    const float typical = misses[rank];
    EXPECT_LE(std::max(miss(n), miss(n + 1)), 8 * typical) << "the loop joins without a click";
  }
}

TEST(SoundAssets, MusicLoopsJoinLikeAnyBarLineAndCarryAMelody) {
  for (const char* path : {"Audio/BGM/bgm1", "Audio/BGM/bgm2"}) {
    SCOPED_TRACE(path);
    auto clip = Load(path);
    if (!clip) continue;
    const auto& s = clip->samples;
    const std::size_t edge = engine::AudioClip::kRate / 10;
    auto rms = [&](std::size_t a, std::size_t b) {
      double sum = 0;
      for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(s[i]) * s[i];
      return std::sqrt(sum / static_cast<double>(b - a));
    };
    // The loops are eight bars: the step in loudness over the join is no larger than over the
    // other bar lines (a downbeat is a little louder than the bar's end before it, everywhere).
    auto jump = [&](std::size_t line) { return rms(line, line + edge) / rms(line - edge, line); };
    double largest = 0;
    for (std::size_t bar = 1; bar < 8; ++bar) largest = std::max(largest, jump(s.size() * bar / 8));
    const double join = rms(0, edge) / rms(s.size() - edge, s.size());
    EXPECT_LE(join, 1.25 * largest) << "no jump in loudness where the loop starts again";
    EXPECT_GT(join, 0.5);
    // A melody moves: the strongest frequency of each eighth of the loop is not always the same.
    std::vector<double> tops;
    for (int part = 0; part < 8; ++part)
      tops.push_back(std::round(MainHz(s, s.size() * part / 8, s.size() * (part + 1) / 8)));
    std::sort(tops.begin(), tops.end());
    EXPECT_GE(std::unique(tops.begin(), tops.end()) - tops.begin(), 4);
  }
}

TEST(SoundAssets, EffectsDifferInLengthPitchOrDirection) {
  struct Features {
    std::string name;
    double seconds, early, late;
  };
  std::vector<Features> effects;
  for (const Expected& e : kSounds) {
    const std::string path = e.path;
    if (path.rfind("Audio/SE/", 0) != 0) continue;
    auto clip = Load(path);
    if (!clip) continue;
    const auto& s = clip->samples;
    effects.push_back({path, clip->Length(), MainHz(s, 0, s.size() / 3), MainHz(s, s.size() * 2 / 3, s.size())});
  }
  auto semitones = [](double a, double b) { return a > 0 && b > 0 ? std::abs(12 * std::log2(a / b)) : 99.0; };
  for (std::size_t i = 0; i < effects.size(); ++i)
    for (std::size_t j = i + 1; j < effects.size(); ++j) {
      const Features &a = effects[i], &b = effects[j];
      const bool apart = std::max(a.seconds, b.seconds) / std::min(a.seconds, b.seconds) >= 1.3 ||
                         semitones(a.early, b.early) >= 3 || semitones(a.late, b.late) >= 3;
      EXPECT_TRUE(apart) << a.name << " and " << b.name << " sound alike";
    }
}

TEST(SoundAssets, TemplatesNameGeneratedClipsAndLoopTheLoops) {
  int templates = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSources / "Template/Audio")) {
    if (entry.path().extension() != ".yaml") continue;
    ++templates;
    const std::string file = fs::relative(entry.path(), kSources).generic_string();
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const engine::DataNode data = engine::ParseYaml(text.str(), file);
    const engine::DataNode* source = nullptr;
    for (const auto& component : data.At("object").At("components").items)
      if (component.At("type").AsString() == "AudioSource") source = &component;
    ASSERT_NE(source, nullptr) << file;
    const std::string clip = source->At("clip").AsString();
    EXPECT_TRUE(fs::exists(kAssets / (clip + ".wav"))) << file << " names " << clip;
    const bool loops = source->At("loop").AsBool();
    bool expected = false;
    for (const Expected& e : kSounds)
      if (clip == e.path) expected = e.loop;
    EXPECT_EQ(loops, expected) << file;
  }
  EXPECT_EQ(templates, static_cast<int>(std::size(kSounds)));

  // And the engine reads them so: a copy of a template carries its clip on the mixer's group.
  test::TestHost host;
  host.Start();
  for (const auto& [path, group] :
       {std::pair{"Template/Audio/SE/se7", "SE"}, std::pair{"Template/Audio/BGM/bgm2", "BGM"},
        std::pair{"Template/Audio/Voice/voice03", "Voice"}}) {
    auto original = engine::Resources::Load<engine::Template>(path);
    ASSERT_TRUE(original) << path;
    auto copy = engine::SceneObject::Instantiate(*original);
    auto source = copy->GetComponent<engine::AudioSource>();
    ASSERT_TRUE(source) << path;
    ASSERT_TRUE(source->clip) << path;
    EXPECT_GT(source->clip->Length(), 0.05) << path;
    ASSERT_TRUE(source->outputAudioMixerGroup) << path;
    EXPECT_EQ(source->outputAudioMixerGroup->name, group) << path;
  }
}

}  // namespace
