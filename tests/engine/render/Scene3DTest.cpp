// The 3D pass on a headless context: skinning and blend shapes in pixels, the glTF conversion,
// toon outlines, bloom, particles on the virtual clock and visibility callbacks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/NumberFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/HeadlessGl.h"
#include "support/TestHost.h"

namespace engine {
namespace {

constexpr int kSize = 64;

class VisibilityProbe : public Behaviour {
  ZEFRA_OBJECT(VisibilityProbe)
  int visible = 0, invisible = 0;

 protected:
  void OnBecameVisible() override { ++visible; }
  void OnBecameInvisible() override { ++invisible; }
};
ZEFRA_TYPE(VisibilityProbe, Behaviour) {}

std::shared_ptr<Material> MaterialOf(const std::string& shader, Color color = Color::White()) {
  auto m = std::make_shared<Material>();
  m->shader = shader;
  m->SetColor("_Color", color);
  return m;
}

// A square in the x-y plane, facing the camera at -z: [x0, x1] x [y0, y1].
std::shared_ptr<Mesh> Square(float x0, float y0, float x1, float y1) {
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
  mesh->normals.assign(4, {0, 0, -1});
  mesh->subMeshes.push_back({{0, 2, 1, 0, 3, 2}, MeshTopology::Triangles});
  mesh->RecalculateBounds();
  return mesh;
}

// A cube of shared corners, so that smooth normals point out of the corners.
std::shared_ptr<Mesh> Cube(float half) {
  auto mesh = std::make_shared<Mesh>();
  for (int i = 0; i < 8; ++i)
    mesh->vertices.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
  // Faces as corner quads, counter-clockwise seen from outside.
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  SubMesh sub;
  for (const auto& f : faces)
    for (int k : {0, 2, 1, 0, 3, 2}) sub.indices.push_back(static_cast<std::uint32_t>(f[k]));
  mesh->subMeshes.push_back(sub);
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

class Scene3D : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEFRA_REQUIRE_GL(gl_);
    host_ = std::make_unique<test::TestHost>();
    host_->Start();
    host_->runtime().InitGraphics(&test::HeadlessGl::GetProcAddress);
    camera_ = SceneObject::Create("Camera");
    auto camera = camera_->AddComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 1;  // the 64-pixel frame spans -1..1
    camera->nearClipPlane = 0.1f;
    camera->backgroundColor = Color::Black();
    camera_->transform().SetPosition({0, 0, -5});
  }

  void Draw() {
    host_->Frame();
    host_->runtime().Draw(kSize, kSize);
    int w = 0, h = 0;
    pixels_ = host_->runtime().ReadPixels(w, h);
    ASSERT_EQ(w, kSize);
  }
  // World x, y in -1..1 to the pixel's red, green and blue.
  std::array<int, 3> At(float x, float y) const {
    const int px = std::clamp(static_cast<int>((x + 1) / 2 * kSize), 0, kSize - 1);
    const int py = std::clamp(static_cast<int>((y + 1) / 2 * kSize), 0, kSize - 1);
    const std::size_t i = (static_cast<std::size_t>(kSize - 1 - py) * kSize + px) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }
  bool Lit(float x, float y) const { return At(x, y)[0] > 128; }

