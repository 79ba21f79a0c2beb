/*
 * Base behaviour of drawn interface elements: it keeps a cached mesh and rebuilds it on demand.
 * SetDirty marks the mesh stale and queues the graphic with the UiSystem once; Mesh later rebuilds
 * through PopulateMesh and then lets the MeshEffect components of the same object alter the
 * result. A changed rectangle version also forces a rebuild, without SetDirty. Activation and
 * deactivation tell the canvases and the layout that the set of graphics changed.
 */
#include "engine/ui/Graphic.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace engine {

ZEFRA_TYPE(Graphic, Behaviour) {
  type.Field("color", &Graphic::color)
      .Field("material", &Graphic::material)
      .Field("raycastTarget", &Graphic::raycastTarget)
      .Operation("SetColor", &Graphic::SetColor)
      .Operation("GetColor", &Graphic::GetColor)
      .Operation("SetDirty", &Graphic::SetDirty);
}

ZEFRA_TYPE(MeshEffect, Behaviour) {}

void AddUiQuad(VertexList& list, const UIVertex& bottomLeft, const UIVertex& topLeft, const UIVertex& topRight,
               const UIVertex& bottomRight) {
  // Indices are relative to the vertices already present: with 8 in the list, the two triangles
  // are 8, 9, 10 and 10, 11, 8.
  auto base = static_cast<std::uint32_t>(list.vertices.size());
  list.vertices.push_back(bottomLeft);
  list.vertices.push_back(topLeft);
  list.vertices.push_back(topRight);
  list.vertices.push_back(bottomRight);
  for (std::uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) list.indices.push_back(base + i);
}

void Graphic::SetDirty() {
  // Set even when already queued, because Mesh may have cleared it since. Without a UiSystem
  // queued_ stays false, so a later call can still queue.
  dirty_ = true;
  if (queued_) return;
  if (auto* ui = UiSystem::Current()) {
    queued_ = true;
    ui->GraphicDirty(this);
  }
}

void Graphic::SetLayoutDirty() {
  if (auto* ui = UiSystem::Current())
    if (auto* rect = rectTransform()) ui->LayoutDirty(rect);
}

void Graphic::SetColor(Color c) {
  if (c == color) return;
  color = c;
  SetDirty();
}

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(&transform()); }

// The search includes this object and passes over disabled canvases, so an enabled one further up
// can be found.
Canvas* Graphic::canvas() const {
  for (Transform* t = &transform(); t; t = t->Parent())
    if (auto c = t->sceneObject().GetComponent<Canvas>(); c && c->Enabled()) return c.get();
  return nullptr;
}

float Graphic::InheritedAlpha() const { return CanvasGroup::GroupAlpha(transform()) * color.a; }

const VertexList& Graphic::Mesh() {
  RectTransform* rect = rectTransform();
  // Placement comes first because it can change the rectangle version compared below.
  if (rect) rect->EnsurePlaced();
  if (!dirty_ && (!rect || rect->RectVersion() == builtRectVersion_)) return mesh_;
  // Cleared before building, so a SetDirty made by PopulateMesh or an effect survives for the next
  // call.
  dirty_ = false;
  builtRectVersion_ = rect ? rect->RectVersion() : 0;
  mesh_.Clear();
  PopulateMesh(mesh_);
  // Effects in component order; one that throws is reported and the rest still run.
  for (const auto& component : sceneObject().Components()) {
    auto* effect = dynamic_cast<MeshEffect*>(component.get());
    if (!effect || !effect->IsAlive() || !effect->IsActiveAndEnabled()) continue;
    try {
      // Each effect works on the output of the one before; one that throws leaves the changes it
      // had already made.
      effect->ModifyMesh(mesh_);
    } catch (const std::exception& e) {
      Log::Exception(effect->Path(), e.what());
    }
  }
  ++meshVersion_;
  return mesh_;
}

void Graphic::PopulateMesh(VertexList& out) {
  RectTransform* rect = rectTransform();
  if (!rect) return;
  Rect r = rect->GetRect();
  Color32 c = Color32::From(color);
  AddUiQuad(out, {{r.xMin(), r.yMin(), 0}, c, {0, 0}}, {{r.xMin(), r.yMax(), 0}, c, {0, 1}},
            {{r.xMax(), r.yMax(), 0}, c, {1, 1}}, {{r.xMax(), r.yMin(), 0}, c, {1, 0}});
}

void Graphic::OnActivate() {
  if (auto* rect = rectTransform()) rect->EnsurePlaced();
  SetDirty();
  if (auto* ui = UiSystem::Current()) {
    if (Canvas* c = canvas()) ui->CanvasDirty(c);
  }
  SetLayoutDirty();
}

void Graphic::OnDeactivate() {
  if (auto* ui = UiSystem::Current()) {
    // The whole set: this graphic may already have left the canvas it was collected into.
    ui->AllCanvasesDirty();
  }
  SetLayoutDirty();
}

// For effects whose settings changed: the graphic beside them must rebuild before ModifyMesh runs
// again. Without a Graphic on the object nothing happens.
void MeshEffect::SetGraphicDirty() {
  if (auto graphic = sceneObject().GetComponent<Graphic>()) graphic->SetDirty();
}

}  // namespace engine
