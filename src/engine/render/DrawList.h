#pragma once
// What the interface and 2D components hand to the renderer. Built by components when something
// changed and kept until the next change; the renderer batches consecutive items with equal state.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Texture;
class Material;
class Mesh;
class Object;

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
  const VertexList* mesh = nullptr;         // owned by the graphic that made it
  const Texture* texture = nullptr;         // null: the material's "_MainTex", else white
  const Material* material = nullptr;       // null: the default UI material
  Matrix4x4 model = Matrix4x4::Identity();  // canvas space to world (or screen) space
  Color tint = Color::White();              // multiplied in: canvas-group alpha
  bool clip = false;
  Rect clipRect{};  // screen pixels, when clip
  // Masks. Every item draws only where the stencil equals stencilRef. An Increment item (a mask at
  // nesting depth n, stencilRef n) adds one there; its children use stencilRef n + 1; a Decrement
  // item (the same mask again after them, stencilRef n + 1) takes the one away and writes no colour.
  // Stencil items write only where their alpha is visible, so a rounded mask clips round.
  int stencilRef = 0;
  enum class StencilOp { None, Increment, Decrement } stencilOp = StencilOp::None;
  bool alphaIsCoverage = false;  // a glyph atlas: texture's alpha is coverage, colour from vertices
  bool colorWrite = true;        // false: only the stencil is written (a mask whose graphic is hidden)
  bool depthTest = false;        // world items among meshes (sprites, particles, shadows): hidden
                                 // behind nearer meshes, writing no depth
};

// One sub-mesh of a mesh renderer, for Renderer::DrawMeshes.
struct MeshItem {
  const Mesh* mesh = nullptr;  // indices, uvs, colours; and positions and normals unless deformed
  // Deformed (skinned or morphed) vertices in model space, one per mesh vertex, owned by `owner`,
  // whose GPU copy is refreshed when `deformVersion` changes. Null: the mesh's own.
  const std::vector<Vector3>* positions = nullptr;
  const std::vector<Vector3>* normals = nullptr;
  const Object* owner = nullptr;
  std::uint64_t deformVersion = 0;
  int subMesh = 0;
  const Material* material = nullptr;  // null: "Unlit/Texture" in white
  Matrix4x4 model = Matrix4x4::Identity();
  Color tint = Color::White();  // multiplied into vertex colours; its alpha fades the mesh
  bool outline = false;         // the inverted-hull pass of a toon material
};

// The light of the 3D pass: one directional key light and an ambient term.
struct SceneLighting {
  Vector3 direction{0.3f, -0.55f, -0.78f};  // the way the light travels, world space
  Color color{1, 1, 1, 1};
  Color ambient{0.08f, 0.08f, 0.1f, 1};
};

}  // namespace engine
