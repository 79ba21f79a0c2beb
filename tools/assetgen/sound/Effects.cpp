// The numbered sound effects and the voice lines. Effects are short and soft and differ in length,
// register and pitch direction, so that each is told apart from the others:
//   se1 decide (two rising bright ticks)       se2 cancel (two falling soft notes)
//   se3 tap (a small dropping pop)             se4 level-up (a rising arpeggio with a shimmer)
//   se5 stamp of the login bonus (a soft thump under a ringing fifth)
//   se6 sparkle (a quick run of high ticks)    se7 popup open (a rising glide)
//   se8 popup close (a falling glide)          se9 points roll-up (a ticking loop)
//   se10 whoosh (a breath of swept noise)      se11 gauge filling (a slow rising shimmer)
// A voice line is a few pitched syllables with vowel colours, like a small voice speaking.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "Sound.h"

namespace sound {

namespace {

constexpr double kTau = 2 * std::numbers::pi;

Buffer Silence(double seconds) { return Buffer(static_cast<std::size_t>(seconds * kRate + 0.5), 0.0f); }

// The effect's last milliseconds fall to silence whatever rang there.
void CloseEnd(Buffer& out, double seconds = 0.01) {
  const auto n = std::min(out.size(), static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    out[out.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * t));
  }
}

Buffer Finish(Buffer out, double peak) {
  Normalize(out, peak);
  CloseEnd(out);
  return out;
}

// A tone whose pitch moves exponentially from hz0 to hz1 over its length, with a raised-cosine
// attack and release and an optional tremolo.
void AddGlide(Buffer& out, double start, double length, double hz0, double hz1, double attack, double release,
              double gain, double tremoloHz = 0, double second = 0.25) {
  const auto first = static_cast<std::size_t>(start * kRate);
  const auto count = static_cast<std::size_t>(length * kRate);
  double phase = 0;
  for (std::size_t j = 0; j < count && first + j < out.size(); ++j) {
    const double t = static_cast<double>(j) / kRate;
    const double u = t / length;
    const double hz = hz0 * std::pow(hz1 / hz0, u);
    phase += kTau * hz / kRate;
    double env = std::min(1.0, 0.5 - 0.5 * std::cos(std::numbers::pi * std::min(1.0, t / attack)));
    const double toEnd = length - t;
    if (toEnd < release) env *= 0.5 - 0.5 * std::cos(std::numbers::pi * toEnd / release);
    if (tremoloHz > 0) env *= 0.75 + 0.25 * std::cos(kTau * tremoloHz * t);
    out[first + j] += static_cast<float>(gain * env * (std::sin(phase) + second * std::sin(2 * phase)));
  }
}

const Instrument kTick{{{1, 1.0, 16}, {2, 0.3, 24}, {3, 0.08, 30}}, 0.003, 0.04};
const Instrument kSoft{{{1, 1.0, 9}, {3, 0.11, 14}, {5, 0.04, 20}}, 0.006, 0.06};
const Instrument kBell{{{1, 1.0, 3.2}, {2, 0.3, 6}, {3, 0.1, 9}, {4.16, 0.05, 12}}, 0.004, 0.2};
const Instrument kThump{{{1, 1.0, 18}, {1.5, 0.3, 25}}, 0.004, 0.05};

Buffer Decide() {
  Buffer out = Silence(0.26);
  AddNote(out, false, 0.0, 0.05, NoteHz(88), kTick, 1.0);
  AddNote(out, false, 0.06, 0.12, NoteHz(95), kTick, 0.9);
  return Finish(out, 0.42);
}

Buffer Cancel() {
  Buffer out = Silence(0.3);
  AddNote(out, false, 0.0, 0.06, NoteHz(79), kSoft, 1.0);
  AddNote(out, false, 0.075, 0.14, NoteHz(72), kSoft, 0.9);
  return Finish(out, 0.4);
}

Buffer Tap() {
  Buffer out = Silence(0.08);
  AddGlide(out, 0.0, 0.07, 1100, 520, 0.002, 0.05, 1.0, 0, 0.15);
  return Finish(out, 0.38);
}

Buffer LevelUp() {
  Buffer out = Silence(1.15);
  const int run[] = {72, 76, 79, 84, 88};
  for (int i = 0; i < 5; ++i) AddNote(out, false, 0.09 * i, i == 4 ? 0.5 : 0.12, NoteHz(run[i]), kBell, 0.8);
  AddNote(out, false, 0.45, 0.4, NoteHz(96), kBell, 0.25);
  AddNote(out, false, 0.50, 0.4, NoteHz(100), kBell, 0.18);
  return Finish(out, 0.45);
}

Buffer Stamp() {
  Buffer out = Silence(1.0);
  AddNote(out, false, 0.0, 0.06, NoteHz(45), kThump, 1.0);
  AddNote(out, false, 0.04, 0.6, NoteHz(81), kBell, 0.55);
  AddNote(out, false, 0.04, 0.6, NoteHz(88), kBell, 0.4);
  return Finish(out, 0.45);
}

Buffer Sparkle() {
  Buffer out = Silence(0.34);
  const int run[] = {96, 100, 103, 108, 103};
  for (int i = 0; i < 5; ++i) AddNote(out, false, 0.05 * i, 0.04, NoteHz(run[i]), kTick, i == 4 ? 0.5 : 0.8);
  return Finish(out, 0.3);
}

Buffer Glide(double from, double to) {
  Buffer out = Silence(0.2);
  AddGlide(out, 0.0, 0.17, from, to, 0.02, 0.08, 1.0);
  return Finish(out, 0.36);
}

// Four ticks in 0.4 s that wrap around, so the roll-up repeats for as long as the counter runs.
Buffer RollUp() {
  Buffer out = Silence(0.4);
  for (int i = 0; i < 4; ++i) AddNote(out, true, 0.1 * i, 0.02, NoteHz(i % 2 == 0 ? 91 : 96), kTick, 1.0);
  Normalize(out, 0.3);
  return out;
}

// Noise through a band-pass whose centre rises and falls, under a rise-and-fall envelope.
Buffer Whoosh() {
  Buffer out = Silence(0.6);
  std::uint32_t seed = 0x2545F491u;
  double low = 0, band = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2 - 1;
    const double u = static_cast<double>(i) / static_cast<double>(out.size());
    const double centre = 500 + 2200 * std::sin(std::numbers::pi * u);
    const double f = 2 * std::sin(std::numbers::pi * centre / kRate);
    const double q = 0.35;
    const double high = noise - low - q * band;
    band += f * high;
    low += f * band;
    out[i] = static_cast<float>(band * std::pow(std::sin(std::numbers::pi * u), 2));
  }
  return Finish(out, 0.3);
}

