/*
 * Moves bodies in fixed steps, finds and reports contacts between colliders, and answers point and
 * ray queries. Colliders and bodies register with PhysicsSystem2D on activation and leave it on
 * deactivation. A step first writes the bodies' transforms, then tests collider pairs, pushes
 * solid ones apart and compares the result with the remembered pairs, and only then runs the
 * callbacks, which may change the lists. World shapes are rebuilt from the transforms at each use,
 * so a query sees a moved object at once. Registration order breaks ties in the queries and fixes
 * which collider comes first in a pair.
 */
#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"

namespace engine {

ZEFRA_TYPE(Collider2D, Behaviour) {
  type.Field("offset", &Collider2D::offset)
      .Field("isTrigger", &Collider2D::isTrigger)
      .Operation("OverlapPoint", &Collider2D::OverlapPoint);
}
ZEFRA_TYPE(BoxCollider2D, Collider2D) { type.Field("size", &BoxCollider2D::size); }
ZEFRA_TYPE(CircleCollider2D, Collider2D) { type.Field("radius", &CircleCollider2D::radius); }
ZEFRA_TYPE(PolygonCollider2D, Collider2D) { type.Field("points", &PolygonCollider2D::points); }
ZEFRA_TYPE(Rigidbody2D, Behaviour) {
  type.Field("bodyType", &Rigidbody2D::bodyType)
      .Field("velocity", &Rigidbody2D::velocity)
      .Field("angularVelocity", &Rigidbody2D::angularVelocity)
      .Field("gravityScale", &Rigidbody2D::gravityScale)
      .Field("mass", &Rigidbody2D::mass)
      .Operation("MovePosition", &Rigidbody2D::MovePosition);
}
ZEFRA_TYPE(Physics2DRaycaster, BaseRaycaster) { type.Field("eventMask", &Physics2DRaycaster::eventMask); }

ZEFRA_ENGINE_SYSTEM(PhysicsSystem2D);

namespace {

// One absolute tolerance for lengths, cross products, ray directions and the smallest mass, so a
// change here affects all of them.
constexpr float kEpsilon = 1e-6f;

// Positive when b lies counter-clockwise of a: (1, 0) and (0, 1) give 1.
float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

bool OnSegment(Vector2 p, Vector2 a, Vector2 b) {
  const Vector2 ab = b - a, ap = p - a;
  // The cross product is the distance from the line times the edge length, so scaling the bound by
  // the length keeps the allowed distance constant for edges longer than 1.
  if (std::abs(Cross(ab, ap)) > kEpsilon * std::max(1.0f, ab.Length())) return false;
  // Places p between the ends: on the edge (0, 0) to (4, 0), the point (2, 0) gives 8, within 0 to
  // 16, while (5, 0) gives 20 and is off it.
  const float d = Vector2::Dot(ap, ab);
  return d >= -kEpsilon && d <= Vector2::Dot(ab, ab) + kEpsilon;
}

// Even-odd rule; points on an edge are inside.
bool PointInPolygon(Vector2 p, const std::vector<Vector2>& poly) {
  const std::size_t n = poly.size();
  if (n < 3) return false;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vector2 a = poly[i], b = poly[j];
    if (OnSegment(p, a, b)) return true;
    // Counts edges crossed to the right of p. In a square from 0 to 2, the point (1, 1) crosses
    // only the side x = 2 and is inside; (-1, 1) crosses both sides and is outside. Comparing with
    // > on both ends counts a shared corner once and skips level edges, which would divide by
    // zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

bool SegmentsIntersect(Vector2 p1, Vector2 p2, Vector2 q1, Vector2 q2) {
  const float d1 = Cross(q2 - q1, p1 - q1), d2 = Cross(q2 - q1, p2 - q1);
  const float d3 = Cross(p2 - p1, q1 - p1), d4 = Cross(p2 - p1, q2 - p1);
  // A true crossing needs the ends of each segment strictly on opposite sides of the other.
  // Touching or collinear segments give a zero here and are left to the tests below.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  return OnSegment(p1, q1, q2) || OnSegment(p2, q1, q2) || OnSegment(q1, p1, p2) || OnSegment(q2, p1, p2);
}

Vector2 ClosestOnSegment(Vector2 p, Vector2 a, Vector2 b) {
  const Vector2 ab = b - a;
  const float len2 = Vector2::Dot(ab, ab);
  // The clamp keeps the point on the segment: from (0, 0) to (4, 0), the point (6, 3) gives 24 /
  // 16 = 1.5, clamped to 1, so the end (4, 0). A segment of no length yields a.
  const float t = len2 > 0 ? std::clamp(Vector2::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
  return a + ab * t;
}

using Shape = Collider2D::WorldShape;

// Touching counts as overlap: circles of radius 1 and 2 with centres 3 apart are in contact.
// Polygons are tested by their real outline, concave or not, and one with fewer than three points
// overlaps nothing.
bool ShapesOverlap(const Shape& a, const Shape& b) {
  if (a.circle && b.circle) return Vector2::Distance(a.center, b.center) <= a.radius + b.radius;
  if (a.circle || b.circle) {
    const Shape& c = a.circle ? a : b;
    const Shape& p = a.circle ? b : a;
    if (p.points.size() < 3) return false;
    // Needed for a small circle deep inside a polygon, where no edge is within its radius.
    if (PointInPolygon(c.center, p.points)) return true;
    for (std::size_t i = 0; i < p.points.size(); ++i) {
      const Vector2 q = ClosestOnSegment(c.center, p.points[i], p.points[(i + 1) % p.points.size()]);
      if (Vector2::Distance(q, c.center) <= c.radius) return true;
    }
    return false;
  }
  if (a.points.size() < 3 || b.points.size() < 3) return false;
  for (std::size_t i = 0; i < a.points.size(); ++i)
    for (std::size_t j = 0; j < b.points.size(); ++j)
      if (SegmentsIntersect(a.points[i], a.points[(i + 1) % a.points.size()], b.points[j],
                            b.points[(j + 1) % b.points.size()]))
        return true;
  // With no edges meeting, the outlines are either apart or one holds the other whole, so one
  // corner of each decides.
  return PointInPolygon(a.points[0], b.points) || PointInPolygon(b.points[0], a.points);
}

// Sorts the points by x, then y, and builds the lower chain left to right and the upper chain back
// again, which gives a counter-clockwise hull. A turn of zero is popped too: of (0, 0), (1, 0) and
// (2, 0) the middle point goes. Points all on one line shrink to two, which Penetration rejects.
std::vector<Vector2> ConvexHull(std::vector<Vector2> p) {
  if (p.size() < 3) return p;
  std::sort(p.begin(), p.end(), [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Vector2> hull(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 1] - hull[k - 2], p[i] - hull[k - 2]) <= 0) --k;
    hull[k++] = p[i];
  }
  // Starting t at k + 1 stops the upper chain from popping the finished lower one.
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(hull[k - 1] - hull[k - 2], p[i - 1] - hull[k - 2]) <= 0) --k;
    hull[k++] = p[i - 1];
  }
  // The last point stored is the starting point again, so it is cut off.
  hull.resize(k - 1);
  return hull;
}

// The axis must have unit length, or the circle's radius would not match the scale of the
// projection. A polygon needs at least one point.
void Project(const Shape& s, Vector2 axis, float& lo, float& hi) {
  if (s.circle) {
    const float c = Vector2::Dot(s.center, axis);
    lo = c - s.radius;
    hi = c + s.radius;
    return;
  }
  lo = hi = Vector2::Dot(s.points[0], axis);
  for (Vector2 p : s.points) {
    const float d = Vector2::Dot(p, axis);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
}

// The mean of the corners, not the centre of area; it only decides which way the push points.
Vector2 Center(const Shape& s) {
  if (s.circle) return s.center;
  Vector2 c;
  for (Vector2 p : s.points) c += p;
  return c / static_cast<float>(s.points.size());
}

// The smallest push that separates b from a: a unit normal from a towards b and a depth; false when
// they do not overlap. Polygons are taken as their convex hulls.
bool Penetration(Shape a, Shape b, Vector2& normal, float& depth) {
  // The axis test below holds only for convex shapes. A notch is therefore filled for the push,
  // but PhysicsStep gets here only after the real outlines have met, so lying in a notch alone
  // moves nothing.
  if (!a.circle) a.points = ConvexHull(a.points);
  if (!b.circle) b.points = ConvexHull(b.points);
  if ((!a.circle && a.points.size() < 3) || (!b.circle && b.points.size() < 3)) return false;
  std::vector<Vector2> axes;
  auto addEdges = [&](const Shape& s) {
    for (std::size_t i = 0; i < s.points.size(); ++i) {
      const Vector2 e = s.points[(i + 1) % s.points.size()] - s.points[i];
      const Vector2 n = Vector2(-e.y, e.x).Normalized();
      if (n.Length() > 0) axes.push_back(n);
    }
  };
  auto addCircleAxis = [&](const Shape& c, const Shape& other) {
    if (other.circle) {
      const Vector2 d = other.center - c.center;
      // Concentric circles have no direction between them, so they part along y.
      axes.push_back(d.Length() > kEpsilon ? d.Normalized() : Vector2(0, 1));
      return;
    }
    // Edge normals alone miss a gap at a corner. A unit circle at the origin and a square whose
    // nearest corner is (0.8, 0.8) overlap by 0.2 on x and y, yet the corner is about 1.13 away,
    // which only this axis shows.
    Vector2 nearest = other.points[0];
    for (Vector2 p : other.points)
      if (Vector2::Distance(p, c.center) < Vector2::Distance(nearest, c.center)) nearest = p;
    const Vector2 d = nearest - c.center;
    if (d.Length() > kEpsilon) axes.push_back(d.Normalized());
  };
  if (a.circle)
    addCircleAxis(a, b);
  else
    addEdges(a);
  if (b.circle)
    addCircleAxis(b, a);
  else
    addEdges(b);
  depth = std::numeric_limits<float>::infinity();
  for (Vector2 axis : axes) {
    float aLo, aHi, bLo, bHi;
    Project(a, axis, aLo, aHi);
    Project(b, axis, bLo, bHi);
    // The length both intervals share: 0 to 2 and 1.5 to 4 give 0.5. One axis without overlap
    // proves the shapes apart. Mere touching gives 0, so such a pair has a contact but gets no
    // push.
    const float overlap = std::min(aHi, bHi) - std::max(aLo, bLo);
    if (overlap <= 0) return false;
    if (overlap < depth) {
      depth = overlap;
      normal = axis;
    }
  }
  // Edge normals may point either way, while Separate relies on the direction from a to b.
  if (Vector2::Dot(Center(b) - Center(a), normal) < 0) normal = -normal;
  return true;
}

// Distance along a unit direction from origin to the shape's outline; false when missed.
bool RayShape(Vector2 origin, Vector2 dir, const Shape& s, float& t, Vector2& normal) {
  if (s.circle) {
    const Vector2 m = origin - s.center;
    // Half the linear term and the constant term of the quadratic for the distance t; the squared
    // term is 1 because dir has unit length. From the origin along (1, 0) to a circle of radius 1
    // at (5, 0), b = -5 and c = 24, so the root below is 1 and t = 4.
    const float b = Vector2::Dot(m, dir), c = Vector2::Dot(m, m) - s.radius * s.radius;
    // A ray that starts inside hits at distance 0, with the normal facing back along it.
    if (c <= 0) {
      t = 0;
      normal = -dir;
      return true;
    }
    // The origin is outside and the ray leads away from the centre.
    if (b > 0) return false;
    const float disc = b * b - c;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    normal = (origin + dir * t - s.center).Normalized();
    return true;
  }
  if (s.points.size() < 3) return false;
  if (PointInPolygon(origin, s.points)) {
    t = 0;
    normal = -dir;
    return true;
  }
  bool found = false;
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    const Vector2 a = s.points[i], b = s.points[(i + 1) % s.points.size()];
    const Vector2 e = b - a;
    const float denominator = Cross(dir, e);
    // A parallel edge has no single crossing point, and dividing by its near-zero denominator
    // would give huge values.
    if (std::abs(denominator) < kEpsilon) continue;
    // Here along is the distance on the ray and u the fraction of the edge. From the origin along
    // (1, 0) to the edge (3, -1) to (3, 1), the denominator is 2, along is 6 / 2 = 3 and u is 1 /
    // 2.
    const float along = Cross(a - origin, e) / denominator;
    const float u = Cross(a - origin, dir) / denominator;
    if (along < 0 || u < 0 || u > 1) continue;
    if (!found || along < t) {
      t = along;
      normal = Vector2(-e.y, e.x).Normalized();
      // Turned to face the ray, so the winding of the points does not matter.
      if (Vector2::Dot(normal, dir) > 0) normal = -normal;
      found = true;
    }
  }
  return found;
}

bool Usable(const Collider2D* c, int layerMask) {
  // Layer 3 needs bit 8 in the mask, and a mask of -1 admits every layer. The & 31 keeps the shift
  // within the width of an int.
  return c && c->IsAlive() && c->IsActiveAndEnabled() && (layerMask & (1 << (c->sceneObject().layer & 31))) != 0;
}

Vector2 LocalToWorld2D(const Transform& t, Vector2 local) { return t.TransformPoint(Vector3(local)).xy(); }

}  // namespace

