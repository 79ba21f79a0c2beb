/*
 * Turns sprites and particles into quads and queues them as draw items for a camera. A sprite is
 * one quad in local space, placed by the item's model matrix; particles become camera-facing quads
 * already in world space. OnFrame drives Simulate, which ages and moves the live particles and
 * then spawns new ones through Spawn, while Collect only reads that state to build its mesh.
 * Queued items point at meshes owned by the components, so a component must outlive its items, and
 * they must be drawn before its next Collect rebuilds the mesh.
 */
#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
// Both materials are built on the first call and never destroyed, so the raw pointers that Collect
// takes from the returned copy stay valid. They are shared: a change to one shows on all
// components that fall back to it.
std::shared_ptr<Material> DefaultMaterial(bool additive) {
  static auto* alpha = new std::shared_ptr<Material>([] {
    auto m = std::make_shared<Material>();
    m->name = "Sprites-Default";
    m->shader = "Sprites/Default";
    return m;
  }());
  static auto* add = new std::shared_ptr<Material>([] {
    auto m = std::make_shared<Material>();
    m->name = "Particles-Additive";
    m->shader = "Particles/Additive";
    return m;
  }());
  return additive ? *add : *alpha;
}

Color32 ToColor32(Color c) { return Color32::From(c); }
}  // namespace

ZEFRA_TYPE(SpriteRenderer, RendererComponent) {
  type.Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY);
}

// Stop is wrapped in a lambda because a member pointer would carry its `clear` parameter; the
// operation uses the default instead.
ZEFRA_TYPE(ParticleSystem, RendererComponent) {
  type.Field("duration", &ParticleSystem::duration)
      .Field("looping", &ParticleSystem::looping)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("useUnscaledTime", &ParticleSystem::useUnscaledTime)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("emissionRate", &ParticleSystem::emissionRate)
      .Field("bursts", &ParticleSystem::bursts)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("endSize", &ParticleSystem::endSize)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("shape", &ParticleSystem::shape)
      .Field("coneAngle", &ParticleSystem::coneAngle)
      .Field("radius", &ParticleSystem::radius)
      .Field("boxSize", &ParticleSystem::boxSize)
      .Field("simulationSpace", &ParticleSystem::simulationSpace)
      .Field("additive", &ParticleSystem::additive)
      .Field("randomSeed", &ParticleSystem::randomSeed)
      .Operation("Play", &ParticleSystem::Play)
      .Operation("Stop", [](ParticleSystem& p) { p.Stop(); })
      .Operation("Clear", &ParticleSystem::Clear)
      .Operation("Emit", &ParticleSystem::Emit)
      .Operation("IsPlaying", &ParticleSystem::IsPlaying);
}

ZEFRA_TYPE(BloomEffect, Behaviour) {
  type.Field("intensity", &BloomEffect::intensity)
      .Field("threshold", &BloomEffect::threshold)
      .Field("wholeFrame", &BloomEffect::wholeFrame);
}

// ---- SpriteRenderer -----------------------------------------------------------------------------

Bounds SpriteRenderer::LocalBounds() const {
  if (!sprite || sprite->pixelsPerUnit <= 0) return {};
  const Vector2 size = sprite->rect.size() / sprite->pixelsPerUnit;
  Bounds b;
  // The centre is measured from the pivot. A 100 by 50 pixel rect at 100 pixels per unit with
  // pivot (0.5, 0) is 1 by 0.5 units, centred at (0, 0.25).
  b.center = {(0.5f - sprite->pivot.x) * size.x, (0.5f - sprite->pivot.y) * size.y, 0};
  b.extents = {size.x / 2, size.y / 2, 0.001f};
  return b;
}

void SpriteRenderer::Collect(const CameraView&, RenderQueueItems& out) {
  if (!sprite || !sprite->texture || sprite->pixelsPerUnit <= 0) return;
  const Texture& t = *sprite->texture;
  if (t.width <= 0 || t.height <= 0) return;
  const Vector2 size = sprite->rect.size() / sprite->pixelsPerUnit;
  const float x0 = -sprite->pivot.x * size.x, y0 = -sprite->pivot.y * size.y;
  const float x1 = x0 + size.x, y1 = y0 + size.y;
  // Pixel rect to texture coordinates: x from 64 to 128 in a texture 256 wide gives u from 0.25 to
  // 0.5.
  float u0 = sprite->rect.xMin() / t.width, u1 = sprite->rect.xMax() / t.width;
  float v0 = sprite->rect.yMin() / t.height, v1 = sprite->rect.yMax() / t.height;
  // Flipping swaps only the texture coordinates. The quad stays where it is, so with an off-centre
  // pivot the picture is mirrored within its rectangle, not about the pivot.
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  const Color32 c = ToColor32(color);
  quad_.Clear();
  quad_.AddQuad({{x0, y0, 0}, c, {u0, v0}}, {{x0, y1, 0}, c, {u0, v1}}, {{x1, y1, 0}, c, {u1, v1}},
                {{x1, y0, 0}, c, {u1, v0}});
  DrawItem item;
  item.mesh = &quad_;
  item.texture = sprite->texture.get();
  item.material = SharedMaterial() ? SharedMaterial().get() : DefaultMaterial(false).get();
  item.model = transform().LocalToWorld();
  item.depthTest = true;
  out.items.push_back(item);
  // One order is pushed per item, so that both lists keep the same indices.
  out.itemOrders.push_back(sortingOrder);
}

