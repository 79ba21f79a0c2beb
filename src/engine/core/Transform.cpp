/*
 * Keeps local placement and tree links, and derives world values from them on demand. The local
 * setters stamp the transform, and LocalToWorld rebuilds its cached matrix when the largest stamp
 * on the ancestor chain differs from the one it was built with. World setters convert through the
 * parent into local values. Ownership lives beside the links: a SceneObject's or Scene's list owns
 * the objects, while a transform's own list holds plain pointers, so reparenting and reordering
 * must edit both.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Log.h"
#include "engine/core/RuntimeImpl.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
// Stamps of changes, process-wide, so that the largest stamp on a transform's chain of ancestors
// moves whenever any of them changes.
std::atomic<std::uint64_t> changeStamp{0};
}  // namespace

Transform::~Transform() = default;

// fetch_add returns the old value, so the first stamp is 1 and 0 is never handed out.
void Transform::MarkChanged() { version_ = changeStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

// With a child stamped 5 under a parent stamped 3, moving the parent stamps it, say, 9, and the
// child's version goes from 5 to 9 without the child being touched.
std::uint64_t Transform::Version() const {
  std::uint64_t v = version_;
  for (const Transform* t = parent_; t; t = t->parent_) v = std::max(v, t->version_);
  return v;
}

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  MarkChanged();
}
void Transform::SetLocalRotation(Quaternion q) {
  localRotation_ = q.Normalized();
  MarkChanged();
}
void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  MarkChanged();
}

const Matrix4x4& Transform::LocalToWorld() const {
  std::uint64_t v = Version();
  if (cachedVersion_ != v || v == 0) {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    localToWorld_ = parent_ ? parent_->LocalToWorld() * local : local;
    cachedVersion_ = v;
  }
  return localToWorld_;
}

Vector3 Transform::Position() const {
  const Matrix4x4& m = LocalToWorld();
  return {m.m[3][0], m.m[3][1], m.m[3][2]};
}
void Transform::SetPosition(Vector3 world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

// Multiplies the rotations up the chain instead of reading them from the matrix, so scale can't
// distort the result.
Quaternion Transform::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }
void Transform::SetRotation(Quaternion world) {
  SetLocalRotation(parent_ ? parent_->Rotation().Inverse() * world : world);
}

Vector3 Transform::LossyScale() const {
  // Multiplies per axis and ignores rotation between the levels, so it is inexact when a rotated
  // child sits under a parent with uneven scale.
  return parent_ ? Vector3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
  SetPosition(Position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(Vector3 eulerDegrees, bool worldSpace) {
  Quaternion q = Quaternion::Euler(eulerDegrees);
  // The side of the product picks the axes: `q` on the left turns about the world's axes, on the
  // right about the object's own.
  if (worldSpace)
    SetRotation(q * Rotation());
  else
    SetLocalRotation(localRotation_ * q);
}

void Transform::LookAt(Vector3 worldTarget, Vector3 up) {
  Vector3 forward = worldTarget - Position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
  // is.
  if (forward.SqrLength() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(forward, up));
}

Transform* Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) {
    Log::Error("GetChild(" + std::to_string(index) + ") out of range on " + Path());
    return nullptr;
  }
  return children_[static_cast<std::size_t>(index)];
}

// Counts a transform as its own child; SetParent relies on this to refuse making an object its own
// parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

// A single name is looked for among the direct children first, then depth first below them. In a
// path, each part before a slash must be a direct child, but the last may lie deeper:
// "Panel/Button" finds Button anywhere under a child named Panel. A leading slash is dropped, and
// "Panel/" gives Panel itself.
Transform* Transform::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  auto slash = path.find('/');
  if (slash == std::string_view::npos) {
    for (Transform* c : children_)
      if (c->sceneObject().name == path) return c;
    for (Transform* c : children_)
      if (Transform* found = c->Find(path)) return found;
    return nullptr;
  }
  std::string_view head = path.substr(0, slash), rest = path.substr(slash + 1);
  if (head.empty()) return Find(rest);
  for (Transform* c : children_)
    if (c->sceneObject().name == head)
      if (Transform* found = rest.empty() ? c : c->Find(rest)) return found;
  return nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  SceneObject& self = sceneObject();
  if (!self.IsAlive()) return;
  if (parent && parent->IsChildOf(this)) {
    Log::Error("cannot make " + Path() + " a child of its own descendant " + parent->Path());
    return;
  }
  // Read before Detach, which clears parent_ and with it the way to the old world values.
  Vector3 worldPosition = Position();
  Quaternion worldRotation = Rotation();
  Vector3 worldScale = LossyScale();

  std::unique_ptr<SceneObject> owned = Runtime::Impl::Detach(self);
  if (!owned) return;
  if (parent) {
    Runtime::Impl::AttachChild(parent->sceneObject(), std::move(owned));
  } else {
    // Detach leaves scene_ set, so the object stays in its own scene; one without a scene goes to
    // the active scene.
    Scene* scene = self.scene_;
    if (!scene) {
      Runtime::Impl* impl = CurrentImpl();
      scene = impl ? impl->activeScene : nullptr;
    }
    parent_ = nullptr;
    std::function<void(SceneObject&)> setScene = [&](SceneObject& o) {
      o.scene_ = scene;
      for (Transform* c : o.transform().Children()) setScene(c->sceneObject());
    };
    setScene(self);
    scene->roots_.push_back(std::move(owned));
    MarkChanged();
    OnHierarchyChanged();
  }
  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    Vector3 parentScale = parent ? parent->LossyScale() : Vector3::One();
    // Undoes the new parent's scale: a world scale of 6 under a parent scale of 2 gives a local 3.
    // On an axis where the parent's scale is 0, the world value is used as it is.
    auto divide = [](float a, float b) { return b == 0 ? a : a / b; };
    SetLocalScale({divide(worldScale.x, parentScale.x), divide(worldScale.y, parentScale.y),
                   divide(worldScale.z, parentScale.z)});
  }
  bool parentActive = parent ? parent->sceneObject().ActiveInHierarchy() : true;
  if (Runtime::Impl* impl = CurrentImpl(); impl && !Runtime::Impl::Dying(self))
    impl->RefreshHierarchy(self, parentActive);
}

int Transform::SiblingIndex() const {
  if (parent_) {
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
  }
  Scene* scene = sceneObject().scene_;
  if (!scene) return 0;
  int index = 0;
  for (auto& r : scene->roots_) {
    if (&r->transform() == this) return index;
    ++index;
  }
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  SceneObject& self = sceneObject();
  auto move = [&](auto& owners) {
    int count = static_cast<int>(owners.size());
    // `index` is captured by reference, so the clamped value also serves the pointer list below,
    // keeping both lists in the same order.
    index = std::clamp(index, 0, count - 1);
    auto it = std::find_if(owners.begin(), owners.end(), [&](auto& o) { return o.get() == &self; });
    if (it == owners.end()) return;
    int from = static_cast<int>(it - owners.begin());
    if (from == index) return;
    auto owned = std::move(*it);
    owners.erase(it);
    // The index is the place in the final list: moving A to 2 in A, B, C, D leaves B, C, D after
    // the erase, then B, C, A, D.
    owners.insert(owners.begin() + index, std::move(owned));
  };
  if (parent_) {
    move(parent_->sceneObject().children_);
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    list.insert(list.begin() + index, this);
    parent_->OnHierarchyChanged();
  } else if (self.scene_) {
    move(self.scene_->roots_);
  }
  MarkChanged();
  OnHierarchyChanged();
}

// Far beyond any real count; SetSiblingIndex clamps it to the last place.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// ---- Detaching ----------------------------------------------------------------------------------

std::unique_ptr<SceneObject> Runtime::Impl::Detach(SceneObject& object) {
  // Hands ownership to the caller, who must attach the object again or let it be destroyed. Stays
  // null when no owning list holds the object.
  std::unique_ptr<SceneObject> owned;
  Transform& t = object.transform();
  if (Transform* parent = t.parent_) {
    auto& owners = parent->sceneObject().children_;
    auto it = std::find_if(owners.begin(), owners.end(), [&](auto& o) { return o.get() == &object; });
    if (it != owners.end()) {
      owned = std::move(*it);
      owners.erase(it);
    }
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), &t), list.end());
    t.parent_ = nullptr;
    parent->OnHierarchyChanged();
  } else if (object.scene_) {
    auto& roots = object.scene_->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](auto& o) { return o.get() == &object; });
    if (it != roots.end()) {
      owned = std::move(*it);
      roots.erase(it);
    }
  }
  return owned;
}

}  // namespace engine