  test::HeadlessGl gl_;
  std::unique_ptr<test::TestHost> host_;
  Ref<SceneObject> camera_;
  std::vector<std::uint8_t> pixels_;
};

TEST_F(Scene3D, BoneRotationAndBlendShapeEachMoveKnownPixels) {
  // Two squares side by side: the left bound to bone 0, the right to bone 1; a shape lifts the left.
  auto mesh = Square(-0.8f, -0.2f, -0.4f, 0.2f);
  auto right = Square(0.4f, -0.2f, 0.8f, 0.2f);
  for (std::uint32_t i = 0; i < 4; ++i)
    mesh->vertices.push_back(right->vertices[i]), mesh->normals.push_back({0, 0, -1});
  mesh->subMeshes[0].indices.insert(mesh->subMeshes[0].indices.end(), {4, 6, 5, 4, 7, 6});
  for (int i = 0; i < 8; ++i) {
    BoneWeight w;
    w.bones[0] = i < 4 ? 0 : 1;
    w.weights[0] = 1;
    mesh->boneWeights.push_back(w);
  }
  mesh->bindposes = {Matrix4x4::Identity(), Matrix4x4::Identity()};
  BlendShape lift{"Lift", std::vector<Vector3>(8), {}};
  for (int i = 0; i < 4; ++i) lift.deltaPositions[static_cast<std::size_t>(i)] = {0, 0.6f, 0};
  mesh->blendShapes.push_back(lift);
  mesh->RecalculateBounds();

  auto model = SceneObject::Create("Model");
  auto bone0 = SceneObject::Create("Bone0", &model->transform());
  auto bone1 = SceneObject::Create("Bone1", &model->transform());
  auto skinned = model->AddComponent<SkinnedMeshRenderer>();
  skinned->SetSharedMesh(mesh);
  skinned->sharedMaterials = {MaterialOf("Unlit/Texture")};
  skinned->bones = {Ref<Transform>(&bone0->transform()), Ref<Transform>(&bone1->transform())};
  skinned->updateWhenOffscreen = true;

  Draw();
  EXPECT_TRUE(Lit(-0.6f, 0)) << "left square at rest";
  EXPECT_TRUE(Lit(0.6f, 0)) << "right square at rest";
  EXPECT_FALSE(Lit(0, 0.6f));

  // Bone 1 turns 90 degrees about z around the origin: the right square moves to the top.
  bone1->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
  Draw();
  EXPECT_FALSE(Lit(0.6f, 0));
  EXPECT_TRUE(Lit(0, 0.6f));
  EXPECT_TRUE(Lit(-0.6f, 0)) << "bone 0 did not move";

  // The blend shape at 50 lifts the left square by 0.3, by name and through reflection.
  EXPECT_TRUE(skinned->SetBlendShapeWeight("Lift", 50));
  Draw();
  EXPECT_TRUE(Lit(-0.6f, 0.4f));
  EXPECT_FALSE(Lit(-0.6f, -0.15f));
  Value result;
  ASSERT_TRUE(CallByName(*skinned, "SetBlendShapeWeight", Value("Lift=0"), &result));
  EXPECT_TRUE(result.As<bool>());
  Draw();
  EXPECT_TRUE(Lit(-0.6f, -0.15f));
  EXPECT_FALSE(Lit(-0.6f, 0.4f));
}

TEST_F(Scene3D, MorphFollowsShapesEditedAfterTheFirstDeformation) {
  // Each shape moves only some vertices; editing a shape (then MarkChanged), or handing the renderer
  // another mesh, must be seen by the next deformation.
  auto mesh = Square(0, 0, 1, 1);
  BlendShape up{"Up", std::vector<Vector3>(4), {}}, right{"Right", std::vector<Vector3>(4), {}};
  up.deltaPositions[2] = {0, 1, 0};
  right.deltaPositions[3] = {1, 0, 0};
  mesh->blendShapes = {up, right};
  auto renderer = SceneObject::Create("Face")->AddComponent<SkinnedMeshRenderer>();
  renderer->SetSharedMesh(mesh);
  renderer->SetBlendShapeWeight("Up", 50);
  renderer->BakeNow();
  const auto& v = renderer->DeformedVertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[2], mesh->vertices[2] + Vector3(0, 0.5f, 0));
  EXPECT_EQ(v[3], mesh->vertices[3]) << "a shape at weight 0 moves nothing";

  mesh->blendShapes[0].deltaPositions[2] = {};
  mesh->blendShapes[0].deltaPositions[1] = {0, 0, 2};
  mesh->MarkChanged();
  renderer->BakeNow();
  EXPECT_EQ(v[2], mesh->vertices[2]);
  EXPECT_EQ(v[1], mesh->vertices[1] + Vector3(0, 0, 1));

  auto other = Square(0, 0, 1, 1);
  other->blendShapes = {right, up};
  renderer->SetSharedMesh(other);  // the same version number as the first mesh had
  renderer->SetBlendShapeWeight(0, 100);
  renderer->BakeNow();
  EXPECT_EQ(renderer->DeformedVertices()[3], other->vertices[3] + Vector3(1, 0, 0));
  EXPECT_EQ(renderer->DeformedVertices()[2], other->vertices[2]);
  EXPECT_EQ(renderer->LocalBounds().Max().x, 2) << "bounds of the deformed vertices";
}

