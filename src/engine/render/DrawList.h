#pragma once
// What the interface and 2D components hand to the renderer. Built by components when something
// changed and kept until the next change; the renderer batches consecutive items with equal state.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Texture;
class Material;

struct UIVertex {
  Vector3 position;  // canvas space
  Color32 color;
  Vector2 uv;
};

// The vertices of one graphic, as mesh effects see them (two triangles a quad, counter-clockwise).
struct VertexList {
  std::vector<UIVertex> vertices;
  std::vector<std::uint32_t> indices;
  void Clear() {
    vertices.clear();
    indices.clear();
  }
  void AddQuad(const UIVertex& bottomLeft, const UIVertex& topLeft, const UIVertex& topRight,
               const UIVertex& bottomRight);
};

struct DrawItem {
  const VertexList* mesh = nullptr;  // owned by the graphic that made it
  const Texture* texture = nullptr;  // null: the material's "_MainTex", else white
  const Material* material = nullptr;  // null: the default UI material
  Matrix4x4 model = Matrix4x4::Identity();  // canvas space to world (or screen) space
  Color tint = Color::White();       // multiplied in: canvas-group alpha
  bool clip = false;
  Rect clipRect{};                   // screen pixels, when clip
  // Masks. Every item draws only where the stencil equals stencilRef. An Increment item (a mask at
  // nesting depth n, stencilRef n) adds one there; its children use stencilRef n + 1; a Decrement
  // item (the same mask again after them, stencilRef n + 1) takes the one away and writes no colour.
  // Stencil items write only where their alpha is visible, so a rounded mask clips round.
  int stencilRef = 0;
  enum class StencilOp { None, Increment, Decrement } stencilOp = StencilOp::None;
  bool alphaIsCoverage = false;      // a glyph atlas: texture's alpha is coverage, colour from vertices
  bool colorWrite = true;            // false: only the stencil is written (a mask whose graphic is hidden)
};

}  // namespace engine
