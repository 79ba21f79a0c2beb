#pragma once
// 2D physics: colliders in the x-y plane of their transforms, rigid bodies that fall and collide,
// point and ray queries, contact callbacks and a raycaster that lets colliders take pointer events.
//
// A collider's shape is defined in its object's local space (offset, size, radius, points) and placed
// by the transform: position x, y, rotation about z and scale; a circle's radius scales by the larger
// of |scale.x| and |scale.y|. Polygons may be concave for queries and triggers; for pushing solid
// bodies apart their convex hull is used.
//
// Each physics step (0.02 s, after every OnPhysicsStep): dynamic bodies take gravity and move, then
// every pair of colliders where at least one side has a rigid body is tested. A pair that overlaps is
// a contact: OnContactEnter in the step it starts, OnContactStay in each later step, OnContactExit in
// the step it ends, or when either collider is disabled, deactivated or destroyed. The calls go to
// every enabled behaviour of the collider's object (and of its rigid body's object when that is
// another), first for the collider of the pair that was registered first. A pair with a trigger is a
// trigger contact (isTrigger); two solid colliders are a collision, and a dynamic body is pushed out
// of the other and loses the velocity into it. Colliders of the same rigid body never touch.
//
// Main thread only.
#include <limits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/ui/Raycaster.h"

namespace engine {

class Rigidbody2D;

class Collider2D : public Behaviour {
  ZEFRA_OBJECT(Collider2D)
  ~Collider2D() override;

  Vector2 offset;
  bool isTrigger = false;

  // Whether a world point lies inside (on the edge counts).
  bool OverlapPoint(Vector2 worldPoint) const;
  // The rigid body on this object or the nearest above it; null when none.
  Rigidbody2D* AttachedRigidbody() const;
  // Whether the two colliders' shapes overlap now.
  bool IsTouching(const Collider2D& other) const;

  // The shape in world space: a polygon (counter-clockwise for boxes) or a circle.
  struct WorldShape {
    bool circle = false;
    Vector2 center;
    float radius = 0;
    std::vector<Vector2> points;
  };
  virtual void GetWorldShape(WorldShape& out) const = 0;

 protected:
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  friend class PhysicsSystem2D;
  bool registered_ = false;  // in the world's list
};

class BoxCollider2D : public Collider2D {
  ZEFRA_OBJECT(BoxCollider2D)
  Vector2 size{1, 1};
  void GetWorldShape(WorldShape& out) const override;
};

class CircleCollider2D : public Collider2D {
  ZEFRA_OBJECT(CircleCollider2D)
  float radius = 0.5f;
  void GetWorldShape(WorldShape& out) const override;
};

class PolygonCollider2D : public Collider2D {
  ZEFRA_OBJECT(PolygonCollider2D)
  // At least three points, in order around the outline; fewer make a collider that touches nothing.
  std::vector<Vector2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  void GetWorldShape(WorldShape& out) const override;
};

class Rigidbody2D : public Behaviour {
  ZEFRA_OBJECT(Rigidbody2D)
  enum class BodyType {
    Dynamic,    // gravity, velocity and pushes from solid colliders
    Kinematic,  // moves by its velocity only; nothing pushes it
    Static,     // never moves
  };
  BodyType bodyType = BodyType::Dynamic;
  Vector2 velocity;
  float angularVelocity = 0;  // degrees per second about z
  float gravityScale = 1;
  float mass = 1;  // dynamic bodies share a push by mass

  Vector2 Position() const;
  // Moves the body to a world point in the next physics step (kinematic bodies that follow a path).
  void MovePosition(Vector2 worldPoint);

 protected:
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  friend class PhysicsSystem2D;
  bool hasMove_ = false;
  Vector2 move_;
};

struct RaycastHit2D {
  Ref<Collider2D> collider;
  Vector2 point;
  Vector2 normal;
  float distance = 0;
  float fraction = 0;  // distance / the ray's length
  explicit operator bool() const { return static_cast<bool>(collider); }
};

// A hit of a 3D ray with a collider's plane (its object's world z).
struct RayHit2D {
  Ref<Collider2D> collider;
  Vector3 point;
  float distance = 0;
};

struct Physics2D {
  // World gravity in units per second squared.
  static Vector2 Gravity();
  static void SetGravity(Vector2 gravity);
  // Layer masks: bit n takes objects of layer n. Triggers count in every query.
  static Ref<Collider2D> OverlapPoint(Vector2 point, int layerMask = -1);
  // Every collider at the point, lowest world z first, then in registration order.
  static std::vector<Ref<Collider2D>> OverlapPointAll(Vector2 point, int layerMask = -1);
  // The first collider along the ray; a ray that starts inside one hits it at distance 0.
  static RaycastHit2D Raycast(Vector2 origin, Vector2 direction,
                              float distance = std::numeric_limits<float>::infinity(), int layerMask = -1);
  // Colliders whose plane the 3D ray meets inside their shape, nearest first.
  static std::vector<RayHit2D> GetRayIntersectionAll(const Ray& ray,
                                                     float distance = std::numeric_limits<float>::infinity(),
                                                     int layerMask = -1);
};

// Lets the event system hit 2D colliders: on an object with a Camera (else it uses the main camera),
// every collider under the pointer whose layer the camera sees and eventMask takes is a hit, nearest
// first. The hit object is the collider's.
class Physics2DRaycaster : public BaseRaycaster {
  ZEFRA_OBJECT(Physics2DRaycaster)
  int eventMask = -1;
  void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
  const Camera* EventCamera() const override;
};

// The world behind Physics2D; one per Runtime.
class PhysicsSystem2D final : public EngineSystem {
 public:
  static PhysicsSystem2D* Current();
  void PhysicsStep() override;
  void Shutdown() override;

  void Add(Collider2D* collider);
  void Remove(Collider2D* collider);  // ends its contacts
  void AddBody(Rigidbody2D* body);
  void RemoveBody(Rigidbody2D* body);
  const std::vector<Collider2D*>& Colliders() const { return colliders_; }
  Vector2 gravity{0, -9.81f};

 private:
  struct Pair {
    Ref<Collider2D> a, b;  // a registered before b
    bool isTrigger = false;
    bool touching = false;  // seen in this step
  };
  enum class Hook { Enter, Stay, Exit };
  void Deliver(Hook hook, const Ref<Collider2D>& self, const Ref<Collider2D>& other, bool isTrigger);
  void DeliverPair(Hook hook, const Pair& pair);
  void Separate(Collider2D& a, Collider2D& b);
  std::vector<Collider2D*> colliders_;  // registration order
  std::vector<Ref<Rigidbody2D>> bodies_;
  std::vector<Pair> pairs_;
  std::vector<Pair> ending_;
};

template <>
struct EnumNames<Rigidbody2D::BodyType> {
  static constexpr EnumName list[] = {{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
