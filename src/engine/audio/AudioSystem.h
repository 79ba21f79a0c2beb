#pragma once
// The sound system: moves every playing source on by the engine's real clock once a frame, and
// feeds the host's SoundOutput with interleaved stereo floats at 48 kHz.
//
// Threads: all mixing runs on the main thread, at the start of each frame, for exactly the time
// since the last frame. The result goes into a single-producer, single-consumer ring that the sound
// thread drains; it neither locks nor allocates there. The ring starts, and restarts after running
// dry, with kLeadFrames of silence, so the sound is heard that long after its frame; it never holds
// more than kMaxFillFrames, so a stall or a slow device cannot make the delay grow.
//
// Without a device (no SoundOutput, or its Start fails) nothing is rendered, but sources move on
// exactly as they would with one. The master has a peak limiter: the output never leaves
// -kLimit..kLimit, and anything quieter passes unchanged.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace engine {

class AudioSource;
class AudioListener;

class AudioSystem : public EngineSystem {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kLeadFrames = 3200;                         // 1/15 s of silence ahead of the first sound
  static constexpr int kMaxFillFrames = kLeadFrames + kRate / 10;  // the most the ring holds ahead
  static constexpr int kRingFrames = 1 << 15;                      // 0.68 s
  static constexpr float kLimit = 0.95f;                           // -0.45 dBFS
  static constexpr float kLimiterRelease = 0.08f;                  // seconds for the limiter's gain to recover

  AudioSystem();
  ~AudioSystem() override;

  // The current runtime's sound system; null without a runtime.
  static AudioSystem* Current();

  // Whether a sound device takes the output.
  bool HasOutput() const { return output_ != nullptr; }
  // Frames the sound thread asked for that were not ready (each run dry restarts the lead).
  std::uint64_t UnderrunFrames() const;

  void Frame(FramePhase phase) override;
  void Shutdown() override;

 private:
  friend class AudioSource;
  friend class AudioListener;
  class Ring;
  void Enlist(AudioSource* source);
  void AddListener(AudioListener* listener);
  void RemoveListener(AudioListener* listener);
  void StartOutput();
  void StopOutput();
  void Limit(float* frames, int count);

  std::vector<Ref<AudioSource>> sources_;
  std::vector<Ref<AudioListener>> listeners_;
  float listenerVolume_ = 1, lastListenerVolume_ = 1;
  bool listenerPause_ = false;

  bool outputTried_ = false;
  SoundOutput* output_ = nullptr;
  std::unique_ptr<Ring> ring_;
  long long renderedFrames_ = 0;  // output frames covered since the runtime started
  std::vector<float> mix_;        // one frame's mix, reused
  float envelope_ = 0;            // limiter peak follower
};

}  // namespace engine