// ---- ParticleSystem -----------------------------------------------------------------------------

void ParticleSystem::OnCreate() {
  if (playOnAwake) Play();
}

// Does nothing to a system already playing. After a stop it restarts the cycle, but live particles
// stay and the generator is not seeded again, so a second run continues the random sequence.
void ParticleSystem::Play() {
  if (!seeded_) {
    random_.seed(randomSeed);
    seeded_ = true;
  }
  if (!playing_) {
    cycleTime_ = 0;
    emitCarry_ = 0;
    nextBurst_ = 0;
  }
  playing_ = true;
}

// Without `clear`, live particles go on moving and ageing in Simulate until their lifetime ends.
void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) Clear();
}

void ParticleSystem::Clear() { particles_.clear(); }

// Works without Play, hence its own seeding. A count of zero or less adds nothing.
void ParticleSystem::Emit(int count) {
  if (!seeded_) {
    random_.seed(randomSeed);
    seeded_ = true;
  }
  Spawn(count);
}

// The generator must be seeded before this runs. Particles beyond maxParticles are dropped, not
// kept for later.
void ParticleSystem::Spawn(int count) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const Matrix4x4& toWorld = transform().LocalToWorld();
  for (int n = 0; n < count && static_cast<int>(particles_.size()) < std::max(0, maxParticles); ++n) {
    Vector3 position, direction{0, 0, 1};
    switch (shape) {
      case Shape::Cone: {
        // A point on the base disc, leaving within the cone's angle from +z.
        const float a = unit(random_) * 2 * kPi, r = std::sqrt(unit(random_));
        const Vector2 disc{std::cos(a) * r, std::sin(a) * r};
        position = {disc.x * radius, disc.y * radius, 0};
        // The lean grows with the distance from the centre: at 45 degrees a point on the rim
        // leaves at 45 degrees and the centre straight along +z. The clamp keeps the tangent
        // finite short of 90.
        const float spread = std::tan(std::clamp(coneAngle, 0.0f, 89.0f) * kDegToRad);
        direction = Vector3{disc.x * spread, disc.y * spread, 1}.Normalized();
        break;
      }
      case Shape::Sphere: {
        // A uniform z with a uniform angle spreads directions evenly over the sphere. The cube
        // root below does the same for the volume: a draw of 0.125 lands at half the radius.
        const float z = unit(random_) * 2 - 1, a = unit(random_) * 2 * kPi;
        const float s = std::sqrt(std::max(0.0f, 1 - z * z));
        direction = {s * std::cos(a), s * std::sin(a), z};
        position = direction * (radius * std::cbrt(unit(random_)));
        break;
      }
      case Shape::Box:
        position = {(unit(random_) - 0.5f) * boxSize.x, (unit(random_) - 0.5f) * boxSize.y,
                    (unit(random_) - 0.5f) * boxSize.z};
        direction = {0, 0, 1};
        break;
    }
    Particle p;
    // The minimum keeps Collect from dividing by zero when it takes age over lifetime.
    p.lifetime = std::max(0.0001f, startLifetime);
    if (simulationSpace == Space::World) {
      p.position = toWorld.MultiplyPoint3x4(position);
      // Normalizing after the transform keeps startSpeed in world units whatever the scale. In
      // local space the emitter's scale also scales the motion.
      p.velocity = toWorld.MultiplyVector(direction).Normalized() * startSpeed;
    } else {
      p.position = position;
      p.velocity = direction * startSpeed;
    }
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float seconds) {
  // Written this way round so that NaN is turned away along with zero and negative time.
  if (!(seconds > 0)) return;
  // Ageing and motion; gravity is world space, so local particles see it turned into their space.
  Vector3 g = gravity;
  if (simulationSpace == Space::Local) g = transform().WorldToLocal().MultiplyVector(gravity);
  for (Particle& p : particles_) {
    p.age += seconds;
    p.velocity += g * seconds;
    p.position += p.velocity * seconds;
  }
  // Removing the dead before spawning makes room under maxParticles. Particles spawned below start
  // at age 0 and first move on the next call.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!playing_) return;
  float remaining = seconds;
  // Splits the time at cycle ends. With a looping duration of 1, a cycle time of 0.9 and 0.3
  // seconds to go, it runs 0.1 to the end, then 0.2 from zero. A duration of zero or less means
  // one endless cycle.
  while (remaining > 0 && playing_) {
    const float cycleLeft = std::max(0.0f, duration - cycleTime_);
    const float step = duration > 0 ? std::min(remaining, cycleLeft) : remaining;
    const float from = cycleTime_, to = cycleTime_ + step;
    // Needs bursts sorted by ascending time, as the first one still to come ends the scan. Both
    // ends of the step count, and nextBurst_ keeps a burst on the border of two steps from firing
    // twice.
    for (; nextBurst_ < bursts.size() && bursts[nextBurst_].time <= to; ++nextBurst_)
      if (bursts[nextBurst_].time >= from) Spawn(std::max(0, bursts[nextBurst_].count));
    // Fractions carry over: 25 per second over steps of 0.02 seconds adds 0.5 each time, so one
    // particle appears every second step.
    emitCarry_ += emissionRate * step;
    const int whole = static_cast<int>(std::floor(emitCarry_));
    if (whole > 0) {
      Spawn(whole);
      emitCarry_ -= static_cast<float>(whole);
    }
    cycleTime_ = to;
    remaining -= step;
    if (duration > 0 && cycleTime_ >= duration) {
      if (looping) {
        cycleTime_ = 0;
        nextBurst_ = 0;
      } else {
        playing_ = false;
      }
    }
    if (step <= 0 && !(duration > 0)) break;
  }
}