TEST_F(Scene3D, BlendShapeNamesAndWeights) {
  auto mesh = Square(0, 0, 1, 1);
  mesh->blendShapes = {{"BS.nuvia001_1_1", {}, {}}, {"BS.nuvia001_1_2", {}, {}}};
  auto renderer = SceneObject::Create("Face")->AddComponent<SkinnedMeshRenderer>();
  renderer->SetSharedMesh(mesh);
  EXPECT_EQ(renderer->BlendShapeCount(), 2);
  EXPECT_EQ(renderer->GetBlendShapeIndex("BS.nuvia001_1_2"), 1);
  EXPECT_EQ(renderer->GetBlendShapeIndex("BS.nuvia009_9_9"), -1);
  renderer->SetBlendShapeWeight(1, 150);  // clamped
  EXPECT_EQ(renderer->GetBlendShapeWeight(1), 100);
  renderer->SetBlendShapeWeight(-1, 40);  // a missing shape is skipped
  renderer->SetBlendShapeWeight(7, 40);
  EXPECT_EQ(renderer->GetBlendShapeWeight(-1), 0);
  EXPECT_FALSE(renderer->SetBlendShapeWeight("absent", 10));
  EXPECT_FALSE(renderer->SetBlendShapeWeightText("BS.nuvia001_1_1=abc"));
  Value index;
  ASSERT_TRUE(CallByName(*renderer, "GetBlendShapeIndex", Value("BS.nuvia001_1_1"), &index));
  EXPECT_EQ(index.As<int>(), 0);
  ASSERT_TRUE(CallByName(*renderer, "SetBlendShapeWeightAt", Value(Vector2{0, 30})));
  EXPECT_EQ(renderer->GetBlendShapeWeight("BS.nuvia001_1_1"), 30);
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n =
        (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? table[n & 63] : '=';
  }
  return out;
}

