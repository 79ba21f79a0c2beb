/*
 * Adds offset, tinted copies of a graphic's triangles to its mesh so that they show beneath it.
 * Both ModifyMesh methods append copies of the original, which stays at the front of the lists
 * meanwhile, and then move its indices to the end. That order matters: AppendShiftedCopy reads the
 * first vertexCount vertices and indexCount indices, so the move has to follow the last copy.
 */
#include "engine/ui/Effects.h"

#include <algorithm>

namespace engine {

ZEFRA_TYPE(Shadow, MeshEffect) {
  type.Field("effectColor", &Shadow::effectColor)
      .Field("effectDistance", &Shadow::effectDistance)
      .Field("useGraphicAlpha", &Shadow::useGraphicAlpha)
      .Operation("SetEffectColor", &Shadow::SetEffectColor)
      .Operation("EffectColor", &Shadow::EffectColor)
      .Operation("SetEffectDistance", &Shadow::SetEffectDistance);
}

ZEFRA_TYPE(Outline, Shadow) {}

void Shadow::SetEffectColor(Color c) {
  if (c == effectColor) return;
  effectColor = c;
  SetGraphicDirty();
}

void Shadow::SetEffectDistance(Vector2 d) {
  if (d == effectDistance) return;
  effectDistance = d;
  SetGraphicDirty();
}

void Shadow::AppendShiftedCopy(VertexList& mesh, std::size_t vertexCount, std::size_t indexCount, float x,
                               float y) const {
  // Offset from original to copied vertices: for a quad of 4 vertices, index 2 becomes 6 in the
  // first copy and 10 in the second.
  auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  Color32 tint = Color32::From(effectColor);
  for (std::size_t k = 0; k < vertexCount; ++k) {
    UIVertex v = mesh.vertices[k];
    v.position.x += x;
    v.position.y += y;
    // Product of two alphas in 0 to 255, rounded to nearest: 128 and 128 give 64.
    std::uint8_t alpha = useGraphicAlpha ? static_cast<std::uint8_t>((tint.a * v.color.a + 127) / 255) : tint.a;
    v.color = {tint.r, tint.g, tint.b, alpha};
    mesh.vertices.push_back(v);
  }
  for (std::size_t k = 0; k < indexCount; ++k) mesh.indices.push_back(mesh.indices[k] + base);
}

// Rotates the first originalIndices indices behind the copies. Vertices stay where they are, so no
// index value has to change.
void Shadow::MoveOriginalToEnd(VertexList& mesh, std::size_t, std::size_t originalIndices) {
  std::rotate(mesh.indices.begin(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(originalIndices),
              mesh.indices.end());
}

void Shadow::ModifyMesh(VertexList& mesh) {
  if (!IsActiveAndEnabled() || mesh.vertices.empty()) return;
  std::size_t v = mesh.vertices.size(), i = mesh.indices.size();
  mesh.vertices.reserve(v * 2);
  mesh.indices.reserve(i * 2);
  AppendShiftedCopy(mesh, v, i, effectDistance.x, effectDistance.y);
  MoveOriginalToEnd(mesh, v, i);
}

void Outline::ModifyMesh(VertexList& mesh) {
  if (!IsActiveAndEnabled() || mesh.vertices.empty()) return;
  std::size_t v = mesh.vertices.size(), i = mesh.indices.size();
  mesh.vertices.reserve(v * 5);
  mesh.indices.reserve(i * 5);
  float dx = effectDistance.x, dy = effectDistance.y;
  AppendShiftedCopy(mesh, v, i, dx, dy);
  AppendShiftedCopy(mesh, v, i, dx, -dy);
  AppendShiftedCopy(mesh, v, i, -dx, dy);
  AppendShiftedCopy(mesh, v, i, -dx, -dy);
  MoveOriginalToEnd(mesh, v, i);
}

}  // namespace engine
