#pragma once
// Sounds in memory: interleaved float PCM at the engine's output rate.
//
// Every clip is kept at AudioClip::kRate (48 kHz), whatever rate its file had: decoding resamples
// once, so that mixing never has to. Clips are shared and immutable once made; a source that plays
// one holds it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class AudioClip : public Asset {
  ZEFRA_OBJECT(AudioClip)

  static constexpr int kRate = 48000;  // frames per second of every clip and of the output
  // The longest clip a file or a caller may make, in frames at kRate (15 minutes): a bound on what a
  // forged header can make us allocate.
  static constexpr long long kMaxFrames = 15LL * 60 * kRate;

  // Interleaved samples, `channels` per frame, nominally -1..1.
  std::vector<float> samples;
  int channels = 1;  // 1 or 2

  int frequency() const { return kRate; }
  long long FrameCount() const { return channels > 0 ? static_cast<long long>(samples.size()) / channels : 0; }
  // Seconds.
  double Length() const { return static_cast<double>(FrameCount()) / kRate; }

  // A clip from interleaved samples at `sampleRate` (resampled to kRate when it differs).
  // Null when the channel count is not 1 or 2, the rate is outside 1000..384000 Hz, the sample count
  // is not a whole number of frames, or the result would exceed kMaxFrames. Non-finite samples
  // become 0.
  static std::shared_ptr<AudioClip> Create(std::string name, std::span<const float> interleaved, int channels,
                                           int sampleRate);

  // A clip from the bytes of a WAV file: 16-bit integer or 32-bit float PCM, mono or stereo, any
  // rate from 1000 to 384000 Hz. Null, with the reason in `error` when given, for anything else:
  // not RIFF/WAVE, missing or malformed chunks, a data chunk longer than the file, no samples, or a
  // length above kMaxFrames. Nothing is allocated for what the file only claims to hold.
  static std::shared_ptr<AudioClip> FromWav(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
};

}  // namespace engine
