/*
 * Builds boxes around points and derives bounds, normals and consistency checks from a mesh's raw
 * arrays. The arrays are public and edited directly, so the derived data is only as fresh as the
 * last Recalculate call. Neither Recalculate method raises the version; after an edit the caller
 * still has to call MarkChanged, which Clear does by itself.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

ZEFRA_TYPE(Mesh, Asset) {}

void Bounds::SetMinMax(Vector3 min, Vector3 max) {
  center = (min + max) * 0.5f;
  extents = (max - min) * 0.5f;
}

void Bounds::Encapsulate(Vector3 p) {
  const Vector3 lo = Min(), hi = Max();
  SetMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
            {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
}

void Bounds::Encapsulate(const Bounds& other) {
  Encapsulate(other.Min());
  Encapsulate(other.Max());
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
  // The centre moves as a point; the half size through the absolute matrix.
  Bounds out;
  out.center = m.MultiplyPoint3x4(center);
  for (int row = 0; row < 3; ++row) {
    float e = 0;
    const float ext[3] = {extents.x, extents.y, extents.z};
    // Taking absolute values picks the worst corner for each axis without visiting all eight. A
    // row of -2, 0, 1 with extents 1, 1, 3 gives 2 + 0 + 3 = 5.
    for (int col = 0; col < 3; ++col) e += std::fabs(m.m[col][row]) * ext[col];
    (row == 0 ? out.extents.x : row == 1 ? out.extents.y : out.extents.z) = e;
  }
  return out;
}

int Mesh::GetBlendShapeIndex(std::string_view shapeName) const {
  for (std::size_t i = 0; i < blendShapes.size(); ++i)
    if (blendShapes[i].name == shapeName) return static_cast<int>(i);
  return -1;
}

std::string Mesh::GetBlendShapeName(int index) const {
  return index >= 0 && index < BlendShapeCount() ? blendShapes[static_cast<std::size_t>(index)].name : std::string();
}

int Mesh::TriangleCount() const {
  std::size_t n = 0;
  for (const auto& s : subMeshes)
    if (s.topology == MeshTopology::Triangles) n += s.indices.size() / 3;
  return static_cast<int>(n);
}

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds = {};
    return;
  }
  // Starting from a real vertex, not from zero, keeps a mesh that lies away from the origin from
  // getting a box stretched to it.
  Vector3 lo = vertices[0], hi = vertices[0];
  for (const Vector3& v : vertices) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  bounds.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vector3{});
  for (const auto& s : subMeshes) {
    if (s.topology != MeshTopology::Triangles) continue;
    // The i + 2 test drops an incomplete triangle at the end of the list: 7 indices give two
    // triangles.
    for (std::size_t i = 0; i + 2 < s.indices.size(); i += 3) {
      const auto a = s.indices[i], b = s.indices[i + 1], c = s.indices[i + 2];
      if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
      // Left-handed space: counter-clockwise seen from outside gives (b - a) x (c - a) pointing in,
      // so the outward normal is the other order.
      const Vector3 n = Vector3::Cross(vertices[c] - vertices[a], vertices[b] - vertices[a]);
      // The cross product is left at its full length, twice the triangle's area, so larger
      // triangles pull a shared vertex's normal further their way.
      normals[a] += n;
      normals[b] += n;
      normals[c] += n;
    }
  }
  // A vertex that no triangle uses, or whose contributions cancel out, has no direction to
  // normalise and gets up.
  for (Vector3& n : normals) n = n.SqrLength() > 0 ? n.Normalized() : Vector3::Up();
}

std::string Mesh::Validate() const {
  const std::size_t n = vertices.size();
  auto sized = [n](std::size_t s) { return s == 0 || s == n; };
  if (!sized(normals.size()) || !sized(uv.size()) || !sized(colors.size()) || !sized(tangents.size()) ||
      !sized(boneWeights.size()))
    return "a vertex attribute has a different count from the positions";
  for (const auto& s : subMeshes) {
    if (s.indices.size() % (s.topology == MeshTopology::Triangles ? 3 : 2) != 0)
      return "a sub-mesh's index count does not fit its topology";
    for (auto i : s.indices)
      if (i >= n) return "an index points past the vertices";
  }
  for (const auto& b : blendShapes)
    if (!sized(b.deltaPositions.size()) || !sized(b.deltaNormals.size()))
      return "blend shape '" + b.name + "' has a different count from the positions";
  // Slots with zero weight are skipped, so their bone number may be anything, even when there are
  // no bind poses.
  for (const auto& w : boneWeights)
    for (int k = 0; k < 4; ++k)
      if (w.weights[k] > 0 && w.bones[k] >= bindposes.size()) return "a bone weight names a bone without bind pose";
  return {};
}

void Mesh::Clear() {
  vertices.clear();
  normals.clear();
  tangents.clear();
  uv.clear();
  colors.clear();
  subMeshes.clear();
  blendShapes.clear();
  boneWeights.clear();
  bindposes.clear();
  bounds = {};
  MarkChanged();
}

}  // namespace engine
