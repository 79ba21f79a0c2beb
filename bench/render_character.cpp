// A skinned character of 20,000 triangles with 48 blend shapes (a face shape and a vowel moving each
// frame, a bone turning) under a full interface of 60 pictures, drawn at 540 x 960 with a toon
// material and its outline on the headless context. Prints `name value` lines: per mode (plain, with
// its edges smoothed, and 4x multisampled) the drawing of a frame up to glFinish as p50, p99 and worst, its CPU part,
// and the read-back of the finished frame on its own.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/HeadlessGl.h"
#include "support/TestHost.h"

using namespace engine;

namespace {

// A body of revolution: rings up a 1 m height, each ring's vertices bound to the two nearest of
// `bones` stacked bones; each shape pushes one band of rings outwards.
std::shared_ptr<Mesh> Character(int rings, int segments, int bones, int shapes) {
  auto mesh = std::make_shared<Mesh>();
  for (int r = 0; r <= rings; ++r) {
    const float t = static_cast<float>(r) / rings;
    const float radius = 0.12f + 0.1f * std::sin(t * kPi * 3) * std::sin(t * kPi);
    for (int s = 0; s < segments; ++s) {
      const float a = static_cast<float>(s) / segments * 2 * kPi;
      mesh->vertices.push_back({std::cos(a) * radius, t, std::sin(a) * radius});
      const float b = t * (bones - 1);
      const int lo = std::min(bones - 2, static_cast<int>(b));
      BoneWeight w;
      w.bones[0] = static_cast<std::uint16_t>(lo);
      w.bones[1] = static_cast<std::uint16_t>(lo + 1);
      w.weights[1] = std::clamp(b - lo, 0.0f, 1.0f);
      w.weights[0] = 1 - w.weights[1];
      mesh->boneWeights.push_back(w);
    }
  }
  SubMesh sub;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const auto i = static_cast<std::uint32_t>(r * segments + s);
      const auto j = static_cast<std::uint32_t>(r * segments + (s + 1) % segments);
      const auto k = i + static_cast<std::uint32_t>(segments), l = j + static_cast<std::uint32_t>(segments);
      sub.indices.insert(sub.indices.end(), {i, k, j, j, k, l});
    }
  mesh->subMeshes.push_back(sub);
  mesh->RecalculateNormals();
  for (int b = 0; b < bones; ++b) {
    const float y = static_cast<float>(b) / (bones - 1);
    mesh->bindposes.push_back(Matrix4x4::TRS({0, -y, 0}, Quaternion::Identity(), Vector3::One()));
  }
  const std::size_t n = mesh->vertices.size();
  for (int k = 0; k < shapes; ++k) {
    BlendShape shape;
    shape.name = "BS.shape" + std::to_string(k);
    shape.deltaPositions.assign(n, Vector3{});
    const int band = rings / shapes + 1, first = k * rings / shapes;
    for (int r = first; r < std::min(rings + 1, first + band); ++r)
      for (int s = 0; s < segments; ++s) {
        const std::size_t v = static_cast<std::size_t>(r * segments + s);
        shape.deltaPositions[v] = mesh->normals[v] * 0.02f;
      }
    mesh->blendShapes.push_back(std::move(shape));
  }
  mesh->RecalculateBounds();
  return mesh;
}

// Remembers the draw calls of the frame before, read from the renderer during each drawn frame.
int lastDrawCalls = 0;
struct DrawCallProbe : EngineSystem {
  void Draw(Renderer& renderer) override { lastDrawCalls = renderer.DrawCalls(); }
  int DrawOrder() const override { return 1 << 30; }
};
ZEFRA_ENGINE_SYSTEM(DrawCallProbe);

}  // namespace

