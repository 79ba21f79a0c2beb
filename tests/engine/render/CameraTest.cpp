// Cameras: the screen mapping, and the order in which cameras and canvases draw a frame.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "support/HeadlessGl.h"
#include "support/TestHost.h"

namespace engine {
namespace {

void ExpectNear(Vector3 a, Vector3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(CameraTest, WorldToScreenAndBackAgree) {
  test::TestHost host;  // a 540 x 960 screen
  host.Start();
  auto object = SceneObject::Create("Camera");
  object->transform().SetPosition({1, 2, -10});
  object->transform().SetRotation(Quaternion::Euler(10, 20, 0));
  Camera& camera = *object->AddComponent<Camera>();
  const Vector3 points[] = {{0, 0, 0}, {3, -1, 5}, {-2, 4, 20}};
  for (bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    camera.orthographic = orthographic;
    for (Vector3 p : points) {
      const Vector3 screen = camera.WorldToScreenPoint(p);
      ExpectNear(camera.ScreenToWorldPoint(screen), p, 1e-3f);
      const Ray ray = camera.ScreenPointToRay(screen.xy());
      const Vector3 toPoint = (p - ray.origin).Normalized();
      EXPECT_NEAR(Vector3::Dot(toPoint, ray.direction), 1.0f, 1e-4f);
    }
    // Straight ahead is the screen's centre, at its distance.
    const Vector3 ahead = object->transform().Position() + object->transform().Forward() * 7;
    ExpectNear(camera.WorldToScreenPoint(ahead), {270, 480, 7}, 1e-2f);
  }
  // The edges: half the orthographic size above the centre is the top; the field of view likewise.
  object->transform().SetPosition({0, 0, 0});
  object->transform().SetRotation(Quaternion::Identity());
  camera.orthographic = true;
  camera.orthographicSize = 5;
  ExpectNear(camera.WorldToScreenPoint({0, 5, 3}), {270, 960, 3}, 1e-2f);
  camera.orthographic = false;
  camera.fieldOfView = 90;
  ExpectNear(camera.WorldToScreenPoint({0, -4, 4}), {270, 0, 4}, 1e-2f);
  camera.rect = {0.5f, 0, 0.5f, 1};  // the right half of the screen
  ExpectNear(camera.WorldToScreenPoint({0, 0, 4}), {405, 480, 4}, 1e-2f);
}

// Hands the render system whatever layers a test puts in it.
class TestLayers : public EngineSystem, public DrawSource {
 public:
  void CollectLayers(std::vector<DrawLayer>& out) override { out.insert(out.end(), layers.begin(), layers.end()); }
  std::vector<DrawLayer> layers;
};
ZEFRA_ENGINE_SYSTEM(TestLayers);
ZEFRA_DRAW_SOURCE(TestLayers);

VertexList Quad(Rect r, float z, Color32 color) {
  VertexList list;
  list.AddQuad({{r.xMin(), r.yMin(), z}, color, {0, 0}}, {{r.xMin(), r.yMax(), z}, color, {0, 1}},
               {{r.xMax(), r.yMax(), z}, color, {1, 1}}, {{r.xMax(), r.yMin(), z}, color, {1, 0}});
  return list;
}

TEST(CameraTest, CamerasDrawByDepthWithTheirCanvasesAndOverlaysLast) {
  test::HeadlessGl gl;
  ZEFRA_REQUIRE_GL(gl);
  test::TestHost host;
  host.Start();
  host.runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);

  // Made first but deeper: it draws after `back`, over the right half only, and does not see layer 3.
  auto frontObject = SceneObject::Create("Front");
  Camera& front = *frontObject->AddComponent<Camera>();
  front.depth = 1;
  front.rect = {0.5f, 0, 0.5f, 1};
  front.backgroundColor = {1, 0, 0, 1};
  front.cullingMask = ~(1 << 3);
  auto backObject = SceneObject::Create("Back");
  Camera& back = *backObject->AddComponent<Camera>();
  back.depth = 0;
  back.orthographic = true;
  back.orthographicSize = 1;
  back.backgroundColor = {0, 0, 1, 1};

  const VertexList everywhere = Quad(Rect::MinMax(-10, -10, 10, 10), 5, {255, 255, 0, 255});
  const VertexList world = Quad(Rect::MinMax(-10, -10, 10, 10), 5, {255, 0, 255, 255});
  const VertexList corner = Quad(Rect::MinMax(0, 0, 16, 8), 0, {0, 255, 0, 255});
  const DrawItem yellow{.mesh = &everywhere}, magenta{.mesh = &world}, green{.mesh = &corner};
  auto& layers = host.runtime().System<TestLayers>()->layers;
  layers.push_back({.space = DrawLayer::Space::Overlay, .items = {&green, 1}});
  layers.push_back({.space = DrawLayer::Space::Camera, .camera = &back, .items = {&yellow, 1}});
  layers.push_back({.space = DrawLayer::Space::World, .layer = 3, .sortingOrder = -1, .items = {&magenta, 1}});

  host.runtime().Draw(64, 32);
  int width = 0, height = 0;
  const auto pixels = host.runtime().ReadPixels(width, height);
  ASSERT_EQ(width, 64);
  ASSERT_EQ(height, 32);
  auto at = [&](int x, int y) {  // from the bottom left
    const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
    return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
  };
  EXPECT_EQ(at(4, 4), (std::array<int, 3>{0, 255, 0}));      // the overlay, over everything
  EXPECT_EQ(at(20, 20), (std::array<int, 3>{255, 255, 0}));  // back's canvas over its world layer
  EXPECT_EQ(at(50, 20), (std::array<int, 3>{255, 0, 0}));    // front cleared over back; layer 3 unseen
}

}  // namespace
}  // namespace engine
