/*
 * Runs small development displays from engine callbacks. FPSDisplay smooths the frame time in
 * OnFrame and prints it in OnOverlay, while Gizmo recomputes its lines at each OnDrawGuides and
 * keeps nothing between calls. Grid builds a line mesh on its first frame, then compares its
 * settings each frame with the pre copies ReGrid left behind, and rebuilds on a difference.
 * cShowDebug is static: PushLog fills one queue shared by its callers, and RenderLog draws that
 * queue with the painter it is given.
 */
#include "app/debug/DebugDisplays.h"

#include <cmath>

#include "app/frame/Debug.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Overlay.h"

ZEFRA_TYPE(FPSDisplay, engine::Behaviour) { type.Field("deltaTime", &FPSDisplay::deltaTime); }

namespace engine {
template <>
struct EnumNames<Grid::Face> {
  // The numbers must stay equal to the enumerator values of Grid::Face.
  static constexpr EnumName list[] = {{"xy", 0}, {"zx", 1}, {"yz", 2}};
  static constexpr std::span<const EnumName> names{list};
};
}  // namespace engine

ZEFRA_TYPE(Grid, engine::Behaviour) {
  type.Field("gridSize", &Grid::gridSize)
      .Field("size", &Grid::size)
      .Field("color", &Grid::color)
      .Field("face", &Grid::face)
      .Field("back", &Grid::back);
}

ZEFRA_TYPE(Gizmo, engine::Behaviour) {
  type.Field("gizmoSize", &Gizmo::gizmoSize)
      .Field("gizmoColor", &Gizmo::gizmoColor)
      .Operation("OnDrawGuides", &Gizmo::OnDrawGuides);
}

// ---- FPSDisplay -------------------------------------------------------------------------------------

std::string FPSDisplay::Text() const {
  // A zero time, as before the first frame, gives 0 fps instead of a division by zero. At 0.02 s
  // the text is "20.0 ms (50 fps)".
  const float fps = deltaTime > 0 ? 1.0f / deltaTime : 0.0f;
  return fmt::format("{:.1f} ms ({:.0f} fps)", deltaTime * 1000.0f, fps);
}

// Moves a tenth of the way to the newest frame time, so a single slow frame barely shows. Starting
// from 0 with steady 0.02 s frames, the value goes 0.002, 0.0038, and reaches about 90% of the
// real time after 22 frames.
void FPSDisplay::OnFrame() { deltaTime += (engine::Time::UnscaledDeltaTime() - deltaTime) * 0.1f; }

void FPSDisplay::OnOverlay(engine::OverlayPainter& painter) {
  // Two percent of the height in whole pixels: 1080 gives 21. It serves as both the strip's height
  // and the font size.
  const int h = painter.ScreenHeight() * 2 / 100;
  // Screen pixels start at the bottom left: the top strip of the screen.
  painter.Label({0, static_cast<float>(painter.ScreenHeight() - h), static_cast<float>(painter.ScreenWidth()),
                 static_cast<float>(h)},
                Text(), {.color = {1, 0, 0, 1}, .fontSize = static_cast<float>(h), .bold = true});
}

// ---- Grid --------------------------------------------------------------------------------------------

namespace {

// Gives the normal of the plane: zx faces up, yz faces right, and xy, the default, faces forward
// and so needs no rotation.
engine::Vector3 FaceDirection(Grid::Face face) {
  switch (face) {
    case Grid::Face::zx:
      return engine::Vector3::Up();
    case Grid::Face::yz:
      return engine::Vector3::Right();
    default:
      return engine::Vector3::Forward();
  }
}

}  // namespace

std::vector<engine::Vector3> Grid::RotationVertices(const std::vector<engine::Vector3>& vertices,
                                                    engine::Vector3 direction) {
  // The rotation that turns +z to `direction` (up and right have no unique look rotation with up as
  // the up vector; these are the quarter turns that carry +z there).
  engine::Quaternion rotation = engine::Quaternion::Identity();
  if (direction == engine::Vector3::Up())
    rotation = engine::Quaternion::Euler({-90, 0, 0});
  else if (direction == engine::Vector3::Right())
    rotation = engine::Quaternion::Euler({0, 90, 0});
  else if (!(direction == engine::Vector3::Forward()))
    rotation = engine::Quaternion::LookRotation(direction);
  std::vector<engine::Vector3> out;
  out.reserve(vertices.size());
  for (const auto& v : vertices) out.push_back(rotation * v);
  return out;
}

