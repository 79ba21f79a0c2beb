#pragma once
// Sources play clips; a listener hears them.
//
// A source's playback follows the engine's real clock (time scale does not change it): the sound
// system moves every playing source on at the start of each frame by the time since the last one,
// whether or not a sound device is there. So a one-second clip started in a frame has stopped
// playing (IsPlaying() false) exactly one second later, with or without output.
//
// Sound is heard only while an AudioListener is active and enabled; with none, sources still play
// on in silence. Main thread only.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Behaviour {
  ZEFRA_OBJECT(AudioSource)
  ~AudioSource() override;

  // What Play plays. Changing it while playing takes effect at the next Play.
  std::shared_ptr<AudioClip> clip;
  // Where the sound goes; null: straight to the listener.
  std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;
  bool mute = false;  // plays on, silently
  bool loop = false;
  // Play whenever the component becomes active and enabled (a copy of a template starts at once).
  bool playOnAwake = true;

  // Linear 0..1, clamped.
  float Volume() const { return volume_; }
  void SetVolume(float volume);
  // Speed and pitch together, -3..3 (clamped): 2 plays an octave up in half the time. A negative
  // pitch plays backwards: Play then starts at the clip's end and runs towards its start.
  float Pitch() const { return pitch_; }
  void SetPitch(float pitch);

  // Plays `clip` from its start (its end for a negative pitch), restarting it when it plays or is
  // paused. On a component that is not active and enabled it does nothing but warn.
  void Play();
  // The same after `seconds` (counted like playback, in real time); IsPlaying() is true meanwhile.
  void PlayDelayed(float seconds);
  // Plays another clip once over whatever plays, at Volume() * volumeScale; Stop and Pause act on
  // it too. At most 16 at once per source: the oldest gives way.
  void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);
  void Stop();
  // Holds the position; IsPlaying() is false until UnPause.
  void Pause();
  void UnPause();
  // Playing or waiting to start (not paused, not stopped, not played out).
  bool IsPlaying() const;
  bool IsPaused() const { return paused_; }

  // Position in the clip, in seconds and in frames; 0 when stopped. Setting it moves a playing,
  // paused or waiting source (clamped to the clip).
  float Time() const;
  void SetTime(float seconds);
  long long TimeSamples() const;
  void SetTimeSamples(long long frames);

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    double position = 0;  // frames into the clip
    long long delay = 0;  // output frames before it starts
    float scale = 1;      // one-shot volume scale
    float lastGain = -1;  // gain at the end of the last block; below 0: not yet rendered
  };
  // Moves every voice on by `frames` output frames, adding their sound to `mix` (interleaved stereo,
  // when given). False once nothing is left to play.
  bool Advance(float* mix, int frames);
  bool RenderVoice(Voice& voice, float* mix, int frames, float gain);
  void StartMain(long long delayFrames);
  void Enlist();

  float volume_ = 1;
  float pitch_ = 1;
  Voice main_;
  bool mainActive_ = false;
  std::vector<Voice> oneShots_;
  bool paused_ = false;
  bool enlisted_ = false;  // in the sound system's list of sources to move on
};

class AudioListener : public Behaviour {
  ZEFRA_OBJECT(AudioListener)

  // Over everything that is heard, linear 0..1 (clamped); 1 at start.
  static float Volume();
  static void SetVolume(float volume);
  // Holds every source where it is (they still report playing) and silences the output.
  static bool Pause();
  static void SetPause(bool paused);

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
};

}  // namespace engine
