#pragma once
// Meshes: vertex data in the object's local space (left-handed, y up, +z forward), sub-meshes that
// share the vertices, named blend shapes and skinning data. A mesh is an asset: renderers share it
// and the GPU copy is rebuilt when Version() changes (call MarkChanged after editing).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

// Axis-aligned box by centre and half size.
struct Bounds {
  Vector3 center;
  Vector3 extents;
  Vector3 Min() const { return center - extents; }
  Vector3 Max() const { return center + extents; }
  Vector3 Size() const { return extents * 2; }
  void SetMinMax(Vector3 min, Vector3 max);
  void Encapsulate(Vector3 point);
  void Encapsulate(const Bounds& other);
  // The box around this one after a transform.
  Bounds Transformed(const Matrix4x4& m) const;
  bool operator==(const Bounds&) const = default;
};

enum class MeshTopology { Triangles, Lines };

struct SubMesh {
  std::vector<std::uint32_t> indices;  // counter-clockwise front faces, seen from outside
  MeshTopology topology = MeshTopology::Triangles;
};

// One shape at full weight (100): what it adds to each vertex.
struct BlendShape {
  std::string name;
  std::vector<Vector3> deltaPositions;  // empty or one per vertex
  std::vector<Vector3> deltaNormals;    // empty or one per vertex
};

// Up to four bones per vertex; weights sum to 1.
struct BoneWeight {
  std::uint16_t bones[4] = {0, 0, 0, 0};
  float weights[4] = {0, 0, 0, 0};
};

class Mesh : public Asset {
  ZEFRA_OBJECT(Mesh)
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;   // empty or one per vertex
  std::vector<Vector4> tangents;  // empty or one per vertex
  std::vector<Vector2> uv;        // empty or one per vertex
  std::vector<Color32> colors;    // empty (white) or one per vertex
  std::vector<SubMesh> subMeshes;
  std::vector<BlendShape> blendShapes;
  std::vector<BoneWeight> boneWeights;  // empty or one per vertex
  std::vector<Matrix4x4> bindposes;     // mesh space to each bone's space at bind time
  Bounds bounds;                        // local space; see RecalculateBounds

  int BlendShapeCount() const { return static_cast<int>(blendShapes.size()); }
  int GetBlendShapeIndex(std::string_view shapeName) const;  // -1 when absent
  std::string GetBlendShapeName(int index) const;            // empty when out of range
  int VertexCount() const { return static_cast<int>(vertices.size()); }
  int TriangleCount() const;

  void RecalculateBounds();
  void RecalculateNormals();  // smooth, area weighted, from the triangle sub-meshes
  // Empty when the data is consistent, else what is wrong (a renderer refuses to draw such a mesh).
  std::string Validate() const;
  void Clear();

  void MarkChanged() { ++version_; }
  std::uint64_t Version() const { return version_; }

 private:
  std::uint64_t version_ = 1;
};

}  // namespace engine
