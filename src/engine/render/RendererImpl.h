#pragma once
// The renderer's state and its parts, private to src/engine/render. One Impl per Renderer; every
// member runs on the main thread with the renderer's context current. The parts live in source files
// of their own: the drawing target (RenderTarget.cpp), programs (RendererPrograms.cpp), the texture
// and geometry caches (TextureCache.cpp, GeometryCache.cpp), interface batching (Batching.cpp), the
// mesh pass (MeshPass.cpp), bloom (Bloom.cpp) and the smoothing of mesh edges (EdgeSmoothing.cpp).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/GlApi.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

class Material;

namespace render {

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kColorAttribute = 1;
constexpr GLuint kTexCoordAttribute = 2;
constexpr GLuint kNormalAttribute = 3;

// A mesh vertex on the GPU: model space.
struct GpuMeshVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
  std::uint8_t r, g, b, a;
};
static_assert(sizeof(GpuMeshVertex) == 36);

struct GpuRange {
  std::size_t first = 0, count = 0;
  MeshTopology topology = MeshTopology::Triangles;
};

// The GPU copy of a mesh, or of a renderer's deformed vertices of one.
struct GpuGeometry {
  GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
  std::shared_ptr<ObjectLife> life;  // of the owner
  const Mesh* mesh = nullptr;
  std::uint64_t meshVersion = 0, deformVersion = 0;
  bool valid = false;
  std::vector<GpuRange> ranges;  // per sub-mesh
  Bounds bounds;                 // model space, of the vertices last sent (deformed ones included)
};

// A colour texture with its own framebuffer: the work targets of bloom and smoothing.
struct RenderTexture {
  GLuint texture = 0, framebuffer = 0;
  int width = 0, height = 0;
};

// What the interface vertex buffer holds: positions already in world space, tint applied.
struct GpuVertex {
  float x, y, z;
  std::uint8_t r, g, b, a;
  float u, v;
};
static_assert(sizeof(GpuVertex) == 24);

struct Program {
  GLuint id = 0;
  std::uint64_t revision = 0;
  BlendMode blend = BlendMode::Alpha;
  std::unordered_map<std::string, GLint> locations;
  GLint viewProjection = -1, mainTex = -1, mainTexST = -1, color = -1, coverage = -1, alphaClip = -1;
  GLint model = -1, normalMatrix = -1, lightDirection = -1, lightColor = -1, ambient = -1, cameraPosition = -1,
        tint = -1, viewportSize = -1;
  const ShaderSource* source = nullptr;
};

// A program of the renderer's own full-screen passes, linked once at first use.
struct PassProgram {
  GLuint id = 0;
  bool tried = false;  // linked, or failed to: a broken pass is left out, not retried every frame
};

struct GpuTexture {
  GLuint id = 0;
  std::uint64_t version = 0;
  int width = 0, height = 0;         // as last sent whole
  std::shared_ptr<ObjectLife> life;  // tells when the texture has died
  FilterMode filter = FilterMode::Bilinear;
  WrapMode wrap = WrapMode::Clamp;
  bool mipmaps = false;
  bool opaque = false;  // every pixel's alpha is 255, as last sent
};

// Everything that decides whether two consecutive items can share a draw call.
struct BatchState {
  const Texture* texture = nullptr;
  const Material* material = nullptr;
  bool clip = false;
  Rect clipRect;
  int stencilRef = 0;
  DrawItem::StencilOp stencilOp = DrawItem::StencilOp::None;
  bool coverage = false;
  bool colorWrite = true;
  bool depthTest = false;
  bool operator==(const BatchState& o) const {
    return texture == o.texture && material == o.material && clip == o.clip && (!clip || clipRect == o.clipRect) &&
           stencilRef == o.stencilRef && stencilOp == o.stencilOp && coverage == o.coverage &&
           colorWrite == o.colorWrite && depthTest == o.depthTest;
  }
};