Buffer GaugeFill() {
  Buffer out = Silence(1.6);
  AddGlide(out, 0.0, 1.55, 440, 1320, 0.12, 0.2, 0.8, 12, 0.2);
  AddGlide(out, 0.0, 1.55, 660, 1980, 0.12, 0.2, 0.25, 12, 0.0);
  return Finish(out, 0.32);
}

// ---- Voices ----

enum class Vowel { A, I, U, E, O };
struct Syllable {
  Vowel vowel;
  double semitones;  // from the line's base pitch
  double seconds;
  bool consonant = true;  // a short breath of noise before the vowel, like k, t or s
};

// Resonances of a small voice (Hz): first and second formant per vowel.
void Formants(Vowel v, double& f1, double& f2) {
  switch (v) {
    case Vowel::A:
      f1 = 850, f2 = 1400;
      break;
    case Vowel::I:
      f1 = 320, f2 = 2600;
      break;
    case Vowel::U:
      f1 = 360, f2 = 1500;
      break;
    case Vowel::E:
      f1 = 520, f2 = 2100;
      break;
    case Vowel::O:
      f1 = 540, f2 = 950;
      break;
  }
}

Buffer Speak(double baseHz, const std::vector<Syllable>& line) {
  double total = 0.05;
  for (const Syllable& s : line) total += s.seconds + 0.035;
  Buffer out = Silence(total);
  double at = 0.02;
  for (const Syllable& s : line) {
    double f1 = 0, f2 = 0;
    Formants(s.vowel, f1, f2);
    const double hz = baseHz * std::pow(2.0, s.semitones / 12);
    if (s.consonant) {
      // 12 ms of noise through a band-pass near 3.5 kHz, under a smooth hump, ending where the vowel starts.
      std::uint32_t seed = 0x9E3779B9u ^ static_cast<std::uint32_t>(at * 1000);
      double low = 0, band = 0;
      const double f = 2 * std::sin(std::numbers::pi * 3500 / kRate);
      const auto start = static_cast<std::size_t>(std::max(0.0, at - 0.008) * kRate);
      const auto length = static_cast<std::size_t>(0.012 * kRate);
      for (std::size_t j = 0; j < length && start + j < out.size(); ++j) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2 - 1;
        const double high = noise - low - 0.5 * band;
        band += f * high;
        low += f * band;
        const double hump = std::sin(std::numbers::pi * static_cast<double>(j) / static_cast<double>(length));
        out[start + j] += static_cast<float>(0.35 * hump * hump * band);
      }
    }
    const auto first = static_cast<std::size_t>(at * kRate);
    const auto count = static_cast<std::size_t>(s.seconds * kRate);
    double phase = 0;
    for (std::size_t j = 0; j < count && first + j < out.size(); ++j) {
      const double t = static_cast<double>(j) / kRate;
      // A slight fall through the syllable, like speech, and a blip-shaped envelope.
      const double f0 = hz * (1.03 - 0.06 * t / s.seconds);
      phase += kTau * f0 / kRate;
      const double rise = std::min(1.0, t / 0.012), fall = std::min(1.0, (s.seconds - t) / 0.03);
      const double env =
          (0.5 - 0.5 * std::cos(std::numbers::pi * rise)) * (0.5 - 0.5 * std::cos(std::numbers::pi * fall));
      double v = 0;
      for (int k = 1; k * f0 < 5000; ++k) {
        const double f = k * f0;
        const double g = 1.0 / (1 + std::pow((f - f1) / 130, 2)) + 0.6 / (1 + std::pow((f - f2) / 200, 2)) + 0.02;
        v += g * std::sin(k * phase) / std::sqrt(k);
      }
      out[first + j] += static_cast<float>(env * v);
    }
    at += s.seconds + 0.035;
  }
  return Finish(out, 0.42);
}

}  // namespace