// ---- Colliders -----------------------------------------------------------------------------------

Collider2D::~Collider2D() {
  // Shutdown clears this flag, so a collider that outlives the world's lists does not go looking
  // for them.
  if (!registered_) return;
  if (auto* world = PhysicsSystem2D::Current()) world->Remove(this);
}

void Collider2D::OnActivate() {
  if (auto* world = PhysicsSystem2D::Current()) world->Add(this);
}

void Collider2D::OnDeactivate() {
  if (auto* world = PhysicsSystem2D::Current()) world->Remove(this);
}

bool Collider2D::OverlapPoint(Vector2 worldPoint) const {
  WorldShape shape;
  GetWorldShape(shape);
  if (shape.circle) return Vector2::Distance(shape.center, worldPoint) <= shape.radius;
  return PointInPolygon(worldPoint, shape.points);
}

// The nearest body wins, starting at the collider's own object. Colliders on child objects thus
// share a parent's body, and PhysicsStep makes no contacts among them.
Rigidbody2D* Collider2D::AttachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->Parent())
    if (auto body = t->sceneObject().GetComponent<Rigidbody2D>()) return body.get();
  return nullptr;
}

bool Collider2D::IsTouching(const Collider2D& other) const {
  WorldShape a, b;
  GetWorldShape(a);
  other.GetWorldShape(b);
  return ShapesOverlap(a, b);
}

