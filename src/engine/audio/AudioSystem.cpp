#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

ZEFRA_ENGINE_SYSTEM(AudioSystem);

// Interleaved stereo frames from the main thread (the only writer) to the sound thread (the only
// reader). Indices only grow; each side publishes its own with release and reads the other's with
// acquire, so neither ever waits for the other.
class AudioSystem::Ring {
 public:
  explicit Ring(int frames)
      : buffer_(static_cast<std::size_t>(frames) * 2), mask_(static_cast<std::uint64_t>(frames) - 1) {}

  std::uint64_t Capacity() const { return mask_ + 1; }
  // Frames written and not yet read (as the writer sees it).
  std::uint64_t Filled() const {
    return write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire);
  }

  // Main thread. Writes what fits (`frames` null: silence) and drops the rest; returns frames written.
  std::uint64_t Write(const float* frames, std::uint64_t count) {
    const std::uint64_t w = write_.load(std::memory_order_relaxed);
    const std::uint64_t free = Capacity() - (w - read_.load(std::memory_order_acquire));
    count = std::min(count, free);
    for (std::uint64_t done = 0; done < count;) {
      const std::uint64_t at = (w + done) & mask_;
      const std::uint64_t run = std::min(count - done, Capacity() - at);
      float* to = buffer_.data() + at * 2;
      if (frames)
        std::memcpy(to, frames + done * 2, run * 2 * sizeof(float));
      else
        std::memset(to, 0, run * 2 * sizeof(float));
      done += run;
    }
    write_.store(w + count, std::memory_order_release);
    return count;
  }

  // Sound thread: copies `count` frames out, silence for what is missing. No lock, no allocation.
  void Read(float* out, int count) {
    if (count <= 0 || !out) return;
    const std::uint64_t r = read_.load(std::memory_order_relaxed);
    const std::uint64_t available = write_.load(std::memory_order_acquire) - r;
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), available);
    for (std::uint64_t done = 0; done < n;) {
      const std::uint64_t at = (r + done) & mask_;
      const std::uint64_t run = std::min(n - done, Capacity() - at);
      std::memcpy(out + done * 2, buffer_.data() + at * 2, run * 2 * sizeof(float));
      done += run;
    }
    if (n < static_cast<std::uint64_t>(count)) {
      std::memset(out + n * 2, 0, (static_cast<std::uint64_t>(count) - n) * 2 * sizeof(float));
      underrun_.fetch_add(static_cast<std::uint64_t>(count) - n, std::memory_order_relaxed);
      dry_.store(true, std::memory_order_release);
    }
    read_.store(r + n, std::memory_order_release);
  }

  // Main thread: whether the reader ran dry since the last call.
  bool TakeDry() { return dry_.exchange(false, std::memory_order_acq_rel); }
  std::uint64_t Underruns() const { return underrun_.load(std::memory_order_relaxed); }

 private:
  std::vector<float> buffer_;  // allocated once, before the sound thread starts
  const std::uint64_t mask_;
  std::atomic<std::uint64_t> write_{0};
  std::atomic<std::uint64_t> read_{0};
  std::atomic<std::uint64_t> underrun_{0};
  std::atomic<bool> dry_{false};
};

AudioSystem::AudioSystem() = default;

AudioSystem::~AudioSystem() { StopOutput(); }

AudioSystem* AudioSystem::Current() { return Runtime::Exists() ? Runtime::Current().System<AudioSystem>() : nullptr; }

std::uint64_t AudioSystem::UnderrunFrames() const { return ring_ ? ring_->Underruns() : 0; }

void AudioSystem::Enlist(AudioSource* source) { sources_.emplace_back(source); }

void AudioSystem::AddListener(AudioListener* listener) {
  for (const auto& l : listeners_)
    if (l.get() == listener) return;
  std::erase_if(listeners_, [](const Ref<AudioListener>& l) { return !l; });
  listeners_.emplace_back(listener);
  if (listeners_.size() == 2)
    Log::Warning("more than one audio listener is active; the sound is heard once all the same");
}

void AudioSystem::RemoveListener(AudioListener* listener) {
  std::erase_if(listeners_, [&](const Ref<AudioListener>& l) { return !l || l.get() == listener; });
}

