// Notes, normalisation, WAV output and the numeric report.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "Sound.h"

namespace sound {

namespace {

constexpr double kTau = 2 * std::numbers::pi;

// The clamp lets callers pass times beyond the ramp: AddNote hands in t / attack for the whole
// note and gets a steady 1 once the attack is over.
double RaisedCosine(double t) { return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(t, 0.0, 1.0)); }

// Low byte first, as WAV requires, whatever the byte order of the machine that runs this.
void Put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The header is 44 bytes and the RIFF size counts all but the first 8, hence 36 + dataBytes. One
// second of sound is 48000 samples, so 96000 data bytes and a RIFF size of 96036.
std::string WavBytes(const Buffer& samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  Put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // integer PCM
  Put16(out, 1);  // mono
  Put32(out, kRate);
  Put32(out, kRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, dataBytes);
  for (float s : samples) {
    // Clamping comes before the narrowing to 16 bits, where a value beyond full scale would wrap
    // to the opposite sign. Both extremes map to ±32767, so -32768 is never written.
    const long v = std::lround(std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767.0);
    Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  }
  return out;
}

// 16-bit mono or stereo PCM back to floats (the first channel); empty for anything else.
Buffer ReadWav(const std::filesystem::path& file) {
  // A file that does not open gives an empty string, which the length check below turns into an
  // empty buffer.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return {};
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  std::size_t at = 12;
  unsigned channels = 1, bits = 16;
  // Walks the chunks after the 12-byte RIFF header and passes over unknown ones. The format fields
  // must be met before the data chunk, otherwise the defaults of mono and 16 bits apply.
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = u32(at + 4);
    if (id == "fmt ") {
      channels = u16(at + 10);
      bits = u16(at + 22);
    } else if (id == "data") {
      if (bits != 16 || channels == 0) return {};
      Buffer out;
      // A data size larger than the file is cut to the bytes present, and the division drops an
      // incomplete last frame.
      const std::size_t frames = std::min(size, bytes.size() - at - 8) / (2 * channels);
      for (std::size_t i = 0; i < frames; ++i)
        out.push_back(static_cast<float>(static_cast<std::int16_t>(u16(at + 8 + i * 2 * channels))) / 32767.0f);
      return out;
    }
    // Chunks are padded to an even length that their size field does not count: a size of 5
    // advances by 14.
    at += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace

Spectrum Analyse(const Buffer& s, std::size_t from, std::size_t to, std::size_t window) {
  Spectrum out;
  to = std::min(to, s.size());
  // Ranges of 16 samples or fewer, including reversed ones, report zeros.
  if (to <= from + 16) return out;
  window = std::min(window, to - from);
  // The loudest window of the range (half-window steps), under a Hann window.
  std::size_t best = from;
  // Starting below zero makes even a silent range select its first window.
  double bestEnergy = -1;
  for (std::size_t a = from; a + window <= to; a += window / 2) {
    double e = 0;
    for (std::size_t i = a; i < a + window; ++i) e += static_cast<double>(s[i]) * s[i];
    if (e > bestEnergy) bestEnergy = e, best = a;
  }
  double mainPower = 0, weighted = 0, power = 0;
  // Each frequency is probed by its own direct sum instead of an FFT. The probes are spaced by
  // ratio, so every octave gets about 48 of them and the centroid weighs octaves evenly, not
  // hertz. mainHz is the strongest probe itself, without interpolation.
  for (double hz = 50; hz < 8000; hz *= 1.0145) {  // a quarter of a semitone apart
    std::complex<double> acc = 0;
    // Multiplying by a fixed rotation per sample replaces a sine and cosine call in the inner
    // loop.
    const std::complex<double> step = std::polar(1.0, -kTau * hz / kRate);
    std::complex<double> turn = 1;
    for (std::size_t i = 0; i < window; ++i, turn *= step) {
      const double w = 0.5 - 0.5 * std::cos(kTau * static_cast<double>(i) / static_cast<double>(window - 1));
      acc += w * static_cast<double>(s[best + i]) * turn;
    }
    const double p = std::norm(acc);
    if (p > mainPower) mainPower = p, out.mainHz = hz;
    weighted += p * hz;
    power += p;
  }
  out.centroidHz = power > 0 ? weighted / power : 0;
  return out;
}

// MIDI numbering: 69 is 440 Hz and 12 more doubles it, so 81 gives 880 Hz.
double NoteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Mixes into what out already holds, so notes may overlap and the sum may exceed 1 until Normalize
// scales it.
void AddNote(Buffer& out, bool wrap, double start, double length, double hz, const Instrument& instrument,
             double gain) {
  if (out.empty()) return;
  const double total = length + instrument.release;
  const auto first = static_cast<long long>(std::llround(start * kRate));
  const auto count = static_cast<long long>(std::ceil(total * kRate));
  const auto size = static_cast<long long>(out.size());
  // Each partial accumulates its own phase, so vibrato bends the pitch without jumps in the
  // waveform.
  std::vector<double> phase(instrument.partials.size(), 0.0);
  for (long long j = 0; j < count; ++j) {
    // The double modulo below also handles negative positions: with size 100, -3 becomes 97 and
    // 205 becomes 5.
    long long i = first + j;
    if (wrap)
      i = ((i % size) + size) % size;
    else if (i < 0 || i >= size)
      continue;
    const double t = static_cast<double>(j) / kRate;
    double env = instrument.attack > 0 ? RaisedCosine(t / instrument.attack) : 1.0;
    // The release multiplies the attack, so a note shorter than its attack fades from the level it
    // had reached.
    if (t > length) env *= 1.0 - RaisedCosine((t - length) / instrument.release);
    const double vibrato =
        instrument.vibratoDepth > 0 ? 1.0 + instrument.vibratoDepth * std::sin(kTau * instrument.vibratoHz * t) : 1.0;
    double v = 0;
    for (std::size_t k = 0; k < instrument.partials.size(); ++k) {
      const Partial& p = instrument.partials[k];
      phase[k] += kTau * hz * p.ratio * vibrato / kRate;
      // Decay runs from the note's start, not its release: at 16 per second a partial is down to
      // 37% after 62.5 ms.
      v += p.level * std::exp(-p.decay * t) * std::sin(phase[k]);
    }
    out[static_cast<std::size_t>(i)] += static_cast<float>(gain * env * v);
  }
}

// Quiet buffers are raised as well as loud ones lowered, so the gains used while mixing matter
// only relative to each other. Silence is left alone, which avoids dividing by zero.
void Normalize(Buffer& samples, double peak) {
  float largest = 0;
  for (float s : samples) largest = std::max(largest, std::abs(s));
  if (largest <= 0) return;
  const auto scale = static_cast<float>(peak / largest);
  for (float& s : samples) s *= scale;
}

// Stops at the first failure; tracks already renamed stay in place.
std::string WriteAll(const std::string& dir) {
  namespace fs = std::filesystem;
  for (const Track& track : BuildAll()) {
    const fs::path file = fs::path(dir) / (track.path + ".wav");
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return "cannot make the folder of " + file.string();
    // The temporary sits beside its target, so the rename needs no move between folders, and its
    // .part extension keeps a leftover out of Report.
    const fs::path temporary = file.string() + ".part";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      const std::string bytes = WavBytes(track.samples);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) return "cannot write " + temporary.string();
    }
    // The block above has closed the stream by now; the rename replaces an existing file.
    fs::rename(temporary, file, ec);
    if (ec) return "cannot write " + file.string();
  }
  return {};
}