void BoxCollider2D::GetWorldShape(WorldShape& out) const {
  out.circle = false;
  const Vector2 h = size * 0.5f;
  const Transform& t = transform();
  // Each corner is transformed by itself, so rotation and uneven scale come out right.
  out.points = {LocalToWorld2D(t, offset + Vector2(-h.x, -h.y)), LocalToWorld2D(t, offset + Vector2(h.x, -h.y)),
                LocalToWorld2D(t, offset + Vector2(h.x, h.y)), LocalToWorld2D(t, offset + Vector2(-h.x, h.y))};
}

void CircleCollider2D::GetWorldShape(WorldShape& out) const {
  out.circle = true;
  out.points.clear();
  out.center = LocalToWorld2D(transform(), offset);
  const Vector3 scale = transform().LossyScale();
  // A circle stays a circle under uneven scale and takes the larger one: radius 0.5 with scale (2,
  // -3) gives 1.5.
  out.radius = radius * std::max(std::abs(scale.x), std::abs(scale.y));
}

void PolygonCollider2D::GetWorldShape(WorldShape& out) const {
  out.circle = false;
  out.points.clear();
  for (Vector2 p : points) out.points.push_back(LocalToWorld2D(transform(), offset + p));
}

// ---- Bodies --------------------------------------------------------------------------------------

