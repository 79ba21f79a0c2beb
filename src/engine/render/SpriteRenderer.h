#pragma once
// World-space 2D: sprites and particles, drawn among the meshes with depth test (they hide behind
// nearer meshes and write no depth), in sortingOrder among themselves. Bloom on cameras.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace engine {

// A sprite quad in the object's x-y plane, sprite pixels / pixelsPerUnit in size, around its pivot.
// Without a material it draws with "Sprites/Default".
class SpriteRenderer : public RendererComponent {
  ZEFRA_OBJECT(SpriteRenderer)
  std::shared_ptr<Sprite> sprite;
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;

  Bounds LocalBounds() const override;

 protected:
  void Collect(const CameraView& view, RenderQueueItems& out) override;

 private:
  VertexList quad_;
};

// Particles: emitted by rate and bursts from a shape, moved by speed and gravity, coloured and sized
// over their life, drawn as camera-facing quads with the renderer's material ("Particles/Additive"
// for additive, "Sprites/Default" for alpha; without a material, by `additive`). Time is the
// engine's scaled time (unscaled with useUnscaledTime); simulation runs in OnFrame.
class ParticleSystem : public RendererComponent {
  ZEFRA_OBJECT(ParticleSystem)
  enum class Shape { Cone, Sphere, Box };
  enum class Space { Local, World };

  float duration = 5;  // seconds of one cycle; bursts and rate restart with each loop
  bool looping = true;
  bool playOnAwake = true;
  bool useUnscaledTime = false;
  int maxParticles = 1000;
  float emissionRate = 10;  // particles per second
  struct Burst {
    float time = 0;  // seconds into the cycle
    int count = 10;
    ZEFRA_RECORD(Burst, time, count)
  };
  std::vector<Burst> bursts;
  float startLifetime = 5;
  float startSpeed = 5;
  float startSize = 1;
  Color startColor = Color::White();
  Color endColor = Color::White();  // colour over lifetime: startColor times a blend to this
  float endSize = 1;                // size over lifetime: a factor from 1 to this
  Vector3 gravity;                  // world units per second squared
  Shape shape = Shape::Cone;
  float coneAngle = 25;  // degrees from the forward axis
  float radius = 1;      // cone base and sphere radius
  Vector3 boxSize{1, 1, 1};
  Space simulationSpace = Space::Local;
  bool additive = true;
  std::uint32_t randomSeed = 1;

  void Play();
  void Stop(bool clear = false);  // emission stops; living particles finish their lives unless cleared
  void Clear();
  void Emit(int count);
  bool IsPlaying() const { return playing_; }
  int ParticleCount() const { return static_cast<int>(particles_.size()); }
  // Advances the simulation by seconds (OnFrame does this with the frame's time).
  void Simulate(float seconds);

  struct Particle {
    Vector3 position;  // in simulation space
    Vector3 velocity;
    float age = 0, lifetime = 1;
  };
  const std::vector<Particle>& Particles() const { return particles_; }

  Bounds WorldBounds() const override;

 protected:
  void OnCreate() override;
  void OnFrame() override;
  void Collect(const CameraView& view, RenderQueueItems& out) override;

 private:
  void Spawn(int count);
  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycleTime_ = 0;
  float emitCarry_ = 0;
  std::size_t nextBurst_ = 0;
  std::mt19937 random_;
  bool seeded_ = false;
  VertexList quads_;
};

// Bloom on the camera of its object: bright pixels bleed light around them. At intensity 0 nothing
// is drawn.
class BloomEffect : public Behaviour {
  ZEFRA_OBJECT(BloomEffect)
  float intensity = 1;
  float threshold = 0.8f;  // luminance 0..1 above which pixels glow
  // Glow over the whole frame, not only over the camera's viewport: for a camera that draws into a
  // band over a full-screen picture, so that the picture glows alike inside and outside the band.
  bool wholeFrame = false;
};

template <>
struct EnumNames<ParticleSystem::Shape> {
  static constexpr EnumName list[] = {{"Cone", 0}, {"Sphere", 1}, {"Box", 2}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<ParticleSystem::Space> {
  static constexpr EnumName list[] = {{"Local", 0}, {"World", 1}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