std::shared_ptr<engine::Mesh> Grid::ReGrid(std::shared_ptr<engine::Mesh> target) {
  if (!target) target = std::make_shared<engine::Mesh>();
  // The renderer is optional; the mesh is built without one too. Each rebuild hands the renderer a
  // new material, because `back` may have changed the shader.
  if (auto renderer = GetComponent<engine::MeshRenderer>()) {
    auto material = std::make_shared<engine::Material>();
    material->shader = back ? "Sprites/Default" : "UI/Text";
    renderer->SetSharedMaterial(material);
  }
  target->Clear();
  const float w = gridSize * static_cast<float>(size) * 2;
  // A quarter of w is half the grid's side, which centres the grid on the origin. With gridSize 1
  // and size 8, w is 16 and the corners are -4 and 4.
  const engine::Vector2 s{-w / 4, -w / 4}, e{w / 4, w / 4};
  std::vector<engine::Vector3> vertices;
  // Runs to `size` inclusive, since n cells need n + 1 lines each way. Size 8 gives 9 passes of 4
  // vertices: 36 vertices, or 18 lines.
  for (int k = 0; k <= size; ++k) {
    const float t = static_cast<float>(k) * gridSize;
    vertices.push_back({s.x + t, s.y, 0});
    vertices.push_back({s.x + t, e.y, 0});
    vertices.push_back({s.x, e.y - t, 0});
    vertices.push_back({e.x, e.y - t, 0});
  }
  target->vertices = RotationVertices(vertices, FaceDirection(face));
  target->uv.assign(target->vertices.size(), engine::Vector2{0, 0});
  target->colors.assign(target->vertices.size(), engine::Color32::From(color));
  engine::SubMesh lines;
  lines.topology = engine::MeshTopology::Lines;
  // Vertices were pushed as line ends in pairs, so plain ascending indices join 0-1, 2-3 and so
  // on.
  for (std::uint32_t i = 0; i < target->vertices.size(); ++i) lines.indices.push_back(i);
  target->subMeshes = {std::move(lines)};
  target->RecalculateBounds();
  target->MarkChanged();
  // These copies are what OnFrame compares with; a setting left out here would cause a rebuild
  // every frame once it changed.
  preGridSize = gridSize;
  preSize = size;
  preColor = color;
  preFace = face;
  preBack = back;
  return target;
}

void Grid::OnFirstFrame() {
  mesh = std::make_shared<engine::Mesh>();
  auto filter = GetComponent<engine::MeshFilter>();
  // The filter shares this mesh object, and later rebuilds refill it in place, so the filter need
  // not be set again.
  if (filter) filter->sharedMesh = mesh;
  ReGrid(mesh);
}

void Grid::OnFrame() {
  if (gridSize == preGridSize && size == preSize && color == preColor && face == preFace && back == preBack) return;
  // Negative values are corrected before ReGrid so that its pre copies hold the corrected ones and
  // the next frame sees no change. A size of -3 becomes 1; a size of 0 is kept and puts all four
  // vertices at the centre.
  if (gridSize < 0) gridSize = 0.000001f;
  if (size < 0) size = 1;
  mesh = ReGrid(mesh);
}

// ---- Gizmo -----------------------------------------------------------------------------------------------

void Gizmo::OnDrawGuides() {
  // Three great circles of 24 segments.
  constexpr int kSegments = 24;
  const engine::Vector3 centre = transform().Position();
  for (int axis = 0; axis < 3; ++axis) {
    for (int i = 0; i < kSegments; ++i) {
      auto point = [&](int n) {
        // Each step is 15 degrees; for i = 23 the end point is n = 24, a full turn, which closes
        // the circle.
        const float a = static_cast<float>(n) * 6.2831853f / kSegments;
        const float c = std::cos(a) * gizmoSize, s = std::sin(a) * gizmoSize;
        engine::Vector3 p = axis == 0   ? engine::Vector3{0, c, s}
                            : axis == 1 ? engine::Vector3{c, 0, s}
                                        : engine::Vector3{c, s, 0};
        return centre + p;
      };
      Debug::DrawLine(point(i), point(i + 1), gizmoColor);
    }
  }
}

// ---- cShowDebug -----------------------------------------------------------------------------------------

void cShowDebug::Init() {
  // Also discards lines already held and sets the limit back to 20, so a different iNumLog has to
  // be set after this call. PushLog calls it when there is no queue yet.
  logQueue = std::make_unique<std::deque<std::string>>();
  iNumLog = 20;
}

void cShowDebug::PushLog(const std::string& text, bool console) {
  if (!logQueue) Init();
  while (!logQueue->empty() && logQueue->size() >= iNumLog) logQueue->pop_front();
  logQueue->push_back(text);
  if (console) Debug::Log(text);
}

void cShowDebug::RenderLog(engine::OverlayPainter& painter, engine::Rect rect, float fontSize) {
  if (!logQueue || logQueue->empty()) return;
  // The painter's background colour is shared with whatever draws next, so it is put back at the
  // end.
  const engine::Color previous = painter.backgroundColor;
  painter.backgroundColor = engine::Color{0, 0, 0, 0.5f};
  const engine::OverlayTextStyle style{
      .color = {0, 1, 0, 1}, .fontSize = fontSize, .background = engine::Color::White()};
  // Screen pixels grow upwards: the oldest line is the lowest, the newest sits at `rect`.
  const auto count = static_cast<float>(logQueue->size());
  // With three lines, a height of 30 and rect.y of 100, the lines are drawn at 40, 70 and 100,
  // oldest first.
  float row = count - 1;
  for (const auto& line : *logQueue) {
    engine::Rect r = rect;
    r.y -= row * rect.height;
    painter.Label(r, line, style);
    row -= 1;
  }
  painter.backgroundColor = previous;
}