Vector2 Rigidbody2D::Position() const { return transform().Position().xy(); }

void Rigidbody2D::OnActivate() {
  if (auto* world = PhysicsSystem2D::Current()) world->AddBody(this);
}

void Rigidbody2D::OnDeactivate() {
  if (auto* world = PhysicsSystem2D::Current()) world->RemoveBody(this);
}

void Rigidbody2D::MovePosition(Vector2 worldPoint) {
  // Kept until the next step, so a later call before then replaces this one.
  hasMove_ = true;
  move_ = worldPoint;
}

// ---- Queries -------------------------------------------------------------------------------------

Vector2 Physics2D::Gravity() {
  auto* world = PhysicsSystem2D::Current();
  return world ? world->gravity : Vector2(0, -9.81f);
}

void Physics2D::SetGravity(Vector2 gravity) {
  if (auto* world = PhysicsSystem2D::Current()) world->gravity = gravity;
}

std::vector<Ref<Collider2D>> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
  std::vector<Ref<Collider2D>> out;
  auto* world = PhysicsSystem2D::Current();
  if (!world) return out;
  struct Found {
    float z;
    std::size_t order;
    Collider2D* collider;
  };
  std::vector<Found> found;
  for (Collider2D* c : world->Colliders())
    if (Usable(c, layerMask) && c->OverlapPoint(point)) found.push_back({c->transform().Position().z, found.size(), c});
  // Lowest z first. The sort is not stable, so the stored order is what keeps equal depths in
  // registration order; OverlapPoint returns the first entry.
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.z < b.z || (a.z == b.z && a.order < b.order); });
  for (const Found& f : found) out.emplace_back(f.collider);
  return out;
}

