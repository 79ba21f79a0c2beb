#pragma once
// Base of everything drawn on a canvas (image, raw image, text). A graphic rebuilds its vertex list
// only when it is marked dirty (its rectangle, colour, sprite or text changed), then passes it through
// the mesh effects on its object in component order.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;

// Where content sits in its rectangle (texts, layout groups' children).
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

template <>
struct EnumNames<TextAnchor> {
  static constexpr EnumName list[] = {{"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
                                      {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
                                      {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8}};
  static constexpr std::span<const EnumName> names{list};
};

class Graphic : public Behaviour {
  ZEFRA_OBJECT(Graphic)

  Color color = Color::White();
  std::shared_ptr<Material> material;  // null: the default interface material
  bool raycastTarget = true;

  // Stored values changed directly must be followed by this.
  void SetDirty();
  Color GetColor() const { return color; }
  void SetColor(Color c);

  RectTransform* rectTransform() const;
  Canvas* canvas() const;
  // Alpha of the enclosing canvas groups times colour alpha.
  float InheritedAlpha() const;

  // The vertex list after mesh effects, rebuilt when dirty.
  const VertexList& Mesh();
  virtual const Texture* MainTexture() const { return nullptr; }
  virtual bool AlphaIsCoverage() const { return false; }
  // For raycasts: whether a screen point hits this graphic (after its rectangle test).
  virtual bool IsRaycastLocationValid(Vector2 screenPoint) const { return true; }

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
  // Fills `out` in local space from the rectangle; the base draws a plain quad.
  virtual void PopulateMesh(VertexList& out);
  // The graphic's preferred size changed (new sprite, new text): layouts around it run again.
  void SetLayoutDirty();

 private:
  friend class UiSystem;
  VertexList mesh_;
  bool dirty_ = true;
  std::uint64_t builtRectVersion_ = 0;
  // The mesh in its draw root canvas's space, as the draw items point at it.
  VertexList canvasMesh_;
  std::uint64_t meshVersion_ = 0, spaceMeshVersion_ = ~0ull, spaceTransformVersion_ = ~0ull,
                spaceCanvasVersion_ = ~0ull;
  const Canvas* spaceCanvas_ = nullptr;
  bool queued_ = false;
};

// Adds a quad (two counter-clockwise triangles) to a vertex list.
void AddUiQuad(VertexList& list, const UIVertex& bottomLeft, const UIVertex& topLeft, const UIVertex& topRight,
               const UIVertex& bottomRight);

// A component that changes a graphic's vertices before drawing (shadow, outline, colour effects).
class MeshEffect : public Behaviour {
  ZEFRA_OBJECT(MeshEffect)
  virtual void ModifyMesh(VertexList& mesh) = 0;

 protected:
  // Marks the graphic on this object dirty.
  void SetGraphicDirty();
  void OnActivate() override { SetGraphicDirty(); }
  void OnDeactivate() override { SetGraphicDirty(); }
};

}  // namespace engine
