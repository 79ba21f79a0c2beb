// The renderer on a headless context: what it draws is read back and compared by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "support/HeadlessGl.h"

namespace engine {
namespace {

constexpr int kSize = 16;

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// A quad over pixels [x0, x1) x [y0, y1) from the bottom left, uv 0..1 across it.
VertexList Quad(float x0, float y0, float x1, float y1, Color32 color = {}) {
  VertexList list;
  list.AddQuad({{x0, y0, 0}, color, {0, 0}}, {{x0, y1, 0}, color, {0, 1}}, {{x1, y1, 0}, color, {1, 1}},
               {{x1, y0, 0}, color, {1, 0}});
  return list;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEFRA_REQUIRE_GL(gl_);
    renderer_ = std::make_unique<Renderer>(&test::HeadlessGl::GetProcAddress);
  }

  // One frame of the items over the clear colour; answers its draw calls.
  int Draw(const std::vector<DrawItem>& items, Color clear = Color::Black()) {
    renderer_->BeginFrame(kSize, kSize, clear);
    renderer_->DrawItems(items, RenderSystem::OverlayProjection(kSize, kSize));
    renderer_->EndFrame();
    return renderer_->DrawCalls();
  }
  // Draws the items and reads the frame back.
  void Frame(std::initializer_list<DrawItem> items, Color clear = Color::Black()) {
    Draw(std::vector<DrawItem>(items), clear);
    pixels_ = renderer_->ReadPixels(width_, height_);
  }

  // x, y from the bottom left, as items are placed.
  Rgba At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
  }

  test::HeadlessGl gl_;
  std::unique_ptr<Renderer> renderer_;
  std::vector<std::uint8_t> pixels_;
  int width_ = 0, height_ = 0;
};