struct Batch {
  BatchState state;
  std::size_t firstIndex = 0;
  std::size_t indexCount = 0;
  bool opaqueVertices = true;  // every vertex's alpha, tint applied, is 255
};

// A pixel rectangle from the bottom left, half-open: [x0, x1) x [y0, y1). Empty when x0 >= x1 or y0 >= y1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  void Add(const PixelRect& o);
  PixelRect Clipped(const PixelRect& to) const;
};

// The text of one of the renderer's own pass shaders by file name ("bloom_blur.frag"); null when
// there is none. The texts are the files under src/engine/render/shaders, built in.
const char* PassShader(const char* file);

}  // namespace render

struct Renderer::Impl {
  using Program = render::Program;
  using PassProgram = render::PassProgram;
  using GpuGeometry = render::GpuGeometry;
  using GpuTexture = render::GpuTexture;
  using RenderTexture = render::RenderTexture;
  using BatchState = render::BatchState;
  using Batch = render::Batch;
  using PixelRect = render::PixelRect;

  gl::Api gl;
  int requestedSamples = 0;
  int maxSamples = 0;

  // The frame being drawn.
  int width = 0, height = 0;
  GLint hostFramebuffer = 0;
  Rect viewport;
  int drawCalls = 0, lastDrawCalls = 0;
  bool inFrame = false;
  bool hasFrame = false;
  // Depth and stencil hold their cleared values over the whole target: nothing has drawn into them
  // since a clear of all of it. A later depth clear (a second camera's) is then left out: on a
  // software rasteriser a clear of part of the target is a pass over its pixels.
  bool depthStencilClear = false;

  // Drawing target: multisampled when samples > 1, then resolved into the second one.
  GLuint drawFramebuffer = 0, drawColor = 0, drawDepthStencil = 0;
  GLuint resolveFramebuffer = 0, resolveColor = 0;
  int targetWidth = 0, targetHeight = 0, targetSamples = 0;

  GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
  std::vector<render::GpuVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<Batch> batches;
  // Pictures up to this size are flipped into uploadScratch and sent at once (the glyph atlas, icons);
  // larger ones row by row, so that the scratch never grows to the largest picture.
  static constexpr std::size_t kFlippedUploadBytes = 4u << 20;
  bool freeUploadedPixels = false;
  std::vector<std::uint8_t> uploadScratch;

  std::unordered_map<std::string, Program> programs;
  std::unordered_map<std::string, Program> meshPrograms;
  std::unordered_map<const Object*, GpuGeometry> geometries;
  std::vector<render::GpuMeshVertex> meshScratch;
  std::vector<std::uint32_t> indexScratch;
  std::unordered_map<const Texture*, GpuTexture> textures;
  std::vector<std::string> reported;  // problems already logged once

  // Full-screen passes: a triangle made from gl_VertexID, drawn with no buffers.
  GLuint emptyVertexArray = 0;
  PassProgram bloomBright, bloomBlur, bloomCombine;
  RenderTexture bloomCopy, bloomA, bloomB;

  // Smoothing of mesh edges. meshPixels: the frame pixels the meshes drawn since the last smoothing
  // may cover (their bounds on screen), in the target's pixels; the smoothing pass runs over them only.
  bool edgeSmoothing = false;
  PassProgram smoothPass;
  RenderTexture smoothCopy;
  PixelRect meshPixels;

  // A software rasteriser draws a frame's triangles only once they are flushed to it, on threads of
  // its own, while the drawing thread waits or goes on to the next commands. Flushing after every
  // so many mesh triangles lets it draw the first of her meshes while the later ones are still being
  // sent. 0 on other renderers, where a flush is a submission that buys nothing.
  std::size_t flushAfterTriangles = 0;
  std::size_t trianglesSinceFlush = 0;
  // Flushes what was sent since the last flush, on a software rasteriser.
  void FlushToRasteriser();

  void ReportOnce(const std::string& message);

