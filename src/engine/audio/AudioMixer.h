#pragma once
// Mixers: a tree of groups, each with a volume in decibels, that sources send their sound through.
//
// A mixer is an asset read from a ".mixer.yaml" file ("Audio/Master" is Audio/Master.mixer.yaml):
//
//   master:                      # the root group; every other group is below it
//     name: Master
//     volume: 0                  # decibels, -80..20 (default 0); -80 is silence
//     children:
//       - name: BGM
//         children: [{name: MainMusic}, {name: SubMusic}]
//       - {name: SE}
//   exposed:                     # parameter name: group name; the parameter is that group's volume
//     Master: Master
//     BGM: BGM
//   snapshots:                   # the first is in effect when the mixer loads
//     - name: Main
//     - name: Transition
//       volumes: {MainMusic: -80}   # group name: decibels; groups not named keep their own volume
//
// Group names are unique within a mixer. Each group is also a sub-asset of the file under its name
// ("Audio/Master#SE"), which is how a source's output group is written in scene data. Holding a group
// keeps its whole mixer alive.
//
// A group's volume is its exposed parameter's value while one is set (SetFloat), else the value of
// the snapshots, which TransitionTo blends over time in decibels. Transitions follow real time (time
// scale does not change them); the sound system advances them every frame. Main thread only.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class AudioMixer;

struct Decibels {
  static constexpr float kSilence = -80;  // and below: gain 0
  static constexpr float kMax = 20;
  // 0 dB is 1, -6 dB about 0.5, kSilence and below 0.
  static float ToGain(float decibels);
};

class AudioMixerGroup : public Asset {
  ZEFRA_OBJECT(AudioMixerGroup)
  // Null once its mixer is gone (it cannot be while this group is held through the mixer's handles).
  std::shared_ptr<AudioMixer> audioMixer() const { return mixer_.lock(); }
  AudioMixerGroup* Parent() const { return parent_; }
  const std::vector<AudioMixerGroup*>& Children() const { return children_; }
  // Names from the master down, joined by '/': "Master/BGM/MainMusic".
  const std::string& Path() const { return path_; }
  // The decibels in effect now (parameter, else snapshot blend).
  float Volume() const;
  // The linear gain of this group and every group above it.
  float Gain() const;

 private:
  friend class AudioMixer;
  std::weak_ptr<AudioMixer> mixer_;
  AudioMixerGroup* parent_ = nullptr;
  std::vector<AudioMixerGroup*> children_;
  std::string path_;
  int index_ = 0;  // in the mixer's group list
};

class AudioMixerSnapshot {
 public:
  std::string name;
  AudioMixer& audioMixer() const { return *mixer_; }
  // Blends every group from where it is now to this snapshot over `seconds` (0 or less: at once).
  void TransitionTo(float seconds);
  // Decibels this snapshot gives each group, by the mixer's group order.
  const std::vector<float>& Volumes() const { return volumes_; }

 private:
  friend class AudioMixer;
  AudioMixer* mixer_ = nullptr;
  std::vector<float> volumes_;
};

class AudioMixer : public Asset {
  ZEFRA_OBJECT(AudioMixer)
  ~AudioMixer() override;

  // Reads the file's text; throws DataError (with file and line) when it is malformed.
  static std::shared_ptr<AudioMixer> FromYaml(std::string_view text, const std::string& fileName);

  // Exposed parameters, in decibels (clamped to -80..20). Each answers false for an unknown name.
  bool SetFloat(std::string_view parameter, float decibels);
  bool GetFloat(std::string_view parameter, float& decibels) const;
  // Lets the snapshots decide the parameter's group again.
  bool ClearFloat(std::string_view parameter);
  std::vector<std::string> ExposedParameters() const;

  // Groups whose path contains `subPath` ("MainMusic", "Master/BGM"), master first, depth first;
  // every group for an empty text.
  std::vector<std::shared_ptr<AudioMixerGroup>> FindMatchingGroups(std::string_view subPath) const;
  std::shared_ptr<AudioMixerGroup> MasterGroup() const;
  // Null when the mixer has no snapshot of that name. Valid while the mixer lives.
  AudioMixerSnapshot* FindSnapshot(std::string_view name) const;
  const std::vector<std::unique_ptr<AudioMixerSnapshot>>& Snapshots() const { return snapshots_; }
  // Blends towards the weighted mean of the snapshots' volumes over `seconds`. Weights below 0 count
  // as 0; with no positive weight (or snapshots of another mixer) nothing changes.
  void TransitionToSnapshots(std::span<AudioMixerSnapshot* const> snapshots, std::span<const float> weights,
                             float seconds);
  bool InTransition() const { return elapsed_ < duration_; }

  // Moves the transition on by real seconds; the sound system calls it for every live mixer.
  void Advance(float seconds);
  static void AdvanceAll(float seconds);

 private:
  friend class AudioMixerGroup;
  friend class AudioMixerSnapshot;
  struct Group {
    std::unique_ptr<AudioMixerGroup> group;
    float from = 0, to = 0, current = 0;  // snapshot blend, decibels
    bool overridden = false;
    float parameter = 0;  // decibels while overridden
  };
  struct Exposed {
    std::string name;
    int group = 0;
  };
  AudioMixer() = default;
  std::shared_ptr<AudioMixerGroup> Handle(const AudioMixerGroup* group) const;
  const Exposed* FindExposed(std::string_view name) const;
  void StartTransition(const std::vector<float>& target, float seconds);

  std::weak_ptr<AudioMixer> self_;
  std::vector<Group> groups_;  // master first, depth first
  std::vector<Exposed> exposed_;
  std::vector<std::unique_ptr<AudioMixerSnapshot>> snapshots_;
  float elapsed_ = 0, duration_ = 0;
};

}  // namespace engine