Ref<Collider2D> Physics2D::OverlapPoint(Vector2 point, int layerMask) {
  auto all = OverlapPointAll(point, layerMask);
  return all.empty() ? Ref<Collider2D>() : all.front();
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
  RaycastHit2D best;
  auto* world = PhysicsSystem2D::Current();
  const Vector2 dir = direction.Normalized();
  // Written as a negation so that a NaN distance is refused as well.
  if (!world || dir.Length() == 0 || !(distance >= 0)) return best;
  for (Collider2D* c : world->Colliders()) {
    if (!Usable(c, layerMask)) continue;
    Collider2D::WorldShape shape;
    c->GetWorldShape(shape);
    float t = 0;
    Vector2 normal;
    if (!RayShape(origin, dir, shape, t, normal) || t > distance) continue;
    // On equal distances the collider registered first stays.
    if (best && t >= best.distance) continue;
    best.collider = Ref<Collider2D>(c);
    best.distance = t;
    best.point = origin + dir * t;
    best.normal = normal;
    // A hit at 4 of 10 gives 0.4; an unbounded or zero distance has no meaningful fraction and
    // gives 0.
    best.fraction = std::isfinite(distance) && distance > 0 ? t / distance : 0;
  }
  return best;
}

std::vector<RayHit2D> Physics2D::GetRayIntersectionAll(const Ray& ray, float distance, int layerMask) {
  std::vector<RayHit2D> out;
  auto* world = PhysicsSystem2D::Current();
  // Colliders are flat at their own z, so a ray running level with those planes crosses none of
  // them.
  if (!world || std::abs(ray.direction.z) < kEpsilon) return out;
  for (Collider2D* c : world->Colliders()) {
    if (!Usable(c, layerMask)) continue;
    // From z = -10 with a direction z of 1, a collider at z = 0 is met at t = 10. The point is
    // then tested in x and y only.
    const float t = (c->transform().Position().z - ray.origin.z) / ray.direction.z;
    if (t < 0 || t > distance) continue;
    const Vector3 p = ray.GetPoint(t);
    if (c->OverlapPoint(p.xy())) out.push_back({Ref<Collider2D>(c), p, t});
  }
  // Nearest first; equal distances keep registration order.
  for (std::size_t i = 1; i < out.size(); ++i)
    for (std::size_t j = i; j > 0 && out[j].distance < out[j - 1].distance; --j) std::swap(out[j], out[j - 1]);
  return out;
}