std::vector<Track> EffectTracks() {
  return {
      {"Audio/SE/se1", Decide()},        {"Audio/SE/se2", Cancel()},        {"Audio/SE/se3", Tap()},
      {"Audio/SE/se4", LevelUp()},       {"Audio/SE/se5", Stamp()},         {"Audio/SE/se6", Sparkle()},
      {"Audio/SE/se7", Glide(520, 900)}, {"Audio/SE/se8", Glide(900, 480)}, {"Audio/SE/se9", RollUp(), true},
      {"Audio/SE/se10", Whoosh()},       {"Audio/SE/se11", GaugeFill()},
  };
}

std::vector<Track> VoiceTracks() {
  using V = Vowel;
  return {
      // A greeting, gently falling at the end.
      {"Audio/Voice/voice01", Speak(440, {{V::O, 0, 0.10, false}, {V::A, 2, 0.10}, {V::I, 4, 0.09}, {V::O, -1, 0.16}})},
      // A question, rising.
      {"Audio/Voice/voice02", Speak(430, {{V::E, 0, 0.09}, {V::U, 1, 0.09}, {V::A, 5, 0.17}})},
      // An explanation, longer and calm.
      {"Audio/Voice/voice03",
       Speak(420, {{V::A, 2, 0.09, false}, {V::I, 4, 0.08}, {V::U, 2, 0.09}, {V::E, 0, 0.09}, {V::O, -3, 0.15}})},
      // A short "ne!".
      {"Audio/Voice/voice04", Speak(470, {{V::E, 4, 0.09}, {V::E, 0, 0.13}})},
      // A thoughtful line.
      {"Audio/Voice/voice05", Speak(410, {{V::U, 0, 0.1, false},
                                          {V::U, 0, 0.1, false},
                                          {V::A, 2, 0.09},
                                          {V::O, 4, 0.09},
                                          {V::I, 2, 0.09},
                                          {V::A, -2, 0.16}})},
      // Delight, high.
      {"Audio/Voice/voice06", Speak(480, {{V::A, 5, 0.08}, {V::I, 7, 0.08}, {V::A, 9, 0.1}, {V::E, 5, 0.15}})},
  };
}

std::vector<Track> BuildAll() {
  std::vector<Track> all = MusicTracks();
  for (auto* part : {EffectTracks, VoiceTracks})
    for (Track& t : part()) all.push_back(std::move(t));
  return all;
}

}  // namespace sound
