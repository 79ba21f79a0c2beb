/*
 * Keeps the playback state of a source, a main voice and a list of one-shots, and renders it in
 * blocks of stereo frames. Starting a sound only fills in a voice and enlists the source; the
 * sound system's frame then calls Advance, which runs the voices through RenderVoice. Once Advance
 * answers false the system drops the source and clears enlisted_, so the next start enlists it
 * again. The listener's volume and pause live in the sound system, and the static methods here
 * only reach through to them.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

ZEFRA_TYPE(AudioSource, Behaviour) {
  type.Field("clip", &AudioSource::clip)
      .Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup)
      .Field("mute", &AudioSource::mute)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Property("volume", &AudioSource::Volume, &AudioSource::SetVolume)
      .Property("pitch", &AudioSource::Pitch, &AudioSource::SetPitch)
      .Operation("Play", &AudioSource::Play)
      .Operation("PlayDelayed", &AudioSource::PlayDelayed)
      .Operation("Stop", &AudioSource::Stop)
      .Operation("Pause", &AudioSource::Pause)
      .Operation("UnPause", &AudioSource::UnPause)
      .Operation("IsPlaying", &AudioSource::IsPlaying);
}

ZEFRA_TYPE(AudioListener, Behaviour) {}

namespace {
constexpr std::size_t kMaxOneShots = 16;
}

AudioSource::~AudioSource() = default;

// NaN is tested first because std::clamp would let it through.
void AudioSource::SetVolume(float volume) { volume_ = std::isnan(volume) ? 0 : std::clamp(volume, 0.0f, 1.0f); }

void AudioSource::SetPitch(float pitch) { pitch_ = std::isnan(pitch) ? 1 : std::clamp(pitch, -3.0f, 3.0f); }

// The flag keeps a source from being listed twice, which would move its voices on twice per frame.
// Stop leaves it set: the entry goes when the next Advance finds nothing to play.
void AudioSource::Enlist() {
  if (enlisted_) return;
  if (auto* system = AudioSystem::Current()) {
    system->Enlist(this);
    enlisted_ = true;
  }
}

void AudioSource::StartMain(long long delayFrames) {
  if (!IsActiveAndEnabled()) {
    Log::Warning("cannot play the sound of " + Path() + ": its source is not active and enabled");
    return;
  }
  // Cleared before the clip is checked, so Play without a clip ends the main voice yet still lets
  // paused one-shots run on.
  paused_ = false;
  if (!clip || clip->FrameCount() == 0) {
    mainActive_ = false;
    return;
  }
  main_ = Voice{};
  main_.clip = clip;
  // Backwards play starts on the last frame, since the frame count itself is already out of range.
  main_.position = pitch_ < 0 ? static_cast<double>(clip->FrameCount() - 1) : 0.0;
  main_.delay = std::max(0LL, delayFrames);
  mainActive_ = true;
  Enlist();
}

void AudioSource::Play() { StartMain(0); }

void AudioSource::PlayDelayed(float seconds) {
  const double frames = std::isfinite(seconds) ? std::max(0.0, static_cast<double>(seconds)) * AudioClip::kRate : 0;
  // The cap keeps llround within the range of long long.
  StartMain(std::llround(std::min(frames, 1e15)));
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!IsActiveAndEnabled()) {
    Log::Warning("cannot play a sound once on " + Path() + ": its source is not active and enabled");
    return;
  }
  // A paused source stays paused here, so the new sound waits for UnPause.
  if (!oneShot || oneShot->FrameCount() == 0) return;
  if (oneShots_.size() >= kMaxOneShots) oneShots_.erase(oneShots_.begin());
  Voice v;
  // Reads the clip before the move below empties the pointer.
  v.position = pitch_ < 0 ? static_cast<double>(oneShot->FrameCount() - 1) : 0.0;
  v.clip = std::move(oneShot);
  v.scale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
  oneShots_.push_back(std::move(v));
  Enlist();
}

void AudioSource::Stop() {
  mainActive_ = false;
  main_ = Voice{};
  oneShots_.clear();
  paused_ = false;
}

void AudioSource::Pause() {
  // With nothing to hold the flag stays false; otherwise it would hold back a later one-shot.
  if (mainActive_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

bool AudioSource::IsPlaying() const { return !paused_ && (mainActive_ || !oneShots_.empty()); }

long long AudioSource::TimeSamples() const {
  if (!mainActive_) return 0;
  return static_cast<long long>(std::floor(main_.position));
}

float AudioSource::Time() const {
  if (!mainActive_) return 0;
  return static_cast<float>(main_.position / AudioClip::kRate);
}

void AudioSource::SetTimeSamples(long long frames) {
  if (!mainActive_ || !main_.clip) return;
  const long long last = main_.clip->FrameCount() - 1;
  // StartMain refuses empty clips, so last is at least 0. A remaining delay is kept: a waiting
  // source starts from the new position.
  main_.position = static_cast<double>(std::clamp(frames, 0LL, last));
}

void AudioSource::SetTime(float seconds) {
  if (!std::isfinite(seconds)) return;
  SetTimeSamples(std::llround(std::clamp(static_cast<double>(seconds), 0.0, 1e9) * AudioClip::kRate));
}

void AudioSource::OnActivate() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDeactivate() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

// Renders one voice for a block. Each output frame reads the clip at the voice's position
// (interpolating between neighbouring frames when the pitch makes it fractional), then moves on by
// the pitch. A looping voice wraps with its interpolation reaching across the join, so a clip that
// loops cleanly plays on without a step. The gain moves linearly from the last block's to this one's.
bool AudioSource::RenderVoice(Voice& voice, float* mix, int frames, float gain) {
  const AudioClip& c = *voice.clip;
  const long long length = c.FrameCount();
  const double len = static_cast<double>(length);
  // At pitch 0 the position stands still and the voice does not end by itself.
  const double step = pitch_;
  const int channels = c.channels;
  const float* samples = c.samples.data();

  int i = 0;
  // A delay of 700 with blocks of 512 uses up the first block and leaves 188; the second block
  // then starts at frame 188 and renders 324.
  if (voice.delay > 0) {
    const long long wait = std::min<long long>(voice.delay, frames);
    voice.delay -= wait;
    i = static_cast<int>(wait);
    if (voice.delay > 0) return true;
  }
  const int count = frames - i;
  const float from = voice.lastGain < 0 ? gain : voice.lastGain;
  voice.lastGain = gain;
  double p = voice.position;
  // Wraps a looping position by any number of lengths: with 100 frames, 100.5 becomes 0.5 and -0.5
  // becomes 99.5. The last test catches a tiny negative value that rounds up to the length itself.
  auto inRange = [&]() {
    if (p >= len || p < 0) {
      if (!loop || len <= 0) return false;
      p = std::fmod(p, len);
      if (p < 0) p += len;
      if (p >= len) p = 0;
    }
    return true;
  };
  if (!inRange()) return false;
  for (int k = 0; i < frames; ++i, ++k) {
    // Without a mix only the position moves, so a sound ends at the same time whether heard or
    // not.
    if (mix) {
      const float g =
          from == gain ? gain : from + (gain - from) * static_cast<float>(k + 1) / static_cast<float>(count);
      const long long i0 = static_cast<long long>(p);
      const double frac = p - static_cast<double>(i0);
      float left = samples[i0 * channels];
      // For a mono clip this is the same sample as the left one.
      float right = samples[i0 * channels + channels - 1];
      if (frac != 0) {
        long long i1 = i0 + 1;
        float nextLeft = 0, nextRight = 0;  // past the end of a clip that does not loop: silence
        if (i1 >= length && loop) i1 = 0;
        if (i1 < length) {
          nextLeft = samples[i1 * channels];
          nextRight = samples[i1 * channels + channels - 1];
        }
        const float f = static_cast<float>(frac);
        left += (nextLeft - left) * f;
        right += (nextRight - right) * f;
      }
      mix[2 * i] += g * left;
      mix[2 * i + 1] += g * right;
    }
    p += step;
    if (!inRange()) {
      voice.position = p;
      return false;
    }
  }
  voice.position = p;
  return true;
}

bool AudioSource::Advance(float* mix, int frames) {
  // True keeps a paused source enlisted; UnPause does not enlist it again.
  if (paused_) return true;
  if (!mainActive_ && oneShots_.empty()) return false;
  float base = mute ? 0.0f : volume_;
  if (base > 0 && outputAudioMixerGroup) base *= outputAudioMixerGroup->Gain();
  if (mainActive_ && !RenderVoice(main_, mix, frames, base)) {
    mainActive_ = false;
    main_ = Voice{};
  }
  // The predicate does the rendering, and voices that have ended are removed.
  std::erase_if(oneShots_, [&](Voice& v) { return !RenderVoice(v, mix, frames, base * v.scale); });
  return mainActive_ || !oneShots_.empty();
}

// ---- Listener -----------------------------------------------------------------------------------

void AudioListener::OnActivate() {
  if (auto* system = AudioSystem::Current()) system->AddListener(this);
}

void AudioListener::OnDeactivate() {
  if (auto* system = AudioSystem::Current()) system->RemoveListener(this);
}

float AudioListener::Volume() {
  auto* system = AudioSystem::Current();
  // Without a sound system the volume reads 1, and SetVolume has no effect.
  return system ? system->listenerVolume_ : 1.0f;
}

void AudioListener::SetVolume(float volume) {
  if (auto* system = AudioSystem::Current())
    system->listenerVolume_ = std::isnan(volume) ? 0 : std::clamp(volume, 0.0f, 1.0f);
}

bool AudioListener::Pause() {
  auto* system = AudioSystem::Current();
  return system && system->listenerPause_;
}

void AudioListener::SetPause(bool paused) {
  if (auto* system = AudioSystem::Current()) system->listenerPause_ = paused;
}

}  // namespace engine