// ---- Raycaster -----------------------------------------------------------------------------------

const Camera* Physics2DRaycaster::EventCamera() const {
  if (auto own = GetComponent<Camera>(); own && own->IsActiveAndEnabled()) return own.get();
  return Camera::Main();
}

void Physics2DRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
  const Camera* camera = EventCamera();
  if (!camera) return;
  if (!camera->PixelRect().Contains(eventData.position)) return;
  const Ray ray = camera->ScreenPointToRay(eventData.position);
  const float reach = camera->farClipPlane - camera->nearClipPlane;
  // An object must be on a layer that both the raycaster and the camera accept.
  for (const auto& hit : Physics2D::GetRayIntersectionAll(ray, reach, eventMask & camera->cullingMask)) {
    RaycastResult r;
    r.gameObject = Ref<SceneObject>(&hit.collider->sceneObject());
    r.module = Ref<BaseRaycaster>(this);
    r.distance = hit.distance;
    r.screenPosition = eventData.position;
    r.worldPosition = hit.point;
    r.worldNormal = Vector3(0, 0, -1);
    // Continues the count over results already in the list, so indices keep the order of arrival.
    r.index = static_cast<int>(results.size());
    results.push_back(r);
  }
}

// ---- World ---------------------------------------------------------------------------------------

PhysicsSystem2D* PhysicsSystem2D::Current() {
  return Runtime::Exists() ? Runtime::Current().System<PhysicsSystem2D>() : nullptr;
}

void PhysicsSystem2D::Shutdown() {
  // Colliders may live on after this, and their destructors check the flag. The remembered pairs
  // are dropped without Exit callbacks.
  for (Collider2D* c : colliders_) c->registered_ = false;
  colliders_.clear();
  bodies_.clear();
  pairs_.clear();
}

void PhysicsSystem2D::Add(Collider2D* collider) {
  // Adding a collider twice keeps its first place in the order.
  if (std::find(colliders_.begin(), colliders_.end(), collider) == colliders_.end()) colliders_.push_back(collider);
  collider->registered_ = true;
}

void PhysicsSystem2D::Remove(Collider2D* collider) {
  std::erase(colliders_, collider);
  collider->registered_ = false;
  // Its contacts end now; a collider that is being freed hears nothing more.
  std::vector<Pair> ended;
  // The pairs leave the list before any callback runs, since a callback may remove another
  // collider and so change pairs_ during the walk.
  std::erase_if(pairs_, [&](const Pair& p) {
    const bool involved = p.a.Raw() == collider || p.b.Raw() == collider;
    if (involved) ended.push_back(p);
    return involved;
  });
  for (const Pair& p : ended) DeliverPair(Hook::Exit, p);
}

void PhysicsSystem2D::AddBody(Rigidbody2D* body) {
  // Removing first keeps a body from being listed, and so moved, twice; it also clears out dead
  // references.
  RemoveBody(body);
  bodies_.emplace_back(body);
}

void PhysicsSystem2D::RemoveBody(Rigidbody2D* body) {
  std::erase_if(bodies_, [body](const Ref<Rigidbody2D>& b) { return !b || b.get() == body; });
}