void ParticleSystem::OnFrame() { Simulate(useUnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()); }

Bounds ParticleSystem::WorldBounds() const {
  Bounds b;
  const Matrix4x4& toWorld = transform().LocalToWorld();
  if (particles_.empty()) {
    b.center = transform().Position();
    return b;
  }
  bool first = true;
  // endSize is a factor of startSize, not a size: 2 with a factor of 0.5 shrinks from 2 to 1, so
  // the larger half is 1.
  const float half = std::max(startSize, startSize * endSize) * 0.5f;
  for (const Particle& p : particles_) {
    const Vector3 w = simulationSpace == Space::World ? p.position : toWorld.MultiplyPoint3x4(p.position);
    if (first)
      b.SetMinMax(w, w);
    else
      b.Encapsulate(w);
    first = false;
  }
  b.extents += Vector3{half, half, half};
  return b;
}

void ParticleSystem::Collect(const CameraView& view, RenderQueueItems& out) {
  if (particles_.empty()) return;
  // Billboards: each quad faces the camera, sized in world units.
  const Matrix4x4 cameraToWorld = view.view.Inverse();
  const Vector3 right = cameraToWorld.MultiplyVector({1, 0, 0}).Normalized();
  const Vector3 up = cameraToWorld.MultiplyVector({0, 1, 0}).Normalized();
  const Matrix4x4& toWorld = transform().LocalToWorld();
  quads_.Clear();
  for (const Particle& p : particles_) {
    const float t = Mathf::Clamp01(p.age / p.lifetime);
    // With startSize 2 and endSize 0.5, a particle halfway through its life measures 2 * 0.75 =
    // 1.5.
    const float size = startSize * Mathf::LerpUnclamped(1, endSize, t);
    // endColor tints startColor rather than replacing it, so white as endColor leaves the colour
    // unchanged over the whole life.
    const Color c = Color::Lerp(startColor, startColor * endColor, t);
    const Color32 c32 = ToColor32(c);
    const Vector3 center = simulationSpace == Space::World ? p.position : toWorld.MultiplyPoint3x4(p.position);
    // Only the centre goes through the emitter's transform, so its scale moves local particles
    // apart without enlarging them.
    const Vector3 r = right * (size * 0.5f), u = up * (size * 0.5f);
    quads_.AddQuad({center - r - u, c32, {0, 0}}, {center - r + u, c32, {0, 1}}, {center + r + u, c32, {1, 1}},
                   {center + r - u, c32, {1, 0}});
  }
  // No model matrix is set, as the vertices are already in world space.
  DrawItem item;
  item.mesh = &quads_;
  item.material = SharedMaterial() ? SharedMaterial().get() : DefaultMaterial(additive).get();
  item.depthTest = true;
  out.items.push_back(item);
  out.itemOrders.push_back(sortingOrder);
}

}  // namespace engine