void AudioSystem::StartOutput() {
  outputTried_ = true;
  SoundOutput* output = Runtime::Current().platform().sound;
  if (!output) return;
  ring_ = std::make_unique<Ring>(kRingFrames);
  ring_->Write(nullptr, kLeadFrames);
  Ring* ring = ring_.get();
  if (!output->Start(kRate, [ring](float* frames, int count) { ring->Read(frames, count); })) {
    ring_.reset();
    Log::Info("no sound device: sounds play on in silence");
    return;
  }
  output_ = output;
}

void AudioSystem::StopOutput() {
  if (output_) output_->Stop();  // returns once the sound thread no longer reads the ring
  output_ = nullptr;
  ring_.reset();
}

void AudioSystem::Shutdown() {
  StopOutput();
  sources_.clear();
  listeners_.clear();
}

// A peak limiter with instant attack and a smooth release: the gain falls at once to keep the
// loudest sample at kLimit and recovers over kLimiterRelease, so loud passages are turned down rather
// than clipped, and anything below kLimit is untouched.
void AudioSystem::Limit(float* frames, int count) {
  const float release = std::exp(-1.0f / (kLimiterRelease * kRate));
  float envelope = envelope_;
  for (int i = 0; i < count; ++i) {
    float& left = frames[2 * i];
    float& right = frames[2 * i + 1];
    if (!std::isfinite(left)) left = 0;
    if (!std::isfinite(right)) right = 0;
    const float peak = std::max(std::fabs(left), std::fabs(right));
    envelope = std::max(peak, envelope * release);
    if (envelope > kLimit) {
      const float gain = kLimit / envelope;
      // The clamp only catches rounding: the gain alone brings the peak to kLimit.
      left = std::clamp(left * gain, -kLimit, kLimit);
      right = std::clamp(right * gain, -kLimit, kLimit);
    }
  }
  envelope_ = envelope;
}

void AudioSystem::Frame(FramePhase phase) {
  if (phase != FramePhase::Input) return;
  // The device is opened with the first sound, not before: a start that plays nothing loads no
  // sound system.
  if (!outputTried_ && !sources_.empty()) StartOutput();

  // The frames due are those between the last frame and this one on the real clock, so that the
  // sound neither drifts from the engine's time nor changes speed with the time scale.
  const long long now = std::llround(engine::Time::RealtimeSinceStart() * kRate);
  const long long due = now - renderedFrames_;
  renderedFrames_ = now;
  if (due <= 0) return;
  const int frames = static_cast<int>(std::min<long long>(due, kRate));  // the runtime's frames are at most 1 s
  AudioMixer::AdvanceAll(static_cast<float>(frames) / kRate);

  std::erase_if(listeners_, [](const Ref<AudioListener>& l) { return !l; });
  const bool heard = output_ && !listeners_.empty() && !listenerPause_;
  float* mix = nullptr;
  if (heard) {
    mix_.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
    mix = mix_.data();
  }
  if (!listenerPause_) {
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      AudioSource* source = sources_[i].get();
      if (!source) continue;
      if (!source->Advance(mix, frames)) {
        source->enlisted_ = false;
        sources_[i] = nullptr;
      }
    }
    std::erase_if(sources_, [](const Ref<AudioSource>& s) { return !s; });
  }

  if (!output_) return;
  if (ring_->TakeDry() && ring_->Filled() < kLeadFrames) ring_->Write(nullptr, kLeadFrames - ring_->Filled());
  // Never more than kMaxFillFrames ahead of the device: while it stalls or runs slow, what does not
  // fit is dropped (the start of a block first), so the delay cannot grow.
  auto push = [this](const float* data, int count) {
    const std::uint64_t filled = ring_->Filled();
    const std::uint64_t room = filled >= kMaxFillFrames ? 0 : kMaxFillFrames - filled;
    const std::uint64_t n = static_cast<std::uint64_t>(count);
    const std::uint64_t skip = n > room ? n - room : 0;
    ring_->Write(data ? data + skip * 2 : nullptr, n - skip);
  };
  if (!heard) {
    push(nullptr, frames);
    lastListenerVolume_ = listenerVolume_;
    return;
  }
  const float target = listenerVolume_;
  if (target != 1 || lastListenerVolume_ != 1) {
    const float from = lastListenerVolume_;
    for (int i = 0; i < frames; ++i) {
      const float g = from + (target - from) * static_cast<float>(i + 1) / static_cast<float>(frames);
      mix[2 * i] *= g;
      mix[2 * i + 1] *= g;
    }
  }
  lastListenerVolume_ = target;
  Limit(mix, frames);
  push(mix, frames);
}

}  // namespace engine