void PhysicsSystem2D::Deliver(Hook hook, const Ref<Collider2D>& self, const Ref<Collider2D>& other, bool isTrigger) {
  Collider2D* collider = self.get();
  if (!collider) return;
  const Contact2D contact{self, other, isTrigger};
  // The collider's own object hears the contact, and so does its body's object when that is a
  // different one.
  SceneObject* objects[2] = {&collider->sceneObject(), nullptr};
  if (Rigidbody2D* body = collider->AttachedRigidbody(); body && &body->sceneObject() != objects[0])
    objects[1] = &body->sceneObject();
  for (SceneObject* object : objects) {
    if (!object || !object->IsAlive()) continue;
    // Listed before the first call because a callback may add or destroy components. The
    // references are checked again before each call, so a behaviour disabled by an earlier one is
    // passed over.
    std::vector<Ref<Behaviour>> receivers;
    for (const auto& c : object->Components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->IsAlive()) receivers.emplace_back(b);
    for (const auto& r : receivers) {
      Behaviour* b = r.get();
      if (!b || !b->IsActiveAndEnabled()) continue;
      const char* name = hook == Hook::Enter  ? "OnContactEnter"
                         : hook == Hook::Stay ? "OnContactStay"
                                              : "OnContactExit";
      // Caught for each receiver, so one failing callback does not keep the contact from the
      // others.
      try {
        if (hook == Hook::Enter)
          b->OnContactEnter(contact);
        else if (hook == Hook::Stay)
          b->OnContactStay(contact);
        else
          b->OnContactExit(contact);
      } catch (const std::exception& e) {
        Log::Exception(b->Path() + " (" + std::string(b->Type().Name()) + "." + name + ")", e.what());
      } catch (...) {
        Log::Exception(b->Path() + " (" + std::string(b->Type().Name()) + "." + name + ")", "unknown exception");
      }
    }
  }
}

void PhysicsSystem2D::DeliverPair(Hook hook, const Pair& pair) {
  Deliver(hook, pair.a, pair.b, pair.isTrigger);
  Deliver(hook, pair.b, pair.a, pair.isTrigger);
}

void PhysicsSystem2D::Separate(Collider2D& a, Collider2D& b) {
  Rigidbody2D* ra = a.AttachedRigidbody();
  Rigidbody2D* rb = b.AttachedRigidbody();
  auto dynamic = [](Rigidbody2D* r) {
    return r && r->IsActiveAndEnabled() && r->bodyType == Rigidbody2D::BodyType::Dynamic;
  };
  const bool da = dynamic(ra), db = dynamic(rb);
  // Only active dynamic bodies are pushed; two kinematic ones may overlap and still report the
  // contact.
  if (!da && !db) return;
  Collider2D::WorldShape sa, sb;
  a.GetWorldShape(sa);
  b.GetWorldShape(sb);
  Vector2 normal;
  float depth = 0;
  if (!Penetration(sa, sb, normal, depth)) return;
  float shareA = da ? 1.0f : 0.0f, shareB = db ? 1.0f : 0.0f;
  if (da && db) {
    const float ma = std::max(ra->mass, kEpsilon), mb = std::max(rb->mass, kEpsilon);
    // The lighter body moves more: with masses 1 and 3 and a depth of 0.4, a moves 0.3 and b moves
    // 0.1. A lone dynamic body takes the full depth. The floor on the masses avoids dividing zero
    // by zero.
    shareA = mb / (ma + mb);
    shareB = ma / (ma + mb);
  }
  auto push = [](Rigidbody2D* r, Vector2 by, Vector2 into) {
    Transform& t = r->transform();
    const Vector3 p = t.Position();
    t.SetPosition({p.x + by.x, p.y + by.y, p.z});
    // Removes only the speed towards the other shape, so a body slides and does not bounce:
    // velocity (3, -2) against a floor, with into (0, -1), becomes (3, 0).
    const float v = Vector2::Dot(r->velocity, into);
    if (v > 0) r->velocity -= into * v;
  };
  if (da) push(ra, -normal * (depth * shareA), normal);
  if (db) push(rb, normal * (depth * shareB), -normal);
}