TEST_F(Scene3D, GltfConvertsToLeftHandedSpaceAndBuildsObjects) {
  // One triangle (right-handed, front towards +z), its node moved to x = 1 and turned 90 degrees
  // about y, and one morph target named in extras.
  std::vector<float> data = {0, 0, 0, 1, 0, 0, 0, 1,    0,   // positions
                             0, 0, 0, 0, 0, 0, 0, 0.5f, 0};  // morph: the top vertex moves up
  std::vector<std::uint8_t> bytes(data.size() * 4);
  std::memcpy(bytes.data(), data.data(), bytes.size());
  const float s = std::sqrt(0.5f);
  const std::string gltf = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"name": "Tri", "mesh": 0, "translation": [1, 0, 0], "rotation": [0, )" +
                           base::FormatShortest(s) + ", 0, " + base::FormatShortest(s) + R"(]}],
    "meshes": [{"name": "TriMesh", "extras": {"targetNames": ["Up"]},
                "primitives": [{"attributes": {"POSITION": 0}, "targets": [{"POSITION": 1}]}]}],
    "buffers": [{"byteLength": 72, "uri": "data:application/octet-stream;base64,)" +
                           Base64(bytes) + R"("}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 36}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
                  {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [0, 0.5, 0]}]})";
  const auto folder = std::filesystem::temp_directory_path() / ("zefra-gltf-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Model");
  std::ofstream(folder / "Model" / "Tri.gltf") << gltf;
  Resources::SetDirectories({folder.string()});

  auto tmpl = Resources::Load<Template>("Model/Tri");
  ASSERT_TRUE(tmpl);
  auto mesh = Resources::Load<Mesh>("Model/Tri#TriMesh");
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertices[1], (Vector3{-1, 0, 0})) << "x is mirrored";
  // Mirroring x turns the handedness and the winding's sense together, so the order stays and the
  // front still faces +z (a model faces +z in both spaces).
  EXPECT_EQ(mesh->subMeshes[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_GT(mesh->normals[0].z, 0.99f);
  ASSERT_EQ(mesh->BlendShapeCount(), 1);
  EXPECT_EQ(mesh->GetBlendShapeName(0), "Up");

  auto root = SceneObject::Instantiate(*tmpl);
  ASSERT_TRUE(root);
  Transform* tri = root->transform().Find("Tri");
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(tri->LocalPosition(), (Vector3{-1, 0, 0}));
  // +90 about y in a right-handed space is -90 about y here: forward turns to -x.
  const Vector3 forward = tri->Forward();
  EXPECT_NEAR(forward.x, -1, 1e-5f);
  auto renderer = tri->sceneObject().GetComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(renderer) << "a mesh with morph targets gets a skinned renderer";
  EXPECT_EQ(renderer->GetBlendShapeIndex("Up"), 0);
  Resources::SetDirectories({});
  std::filesystem::remove_all(folder);
}

// A picture on a camera canvas behind the character: the canvas belongs to the pass of its own,
// shallower camera, so the deeper camera's meshes cover it; an overlay still covers both.
TEST_F(Scene3D, ACameraCanvasOfAShallowerCameraStaysBehindTheMeshesOfADeeperOne) {
  constexpr int kUiLayer = 5;
  host_->runtime().SetScreen(kSize, kSize, 96);
  auto main = camera_->GetComponent<Camera>();
  main->clearFlags = Camera::ClearFlags::Depth;
  main->cullingMask = ~(1 << kUiLayer);
  auto backObject = SceneObject::Create("BackCamera");
  backObject->transform().SetPosition({0, 0, -10});
  auto back = backObject->AddComponent<Camera>();
  back->orthographic = true;
  back->depth = -1;
  back->cullingMask = 1 << kUiLayer;

  auto canvasFor = [&](const char* name, auto place) {
    auto object = SceneObject::Create(name);
    object->layer = kUiLayer;
    object->AddComponent<RectTransform>();
    auto canvas = object->AddComponent<Canvas>();
    place(*canvas);
    auto picture = SceneObject::Create("Picture", &object->transform());
    picture->layer = kUiLayer;
    auto& rect = static_cast<RectTransform&>(*picture->AddComponent<RectTransform>());
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    return std::pair{object, picture->AddComponent<Image>()};
  };
  auto [room, roomImage] = canvasFor("Room", [&](Canvas& c) {
    c.renderMode = Canvas::RenderMode::Camera;
    c.worldCamera = back;
    c.planeDistance = 5;
    c.sortingOrder = 10;  // a high order does not lift it out of its camera's pass
  });
  roomImage->SetColor({0, 1, 0, 1});

  auto figure = SceneObject::Create("Figure");
  figure->AddComponent<MeshFilter>()->sharedMesh = Square(-0.5f, -0.5f, 0.5f, 0.5f);
  figure->AddComponent<MeshRenderer>()->sharedMaterials = {MaterialOf("Unlit/Texture")};  // white
  Draw();
  EXPECT_EQ(At(0, 0), (std::array<int, 3>{255, 255, 255})) << "the mesh over the room";
  EXPECT_EQ(At(0.8f, 0.8f), (std::array<int, 3>{0, 255, 0})) << "the room around it";

  auto [badge, badgeImage] = canvasFor("Badge", [](Canvas& c) { c.sortingOrder = -10; });
  badgeImage->SetColor({0, 0, 1, 1});
  static_cast<RectTransform&>(badgeImage->sceneObject().transform()).SetAnchorMax({0.5f, 1});
  Draw();
  EXPECT_EQ(At(-0.25f, 0), (std::array<int, 3>{0, 0, 255})) << "an overlay over the mesh";
  EXPECT_EQ(At(0.25f, 0), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(Scene3D, ToonMeshHasADarkOutlineAroundIt) {
  auto cube = SceneObject::Create("Cube");
  cube->AddComponent<MeshFilter>()->sharedMesh = Cube(0.4f);
  auto renderer = cube->AddComponent<MeshRenderer>();
  auto toon = MaterialOf("Toon/Lit");
  toon->SetColor("_OutlineColor", {0, 0, 1, 1});
  toon->SetFloat("_OutlineWidth", 0.1f);
  renderer->sharedMaterials = {toon};
  Draw();
  EXPECT_GT(At(0, 0)[0], 100) << "the lit face";
  const auto rim = At(0.45f, 0);  // just outside the face's right edge, inside the hull
  EXPECT_GT(rim[2], 200);
  EXPECT_LT(rim[0], 30);
  EXPECT_EQ(At(0.8f, 0)[2], 0) << "beyond the outline";
  toon->SetFloat("_OutlineWidth", 0);
  Draw();
  EXPECT_EQ(At(0.45f, 0)[2], 0) << "width 0 draws no outline";
}

// The outline holds on screen: never thinner than its least width in pixels, and hidden where the
// outlined part lies over another closer than its depth offset (one lock of hair over the next).
TEST_F(Scene3D, ToonOutlineKeepsItsLeastWidthAndHidesOverAPartCloseBehind) {
  RenderSystem::Current()->edgeSmoothing = false;  // pixels as rasterised, beside the edges too
  auto toon = MaterialOf("Toon/Lit");
  toon->SetColor("_OutlineColor", {0, 0, 1, 1});
  auto front = SceneObject::Create("Front");
  front->AddComponent<MeshFilter>()->sharedMesh = Cube(0.4f);
  front->AddComponent<MeshRenderer>()->sharedMaterials = {toon};
  // A width of a thirtieth of a pixel (the frame's pixel is 1/32): only the least width shows.
  toon->SetFloat("_OutlineWidth", 0.001f);
  for (float least : {0.0f, 2.0f}) {
    SCOPED_TRACE(least);
    toon->SetFloat("_OutlineMinPixels", least);
    Draw();
    EXPECT_GT(At(0.3f, 0)[0], 100) << "the lit face";
    EXPECT_EQ(At(0.425f, 0)[2] > 200, least > 0) << "just past the face's right edge";
  }

  // Behind the small cube a large one, whose face is `gap` behind the small one's back.
  toon->SetFloat("_OutlineWidth", 0.1f);
  toon->SetFloat("_OutlineMinPixels", 0);
  toon->SetFloat("_OutlineDepthOffset", 0.2f);
  front->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
  auto back = SceneObject::Create("Back");
  back->AddComponent<MeshFilter>()->sharedMesh = Cube(0.6f);
  back->AddComponent<MeshRenderer>()->sharedMaterials = {MaterialOf("Toon/Lit")};
  for (float gap : {0.1f, 0.5f}) {
    SCOPED_TRACE(gap);
    front->transform().SetPosition({0, 0, -0.6f - gap - 0.2f});
    Draw();
    const auto beside = At(0.25f, 0);  // 1.6 pixels right of the small cube's face, over the large one's
    if (gap < 0.2f) {
      EXPECT_GT(beside[0], 100) << "the large cube's face, no line";
    } else {
      EXPECT_GT(beside[2], 200);
      EXPECT_LT(beside[0], 30) << "the small cube's outline";
    }
  }
}

TEST_F(Scene3D, AToonMaterialOfTheTransparentQueueBlendsByItsVertexAlpha) {
  auto back = SceneObject::Create("Back");
  back->AddComponent<MeshFilter>()->sharedMesh = Square(-0.8f, -0.8f, 0.8f, 0.8f);
  back->AddComponent<MeshRenderer>()->sharedMaterials = {MaterialOf("Toon/Lit", {0, 1, 0, 1})};
  back->transform().SetPosition({0, 0, 1});
  auto mesh = Square(-0.5f, -0.5f, 0.5f, 0.5f);
  mesh->colors.assign(4, Color32::From({1, 0, 0, 0.5f}));  // half see-through by its vertices alone
  auto front = SceneObject::Create("Front");
  front->AddComponent<MeshFilter>()->sharedMesh = mesh;
  auto material = MaterialOf("Toon/Lit", {1, 1, 1, 1});
  material->SetFloat("_OutlineWidth", 0);
  material->renderQueue = kTransparentQueue;
  front->AddComponent<MeshRenderer>()->sharedMaterials = {material};
  Draw();
  const auto mixed = At(0, 0);
  EXPECT_GT(mixed[0], 40) << "the red front shows";
  EXPECT_GT(mixed[1], 40) << "the green back shows through it";
  const std::size_t centre = (static_cast<std::size_t>(kSize / 2) * kSize + kSize / 2) * 4;
  EXPECT_EQ(pixels_[centre + 3], 255) << "the frame stays opaque where it blends";

  material->renderQueue = -1;  // the shader's own, opaque queue
  Draw();
  EXPECT_LT(At(0, 0)[1], 10) << "an opaque material hides the back";
}

TEST_F(Scene3D, TheMainTextureScaleAndOffsetReachTheShader) {
  // Left half red, right half green; point sampling keeps the halves sharp.
  auto texture = Texture::Create(2, 1);
  texture->filter = FilterMode::Point;
  texture->pixels = {255, 0, 0, 255, 0, 255, 0, 255};
  texture->MarkChanged();
  auto mesh = Square(-0.8f, -0.8f, 0.8f, 0.8f);
  mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  auto quad = SceneObject::Create("Quad");
  quad->AddComponent<MeshFilter>()->sharedMesh = mesh;
  auto material = MaterialOf("Unlit/Texture");
  material->SetTexture("_MainTex", texture);
  quad->AddComponent<MeshRenderer>()->sharedMaterials = {material};
  Draw();
  EXPECT_GT(At(-0.5f, 0)[0], 200) << "no transform: the left half is red";
  EXPECT_GT(At(0.5f, 0)[1], 200) << "no transform: the right half is green";

  material->SetColor("_MainTex_ST", {0.5f, 1, 0.5f, 0});  // scale x, y; offset x, y
  Draw();
  EXPECT_GT(At(-0.5f, 0)[1], 200) << "only the right half is mapped over the quad";
  EXPECT_LT(At(-0.5f, 0)[0], 30);
  EXPECT_GT(At(0.5f, 0)[1], 200);
}

TEST_F(Scene3D, BloomBrightensAroundABrightPixel) {
  auto dot = SceneObject::Create("Dot");
  dot->AddComponent<MeshFilter>()->sharedMesh = Square(-0.06f, -0.06f, 0.06f, 0.06f);
  dot->AddComponent<MeshRenderer>()->sharedMaterials = {MaterialOf("Unlit/Texture")};
  Draw();
  const int before = At(0.2f, 0)[0];
  EXPECT_EQ(before, 0);
  auto bloom = camera_->AddComponent<BloomEffect>();
  bloom->intensity = 2;
  bloom->threshold = 0.5f;
  Draw();
  EXPECT_GT(At(0.2f, 0)[0], before + 3) << "light spills around the bright square";
  EXPECT_EQ(At(0.9f, 0.9f)[0], 0) << "far away nothing changes";
  bloom->intensity = 0;
  Draw();
  EXPECT_EQ(At(0.2f, 0)[0], 0);
}

// A camera that draws into the lower half glows only there, unless its bloom covers the whole frame.
TEST_F(Scene3D, BloomStaysInItsCamerasViewportUnlessItCoversTheWholeFrame) {
  camera_->GetComponent<Camera>()->rect = Rect{0, 0, 1, 0.5f};
  auto dot = SceneObject::Create("Dot");
  // At the top of the viewport: its rows 27 to 31 of the frame's 64.
  dot->AddComponent<MeshFilter>()->sharedMesh = Square(-0.3f, 0.7f, 0.3f, 1.0f);
  dot->AddComponent<MeshRenderer>()->sharedMaterials = {MaterialOf("Unlit/Texture")};
  auto bloom = camera_->AddComponent<BloomEffect>();
  bloom->intensity = 2;
  bloom->threshold = 0.5f;
  Draw();
  ASSERT_TRUE(Lit(0, -0.1f)) << "the square is drawn under the viewport's top";
  EXPECT_EQ(At(0, 0.06f)[0], 0) << "two pixels above the viewport nothing glows";
  bloom->wholeFrame = true;
  Draw();
  EXPECT_GT(At(0, 0.06f)[0], 3) << "the light spills over the viewport's edge";
}

TEST_F(Scene3D, ParticlesEmitAndDieOnTheVirtualClock) {
  auto object = SceneObject::Create("Sparks");
  auto particles = object->AddComponent<ParticleSystem>();
  particles->emissionRate = 30;  // one a frame at 30 frames a second
  particles->startLifetime = 0.5f;
  particles->startSpeed = 0.1f;
  particles->startSize = 0.2f;
  particles->radius = 0;  // all from the centre
  particles->bursts = {{0.2f, 5}};
  EXPECT_TRUE(particles->IsPlaying());
  host_->Frame(3);  // 0.1 s
  EXPECT_EQ(particles->ParticleCount(), 3);
  host_->Frame(6);  // 0.3 s: the burst at 0.2 s added five
  EXPECT_EQ(particles->ParticleCount(), 9 + 5);
  particles->maxParticles = 14;
  host_->Frame(3);
  EXPECT_LE(particles->ParticleCount(), 14) << "capped";
  Draw();
  EXPECT_GT(At(0, 0)[0], 0) << "drawn as additive billboards";
  particles->Stop();
  EXPECT_FALSE(particles->IsPlaying());
  host_->RunUntil([&] { return particles->ParticleCount() == 0; }, 20);
  EXPECT_EQ(particles->ParticleCount(), 0) << "each dies after its lifetime";
  particles->Play();
  particles->Emit(4);
  EXPECT_EQ(particles->ParticleCount(), 4);
  particles->Clear();
  EXPECT_EQ(particles->ParticleCount(), 0);
}

TEST_F(Scene3D, VisibilityCallbacksWhenTheCameraTurnsAway) {
  auto box = SceneObject::Create("Box");
  box->AddComponent<MeshFilter>()->sharedMesh = Cube(0.2f);
  auto renderer = box->AddComponent<MeshRenderer>();
  renderer->sharedMaterials = {MaterialOf("Unlit/Texture")};
  auto probe = box->AddComponent<VisibilityProbe>();
  Draw();
  Draw();
  EXPECT_EQ(probe->visible, 1);
  EXPECT_TRUE(renderer->IsVisible());
  camera_->transform().SetRotation(Quaternion::Euler(0, 180, 0));  // looking away
  Draw();
  Draw();
  EXPECT_EQ(probe->invisible, 1);
  EXPECT_FALSE(renderer->IsVisible());
  EXPECT_FALSE(Lit(0, 0));
  camera_->transform().SetRotation(Quaternion::Identity());
  Draw();
  EXPECT_EQ(probe->visible, 2);
}

// A glTF model's front is what a camera in front of it sees, and its back is culled: a triangle
// over the centre facing +z, seen from +z (looking back along -z) and from -z.
TEST_F(Scene3D, GltfFrontFacesTheCameraInFrontOfIt) {
  std::vector<float> data = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0};
  std::vector<std::uint8_t> bytes(data.size() * 4);
  std::memcpy(bytes.data(), data.data(), bytes.size());
  const std::string gltf = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"name": "Tri", "mesh": 0}],
    "materials": [{"name": "White", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1]}, "extras": {"outlineWidth": 0}}],
    "meshes": [{"name": "TriMesh", "primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
    "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,)" +
                           Base64(bytes) + R"("}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [-0.5, -0.5, 0], "max": [0.5, 0.5, 0]}]})";
  const auto folder = std::filesystem::temp_directory_path() / ("zefra-gltf-front-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Model");
  std::ofstream(folder / "Model" / "Front.gltf") << gltf;
  Resources::SetDirectories({folder.string()});
  auto tmpl = Resources::Load<Template>("Model/Front");
  ASSERT_TRUE(tmpl);
  auto model = SceneObject::Instantiate(*tmpl);
  ASSERT_TRUE(model);

  camera_->transform().SetPosition({0, 0, 5});
  camera_->transform().SetEulerAngles({0, 180, 0});  // in front of the model, looking at it
  Draw();
  EXPECT_TRUE(Lit(0, -0.2f)) << "the front is drawn";
  camera_->transform().SetPosition({0, 0, -5});
  camera_->transform().SetEulerAngles({0, 0, 0});  // behind it
  Draw();
  EXPECT_FALSE(Lit(0, -0.2f)) << "the back is culled";
  Resources::SetDirectories({});
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace engine
