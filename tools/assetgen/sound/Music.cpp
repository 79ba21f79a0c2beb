// The two background-music loops: eight bars each, chords on a soft pad with a bass, a bell melody
// and (at home) a plucked arpeggio. Notes are written with wrap-around, so whatever still rings at
// the end continues at the start and the loop joins without a click.
#include <array>
#include <vector>

#include "Sound.h"

namespace sound {

namespace {

struct Note {
  double beat, beats;  // start and length in beats within the bar
  int midi;
};
struct Bar {
  int bass;                  // root two octaves under the chord, played an octave up on beats 1 and 3
  std::array<int, 4> chord;  // pad voicing; the arpeggio walks it
  std::vector<Note> melody;
};

const Instrument kPad{{{1, 1.0, 0.25}, {1.004, 0.5, 0.25}, {2, 0.22, 0.7}, {3, 0.06, 1.2}}, 0.35, 0.7};
const Instrument kBell{{{1, 1.0, 1.6}, {2, 0.32, 3.5}, {3, 0.1, 6}, {4.16, 0.04, 9}}, 0.008, 0.25, 5.0, 0.002};
const Instrument kBass{{{1, 1.0, 0.7}, {2, 0.18, 1.8}}, 0.02, 0.25};
const Instrument kPluck{{{1, 1.0, 5}, {2, 0.45, 8}, {3, 0.15, 12}}, 0.004, 0.12};

Buffer Render(double bpm, const std::vector<Bar>& bars, bool arpeggio) {
  const double beat = 60.0 / bpm;
  const double bar = 4 * beat;
  Buffer out(static_cast<std::size_t>(bar * static_cast<double>(bars.size()) * kRate + 0.5), 0.0f);
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const Bar& score = bars[b];
    const double at = bar * static_cast<double>(b);
    for (int midi : score.chord) AddNote(out, true, at, bar - 0.25, NoteHz(midi), kPad, 0.10);
    AddNote(out, true, at, 2 * beat - 0.1, NoteHz(score.bass + 12), kBass, 0.17);
    AddNote(out, true, at + 2 * beat, 2 * beat - 0.1, NoteHz(score.bass + 12), kBass, 0.13);
    for (const Note& n : score.melody)
      AddNote(out, true, at + n.beat * beat, n.beats * beat * 0.92, NoteHz(n.midi), kBell, 0.30);
    if (arpeggio) {
      static constexpr int kWalk[8] = {0, 1, 2, 3, 2, 1, 2, 1};
      for (int e = 0; e < 8; ++e)
        AddNote(out, true, at + e * beat / 2, beat / 2, NoteHz(score.chord[static_cast<std::size_t>(kWalk[e])] + 12),
                kPluck, e % 2 == 0 ? 0.11 : 0.08);
    }
  }
  Normalize(out, 0.45);
  return out;
}

// The title: C major, slow and open.
std::vector<Bar> TitleScore() {
  return {
      {36, {48, 55, 60, 64}, {{0, 1.5, 76}, {1.5, 0.5, 74}, {2, 2, 72}}},
      {33, {45, 52, 57, 60}, {{0, 1, 72}, {1, 1, 76}, {2, 2, 79}}},
      {29, {41, 53, 57, 60}, {{0, 1.5, 81}, {1.5, 0.5, 79}, {2, 1, 77}, {3, 1, 76}}},
      {31, {43, 55, 59, 62}, {{0, 2, 74}, {2, 1, 71}, {3, 1, 74}}},
      {36, {48, 55, 60, 64}, {{0, 1.5, 76}, {1.5, 0.5, 79}, {2, 2, 84}}},
      {28, {40, 52, 55, 59}, {{0, 1, 83}, {1, 1, 79}, {2, 2, 76}}},
      {29, {41, 53, 57, 60}, {{0, 1, 77}, {1, 1, 81}, {2, 1, 79}, {3, 1, 77}}},
      {31, {43, 55, 59, 62}, {{0, 3, 74}, {3, 1, 71}}},
  };
}

// The home: F major, a little livelier, with the arpeggio.
std::vector<Bar> HomeScore() {
  return {
      {29, {53, 57, 60, 65}, {{0, 0.5, 72}, {0.5, 0.5, 74}, {1, 1, 77}, {2, 1, 76}, {3, 1, 72}}},
      {26, {50, 53, 57, 62}, {{0, 1.5, 74}, {1.5, 0.5, 72}, {2, 2, 69}}},
      {34, {50, 53, 58, 62}, {{0, 0.5, 70}, {0.5, 0.5, 72}, {1, 1, 74}, {2, 1, 77}, {3, 1, 74}}},
      {36, {48, 52, 55, 60}, {{0, 3, 72}, {3, 1, 67}}},
      {29, {53, 57, 60, 65}, {{0, 0.5, 69}, {0.5, 0.5, 72}, {1, 1, 77}, {2, 1.5, 81}, {3.5, 0.5, 79}}},
      {33, {52, 57, 60, 64}, {{0, 1, 76}, {1, 1, 72}, {2, 2, 76}}},
      {34, {50, 53, 58, 62}, {{0, 1, 74}, {1, 1, 77}, {2, 1, 74}, {3, 1, 70}}},
      {36, {48, 52, 58, 60}, {{0, 2, 72}, {2, 1, 76}, {3, 1, 79}}},
  };
}

}  // namespace

std::vector<Track> MusicTracks() {
  return {
      {"Audio/BGM/bgm1", Render(72, TitleScore(), false), true},
      {"Audio/BGM/bgm2", Render(96, HomeScore(), true), true},
  };
}

}  // namespace sound