void PhysicsSystem2D::PhysicsStep() {
  const float dt = Time::FixedDeltaTime();
  // Bodies move.
  std::erase_if(bodies_, [](const Ref<Rigidbody2D>& b) { return !b; });
  for (const auto& ref : bodies_) {
    Rigidbody2D* body = ref.get();
    if (!body || !body->IsActiveAndEnabled()) continue;
    Transform& t = body->transform();
    const Vector3 p = t.Position();
    // A requested move replaces this step's motion, gravity included, and comes before the static
    // check, so it places static bodies too.
    if (body->hasMove_) {
      body->hasMove_ = false;
      t.SetPosition({body->move_.x, body->move_.y, p.z});
      continue;
    }
    if (body->bodyType == Rigidbody2D::BodyType::Static) continue;
    // Velocity changes before position, so gravity acts within the same step: at rest with y
    // gravity -9.81, scale 1 and dt 0.02, velocity becomes -0.1962 and the body moves about
    // -0.0039.
    if (body->bodyType == Rigidbody2D::BodyType::Dynamic) body->velocity += gravity * (body->gravityScale * dt);
    if (body->velocity.x != 0 || body->velocity.y != 0)
      t.SetPosition({p.x + body->velocity.x * dt, p.y + body->velocity.y * dt, p.z});
    if (body->angularVelocity != 0) t.Rotate({0, 0, body->angularVelocity * dt}, true);
  }

  // Contacts.
  const std::vector<Collider2D*> snapshot = colliders_;
  // Pairs found again below are marked anew; those still unmarked after the loop have ended.
  for (auto& p : pairs_) p.touching = false;
  struct Event {
    Hook hook;
    Pair pair;
  };
  std::vector<Event> events;
  auto moving = [](Rigidbody2D* r) { return r && r->bodyType != Rigidbody2D::BodyType::Static; };
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    Collider2D* a = snapshot[i];
    if (!Usable(a, -1)) continue;
    for (std::size_t j = i + 1; j < snapshot.size(); ++j) {
      Collider2D* b = snapshot[j];
      if (!Usable(b, -1)) continue;
      Rigidbody2D* ra = a->AttachedRigidbody();
      Rigidbody2D* rb = b->AttachedRigidbody();
      if (!moving(ra) && !moving(rb)) continue;
      // Parts of one body never collide with each other.
      if (ra && ra == rb) continue;
      if (!a->IsTouching(*b)) continue;
      const bool trigger = a->isTrigger || b->isTrigger;
      // Moves the transforms at once, so pairs tested later in this step see the new positions. If
      // either collider is a trigger, the contact is reported without a push.
      if (!trigger) Separate(*a, *b);
      // Matching a and b in this order is enough: pairs follow registration order, and a collider
      // that registers anew has had its old pairs removed first.
      auto it =
          std::find_if(pairs_.begin(), pairs_.end(), [&](const Pair& p) { return p.a.Raw() == a && p.b.Raw() == b; });
      if (it == pairs_.end()) {
        pairs_.push_back({Ref<Collider2D>(a), Ref<Collider2D>(b), trigger, true});
        // Events hold copies because pairs_ may grow here and may shrink during the callbacks.
        events.push_back({Hook::Enter, pairs_.back()});
      } else {
        it->touching = true;
        it->isTrigger = trigger;
        events.push_back({Hook::Stay, *it});
      }
    }
  }
  // Runs after the loop, so Exit events are delivered after all of the step's Enter and Stay
  // events.
  std::erase_if(pairs_, [&](const Pair& p) {
    if (p.touching) return false;
    events.push_back({Hook::Exit, p});
    return true;
  });
  for (const Event& e : events) {
    // Exit events skip this check because their pairs have already left the list. For the others,
    // a missing pair means Remove has already delivered its Exit, and a late Enter or Stay would
    // contradict it.
    if (e.hook != Hook::Exit) {
      // A callback before this one may have ended the contact (a collider disabled or destroyed).
      const bool live = std::any_of(pairs_.begin(), pairs_.end(), [&](const Pair& p) {
        return p.a.Raw() == e.pair.a.Raw() && p.b.Raw() == e.pair.b.Raw();
      });
      if (!live) continue;
    }
    DeliverPair(e.hook, e.pair);
  }
}

}  // namespace engine