// Measures the files read back from disk, so the figures include the 16-bit rounding.
std::string Report(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() == ".wav") files.push_back(entry.path());
  // Directory iteration has no defined order; sorting keeps reports comparable. It goes by text,
  // so se10 comes before se2.
  std::sort(files.begin(), files.end());
  std::ostringstream out;
  for (const auto& file : files) {
    const Buffer s = ReadWav(file);
    if (s.empty()) {
      out << fs::relative(file, dir).string() << ": unreadable\n";
      continue;
    }
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    // Loudness in twelve equal parts (RMS), as a bar of 0..9.
    std::string envelope;
    for (int part = 0; part < 12; ++part) {
      // Multiplying before dividing makes the parts meet without gaps: 100 samples split at 0, 8,
      // 16 and so on up to 91 and 100.
      const std::size_t a = s.size() * static_cast<std::size_t>(part) / 12,
                        b = s.size() * static_cast<std::size_t>(part + 1) / 12;
      double sum = 0;
      for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(s[i]) * s[i];
      const double rms = b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
      // Relative to the file's own peak, so it shows shape, not absolute level: an RMS of a
      // quarter of the peak gives 3, and about 0.64 or more gives 9.
      envelope += static_cast<char>('0' + std::clamp(static_cast<int>(rms / (peak > 0 ? peak : 1) * 14), 0, 9));
    }
    // The spectrum of the loudest 8192-sample window: main frequency and centroid; and the main
    // frequency of the first and the last third, which tells a rising sound from a falling one.
    const Spectrum whole = Analyse(s, 0, s.size(), 8192);
    // For short sounds Analyse shrinks the window: a 0.08 s file has 3840 samples, so each third
    // is analysed over 1280.
    const Spectrum early = Analyse(s, 0, s.size() / 3, 2048);
    const Spectrum late = Analyse(s, s.size() * 2 / 3, s.size(), 2048);
    // The join figure is the step from the last sample to the first, which a repeating track plays
    // on each pass; a large one is heard as a click.
    out << fmt::format("{:<24} {:6.2f} s  peak {:.3f}  join {:.4f}  envelope {}  ", fs::relative(file, dir).string(),
                       static_cast<double>(s.size()) / kRate, static_cast<double>(peak),
                       static_cast<double>(std::abs(s.back() - s.front())), envelope)
        << fmt::format("main {:5.0f} Hz ({:5.0f} -> {:5.0f})  centroid {:5.0f} Hz\n", whole.mainHz, early.mainHz,
                       late.mainHz, whole.centroidHz);
  }
  return out.str();
}

}  // namespace sound
