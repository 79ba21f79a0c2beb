#pragma once
// The app's sounds, made in code so that they are source like the pictures: two background-music
// loops, the numbered sound effects and the character's voice lines (a few pitched syllable blips).
// Everything is mono float PCM at 48 kHz (the engine's own rate, so nothing is resampled) and is
// written as 16-bit WAV files under the resource paths the sound templates name.
#include <cstddef>
#include <string>
#include <vector>

namespace sound {

constexpr int kRate = 48000;
using Buffer = std::vector<float>;

struct Track {
  std::string path;  // resource path without extension, e.g. "Audio/SE/se1"
  Buffer samples;
  bool loop = false;  // made to repeat: its end joins its start
};

// Every sound of the app, in a fixed order: the music, the effects, the voices.
std::vector<Track> BuildAll();
std::vector<Track> MusicTracks();
std::vector<Track> EffectTracks();
std::vector<Track> VoiceTracks();

// Writes each track to dir/<path>.wav (through a temporary file). Empty on success, else the reason.
std::string WriteAll(const std::string& dir);

// Prints, for every WAV below dir, its length, peak, loudness envelope, main frequency and
// spectral centroid: the check of what cannot be listened to here.
std::string Report(const std::string& dir);

// ---- Building blocks (shared with the report) ----

double NoteHz(double midi);

// One partial of an instrument: frequency ratio to the note, level, and decay rate (1/s).
struct Partial {
  double ratio = 1, level = 1, decay = 0;
};
struct Instrument {
  std::vector<Partial> partials;
  double attack = 0.01;                    // seconds from silence to full level (a raised-cosine rise)
  double release = 0.1;                    // seconds from the note's end to silence (a raised-cosine fall)
  double vibratoHz = 0, vibratoDepth = 0;  // depth as a frequency ratio, e.g. 0.003
};

// Adds one note to out, starting at `start` seconds and held for `length` seconds (its release
// follows). With wrap, samples past the end continue at the start, so a loop rings over its join.
void AddNote(Buffer& out, bool wrap, double start, double length, double hz, const Instrument& instrument, double gain);

// The spectrum of the loudest `window` samples within [from, to): the strongest frequency and the
// power-weighted mean frequency, both between 50 Hz and 8 kHz.
struct Spectrum {
  double mainHz = 0, centroidHz = 0;
};
Spectrum Analyse(const Buffer& samples, std::size_t from, std::size_t to, std::size_t window);

// Scales the buffer so that its largest magnitude is `peak`.
void Normalize(Buffer& samples, double peak);

}  // namespace sound
