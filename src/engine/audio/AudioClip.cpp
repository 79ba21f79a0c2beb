/*
 * Turns sample data into clips at the one output rate. A loader registered during static
 * initialisation hands the bytes of a .wav file to FromWav, which walks the chunks, checks the
 * format, converts the samples to float and passes them to Create. Create checks its arguments
 * again for direct callers, zeroes non-finite samples and resamples when the rates differ.
 * Failures travel as a null clip with an optional reason, which the loader turns into a DataError
 * naming the file.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/DataNode.h"

namespace engine {

ZEFRA_TYPE(AudioClip, Asset) {}

namespace {

// These bounds also limit the resampling ratio: at 1000 Hz one input frame becomes 48, at 384000
// Hz eight become one.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

// Windowed-sinc resampling to `outFrames` frames. The input is treated as periodic, so that a clip
// made to loop still joins itself without a step after resampling; a sound that starts and ends in
// silence (every effect) is unaffected. The output grid spans the input exactly (step = in / out),
// which keeps the loop length whole at the cost of a stretch below one sample.
std::vector<float> Resample(std::span<const float> in, int channels, long long inFrames, long long outFrames) {
  std::vector<float> out(static_cast<std::size_t>(outFrames * channels));
  // Going from 96000 to 48000 Hz gives step 2, scale 0.5, cutoff 0.2375 and a half width of 32
  // input frames; going up, scale stays 1 and the half width 16. The kernel widens as the cutoff
  // falls so that it still covers the same number of zero crossings.
  const double step = static_cast<double>(inFrames) / static_cast<double>(outFrames);
  const double scale = std::min(1.0, 1.0 / step);  // below 1 when the rate goes down
  const double cutoff = 0.5 * scale * 0.95;        // cycles per input frame, under the lower Nyquist
  constexpr int kZeroCrossings = 16;
  const int halfWidth = static_cast<int>(std::ceil(kZeroCrossings / scale));
  constexpr double kPiD = 3.14159265358979323846;
  for (long long j = 0; j < outFrames; ++j) {
    const double x = static_cast<double>(j) * step;
    const long long center = static_cast<long long>(std::floor(x));
    // Two slots are enough because Create admits only one or two channels.
    double acc[2] = {0, 0};
    double weightSum = 0;
    for (long long k = center - halfWidth + 1; k <= center + halfWidth; ++k) {
      const double t = x - static_cast<double>(k);
      const double u = t / halfWidth;
      // When x is a whole number the last k gives u == -1, where the window has fallen to zero
      // anyway.
      if (u <= -1 || u >= 1) continue;
      const double window = 0.42 + 0.5 * std::cos(kPiD * u) + 0.08 * std::cos(2 * kPiD * u);
      const double arg = 2 * cutoff * t;
      // The centre tap would be 0 / 0, so the limit of the sinc, 1, is put in directly.
      const double sinc = arg == 0 ? 1.0 : std::sin(kPiD * arg) / (kPiD * arg);
      const double h = 2 * cutoff * sinc * window;
      // The remainder keeps the sign of k: with 100 frames, k = -3 gives -3 and then 97. It also
      // wraps as often as needed when the clip is shorter than the kernel.
      long long index = k % inFrames;
      if (index < 0) index += inFrames;
      for (int c = 0; c < channels; ++c) acc[c] += h * in[static_cast<std::size_t>(index * channels + c)];
      weightSum += h;
    }
    // Normalised per output frame so that a constant stays exactly constant.
    for (int c = 0; c < channels; ++c)
      out[static_cast<std::size_t>(j * channels + c)] = static_cast<float>(weightSum != 0 ? acc[c] / weightSum : 0);
  }
  return out;
}

// 44100 frames at 44100 Hz become 48000. A single frame at 384000 Hz would round to 0, hence the
// minimum. Callers deal with empty input and check the rate first, since the minimum would make a
// frame out of nothing and the rate is a divisor.
long long ResampledFrames(long long inFrames, int rate) {
  if (rate == AudioClip::kRate) return inFrames;
  // Rounded, at least one frame; computed in floating point because inFrames * kRate may be large.
  return std::max<long long>(1, std::llround(static_cast<double>(inFrames) * AudioClip::kRate / rate));
}

// Little-endian, put together byte by byte, so neither the alignment of p nor the byte order of
// the host matters.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  // Each byte is widened before the shift; as a plain int, a top byte of 128 or more would be
  // shifted into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// The array type takes exactly four characters and the terminator, so an id of another length does
// not compile.
bool Tag(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

std::shared_ptr<AudioClip> Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return nullptr;
}

}  // namespace

// Empty input is accepted here and gives a clip of no frames; FromWav refuses it on its own
// account.
std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::span<const float> interleaved, int channels,
                                             int sampleRate) {
  if (channels != 1 && channels != 2) return nullptr;
  if (sampleRate < kMinRate || sampleRate > kMaxRate) return nullptr;
  if (interleaved.size() % static_cast<std::size_t>(channels) != 0) return nullptr;
  const long long inFrames = static_cast<long long>(interleaved.size()) / channels;
  const long long outFrames = inFrames == 0 ? 0 : ResampledFrames(inFrames, sampleRate);
  // Tested before anything is copied or resampled, and on the resulting length rather than the
  // input's.
  if (outFrames > kMaxFrames) return nullptr;

  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->channels = channels;
  // Cleaned before resampling, because one NaN would otherwise spread to every output frame whose
  // kernel reaches it.
  std::vector<float> clean(interleaved.begin(), interleaved.end());
  for (float& s : clean)
    if (!std::isfinite(s)) s = 0;
  if (sampleRate == kRate || inFrames == 0)
    clip->samples = std::move(clean);
  else
    clip->samples = Resample(clean, channels, inFrames, outFrames);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::span<const std::uint8_t> bytes, std::string* error) {
  const std::size_t size = bytes.size();
  const std::uint8_t* b = bytes.data();
  if (size < 12 || !b) return Fail(error, "too short for a WAV file");
  if (!Tag(b, "RIFF") || !Tag(b + 8, "WAVE")) return Fail(error, "not a RIFF/WAVE file");

  // The RIFF length is not trusted (streaming writers leave it wrong); chunks are read within the
  // bytes that are really there.
  const std::uint8_t* format = nullptr;
  std::size_t formatSize = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  std::size_t offset = 12;
  // Only positions are noted here, so the format and data chunks may come in either order and
  // other chunks are stepped over. Fewer than 8 bytes left cannot hold a chunk header and end the
  // walk.
  while (offset + 8 <= size) {
    const std::uint8_t* chunk = b + offset;
    const std::size_t length = U32(chunk + 4);
    const std::size_t body = offset + 8;
    // Written as a subtraction because the loop condition guarantees body <= size, while body +
    // length could wrap where size_t is 32 bits.
    if (length > size - body) {
      if (Tag(chunk, "data"))
        return Fail(error, "truncated: the data chunk claims " + std::to_string(length) + " bytes but the file holds " +
                               std::to_string(size - body));
      return Fail(error, "truncated: a chunk runs past the end of the file");
    }
    if (Tag(chunk, "fmt ")) {
      if (format) return Fail(error, "two format chunks");
      format = b + body;
      formatSize = length;
    } else if (Tag(chunk, "data")) {
      if (data) return Fail(error, "two data chunks");
      data = b + body;
      dataSize = length;
    }
    // A 5-byte chunk with its body at 20 puts the next header at 26. If the last padding byte is
    // absent, offset ends one past size and the loop stops.
    offset = body + length + (length & 1);  // chunks are padded to even lengths
  }
  if (!format) return Fail(error, "no format chunk");
  if (!data) return Fail(error, "no data chunk");
  if (formatSize < 16) return Fail(error, "format chunk too short");

  int tag = U16(format);
  const int channels = U16(format + 2);
  const std::uint32_t rate = U32(format + 4);
  const int blockAlign = U16(format + 12);
  const int bits = U16(format + 14);
  if (tag == 0xFFFE) {  // extensible: the real format is the first two bytes of the sub-format
    if (formatSize < 40) return Fail(error, "extensible format chunk too short");
    tag = U16(format + 24);
  }
  if (channels != 1 && channels != 2) return Fail(error, std::to_string(channels) + " channels (1 or 2 are read)");
  // Compared while still unsigned; once in range, the rate fits the int it is later cast to.
  if (rate < kMinRate || rate > kMaxRate) return Fail(error, "sample rate " + std::to_string(rate) + " Hz");
  const bool pcm16 = tag == 1 && bits == 16;
  const bool float32 = tag == 3 && bits == 32;
  if (!pcm16 && !float32)
    return Fail(error, "format " + std::to_string(tag) + " with " + std::to_string(bits) +
                           " bits (16-bit integer or 32-bit float are read)");
  // 16-bit stereo needs 2 * 16 / 8 = 4. Passing this also means blockAlign is not zero, which the
  // divisions below rely on, and that the sample reads stay within dataSize.
  if (blockAlign != channels * bits / 8) return Fail(error, "block size does not match the format");
  if (dataSize % static_cast<std::size_t>(blockAlign) != 0) return Fail(error, "data is not a whole number of frames");
  const long long frames = static_cast<long long>(dataSize / static_cast<std::size_t>(blockAlign));
  if (frames == 0) return Fail(error, "no samples");
  // Checked before the sample buffer is allocated. At 1000 Hz, 900000 frames already reach the
  // limit of 43200000.
  if (ResampledFrames(frames, static_cast<int>(rate)) > kMaxFrames) return Fail(error, "longer than 15 minutes");

  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (pcm16) {
      // The cast to a signed type restores negative values: 0x8000 becomes -32768 and so exactly
      // -1, while 32767 stays just below 1.
      samples[i] = static_cast<float>(static_cast<std::int16_t>(U16(data + i * 2))) / 32768.0f;
    } else {
      const std::uint32_t word = U32(data + i * 4);
      float value;
      // Copies the bit pattern, not the number. NaN and infinity may come through here; Create
      // replaces them.
      std::memcpy(&value, &word, sizeof value);
      samples[i] = value;
    }
  }
  auto clip = Create({}, samples, channels, static_cast<int>(rate));
  // Each condition Create refuses has been tested above with a reason of its own, so this only
  // matters if the two sets of checks drift apart.
  if (!clip) return Fail(error, "cannot be made into a clip");
  return clip;
}

namespace {

[[maybe_unused]] const bool registered = [] {
  Resources::RegisterLoader({&AudioClip::StaticType(),
                             {".wav"},
                             [](std::string_view path, std::span<const std::uint8_t> bytes,
                                std::vector<std::shared_ptr<Asset>>&) -> std::shared_ptr<Asset> {
                               // FromWav reports by return value, the loader by exception, so the
                               // reason is carried over in this string.
                               std::string error;
                               auto clip = AudioClip::FromWav(bytes, &error);
                               if (!clip)
                                 throw DataError(
                                     SourceLocation{std::make_shared<const std::string>(std::string(path) + ".wav")},
                                     "not a usable sound: " + error);
                               return clip;
                             }});
  return true;
}();

}  // namespace

}  // namespace engine
