/*
 * Turns the state of canvases and graphics into lists of draw items. Components report changes
 * through the small methods, which only set flags or queue pointers; the work waits for the Layout
 * and BeforeDraw phases. Layout places the root canvases and then runs the layouts. PrepareDraw
 * builds the queued meshes, flushes the atlas, orders the canvases, collects items where flagged
 * and moves meshes into canvas space, and each step relies on the one before. Version numbers kept
 * on canvases and graphics let unchanged ones be skipped.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Text.h"

namespace engine {

ZEFRA_ENGINE_SYSTEM(UiSystem);
ZEFRA_DRAW_SOURCE(UiSystem);

namespace {

// The instance constructed last. The destructor clears it only if it still points to itself, so
// destroying an older system leaves a newer one in place.
UiSystem* current = nullptr;

template <class T>
T* Enabled(const SceneObject& object) {
  auto c = object.GetComponent<T>();
  return c && c->Enabled() ? c.get() : nullptr;
}

// The matrix is compared bit by bit, so 0 and -0 count as different; the cost is just one extra
// placement. Depth is left out because PrepareDraw reads it anew when it sorts.
bool SameView(const CanvasCameraView& a, const CanvasCameraView& b) {
  return std::memcmp(a.viewProjection.m, b.viewProjection.m, sizeof a.viewProjection.m) == 0 &&
         a.position == b.position && a.rotation == b.rotation;
}

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  // Rectangles that don't meet give an empty result, not a negative size: x ranges 0..10 and
  // 20..30 give x0 = 20 and x1 = 10, and x1 is raised to 20 for a width of 0.
  if (x1 < x0) x1 = x0;
  if (y1 < y0) y1 = y0;
  return Rect::MinMax(x0, y0, x1, y1);
}

// What a node hands down to its children. Visit takes it by value, so a change made in one branch
// never reaches a sibling.
struct CollectState {
  float alpha = 1;
  bool clip = false;
  Rect clipRect;
  int stencil = 0;
};

}  // namespace

struct UiSystem::Impl {
  // Raw pointers, not owned: a canvas must be taken out with RemoveCanvas before it dies.
  std::vector<Canvas*> canvases;
  // May hold a removed canvas until PrepareDraw refills it, so read it only after PrepareDraw has
  // run.
  std::vector<Canvas*> drawOrder;
  bool orderDirty = true;
  // References, since a graphic may be destroyed while it waits; PrepareDraw skips those that have
  // become null.
  std::vector<Ref<Graphic>> dirtyGraphics, rebuilding;
  std::vector<Text*> texts;
  LayoutSystem layout;
  std::unique_ptr<GlyphAtlas> atlas;
  // The atlas generation the texts were last marked for; a difference means their glyph positions
  // are out of date.
  std::uint64_t atlasGeneration = 0;
  // No real screen measures -1, so the first placement counts as a screen change.
  int screenWidth = -1, screenHeight = -1;

  // Walks depth first, and the order of the items it appends is the drawing order: a parent before
  // its children, and a mask's closing item after all of them.
  void Visit(Canvas& root, Transform& node, CollectState state, bool isRoot, const Matrix4x4& model);
};

UiSystem::UiSystem() : impl_(std::make_unique<Impl>()) { current = this; }

UiSystem::~UiSystem() {
  if (current == this) current = nullptr;
}

UiSystem* UiSystem::Current() { return current; }

void UiSystem::Shutdown() {
  impl_->canvases.clear();
  impl_->drawOrder.clear();
  impl_->dirtyGraphics.clear();
  impl_->texts.clear();
}

GlyphAtlas& UiSystem::Atlas() {
  // Created on first use, so an interface that never asks for glyphs has no atlas; other methods
  // must test the pointer. Recording the generation here keeps a new atlas from marking every text
  // dirty.
  if (!impl_->atlas) {
    GlyphRasterizer* glyphs = Runtime::Exists() ? Runtime::Current().platform().glyphs : nullptr;
    impl_->atlas = std::make_unique<GlyphAtlas>(glyphs);
    impl_->atlasGeneration = impl_->atlas->Generation();
  }
  return *impl_->atlas;
}

void UiSystem::Frame(FramePhase phase) {
  if (phase == FramePhase::Layout) UpdateLayout();
  if (phase == FramePhase::BeforeDraw) PrepareDraw();
}

// ---- Reports -------------------------------------------------------------------------------------

void UiSystem::AddCanvas(Canvas* canvas) {
  // Adding a canvas twice keeps one entry, but the draw order is still worked out again.
  if (std::find(impl_->canvases.begin(), impl_->canvases.end(), canvas) == impl_->canvases.end())
    impl_->canvases.push_back(canvas);
  impl_->orderDirty = true;
}

void UiSystem::RemoveCanvas(Canvas* canvas) {
  auto& list = impl_->canvases;
  list.erase(std::remove(list.begin(), list.end(), canvas), list.end());
  impl_->orderDirty = true;
}

// Duplicates are not filtered here. PrepareDraw clears the graphic's queued_ flag when it takes
// the entry.
void UiSystem::GraphicDirty(Graphic* graphic) { impl_->dirtyGraphics.emplace_back(graphic); }

void UiSystem::CanvasDirty(Canvas* canvas) {
  if (!canvas) return;
  canvas->graphicsDirty_ = true;
  // Items are stored on the draw root, so that is the canvas that must collect again, even when
  // the change was in a nested one.
  canvas->DrawRoot()->itemsDirty_ = true;
}

void UiSystem::AllCanvasesDirty() {
  for (Canvas* c : impl_->canvases) c->graphicsDirty_ = c->itemsDirty_ = true;
  impl_->orderDirty = true;
}

void UiSystem::LayoutDirty(RectTransform* rect) { impl_->layout.MarkDirty(rect); }

void UiSystem::AddText(Text* text) { impl_->texts.push_back(text); }

void UiSystem::RemoveText(Text* text) {
  auto& list = impl_->texts;
  // The last entry fills the gap, which is fine because the order of the texts has no meaning. An
  // unknown text is ignored.
  if (auto it = std::find(list.begin(), list.end(), text); it != list.end()) {
    *it = list.back();
    list.pop_back();
  }
}

// ---- Layout --------------------------------------------------------------------------------------

void UiSystem::UpdateLayout() {
  // Placement comes first, so layouts it marks dirty are already queued when Run starts.
  PlaceRootCanvases(false);
  counters_.layoutsRun = impl_->layout.Run();
}

void UiSystem::PlaceRootCanvases(bool force) {
  int w = Screen::Width(), h = Screen::Height();
  bool screenChanged = force || w != impl_->screenWidth || h != impl_->screenHeight;
  // Stored before the loop; the comparison result is kept in screenChanged so that every canvas
  // sees the same change.
  impl_->screenWidth = w;
  impl_->screenHeight = h;
  for (Canvas* canvas : impl_->canvases) {
    if (!canvas->IsRootCanvas() || canvas->renderMode == Canvas::RenderMode::World) continue;
    float scale = 1;
    if (auto* scaler = Enabled<CanvasScaler>(canvas->sceneObject())) {
      if (scaler->scaleMode == CanvasScaler::ScaleMode::ConstantPixelSize) {
        scale = scaler->scaleFactor;
      } else if (w > 0 && h > 0 && scaler->referenceResolution.x > 0 && scaler->referenceResolution.y > 0) {
        // A logarithmic blend, so that halving one side and doubling the other balances out.
        float logWidth = std::log2(w / scaler->referenceResolution.x);
        float logHeight = std::log2(h / scaler->referenceResolution.y);
        float t = Mathf::Clamp01(scaler->matchWidthOrHeight);
        // With a reference of 1000x500, a screen of 2000x250 gives logs of 1 and -1. Matching 0
        // scales by 2, matching 1 by 0.5, and 0.5 gives exp2(0) = 1. A zero size skips this
        // branch, as its logarithm would be infinite, and leaves the scale at 1.
        scale = std::exp2(logWidth + (logHeight - logWidth) * t);
      }
    }
    auto* rect = dynamic_cast<RectTransform*>(&canvas->transform());
    bool moved = false;
    if (canvas->renderMode == Canvas::RenderMode::Camera) {
      CanvasCameraView view;
      bool has = canvas->CameraView(view);
      // Gaining or losing the camera view counts as a move too; two missing views are not
      // compared.
      if (has != canvas->hadView_ || (has && !SameView(view, canvas->lastView_))) moved = true;
      canvas->hadView_ = has;
      canvas->lastView_ = view;
    }
    // A factor of zero or less is ignored and the old one stays. Recalculate serves the case where
    // the factor holds but the screen or view has changed.
    if (scale > 0 && scale != canvas->ScaleFactor()) {
      canvas->SetScaleFactor(scale);
    } else if ((screenChanged || moved) && rect) {
      rect->Recalculate();
    }
  }
}

// ---- Drawing -------------------------------------------------------------------------------------

void UiSystem::Impl::Visit(Canvas& root, Transform& node, CollectState state, bool isRoot, const Matrix4x4& model) {
  SceneObject& object = node.sceneObject();
  if (!object.ActiveInHierarchy()) return;
  // A nested canvas with its own sorting has its own entry in drawOrder; walking into it here
  // would draw it twice. The root is exempt because it may be such a canvas itself.
  if (!isRoot)
    if (auto* nested = Enabled<Canvas>(object); nested && nested->overrideSorting) return;  // draws on its own
  if (auto* group = Enabled<CanvasGroup>(object))
    state.alpha = group->ignoreParentGroups ? group->Alpha() : state.alpha * group->Alpha();
  if (auto* clip = Enabled<RectMask2D>(object)) {
    Rect r = clip->ScreenRect();
    state.clipRect = state.clip ? Intersect(state.clipRect, r) : r;
    state.clip = true;
    // PrepareDraw compares this version later, since clipRect is copied into the items and would
    // go stale when the mask moves.
    root.clipSources_.emplace_back(Ref<Transform>(&node), node.Version());
  }
  Graphic* graphic = Enabled<Graphic>(object);
  // A mask without an enabled graphic has no shape to write to the stencil, so it has no effect.
  Mask* mask = graphic ? Enabled<Mask>(object) : nullptr;
  auto item = [&](DrawItem::StencilOp op, int ref, bool colour) {
    DrawItem d;
    // A pointer, so a rebuilt mesh needs no new collection. Its vertices are in canvas space,
    // which is why the model matrix is the canvas's and not the graphic's.
    d.mesh = &graphic->canvasMesh_;
    d.texture = graphic->MainTexture();
    d.material = graphic->material.get();
    d.model = model;
    d.tint = {1, 1, 1, state.alpha};
    d.clip = state.clip;
    d.clipRect = state.clipRect;
    d.stencilRef = ref;
    d.stencilOp = op;
    d.alphaIsCoverage = graphic->AlphaIsCoverage();
    d.colorWrite = colour;
    root.items_.push_back(d);
    root.itemGraphics_.push_back(graphic);
  };
  // For an outermost mask, its graphic increments with reference 0, the children draw with
  // reference 1, and the closing item decrements with reference 1, so later siblings find the
  // stencil as it was.
  if (graphic) {
    if (mask)
      item(DrawItem::StencilOp::Increment, state.stencil, mask->showMaskGraphic);
    else
      item(DrawItem::StencilOp::None, state.stencil, true);
  }
  CollectState inner = state;
  if (mask) ++inner.stencil;
  for (Transform* child : node.Children()) Visit(root, *child, inner, false, model);
  if (mask) item(DrawItem::StencilOp::Decrement, inner.stencil, false);
}

void UiSystem::CollectCanvas(Canvas& root) {
  root.items_.clear();
  root.itemGraphics_.clear();
  root.clipSources_.clear();
  CollectState state;
  // The walk starts at the root, so groups above it are multiplied in here. It asks the parent,
  // because Visit applies the root's own group and would otherwise count it twice.
  if (Transform* parent = root.transform().Parent()) state.alpha = CanvasGroup::GroupAlpha(*parent);
  impl_->Visit(root, root.transform(), state, true, root.transform().LocalToWorld());
  root.itemsDirty_ = false;
  root.placedVersion_ = root.transform().Version();
  ++counters_.canvasesCollected;
}

void UiSystem::RefreshCanvasSpace(Canvas& root) {
  std::uint64_t canvasVersion = root.transform().Version();
  bool canvasMoved = canvasVersion != root.placedVersion_;
  if (canvasMoved) {
    const Matrix4x4& model = root.transform().LocalToWorld();
    for (DrawItem& d : root.items_) d.model = model;
    root.placedVersion_ = canvasVersion;
  }
  bool haveInverse = false;
  Matrix4x4 worldToCanvas;
  for (Graphic* g : root.itemGraphics_) {
    // Must come before the check below, which reads the mesh version. It also covers graphics that
    // were collected without passing through the queue.
    if (g->mesh_.vertices.empty() || g->dirty_) g->Mesh();
    std::uint64_t version = g->transform().Version();
    // The canvas pointer is part of the check because two canvases can have equal version numbers.
    // A masking graphic is listed twice, and its second entry stops here.
    if (g->spaceMeshVersion_ == g->meshVersion_ && g->spaceTransformVersion_ == version &&
        g->spaceCanvasVersion_ == canvasVersion && g->spaceCanvas_ == &root)
      continue;
    if (!haveInverse) {
      worldToCanvas = root.transform().WorldToLocal();
      haveInverse = true;
    }
    // With no rotation or scale, a graphic at world x 130 on a canvas at 100 gets its origin at
    // 30; the item's model matrix adds the 100 back.
    Matrix4x4 toCanvas = worldToCanvas * g->transform().LocalToWorld();
    const VertexList& local = g->mesh_;
    VertexList& out = g->canvasMesh_;
    out.vertices.resize(local.vertices.size());
    for (std::size_t i = 0; i < local.vertices.size(); ++i) {
      out.vertices[i] = local.vertices[i];
      out.vertices[i].position = toCanvas.MultiplyPoint3x4(local.vertices[i].position);
    }
    out.indices.assign(local.indices.begin(), local.indices.end());
    g->spaceMeshVersion_ = g->meshVersion_;
    g->spaceTransformVersion_ = version;
    g->spaceCanvasVersion_ = canvasVersion;
    g->spaceCanvas_ = &root;
  }
}

void UiSystem::PrepareDraw() {
  counters_.meshesRebuilt = 0;
  counters_.canvasesCollected = 0;
  Impl& m = *impl_;

  // A grown or restarted atlas moved glyphs: every text builds again.
  for (int round = 0; round < 2; ++round) {
    // Marking comes before the swap so that texts queued by it build in this round. A second round
    // handles an atlas that changed during the first; a change in the second is left for the next
    // call, which bounds the work.
    if (m.atlas && m.atlas->Generation() != m.atlasGeneration) {
      m.atlasGeneration = m.atlas->Generation();
      for (Text* t : m.texts) t->SetDirty();
    }
    // Graphics reported while meshes are being built land in the other list, so the loop never
    // walks a vector that is growing.
    m.rebuilding.swap(m.dirtyGraphics);
    m.dirtyGraphics.clear();
    for (const Ref<Graphic>& ref : m.rebuilding) {
      Graphic* g = ref.get();
      if (!g) continue;
      // Cleared before the enabled test, so that a disabled graphic can be queued again later.
      g->queued_ = false;
      if (!g->IsActiveAndEnabled()) continue;
      g->Mesh();
      ++counters_.meshesRebuilt;
    }
    m.rebuilding.clear();
    if (!m.atlas || m.atlas->Generation() == m.atlasGeneration) break;
  }
  if (m.atlas) m.atlas->Flush();

  if (m.orderDirty) {
    m.drawOrder.clear();
    // A nested canvas without its own sorting is left out: its items are already in its draw
    // root's list.
    for (Canvas* c : m.canvases)
      if (c->IsActiveAndEnabled() && (c->overrideSorting || c->IsRootCanvas())) m.drawOrder.push_back(c);
    m.orderDirty = false;
  }
  // Sorted every frame (fields may change directly): cameras' canvases by camera depth, then
  // overlays; each by sorting order. Insertion sort keeps it allocation-free and stable.
  auto key = [](Canvas* c) {
    CanvasCameraView view;
    bool camera = c->RootCanvas()->CameraView(view);
    // Depth is compared first: a camera canvas at depth 0 with order 5 comes before an overlay
    // with order 1, because 0 is less than 1e30.
    return std::pair<float, int>{camera ? view.depth : 1e30f, c->EffectiveSortingOrder()};
  };
  for (std::size_t i = 1; i < m.drawOrder.size(); ++i)
    for (std::size_t j = i; j > 0 && key(m.drawOrder[j]) < key(m.drawOrder[j - 1]); --j)
      std::swap(m.drawOrder[j], m.drawOrder[j - 1]);

  for (Canvas* c : m.drawOrder) {
    // A rect mask that moved changes the clip of what lies under it.
    for (const auto& [source, version] : c->clipSources_)
      if (!source || source->Version() != version) c->itemsDirty_ = true;
    // Collecting fills itemGraphics_, which RefreshCanvasSpace then walks, so the two can't change
    // places.
    if (c->itemsDirty_) CollectCanvas(*c);
    RefreshCanvasSpace(*c);
  }
  // Items are kept from one collection to the next, but a graphic's texture and material may be
  // replaced meanwhile (the glyph atlas grows or starts again under every text, an image takes a new
  // sprite) and the old ones freed: the renderer is handed those the graphics hold now, read once
  // every mesh is built, since building a text may grow the atlas.
  for (Canvas* c : m.drawOrder)
    for (std::size_t i = 0; i < c->items_.size(); ++i) {
      // Both lists are filled together in Visit, so one index serves both; they must stay the same
      // length.
      const Graphic* g = c->itemGraphics_[i];
      c->items_[i].texture = g->MainTexture();
      c->items_[i].material = g->material.get();
    }
}

const std::vector<DrawItem>& UiSystem::ItemsOf(Canvas& canvas) { return canvas.DrawRoot()->items_; }

void UiSystem::CollectLayers(std::vector<DrawLayer>& out) {
  PrepareDraw();
  for (Canvas* c : impl_->drawOrder) {
    if (c->items_.empty()) continue;
    Canvas* root = c->RootCanvas();
    DrawLayer layer;
    CanvasCameraView view;
    // A world canvas draws with every camera that sees its layer; a camera canvas in its camera's
    // pass, and as an overlay while that camera is missing or off (its items are then in screen
    // pixels, see Canvas::PlaceRootTransform).
    if (root->renderMode == Canvas::RenderMode::World) {
      // Space, camera and layer come from the root canvas, while the sorting order and items come
      // from the canvas being drawn.
      layer.space = DrawLayer::Space::World;
    } else if (root->renderMode == Canvas::RenderMode::Camera && root->CameraView(view)) {
      layer.space = DrawLayer::Space::Camera;
      layer.camera = root->worldCamera.get();
      layer.distance = root->planeDistance;
    }
    layer.layer = root->sceneObject().layer;
    layer.sortingOrder = c->EffectiveSortingOrder();
    layer.items = c->items_;
    out.push_back(layer);
  }
}

}  // namespace engine
