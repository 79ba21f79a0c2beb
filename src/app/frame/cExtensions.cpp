#include "app/frame/cExtensions.h"

#include <cmath>
#include <cstdlib>
#include <limits>

using engine::Ref;
using engine::SceneObject;

namespace {
SceneObject* ObjectOf(const Ref<engine::Component>& c) { return c ? &c->sceneObject() : nullptr; }

void Reparent(SceneObject* child, SceneObject* parent) {
  if (engine::IsMissing(child) || engine::IsMissing(parent)) return;
  engine::Transform& t = child->transform();
  t.SetParent(&parent->transform(), false);
  t.SetLocalPosition({0, 0, 0});
  t.SetLocalRotation(engine::Quaternion::Identity());
  t.SetLocalScale({1, 1, 1});
  child->layer = parent->layer;
}

void SetLayers(SceneObject& o, int layer) {
  o.layer = layer;
  for (engine::Transform* child : o.transform().Children())
    if (child && child->IsAlive()) SetLayers(child->sceneObject(), layer);
}
}  // namespace

void cExtensions::SafeSetActivate(const Ref<SceneObject>& self, bool value, bool check_hierarchy) {
  if (!self) return;
  if (self->ActiveSelf() == value) return;
  if (check_hierarchy && !self->ActiveInHierarchy()) return;
  self->SetActive(value);
}

void cExtensions::SafeSetActivate(const Ref<engine::Component>& self, bool value, bool check_hierarchy) {
  if (!self) return;
  SafeSetActivate(Ref<SceneObject>(ObjectOf(self)), value, check_hierarchy);
}

void cExtensions::SafeSwitchActivate(const Ref<SceneObject>& self, bool check_hierarchy) {
  if (!self) return;
  SafeSetActivate(self, !self->ActiveSelf(), check_hierarchy);
}

void cExtensions::SafeSwitchActivate(const Ref<engine::Component>& self, bool check_hierarachy) {
  if (!self) return;
  SafeSwitchActivate(Ref<SceneObject>(ObjectOf(self)), check_hierarachy);
}

void cExtensions::SafeSetParent(const Ref<SceneObject>& self, const Ref<SceneObject>& parent) {
  Reparent(self.get(), parent.get());
}

void cExtensions::SafeSetParent(const Ref<engine::Component>& ths, const Ref<SceneObject>& parent) {
  Reparent(ObjectOf(ths), parent.get());
}

void cExtensions::SafeSetParent(const Ref<SceneObject>& self, const Ref<engine::Transform>& parent) {
  Reparent(self.get(), parent ? &parent->sceneObject() : nullptr);
}

void cExtensions::SafeSetParent(const Ref<engine::Component>& self, const Ref<engine::Component>& parent) {
  Reparent(ObjectOf(self), ObjectOf(parent));
}

void cExtensions::SetLayerRecursively(const Ref<SceneObject>& self, int layer) {
  if (self) SetLayers(*self, layer);
}

engine::Routine cExtensions::DelayMethod(engine::Behaviour*, float wait_time, std::function<void()> action) {
  co_await engine::Seconds{wait_time};
  if (action) action();
}

int cExtensions::Nearest(const std::vector<int>& self, int target) {
  if (self.empty()) throw std::invalid_argument("Sequence contains no elements");
  // Distances in 64 bits: |c - target| of two ints always fits.
  auto distance = [&](int c) { return std::llabs(static_cast<long long>(c) - target); };
  int best = self.front();
  long long bestDistance = distance(best);
  for (int c : self)
    if (distance(c) < bestDistance) {
      best = c;
      bestDistance = distance(c);
    }
  return best;
}

void cExtensions::LookAt2D(const Ref<engine::Transform>& self, engine::Vector3 target, engine::Vector2 forward) {
  if (!self) return;
  const engine::Vector3 d = target - self->Position();
  const float angle = std::atan2(d.y, d.x) * 57.29578f - GetForwardDiffPoint(forward);
  self->SetRotation(engine::Quaternion::AngleAxis(angle, {0, 0, 1}));
}

void cExtensions::LookAt2D(const Ref<engine::Transform>& self, const Ref<engine::Transform>& target,
                           engine::Vector2 forward) {
  if (!self || !target) return;
  LookAt2D(self, target->Position(), forward);
}
