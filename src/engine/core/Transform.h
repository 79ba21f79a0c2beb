#pragma once
// Placement in the hierarchy. A transform owns its children's scene objects.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform : public Component {
  ZEFRA_OBJECT(Transform)
  ~Transform() override;

  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q);
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);
  Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

  Vector3 Position() const;
  void SetPosition(Vector3 world);
  Quaternion Rotation() const;
  void SetRotation(Quaternion world);
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
  Vector3 LossyScale() const;

  Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
  Vector3 Right() const { return Rotation() * Vector3::Right(); }
  Vector3 Up() const { return Rotation() * Vector3::Up(); }

  const Matrix4x4& LocalToWorld() const;  // cached; rebuilt after a change
  Matrix4x4 WorldToLocal() const { return LocalToWorld().Inverse(); }
  Vector3 TransformPoint(Vector3 local) const { return LocalToWorld().MultiplyPoint3x4(local); }
  Vector3 InverseTransformPoint(Vector3 world) const { return WorldToLocal().MultiplyPoint3x4(world); }
  Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Rotation().Inverse() * world; }

  void Translate(Vector3 delta, bool worldSpace = false);
  void Rotate(Vector3 eulerDegrees, bool worldSpace = false);
  void LookAt(Vector3 worldTarget, Vector3 up = Vector3::Up());

  // Hierarchy.
  Transform* Parent() const { return parent_; }
  // Moves this object under `parent` (null: to its scene's roots). With worldPositionStays the world
  // placement is kept; otherwise the local values are.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* Root();
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& Children() const { return children_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // A descendant by name or relative path ("Panel/Button"), depth first; inactive ones included.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;  // true for itself

  // Bumped on every change of this transform or an ancestor; draw lists compare it.
  std::uint64_t Version() const;

 protected:
  friend class SceneObject;
  friend class Runtime;
  // Hook for rect transforms: the parent's rectangle or the hierarchy changed.
  virtual void OnHierarchyChanged() {}
  void MarkChanged();

 private:
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::One();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;  // their scene objects are owned through SceneObject
  mutable Matrix4x4 localToWorld_;
  mutable std::uint64_t cachedVersion_ = 0;  // Version() that localToWorld_ was built for
  std::uint64_t version_ = 0;                // a process-wide stamp of this transform's last change
};

}  // namespace engine