  // Drawing target (RenderTarget.cpp).
  void DestroyTarget();
  GLuint NewRenderbuffer(int samples, GLenum format, int w, int h);
  void EnsureTarget(int w, int h);
  // The framebuffer that holds the finished frame's single-sampled pixels.
  GLuint FinishedFramebuffer() const { return resolveFramebuffer ? resolveFramebuffer : drawFramebuffer; }
  void EnsureRenderTexture(RenderTexture& t, int w, int h);
  void DeleteRenderTexture(RenderTexture& t);
  // Copies target pixels [x, x + w) x [y, y + h) into the render texture's origin, resolved when
  // multisampled; the texture grows to hold them.
  void CopyToRenderTexture(RenderTexture& t, int x, int y, int w, int h);
  // The full-screen pass program of these two shader files; 0 when it does not build (reported once).
  GLuint PassProgramFor(PassProgram& p, const char* vertexFile, const char* fragmentFile, const char* name);
  // Leaves depth, stencil, culling, scissor and blending off for a full-screen pass.
  void BeginPass();

  // Programs (RendererPrograms.cpp).
  GLuint Compile(GLenum kind, const std::string& body, const std::string& name);
  GLuint Link(const std::string& vertex, const std::string& fragment, const std::string& name);
  void FindUniforms(Program& program);
  // The program of a shader by name; the default interface shader when that one is unknown or broken.
  Program* ProgramFor(const std::string& name);
  // The mesh stage of a shader by name; "Unlit/Texture"'s when it has none, is unknown or broken.
  Program* MeshProgramFor(const std::string& name);
  GLint Location(Program& program, const std::string& name);
  void SetColorUniform(Program& program, const std::string& name, Color c);
  // The material's floats, and its textures but _MainTex on units 1 to 7 (unit 0 is _MainTex's).
  // Leaves another unit than 0 active when it bound a texture.
  void SetMaterialFloatsAndTextures(Program& program, const Material& material);
  // The main texture's scale (x, y) and offset (z, w) from the material's "_MainTex_ST"; identity
  // without a material or without the property.
  void SetMainTextureTransform(Program& program, const Material* material);

  // Textures (TextureCache.cpp).
  static bool IsUsable(const Texture& t);
  // On the GPU at its current version (its pixels may have been freed since).
  bool IsUploaded(const Texture& t) const;
  void ApplySampling(const Texture& t, GpuTexture& gpu);
  // Binds the texture to the active unit, uploading it on first use and after a change.
  const GpuTexture& BindTexture(const Texture* texture);
  void FreeDeadTextures();

  // Mesh buffers (GeometryCache.cpp).
  // The GPU copy for an item, refreshed when its mesh or deformation changed; null for a broken mesh.
  GpuGeometry* GeometryFor(const MeshItem& item);
  void DeleteGeometry(GpuGeometry& g);
  void FreeDeadGeometry();

  // Meshes (MeshPass.cpp).
  void DrawMeshes(std::span<const MeshItem> items, const Matrix4x4& viewProjection, Vector3 cameraPosition,
                  const SceneLighting& lighting);
  // Adds the item's bounds on screen (grown by `grow` world units, its outline) to meshPixels.
  void AddMeshPixels(const Matrix4x4& viewProjection, const Matrix4x4& model, const Bounds& bounds, float grow);

  // Interface items (Batching.cpp).
  void ApplyScissor(const BatchState& s, bool& empty);
  void ApplyBlend(BlendMode mode);
  void ApplyStencil(const BatchState& s);
  void DrawBatch(const Batch& batch, const Matrix4x4& viewProjection);
  static bool WritesWhateverAlpha(const Material* material);
  void DrawItems(std::span<const DrawItem> items, const Matrix4x4& viewProjection);

  // Bloom (Bloom.cpp).
  void ApplyBloom(float intensity, float threshold);

  // Smoothing (EdgeSmoothing.cpp).
  void SmoothMeshEdges();

  void DeletePassResources();
};

}  // namespace engine
