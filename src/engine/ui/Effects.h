#pragma once
// Mesh effects that draw a graphic again beneath itself: Shadow once at an offset, Outline four times
// around it. Both put their copies first, so the graphic itself is drawn last, on top.
#include "engine/ui/Graphic.h"

namespace engine {

class Shadow : public MeshEffect {
  ZEFRA_OBJECT(Shadow)
  Color effectColor{0, 0, 0, 0.5f};
  Vector2 effectDistance{1, -1};  // canvas units
  bool useGraphicAlpha = true;    // copies take the vertex alpha times effectColor's alpha

  Color EffectColor() const { return effectColor; }
  void SetEffectColor(Color c);
  Vector2 EffectDistance() const { return effectDistance; }
  void SetEffectDistance(Vector2 d);

  void ModifyMesh(VertexList& mesh) override;

 protected:
  // Appends a copy of vertices [start, end) and their triangles shifted by (x, y) in the effect colour,
  // then moves the original triangles after it. Used by derived effects to stack copies.
  void AppendShiftedCopy(VertexList& mesh, std::size_t vertexCount, std::size_t indexCount, float x, float y) const;
  // Puts the last `originalIndices` indices (the graphic itself) at the end, after all copies.
  static void MoveOriginalToEnd(VertexList& mesh, std::size_t originalVertices, std::size_t originalIndices);
};

class Outline : public Shadow {
  ZEFRA_OBJECT(Outline)
  void ModifyMesh(VertexList& mesh) override;
};

}  // namespace engine
