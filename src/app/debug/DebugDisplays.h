#pragma once
// Small development aids a scene can carry: the frame-time label (FPSDisplay), a line grid
// (Grid), a guide sphere (Gizmo) and a static ring of recent log lines drawn as an overlay
// (cShowDebug). Nothing in the app refers to them. Main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Mesh;
class OverlayPainter;
}  // namespace engine

// The smoothed frame time and rate at the top left, in red: "33.3 ms (30 fps)".
class FPSDisplay : public engine::Behaviour {
  ZEFRA_OBJECT(FPSDisplay)
 public:
  float deltaTime = 0;  // seconds, smoothed
  std::string Text() const;

 protected:
  void OnFrame() override;
  void OnOverlay(engine::OverlayPainter& painter) override;
};

// A square grid of lines, `size` cells a side of `gridSize` each, centred on the object, in the
// plane `face`; built into the object's mesh filter and rebuilt when a setting changes.
class Grid : public engine::Behaviour {
  ZEFRA_OBJECT(Grid)
 public:
  enum class Face : std::int32_t { xy = 0, zx = 1, yz = 2 };
  float gridSize = 1;
  int size = 8;
  engine::Color color = engine::Color::White();
  Face face = Face::xy;
  bool back = true;  // drawn with the sprite shader (both faces), else the text shader
  float preGridSize = 0;
  int preSize = 0;
  engine::Color preColor{1, 0, 0, 1};
  Face preFace = Face::zx;
  bool preBack = true;
  std::shared_ptr<engine::Mesh> mesh;

  std::shared_ptr<engine::Mesh> ReGrid(std::shared_ptr<engine::Mesh> target);
  static std::vector<engine::Vector3> RotationVertices(const std::vector<engine::Vector3>& vertices,
                                                       engine::Vector3 direction);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
};

// A guide sphere around the object, drawn only where guides are drawn (Debug::DrawLine).
class Gizmo : public engine::Behaviour {
  ZEFRA_OBJECT(Gizmo)
 public:
  float gizmoSize = 0.3f;
  engine::Color gizmoColor{1, 0.92f, 0.016f, 1};
  void OnDrawGuides();
};

// The last `iNumLog` lines pushed, oldest first; RenderLog draws them with the newest at `rect`.
struct cShowDebug {
  static inline std::unique_ptr<std::deque<std::string>> logQueue;
  static inline unsigned iNumLog = 20;
  static void Init();
  // Drops the oldest line when full; `console` also writes the line to the log.
  static void PushLog(const std::string& text, bool console);
  static void RenderLog(engine::OverlayPainter& painter, engine::Rect rect, float fontSize = 24);
};