TEST_F(RendererTest, QuadOfKnownColourReadsBackWithRowsFromTheTop) {
  for (int samples : {0, 4}) {
    SCOPED_TRACE(samples);
    renderer_->SetMultisampling(samples);
    VertexList quad = Quad(4, 8, 12, 16, {200, 40, 10, 255});  // the upper half
    Frame({{.mesh = &quad}});
    ASSERT_EQ(width_, kSize);
    ASSERT_EQ(height_, kSize);
    EXPECT_EQ(At(8, 12), (Rgba{200, 40, 10, 255}));
    EXPECT_EQ(At(8, 4), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(At(1, 12), (Rgba{0, 0, 0, 255}));
    // The first row read is the top one.
    EXPECT_EQ((Rgba{pixels_[8 * 4], pixels_[8 * 4 + 1], pixels_[8 * 4 + 2], pixels_[8 * 4 + 3]}),
              (Rgba{200, 40, 10, 255}));
  }
}

TEST_F(RendererTest, TexturesKeepTheirOrientationAndCoverageTakesOnlyAlpha) {
  // 2 x 2: top row red, green; bottom row blue, white (rows are stored from the top).
  auto texture = Texture::Create(2, 2);
  texture->filter = FilterMode::Point;
  texture->pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  VertexList quad = Quad(0, 0, kSize, kSize);
  Frame({{.mesh = &quad, .texture = texture.get()}});
  EXPECT_EQ(At(2, 13), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(13, 13), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(At(2, 2), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(texture->GetPixel(0, 1), (Color{1, 0, 0, 1}));

  // Glyph coverage: the texture's colour is ignored, the vertices' kept.
  auto glyph = Texture::Create(1, 1, Color{0, 0, 0, 1});
  VertexList white = Quad(0, 0, kSize, kSize, {255, 255, 255, 255});
  Frame({{.mesh = &white, .texture = glyph.get(), .alphaIsCoverage = true}});
  EXPECT_EQ(At(8, 8), (Rgba{255, 255, 255, 255}));
}

TEST_F(RendererTest, BlendsStraightAlphaAndAppliesTint) {
  struct Case {
    const char* what;
    Color32 vertex;
    Color tint;
    Color clear;
    Rgba expected;
  } cases[] = {
      {"half blue over white", {0, 0, 255, 128}, Color::White(), Color::White(), {127, 127, 255, 255}},
      {"opaque red at half tint alpha over black", {255, 0, 0, 255}, {1, 1, 1, 0.5f}, Color::Black(), {128, 0, 0, 255}},
      {"invisible", {255, 0, 0, 0}, Color::White(), Color::Black(), {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VertexList quad = Quad(0, 0, kSize, kSize, c.vertex);
    Frame({{.mesh = &quad, .tint = c.tint}}, c.clear);
    const Rgba got = At(8, 8);
    EXPECT_NEAR(got.r, c.expected.r, 1);
    EXPECT_NEAR(got.g, c.expected.g, 1);
    EXPECT_NEAR(got.b, c.expected.b, 1);
  }
}

TEST_F(RendererTest, ScissorClipKeepsItemsInsideTheirRectangle) {
  VertexList quad = Quad(0, 0, kSize, kSize, {0, 255, 0, 255});
  Frame({{.mesh = &quad, .clip = true, .clipRect = {0, 0, 8, 16}}});
  EXPECT_EQ(At(3, 8), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(At(12, 8), (Rgba{0, 0, 0, 255}));
  // An empty clip rectangle draws nothing.
  Frame({{.mesh = &quad, .clip = true, .clipRect = {4, 4, 0, 0}}});
  EXPECT_EQ(At(4, 4), (Rgba{0, 0, 0, 255}));
}

TEST_F(RendererTest, StencilMaskFollowsTheMaskAlphaAndIsUndoneAfterwards) {
  // The mask's texture is opaque on its left half only, so the mask clips to that half.
  auto maskTexture = Texture::Create(2, 1, Color::White());
  maskTexture->filter = FilterMode::Point;
  maskTexture->pixels[7] = 0;
  VertexList mask = Quad(0, 0, kSize, kSize, {255, 0, 0, 255});
  VertexList child = Quad(0, 0, kSize, kSize, {0, 255, 0, 255});
  VertexList after = Quad(0, 0, kSize, 4, {0, 0, 255, 255});
  Frame({
      {.mesh = &mask,
       .texture = maskTexture.get(),
       .stencilRef = 0,
       .stencilOp = DrawItem::StencilOp::Increment,
       .colorWrite = false},
      {.mesh = &child, .stencilRef = 1},
      {.mesh = &mask, .texture = maskTexture.get(), .stencilRef = 1, .stencilOp = DrawItem::StencilOp::Decrement},
      {.mesh = &after, .stencilRef = 0},
  });
  EXPECT_EQ(At(3, 8), (Rgba{0, 255, 0, 255}));  // child inside the mask
  EXPECT_EQ(At(12, 8), (Rgba{0, 0, 0, 255}));   // outside the mask, and the mask wrote no colour
  EXPECT_EQ(At(3, 2), (Rgba{0, 0, 255, 255}));  // after the mask closed: the stencil is 0 again
  EXPECT_EQ(At(12, 2), (Rgba{0, 0, 255, 255}));
}

TEST_F(RendererTest, BatchesConsecutiveItemsWithEqualState) {
  auto a = Texture::Create(1, 1, Color::White());
  auto b = Texture::Create(1, 1, Color::White());
  VertexList q1 = Quad(0, 0, 4, 4), q2 = Quad(4, 4, 8, 8), q3 = Quad(8, 8, 12, 12);
  struct Case {
    const char* what;
    std::vector<DrawItem> items;
    int drawCalls;
  } cases[] = {
      {"one texture", {{.mesh = &q1, .texture = a.get()}, {.mesh = &q2, .texture = a.get()}}, 1},
      {"two textures", {{.mesh = &q1, .texture = a.get()}, {.mesh = &q2, .texture = b.get()}}, 2},
      {"a, b, a",
       {{.mesh = &q1, .texture = a.get()}, {.mesh = &q2, .texture = b.get()}, {.mesh = &q3, .texture = a.get()}},
       3},
      {"clip changes",
       {{.mesh = &q1, .texture = a.get()}, {.mesh = &q2, .texture = a.get(), .clip = true, .clipRect = {0, 0, 8, 8}}},
       2},
      {"an empty item between", {{.mesh = &q1}, {.mesh = nullptr}, {.mesh = &q2}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Draw(c.items), c.drawCalls);
  }
}

TEST_F(RendererTest, ReuploadsAChangedTextureAndFreesADeadOne) {
  auto texture = Texture::Create(1, 1, Color{1, 0, 0, 1});
  VertexList quad = Quad(0, 0, kSize, kSize);
  Frame({{.mesh = &quad, .texture = texture.get()}});
  EXPECT_EQ(At(8, 8), (Rgba{255, 0, 0, 255}));

  texture->pixels = {0, 255, 0, 255};
  texture->MarkChanged();
  Frame({{.mesh = &quad, .texture = texture.get()}});
  EXPECT_EQ(At(8, 8), (Rgba{0, 255, 0, 255}));

  const int held = renderer_->TextureCount();
  texture.reset();
  Frame({});
  EXPECT_EQ(renderer_->TextureCount(), held - 1);
}

TEST_F(RendererTest, ChangedRowsGoUpAloneAndTheRestStays) {
  // 1 x 4, rows from the top: red, red, red, red; then the second and third rows become green and
  // blue (an atlas adding glyphs), told as row changes; then the whole becomes white.
  auto texture = Texture::Create(1, 4, Color{1, 0, 0, 1});
  texture->filter = FilterMode::Point;
  VertexList quad = Quad(0, 0, kSize, kSize);
  Frame({{.mesh = &quad, .texture = texture.get()}});
  std::memcpy(&texture->pixels[4], "\0\xff\0\xff", 4);
  texture->MarkRowsChanged(1, 1);
  std::memcpy(&texture->pixels[8], "\0\0\xff\xff", 4);
  texture->MarkRowsChanged(2, 1);
  Frame({{.mesh = &quad, .texture = texture.get()}});
  // Screen rows of 4 pixels each, the texture's top row at the top.
  EXPECT_EQ(At(8, 14), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(8, 10), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(At(8, 6), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(At(8, 2), (Rgba{255, 0, 0, 255}));

  std::fill(texture->pixels.begin(), texture->pixels.end(), std::uint8_t{255});
  texture->MarkChanged();
  Frame({{.mesh = &quad, .texture = texture.get()}});
  for (int y : {2, 6, 10, 14}) EXPECT_EQ(At(8, y), (Rgba{255, 255, 255, 255})) << y;
}

TEST_F(RendererTest, APictureFromAFileFreesItsPixelsOnceUploadedAndKeepsDrawing) {
  renderer_->SetFreeUploadedPixels(true);
  auto picture = Texture::Create(1, 1, Color{0, 0, 1, 1});
  picture->keepPixels = false;
  auto atlas = Texture::Create(1, 1, Color{1, 0, 0, 1});  // the default: changed later, so kept
  VertexList left = Quad(0, 0, 8, kSize), right = Quad(8, 0, kSize, kSize);
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    Frame({{.mesh = &left, .texture = picture.get()}, {.mesh = &right, .texture = atlas.get()}});
    EXPECT_EQ(At(4, 8), (Rgba{0, 0, 255, 255})) << "drawn from its GPU copy, not white";
    EXPECT_EQ(At(12, 8), (Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(picture->pixels.empty());
    EXPECT_EQ(atlas->pixels.size(), 4u);
  }
  // New pixels (a changed picture) go up again.
  picture->pixels = {0, 255, 0, 255};
  picture->MarkChanged();
  Frame({{.mesh = &left, .texture = picture.get()}});
  EXPECT_EQ(At(4, 8), (Rgba{0, 255, 0, 255}));
}

TEST_F(RendererTest, FullyTransparentItemsAreLeftOutButMasksStillDraw) {
  VertexList visible = Quad(0, 0, 8, 8, {255, 255, 255, 255}), clear = Quad(0, 0, kSize, kSize, {255, 255, 255, 0});
  auto other = Texture::Create(1, 1, Color::White());
  struct Case {
    const char* what;
    std::vector<DrawItem> items;
    int drawCalls;
  } cases[] = {
      {"clear vertices", {{.mesh = &visible}, {.mesh = &clear, .texture = other.get()}}, 1},
      {"a group alpha of 0", {{.mesh = &visible}, {.mesh = &visible, .texture = other.get(), .tint = {1, 1, 1, 0}}}, 1},
      {"a clear mask writes the stencil",
       {{.mesh = &visible}, {.mesh = &clear, .texture = other.get(), .stencilOp = DrawItem::StencilOp::Increment}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Draw(c.items), c.drawCalls);
  }
}

// Items whose inputs are all opaque are drawn without blending; one input short of that must blend.
TEST_F(RendererTest, AnItemBlendsUnlessItsPictureVerticesAndColourAreAllOpaque) {
  // 2 x 1, point-sampled: blue on the left, on the right blue of the case's alpha.
  auto Picture = [](std::uint8_t rightAlpha) {
    auto t = Texture::Create(2, 1, Color{0, 0, 1, 1});
    t->filter = FilterMode::Point;
    t->pixels[7] = rightAlpha;
    return t;
  };
  auto opaque = Picture(255), holed = Picture(0);
  Material halfColour;
  halfColour.SetColor("_Color", {1, 1, 1, 0.5f});
  ShaderSource halfAlpha;  // an alpha shader of its own, which makes its alpha itself
  halfAlpha.name = "Test/HalfAlpha";
  halfAlpha.vertex = Shaders::Find("UI/Default")->vertex;
  halfAlpha.fragment = R"(
in vec2 v_TexCoord;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = vec4(texture(_MainTex, v_TexCoord).rgb, 0.5); }
)";
  Shaders::Register(halfAlpha);
  Material ownAlpha;
  ownAlpha.shader = "Test/HalfAlpha";
  VertexList solid = Quad(0, 0, kSize, kSize, {255, 255, 255, 255}),
             faint = Quad(0, 0, kSize, kSize, {255, 255, 255, 128});
  const Color red{1, 0, 0, 1};
  struct Case {
    const char* what;
    DrawItem item;
    Rgba right;  // on the picture's right half, over red
  } cases[] = {
      {"all opaque", {.mesh = &solid, .texture = opaque.get()}, {0, 0, 255, 255}},
      {"the picture's last pixel clear", {.mesh = &solid, .texture = holed.get()}, {255, 0, 0, 255}},
      {"the vertices half clear", {.mesh = &faint, .texture = opaque.get()}, {127, 0, 128, 255}},
      {"the material's colour half clear",
       {.mesh = &solid, .texture = opaque.get(), .material = &halfColour},
       {127, 0, 128, 255}},
      {"a shader that makes its own alpha",
       {.mesh = &solid, .texture = opaque.get(), .material = &ownAlpha},
       {127, 0, 128, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame({c.item}, red);
    const Rgba got = At(12, 8);
    EXPECT_NEAR(got.r, c.right.r, 1);
    EXPECT_EQ(got.g, c.right.g);
    EXPECT_NEAR(got.b, c.right.b, 1);
    EXPECT_EQ(got.a, c.right.a);
  }

  // An opaque picture whose right pixel is later made clear, told as a row change, blends from then on.
  auto atlas = Picture(255);
  Frame({{.mesh = &solid, .texture = atlas.get()}}, red);
  EXPECT_EQ(At(12, 8), (Rgba{0, 0, 255, 255}));
  atlas->pixels[7] = 0;
  atlas->MarkRowsChanged(0, 1);
  Frame({{.mesh = &solid, .texture = atlas.get()}}, red);
  EXPECT_EQ(At(12, 8), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(4, 8), (Rgba{0, 0, 255, 255}));
}

// A second camera's depth clear may be left out only while depth and stencil are still clear: after
// a mesh wrote depth, or a mask the stencil, it must clear them. Each case is also drawn without
// the clear, to show that what it clears would otherwise hide the red.
TEST_F(RendererTest, ADepthClearAfterDepthOrStencilWasWrittenStillClearsThem) {
  auto Square = [](float z) {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{0, 0, z}, {kSize, 0, z}, {kSize, kSize, z}, {0, kSize, z}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->subMeshes = {{{0, 1, 2, 0, 2, 3}}};
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
  };
  auto redPicture = Texture::Create(1, 1, Color{1, 0, 0, 1});
  Material red;
  red.shader = "Unlit/Texture";
  red.SetTexture("_MainTex", redPicture);
  auto nearSquare = Square(-10), farSquare = Square(10);
  VertexList leftMask = Quad(0, 0, 8, kSize, {255, 255, 255, 255}),
             redQuad = Quad(0, 0, kSize, kSize, {255, 0, 0, 255});
  const Matrix4x4 projection = RenderSystem::OverlayProjection(kSize, kSize);
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "cleared" : "not cleared");
    // Depth: a white square, then the red one behind it.
    renderer_->BeginFrame(kSize, kSize, Color::Black());
    MeshItem white{.mesh = nearSquare.get()};
    renderer_->DrawMeshes(std::span(&white, 1), projection, {0, 0, 100}, {});
    if (clear) renderer_->Clear(false, true, {});
    MeshItem behind{.mesh = farSquare.get(), .material = &red};
    renderer_->DrawMeshes(std::span(&behind, 1), projection, {0, 0, 100}, {});
    renderer_->EndFrame();
    pixels_ = renderer_->ReadPixels(width_, height_);
    EXPECT_EQ(At(8, 8), clear ? (Rgba{255, 0, 0, 255}) : (Rgba{255, 255, 255, 255}));

    // Stencil: a mask over the left half, then red wherever the stencil is 0.
    renderer_->BeginFrame(kSize, kSize, Color::Black());
    const DrawItem mask{.mesh = &leftMask, .stencilOp = DrawItem::StencilOp::Increment, .colorWrite = false};
    renderer_->DrawItems(std::span(&mask, 1), projection);
    if (clear) renderer_->Clear(false, true, {});
    const DrawItem everywhere{.mesh = &redQuad};
    renderer_->DrawItems(std::span(&everywhere, 1), projection);
    renderer_->EndFrame();
    pixels_ = renderer_->ReadPixels(width_, height_);
    EXPECT_EQ(At(12, 8), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(4, 8), clear ? (Rgba{255, 0, 0, 255}) : (Rgba{0, 0, 0, 255}));
  }
}

// A red quad whose top edge rises a pixel every four across a blue frame of 64 x 64, then glyphs:
// one drawn before the quad beside it, one drawn over it after the smoothing.
TEST_F(RendererTest, SmoothingBlendsAMeshEdgeBetweenItsColoursAndLeavesGlyphsAsDrawn) {
  constexpr int kFrame = 64;
  const auto edgeAt = [](float x) { return 24 + x / 4; };
  auto quad = std::make_shared<Mesh>();
  quad->vertices = {{0, 0, 0}, {kFrame, 0, 0}, {kFrame, edgeAt(kFrame), 0}, {0, edgeAt(0), 0}};
  quad->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  quad->subMeshes = {{{0, 1, 2, 0, 2, 3}}};
  quad->RecalculateNormals();
  quad->RecalculateBounds();
  Material red;
  red.shader = "Unlit/Texture";
  red.SetTexture("_MainTex", Texture::Create(1, 1, Color{1, 0, 0, 1}));
  // A glyph's coverage: a checker of single pixels, which any smoothing would blur.
  auto glyph = Texture::Create(8, 8, Color::White());
  glyph->filter = FilterMode::Point;
  for (int i = 0; i < 64; ++i) glyph->pixels[static_cast<std::size_t>(i) * 4 + 3] = (i + i / 8) % 2 ? 255 : 0;
  VertexList besideQuad = Quad(4, 48, 12, 56, {255, 255, 255, 255}), overQuad = Quad(40, 4, 48, 12, {0, 0, 0, 255});
  const Matrix4x4 projection = RenderSystem::OverlayProjection(kFrame, kFrame);
  auto frame = [&](bool smooth) {
    renderer_->SetEdgeSmoothing(smooth);
    renderer_->BeginFrame(kFrame, kFrame, Color{0, 0, 1, 1});
    const DrawItem before{.mesh = &besideQuad, .texture = glyph.get(), .alphaIsCoverage = true};
    renderer_->DrawItems(std::span(&before, 1), projection);
    const MeshItem item{.mesh = quad.get(), .material = &red};
    renderer_->DrawMeshes(std::span(&item, 1), projection, {0, 0, 100}, {});
    renderer_->SmoothMeshEdges();
    const DrawItem after{.mesh = &overQuad, .texture = glyph.get(), .alphaIsCoverage = true};
    renderer_->DrawItems(std::span(&after, 1), projection);
    renderer_->EndFrame();
    pixels_ = renderer_->ReadPixels(width_, height_);
    return pixels_;
  };
  const std::vector<std::uint8_t> hard = frame(false), smooth = frame(true);
  ASSERT_EQ(width_, kFrame);

  auto region = [&](const std::vector<std::uint8_t>& pixels, int x0, int y0, int x1, int y1) {
    std::vector<std::uint8_t> out;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::size_t i = (static_cast<std::size_t>(kFrame - 1 - y) * kFrame + x) * 4;
        out.insert(out.end(), &pixels[i], &pixels[i + 4]);
      }
    return out;
  };
  EXPECT_EQ(region(smooth, 4, 48, 12, 56), region(hard, 4, 48, 12, 56)) << "the glyph drawn before, beside the mesh";
  EXPECT_EQ(region(smooth, 40, 4, 48, 12), region(hard, 40, 4, 48, 12)) << "the glyph drawn after, over the mesh";

  // Without smoothing every pixel at the edge is one colour or the other. With it, pixels next to
  // the edge take a mix of the two and nothing else, and the pixels away from it keep their colour.
  int mixedColumns = 0;
  for (int x = 0; x < kFrame; ++x) {
    bool mixed = false;
    for (int y = 16; y < 48; ++y) {
      SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
      pixels_ = hard;
      const Rgba h = At(x, y);
      EXPECT_TRUE(h == (Rgba{255, 0, 0, 255}) || h == (Rgba{0, 0, 255, 255})) << h;
      pixels_ = smooth;
      const Rgba c = At(x, y);
      EXPECT_EQ(c.g, 0);
      EXPECT_NEAR(c.r + c.b, 255, 2) << c;
      const float distance = std::abs(static_cast<float>(y) + 0.5f - edgeAt(static_cast<float>(x) + 0.5f));
      if (distance > 2) EXPECT_EQ(c, h);
      mixed = mixed || (c.r > 16 && c.b > 16);
    }
    mixedColumns += mixed;
  }
  EXPECT_GE(mixedColumns, kFrame * 3 / 4);

  // A second smoothing with no mesh drawn since the first does nothing.
  renderer_->SetEdgeSmoothing(true);
  renderer_->BeginFrame(kFrame, kFrame, Color{0, 0, 1, 1});
  const MeshItem item{.mesh = quad.get(), .material = &red};
  renderer_->DrawMeshes(std::span(&item, 1), projection, {0, 0, 100}, {});
  renderer_->SmoothMeshEdges();
  renderer_->SmoothMeshEdges();
  renderer_->EndFrame();
  EXPECT_EQ(renderer_->DrawCalls(), 2) << "the mesh and one smoothing pass";
}

TEST_F(RendererTest, MaterialColourMultipliesAndBadIndicesAreRefused) {
  Material material;
  material.SetColor("_Color", {0, 0, 1, 1});
  VertexList quad = Quad(0, 0, kSize, kSize, {255, 255, 255, 255});
  Frame({{.mesh = &quad, .material = &material}});
  EXPECT_EQ(At(8, 8), (Rgba{0, 0, 255, 255}));

  VertexList broken = Quad(0, 0, kSize, kSize);
  broken.indices.back() = 99;
  Frame({{.mesh = &broken}});
  EXPECT_EQ(At(8, 8), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace engine
