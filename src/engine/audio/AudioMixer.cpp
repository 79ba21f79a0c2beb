/*
 * Builds mixers from YAML and works out the volume of each group in a tree. Groups lie in one flat
 * list, parents first, and a group's index there also finds its volume in a snapshot and the
 * target of an exposed parameter. Transitions move the current volumes in decibels, a set
 * parameter hides them for its group, and Gain multiplies the result up to the master. A registry
 * of weak pointers lets AdvanceAll reach mixers in transition, and the loader shares one live
 * mixer among requests with the same path and text.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/core/DataNode.h"

namespace engine {

ZEFRA_TYPE(AudioMixerGroup, Asset) {}
ZEFRA_TYPE(AudioMixer, Asset) {}

// 0 dB gives 1 and -20 dB gives 0.1. At kSilence or below the gain is exactly 0, not the small
// number the power would give.
float Decibels::ToGain(float decibels) {
  if (!(decibels > kSilence)) return 0;  // NaN too
  return std::pow(10.0f, std::min(decibels, kMax) / 20.0f);
}

namespace {

// Every mixer that exists, so that the sound system can move their transitions on. Mixers may be
// decoded on a loading thread, hence the lock; it is never taken on the sound thread.
struct Registry {
  std::mutex mutex;
  // Weak, so that being listed here does not keep a mixer alive.
  std::vector<std::weak_ptr<AudioMixer>> mixers;
};
// Never destroyed: mixers held by the resource cache go at exit, after function statics would.
Registry& Mixers() {
  static auto* registry = new Registry;
  return *registry;
}

// Without this a misspelt key would go unnoticed and its default be used, such as 0 dB for a
// volume.
void CheckKeys(const DataNode& map, std::initializer_list<std::string_view> known) {
  if (!map.IsMap()) map.Fail("expected a map");
  for (const auto& entry : map.entries) {
    if (std::none_of(known.begin(), known.end(), [&](std::string_view k) { return entry.key == k; }))
      entry.value.Fail("unknown key '" + entry.key + "'");
  }
}

float ReadDecibels(const DataNode& node) {
  const double value = node.AsDouble();
  // Both limits are allowed. The negated test also refuses NaN. A file value out of range is an
  // error, whereas SetFloat clamps.
  if (!(value >= Decibels::kSilence && value <= Decibels::kMax)) node.Fail("a volume is between -80 and 20 decibels");
  return static_cast<float>(value);
}

}  // namespace

// ---- Groups and snapshots -----------------------------------------------------------------------

float AudioMixerGroup::Volume() const {
  auto mixer = mixer_.lock();
  // A group without its mixer is at 0 dB, which agrees with the gain of 1 below.
  if (!mixer) return 0;
  const auto& g = mixer->groups_[static_cast<std::size_t>(index_)];
  // An override hides the transition without stopping it: current keeps moving underneath, and
  // ClearFloat uncovers whatever it has reached.
  return g.overridden ? g.parameter : g.current;
}

float AudioMixerGroup::Gain() const {
  auto mixer = mixer_.lock();
  if (!mixer) return 1;
  float gain = 1;
  // A group at -20 dB under a master at -20 dB gives 0.1 * 0.1 = 0.01. One silent ancestor
  // silences everything below it. The parents are raw pointers to groups the mixer owns, kept
  // valid by the lock taken above.
  for (const AudioMixerGroup* g = this; g; g = g->parent_) gain *= Decibels::ToGain(g->Volume());
  return gain;
}

// Uses a plain pointer to the mixer that owns the snapshot, so a snapshot must not be used after
// its mixer is gone.
void AudioMixerSnapshot::TransitionTo(float seconds) { mixer_->StartTransition(volumes_, seconds); }

// ---- Mixer --------------------------------------------------------------------------------------

AudioMixer::~AudioMixer() {
  auto& registry = Mixers();
  std::lock_guard lock(registry.mutex);
  // By the time a destructor runs, the weak pointers to its mixer have expired, so this finds its
  // own entry without comparing addresses.
  std::erase_if(registry.mixers, [](const std::weak_ptr<AudioMixer>& m) { return m.expired(); });
}

// The order matters: groups come first, since parameters and snapshots look them up by name and
// each snapshot starts as a copy of the complete list of group volumes.
std::shared_ptr<AudioMixer> AudioMixer::FromYaml(std::string_view text, const std::string& fileName) {
  const DataNode root = ParseYaml(text, fileName);
  CheckKeys(root, {"master", "exposed", "snapshots"});
  std::shared_ptr<AudioMixer> mixer(new AudioMixer);
  // Weak, so the mixer does not own itself; Handle makes shared pointers from it.
  mixer->self_ = mixer;

  std::vector<float> ownVolumes;
  // Depth first, so that the master is first and a parent comes before its children.
  auto addGroup = [&](auto& self, const DataNode& node, AudioMixerGroup* parent) -> void {
    CheckKeys(node, {"name", "volume", "children"});
    const std::string& name = node.At("name").AsString();
    if (name.empty() || name.find('/') != std::string::npos)
      node.At("name").Fail("a group name is not empty and holds no '/'");
    // Names are unique in the whole tree, not just among siblings, because parameters and
    // snapshots refer to a group by bare name.
    for (const auto& g : mixer->groups_)
      if (g.group->name == name) node.At("name").Fail("a second group named '" + name + "'");
    auto group = std::make_unique<AudioMixerGroup>();
    group->name = name;
    group->mixer_ = mixer;
    group->parent_ = parent;
    // A group "Drums" in "Music" under a master "Main" has the path "Main/Music/Drums"; that is
    // why a name may not hold the separator.
    group->path_ = parent ? parent->path_ + "/" + name : name;
    // Taken before the group is appended, so it equals the position the group is about to get.
    group->index_ = static_cast<int>(mixer->groups_.size());
    if (parent) parent->children_.push_back(group.get());
    // The group itself is on the heap, so this pointer and the ones in children_ stay good when
    // the unique_ptr moves or groups_ grows.
    AudioMixerGroup* raw = group.get();
    const DataNode* volume = node.Find("volume");
    // Grows in step with groups_, so that one index serves both. A group without a volume is at 0
    // dB.
    ownVolumes.push_back(volume ? ReadDecibels(*volume) : 0.0f);
    mixer->groups_.push_back(Group{std::move(group)});
    if (const DataNode* children = node.Find("children"); children && !children->IsNull()) {
      if (!children->IsSequence()) children->Fail("expected a list of groups");
      for (const auto& child : children->items) self(self, child, raw);
    }
  };
  addGroup(addGroup, root.At("master"), nullptr);

  auto groupIndex = [&](const DataNode& node) {
    const std::string& name = node.AsString();
    for (std::size_t i = 0; i < mixer->groups_.size(); ++i)
      if (mixer->groups_[i].group->name == name) return static_cast<int>(i);
    node.Fail("no group named '" + name + "'");
  };

  if (const DataNode* exposed = root.Find("exposed"); exposed && !exposed->IsNull()) {
    if (!exposed->IsMap()) exposed->Fail("expected parameter: group");
    for (const auto& entry : exposed->entries) {
      if (mixer->FindExposed(entry.key)) entry.value.Fail("a second parameter named '" + entry.key + "'");
      // Two parameters may name the same group. They then share one override: the last value set
      // counts, and clearing either one clears it.
      mixer->exposed_.push_back({entry.key, groupIndex(entry.value)});
    }
  }

  if (const DataNode* snapshots = root.Find("snapshots"); snapshots && !snapshots->IsNull()) {
    if (!snapshots->IsSequence()) snapshots->Fail("expected a list of snapshots");
    for (const auto& node : snapshots->items) {
      CheckKeys(node, {"name", "volumes"});
      auto snapshot = std::make_unique<AudioMixerSnapshot>();
      snapshot->name = node.At("name").AsString();
      if (mixer->FindSnapshot(snapshot->name)) node.At("name").Fail("a second snapshot named '" + snapshot->name + "'");
      snapshot->mixer_ = mixer.get();
      // Groups the snapshot does not mention keep the volume from their own entry.
      snapshot->volumes_ = ownVolumes;
      if (const DataNode* volumes = node.Find("volumes"); volumes && !volumes->IsNull()) {
        if (!volumes->IsMap()) volumes->Fail("expected group: decibels");
        for (const auto& entry : volumes->entries) {
          // Map keys are plain strings, so the key is wrapped in a node that carries the position
          // of its value, giving a failed lookup a place to report.
          DataNode key = DataNode::MakeScalar(entry.key, entry.value.where);
          snapshot->volumes_[static_cast<std::size_t>(groupIndex(key))] = ReadDecibels(entry.value);
        }
      }
      mixer->snapshots_.push_back(std::move(snapshot));
    }
  }

  // The first snapshot is the starting state; without snapshots the groups' own volumes are.
  const std::vector<float>& start = mixer->snapshots_.empty() ? ownVolumes : mixer->snapshots_.front()->volumes_;
  for (std::size_t i = 0; i < mixer->groups_.size(); ++i) {
    auto& g = mixer->groups_[i];
    g.from = g.to = g.current = start[i];
  }

  auto& registry = Mixers();
  std::lock_guard lock(registry.mutex);
  // Registered last, so that AdvanceAll cannot meet a half-built mixer from a loading thread.
  registry.mixers.push_back(mixer);
  return mixer;
}

const AudioMixer::Exposed* AudioMixer::FindExposed(std::string_view name) const {
  for (const auto& e : exposed_)
    if (e.name == name) return &e;
  return nullptr;
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
  const Exposed* e = FindExposed(parameter);
  if (!e) return false;
  auto& g = groups_[static_cast<std::size_t>(e->group)];
  g.overridden = true;
  // NaN is handled apart because clamp would let it through.
  g.parameter = std::isnan(decibels) ? Decibels::kSilence : std::clamp(decibels, Decibels::kSilence, Decibels::kMax);
  return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
  const Exposed* e = FindExposed(parameter);
  if (!e) return false;
  // The volume in effect, which during a transition is the moving one unless the parameter has
  // been set. For an unknown parameter the caller's variable is left alone.
  decibels = groups_[static_cast<std::size_t>(e->group)].group->Volume();
  return true;
}

bool AudioMixer::ClearFloat(std::string_view parameter) {
  const Exposed* e = FindExposed(parameter);
  if (!e) return false;
  // Takes effect at once, with no fade back to the transition's volume.
  groups_[static_cast<std::size_t>(e->group)].overridden = false;
  return true;
}

std::vector<std::string> AudioMixer::ExposedParameters() const {
  std::vector<std::string> out;
  for (const auto& e : exposed_) out.push_back(e.name);
  return out;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::Handle(const AudioMixerGroup* group) const {
  auto self = self_.lock();
  if (!self || !group) return nullptr;
  // Shares the mixer's ownership: a source that holds only its group keeps the mixer's state alive.
  return std::shared_ptr<AudioMixerGroup>(self, const_cast<AudioMixerGroup*>(group));
}

// Matches any part of the path, so "Music" finds that group and its descendants too. An empty
// string finds every group, master first, which LoadMixer uses.
std::vector<std::shared_ptr<AudioMixerGroup>> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
  std::vector<std::shared_ptr<AudioMixerGroup>> out;
  for (const auto& g : groups_)
    if (g.group->path_.find(subPath) != std::string::npos) out.push_back(Handle(g.group.get()));
  return out;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::MasterGroup() const {
  return groups_.empty() ? nullptr : Handle(groups_.front().group.get());
}

AudioMixerSnapshot* AudioMixer::FindSnapshot(std::string_view name) const {
  for (const auto& s : snapshots_)
    if (s->name == name) return s.get();
  return nullptr;
}

// Averages in decibels: weights 1 and 3 on volumes of -20 and 0 give (1 * -20 + 3 * 0) / 4 = -5.
// When the two lists differ in length, the surplus is ignored.
void AudioMixer::TransitionToSnapshots(std::span<AudioMixerSnapshot* const> snapshots, std::span<const float> weights,
                                       float seconds) {
  std::vector<float> target(groups_.size(), 0.0f);
  double total = 0;
  const std::size_t n = std::min(snapshots.size(), weights.size());
  for (std::size_t i = 0; i < n; ++i) {
    const float w = weights[i] > 0 ? weights[i] : 0;  // NaN counts as 0 too
    if (w == 0 || !snapshots[i] || snapshots[i]->mixer_ != this) continue;
    total += w;
  }
  // With no usable snapshot, a transition already under way carries on undisturbed.
  if (total <= 0) return;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const float w = weights[i] > 0 ? weights[i] : 0;
      // Must skip exactly what the first loop skipped, or the sum would be divided by weights that
      // are not in it.
      if (w == 0 || !snapshots[i] || snapshots[i]->mixer_ != this) continue;
      sum += w * snapshots[i]->volumes_[g];
    }
    target[g] = static_cast<float>(sum / total);
  }
  StartTransition(target, seconds);
}

void AudioMixer::StartTransition(const std::vector<float>& target, float seconds) {
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    auto& g = groups_[i];
    // Starts from where the volume is now, not from the old target, so interrupting a transition
    // causes no jump.
    g.from = g.current;
    g.to = target[i];
  }
  elapsed_ = 0;
  duration_ = seconds > 0 ? seconds : 0;
  // With a duration of 0 this puts the targets in place right away; otherwise t is 0 and the
  // volumes stay where they are.
  Advance(0);
}

// Linear in decibels: from 0 to -20 over 2 seconds, the volume after 0.5 is -5. Elapsed time stops
// at the duration, so the target is not overshot, and a negative or NaN step does not move time.
void AudioMixer::Advance(float seconds) {
  if (seconds > 0) elapsed_ = std::min(duration_, elapsed_ + seconds);
  const float t = duration_ > 0 ? elapsed_ / duration_ : 1.0f;
  for (auto& g : groups_) g.current = g.from + (g.to - g.from) * t;
}

void AudioMixer::AdvanceAll(float seconds) {
  // Once a frame on the main thread: the list keeps its capacity between frames, and holds the
  // mixers only while they advance.
  static std::vector<std::shared_ptr<AudioMixer>> live;
  {
    auto& registry = Mixers();
    std::lock_guard lock(registry.mutex);
    for (const auto& m : registry.mixers)
      if (auto mixer = m.lock(); mixer && mixer->InTransition()) live.push_back(std::move(mixer));
  }
  // Runs with the registry unlocked; the shared pointers in live keep the mixers in existence
  // meanwhile.
  for (auto& mixer : live) mixer->Advance(seconds);
  live.clear();
}

namespace {

// One mixer per file. The resource cache decodes a file once for each type it is asked as (the
// mixer itself, and any asset for "path#Group"); without this a source's group and the mixer whose
// parameters are set would be two different mixers. Keyed by path and text, so that a package's
// different file of the same path is a mixer of its own.
struct LoadedMixers {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, std::weak_ptr<AudioMixer>> byFile;
};
LoadedMixers& Loaded() {
  static auto* loaded = new LoadedMixers;  // never destroyed, as the registry
  return *loaded;
}

std::shared_ptr<Asset> LoadMixer(std::string_view path, std::span<const std::uint8_t> bytes,
                                 std::vector<std::shared_ptr<Asset>>& subAssets) {
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto& loaded = Loaded();
  // Held while the file is parsed, so that two threads asking for the same file cannot each build
  // a mixer.
  std::lock_guard lock(loaded.mutex);
  // Each key holds the whole text of a file, so entries of dead mixers are dropped rather than
  // left to pile up.
  std::erase_if(loaded.byFile, [](const auto& entry) { return entry.second.expired(); });
  auto key = std::make_pair(std::string(path), std::move(text));
  std::shared_ptr<AudioMixer> mixer;
  if (auto it = loaded.byFile.find(key); it != loaded.byFile.end()) mixer = it->second.lock();
  // Also covers an entry whose mixer has just expired, for which lock gave null; the assignment
  // below then replaces it.
  if (!mixer) {
    // Reads the text from the key because it was moved there. If parsing throws, nothing has been
    // entered.
    mixer = AudioMixer::FromYaml(key.second, std::string(path) + ".mixer.yaml");
    const auto slash = path.rfind('/');
    // "audio/main" is named "main"; a path without a slash is used whole.
    mixer->name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    loaded.byFile[key] = mixer;
  }
  // Done for a reused mixer too, so every request gets the same group objects.
  for (auto& group : mixer->FindMatchingGroups({})) subAssets.push_back(group);
  return mixer;
}

[[maybe_unused]] const bool registered = [] {
  Resources::RegisterLoader({&AudioMixer::StaticType(), {".mixer.yaml"}, &LoadMixer});
  return true;
}();

}  // namespace

}  // namespace engine