int main() {
  test::HeadlessGl gl;
  if (!gl.Available()) {
    std::fprintf(stderr, "no headless OpenGL: %s\n", gl.Problem().c_str());
    return 1;
  }
  test::TestHost host;
  host.Start();
  host.runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);
  constexpr int kWidth = 540, kHeight = 960;

  auto cameraObject = SceneObject::Create("Main Camera");
  cameraObject->tag = "MainCamera";
  auto camera = cameraObject->AddComponent<Camera>();
  camera->fieldOfView = 30;
  cameraObject->transform().SetPosition({0, 0.6f, -2.2f});

  const int rings = 100, segments = 100, bones = 24, shapes = 48;  // 2 x 100 x 100 = 20,000 triangles
  auto mesh = Character(rings, segments, bones, shapes);
  auto model = SceneObject::Create("Model");
  std::vector<Ref<Transform>> boneList;
  Transform* parent = &model->transform();
  for (int b = 0; b < bones; ++b) {
    auto bone = SceneObject::Create("Bone" + std::to_string(b), parent);
    bone->transform().SetLocalPosition({0, b == 0 ? 0.0f : 1.0f / (bones - 1), 0});
    boneList.emplace_back(&bone->transform());
    parent = &bone->transform();
  }
  auto body = model->AddComponent<SkinnedMeshRenderer>();
  body->SetSharedMesh(mesh);
  body->bones = boneList;
  auto toon = std::make_shared<Material>();
  toon->shader = "Toon/Lit";
  toon->SetColor("_Color", {0.12f, 0.65f, 0.63f, 1});
  body->sharedMaterials = {toon};
  model->AddComponent<BlobShadow>();

  // The interface: an overlay canvas with 60 pictures.
  auto canvasObject = SceneObject::Create("Canvas");
  canvasObject->AddComponent<RectTransform>();
  canvasObject->AddComponent<Canvas>();
  for (int i = 0; i < 60; ++i) {
    auto item = SceneObject::Create("Item" + std::to_string(i), &canvasObject->transform());
    auto rect = item->AddComponent<RectTransform>();
    rect->SetSizeDelta({80, 40});
    rect->SetAnchoredPosition({static_cast<float>((i % 6) * 90 - 225), static_cast<float>((i / 6) * 90 - 400)});
    item->AddComponent<Image>()->color = {1, 1, 1, 0.8f};
  }

  auto frame = [&](int n) {
    body->SetBlendShapeWeight(n % shapes, 100.0f * static_cast<float>((n % 10)) / 10);
    body->SetBlendShapeWeight((n + 7) % shapes, 60);
    body->SetBlendShapeWeight((n + 46) % shapes, 0);
    boneList[bones / 2]->SetLocalRotation(Quaternion::Euler(0, 0, 5 * std::sin(n * 0.2f)));
    host.Frame();
    host.runtime().Draw(kWidth, kHeight);
  };
  // glFinish ends the drawing of a frame without the read-back, which is timed on its own.
  using FinishFn = void (*)();
  const auto finish = reinterpret_cast<FinishFn>(test::HeadlessGl::GetProcAddress("glFinish"));
  if (finish == nullptr) {
    std::fprintf(stderr, "no glFinish\n");
    return 1;
  }
  auto percentile = [](std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto k = static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(v.size()))) - 1;
    return v[std::min(k, v.size() - 1)];
  };
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
  for (int n = 0; n < 10; ++n) frame(n);  // warm up: programs, buffers
  struct Mode {
    int samples;
    bool smoothing;
    const char* suffix;
  };
  for (const Mode mode : {Mode{0, false, ""}, Mode{0, true, "_smoothed"}, Mode{4, false, "_msaa4"}}) {
    const int samples = mode.samples;
    RenderSystem::Current()->multisampling = samples;
    RenderSystem::Current()->edgeSmoothing = mode.smoothing;
    frame(0);
    frame(1);
    finish();
    constexpr int kFrames = 300;
    std::vector<double> draw, submit, readBack;
    for (int n = 0; n < kFrames; ++n) {
      const auto start = Clock::now();
      frame(n);
      submit.push_back(since(start));  // the CPU side: update, deformation, upload, commands
      finish();
      draw.push_back(since(start));
      const auto readStart = Clock::now();
      int w = 0, h = 0;
      (void)host.runtime().ReadPixels(w, h);
      readBack.push_back(since(readStart));
    }
    const std::string suffix = mode.suffix;
    auto print = [&](const char* name, double value) { std::printf("%s%s %.2f\n", name, suffix.c_str(), value); };
    print("character_frame_ms_p50", percentile(draw, 50));
    print("character_frame_ms_p99", percentile(draw, 99));
    print("character_frame_ms_worst", percentile(draw, 100));
    print("character_submit_ms_p50", percentile(submit, 50));
    print("character_submit_ms_p99", percentile(submit, 99));
    print("character_readback_ms_p50", percentile(readBack, 50));
    print("character_readback_ms_p99", percentile(readBack, 99));
    std::vector<double> withReadBack(draw.size());
    for (std::size_t i = 0; i < draw.size(); ++i) withReadBack[i] = draw[i] + readBack[i];
    print("character_frame_with_readback_ms_p50", percentile(withReadBack, 50));
    print("character_frame_with_readback_ms_p99", percentile(withReadBack, 99));
    frame(0);
    std::printf("character_draw_calls%s %d\n", suffix.c_str(), lastDrawCalls);
  }
  std::printf("character_triangles %d\n", mesh->TriangleCount());
  std::printf("character_blend_shapes %d\n", mesh->BlendShapeCount());
  return 0;
}
