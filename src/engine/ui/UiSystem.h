#pragma once
// The interface engine system. It owns the interface's per-frame work and nothing runs that has not
// been asked for:
//   FramePhase::Layout      screen or scaler change -> root canvases re-placed; queued layouts run.
//   FramePhase::BeforeDraw  queued graphics rebuild their meshes; canvases whose contents changed
//                           collect their draw items again (hierarchy order, group tint, clip, stencil).
//   drawing                 every canvas's items go to the render system as a draw layer: a camera
//                           canvas in its camera's pass (after the scene content that camera
//                           sees, so a deeper camera's meshes cover it), a world canvas with every
//                           camera that sees its layer, an overlay canvas over all cameras.
// Components report changes here (a graphic became dirty, a canvas's contents changed, a layout input
// changed); an idle frame only compares a few version numbers and allocates nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"

namespace engine {

class Canvas;
class Graphic;
class RectTransform;
class Text;
class GlyphAtlas;
class LayoutSystem;

class UiSystem : public EngineSystem, public DrawSource {
 public:
  UiSystem();
  ~UiSystem() override;

  // The running runtime's interface system; null when there is none.
  static UiSystem* Current();

  void Frame(FramePhase phase) override;
  // The render system's call at the start of a drawn frame: brings the draw lists up to date and
  // gives each drawn canvas as a layer.
  void CollectLayers(std::vector<DrawLayer>& out) override;
  void Shutdown() override;

  // Runs what the Layout phase would run now (the event system calls it before raycasts so that a
  // rectangle changed earlier in the frame is hit where it is drawn).
  void UpdateLayout();
  // Brings every mesh and draw list up to date (the BeforeDraw phase; CollectLayers calls it too).
  void PrepareDraw();

  // The items a canvas hands to the renderer (for a nested canvas drawn inline: its draw root's).
  const std::vector<DrawItem>& ItemsOf(Canvas& canvas);

  GlyphAtlas& Atlas();

  // What the last PrepareDraw and UpdateLayout did; tests use it to see that an idle frame is idle.
  struct Counters {
    int meshesRebuilt = 0;
    int canvasesCollected = 0;
    int layoutsRun = 0;
  };
  const Counters& LastFrame() const { return counters_; }

  // ---- Reports from components -------------------------------------------------------------------
  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);
  void GraphicDirty(Graphic* graphic);
  // The canvas's set of graphics, their order, masks, clips or group alphas changed.
  void CanvasDirty(Canvas* canvas);
  // Every canvas (a hierarchy change whose old place is unknown).
  void AllCanvasesDirty();
  // A layout input of the rectangle changed (its preferred size, its children, its controller).
  void LayoutDirty(RectTransform* rect);
  void AddText(Text* text);
  void RemoveText(Text* text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Counters counters_;
  void PlaceRootCanvases(bool force);
  void CollectCanvas(Canvas& drawRoot);
  void RefreshCanvasSpace(Canvas& drawRoot);
};

}  // namespace engine
