#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/GlApi.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

namespace gl {

bool Api::Load(void* (*getProcAddress)(const char*), std::string& missing) {
#define ZEFRA_GL_LOAD(ret, name, params)                               \
  name = reinterpret_cast<decltype(name)>(getProcAddress("gl" #name)); \
  if (name == nullptr) {                                               \
    missing = "gl" #name;                                              \
    return false;                                                      \
  }
  ZEFRA_GL_FUNCTIONS(ZEFRA_GL_LOAD)
#undef ZEFRA_GL_LOAD
  return true;
}

}  // namespace gl

namespace {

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
};

// The bloom's work textures, each with its own framebuffer.
struct RenderTexture {
  GLuint texture = 0, framebuffer = 0;
  int width = 0, height = 0;
};

// What the vertex buffer holds: positions already in world space, tint applied.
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
        tint = -1;
  const ShaderSource* source = nullptr;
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

// Whether every pixel of these RGBA8 rows has an alpha of 255.
bool AllOpaque(const std::uint8_t* pixels, std::size_t bytes) {
  for (std::size_t i = 3; i < bytes; i += 4)
    if (pixels[i] != 255) return false;
  return true;
}

std::uint8_t Scale8(std::uint8_t v, float s) {
  const float r = static_cast<float>(v) * std::clamp(s, 0.0f, 1.0f);
  return static_cast<std::uint8_t>(std::lround(r));
}

}  // namespace

struct Renderer::Impl {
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
  std::vector<GpuVertex> vertices;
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
  std::vector<GpuMeshVertex> meshScratch;
  std::vector<std::uint32_t> indexScratch;
  // Bloom.
  Program bloomBright, bloomBlur, bloomCombine;
  bool bloomReady = false, bloomBroken = false;
  GLuint emptyVertexArray = 0;
  RenderTexture bloomCopy, bloomA, bloomB;
  std::unordered_map<const Texture*, GpuTexture> textures;
  std::vector<std::string> reported;  // problems already logged once

  void ReportOnce(const std::string& message) {
    if (std::find(reported.begin(), reported.end(), message) != reported.end()) return;
    reported.push_back(message);
    Log::Error(message);
  }

  // ---- target ---------------------------------------------------------------------------------

  void DestroyTarget() {
    if (drawFramebuffer) gl.DeleteFramebuffers(1, &drawFramebuffer);
    if (resolveFramebuffer) gl.DeleteFramebuffers(1, &resolveFramebuffer);
    GLuint buffers[] = {drawColor, drawDepthStencil, resolveColor};
    for (GLuint b : buffers)
      if (b) gl.DeleteRenderbuffers(1, &b);
    drawFramebuffer = resolveFramebuffer = drawColor = drawDepthStencil = resolveColor = 0;
    targetWidth = targetHeight = targetSamples = 0;
    depthStencilClear = false;
  }

  GLuint NewRenderbuffer(int samples, GLenum format, int w, int h) {
    GLuint rb = 0;
    gl.GenRenderbuffers(1, &rb);
    gl.BindRenderbuffer(GL_RENDERBUFFER, rb);
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    return rb;
  }

  void EnsureTarget(int w, int h) {
    int samples = requestedSamples > 1 ? std::min(requestedSamples, maxSamples) : 0;
    if (samples == 1) samples = 0;
    if (drawFramebuffer && w == targetWidth && h == targetHeight && samples == targetSamples) return;
    DestroyTarget();
    targetWidth = w;
    targetHeight = h;
    targetSamples = samples;
    gl.GenFramebuffers(1, &drawFramebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    drawColor = NewRenderbuffer(samples, GL_RGBA8, w, h);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, drawColor);
    drawDepthStencil = NewRenderbuffer(samples, GL_DEPTH24_STENCIL8, w, h);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, drawDepthStencil);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw std::runtime_error("the renderer's drawing target is incomplete");
    if (samples > 0) {
      gl.GenFramebuffers(1, &resolveFramebuffer);
      gl.BindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
      resolveColor = NewRenderbuffer(0, GL_RGBA8, w, h);
      gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
      if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("the renderer's resolve target is incomplete");
    }
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  }

  // The framebuffer that holds the finished frame's single-sampled pixels.
  GLuint FinishedFramebuffer() const { return resolveFramebuffer ? resolveFramebuffer : drawFramebuffer; }

  // ---- programs -------------------------------------------------------------------------------

  GLuint Compile(GLenum kind, const std::string& body, const std::string& name) {
    const std::string header = gl.es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    const std::string text = header + body;
    const GLchar* source = text.c_str();
    GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
      gl.DeleteShader(shader);
      ReportOnce("shader " + name + " does not compile: " + log);
      return 0;
    }
    return shader;
  }

  // The program of a shader by name; the default interface shader when that one is unknown or broken.
  Program* ProgramFor(const std::string& name) {
    const ShaderSource* source = Shaders::Find(name);
    if (source == nullptr) {
      ReportOnce("unknown shader '" + name + "'; drawing with UI/Default");
      return name == "UI/Default" ? nullptr : ProgramFor("UI/Default");
    }
    auto it = programs.find(name);
    if (it != programs.end() && it->second.revision == source->revision) {
      if (it->second.id == 0) return name == "UI/Default" ? nullptr : ProgramFor("UI/Default");
      return &it->second;
    }
    Program& program = programs[name];
    if (program.id) gl.DeleteProgram(program.id);
    program = Program{};
    program.revision = source->revision;
    program.blend = source->blend;
    program.source = source;
    program.id = Link(source->vertex, source->fragment, name);
    if (program.id == 0) return name == "UI/Default" ? nullptr : ProgramFor("UI/Default");
    FindUniforms(program);  // the mesh uniforms are absent (-1) in interface programs
    return &program;
  }

  GLint Location(Program& program, const std::string& name) {
    auto it = program.locations.find(name);
    if (it != program.locations.end()) return it->second;
    GLint location = gl.GetUniformLocation(program.id, name.c_str());
    program.locations.emplace(name, location);
    return location;
  }

  // ---- textures -------------------------------------------------------------------------------

  static bool IsUsable(const Texture& t) {
    return t.width > 0 && t.height > 0 && t.pixels.size() >= static_cast<std::size_t>(t.width) * t.height * 4;
  }

  // On the GPU at its current version (its pixels may have been freed since).
  bool IsUploaded(const Texture& t) const {
    auto it = textures.find(&t);
    return it != textures.end() && it->second.life == t.Life() && it->second.version == t.Version();
  }

  void ApplySampling(const Texture& t, GpuTexture& gpu) {
    const bool mip = t.mipmaps;
    const GLint mag = t.filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint min = t.filter == FilterMode::Point ? (mip ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST)
                                                    : (mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    const GLint wrap = t.wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gpu.filter = t.filter;
    gpu.wrap = t.wrap;
    gpu.mipmaps = mip;
  }

  // Binds the texture to the active unit, uploading it on first use and after a change.
  const GpuTexture& BindTexture(const Texture* texture) {
    if (texture == nullptr || !(IsUsable(*texture) || IsUploaded(*texture))) {
      if (texture != nullptr) ReportOnce("texture '" + texture->name + "' has no pixels of its size; drawing white");
      texture = Texture::White().get();
    }
    auto it = textures.find(texture);
    if (it != textures.end() && it->second.life != texture->Life()) {
      // A dead texture's memory was reused by a new one.
      gl.DeleteTextures(1, &it->second.id);
      textures.erase(it);
      it = textures.end();
    }
    if (it == textures.end()) {
      GpuTexture gpu;
      gpu.life = texture->Life();
      gl.GenTextures(1, &gpu.id);
      it = textures.emplace(texture, std::move(gpu)).first;
    }
    GpuTexture& gpu = it->second;
    gl.BindTexture(GL_TEXTURE_2D, gpu.id);
    if (gpu.version != texture->Version()) {
      // Rows are stored from the top; GL's first row is the bottom, where texture coordinate 0 is.
      const std::size_t row = static_cast<std::size_t>(texture->width) * 4;
      gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      int top = 0, bottom = 0;
      if (gpu.version != 0 && gpu.width == texture->width && gpu.height == texture->height &&
          texture->ChangedRowsSince(gpu.version, top, bottom)) {
        // Only some rows changed (glyphs added to the atlas): those go up, flipped, and nothing else.
        const int count = bottom - top;
        gpu.opaque = gpu.opaque && AllOpaque(&texture->pixels[row * top], row * count);
        if (row * count <= kFlippedUploadBytes) {
          uploadScratch.resize(row * count);
          for (int k = 0; k < count; ++k)
            std::memcpy(&uploadScratch[row * k], &texture->pixels[row * (bottom - 1 - k)], row);
          if (count > 0)
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, texture->height - bottom, texture->width, count, GL_RGBA,
                             GL_UNSIGNED_BYTE, uploadScratch.data());
        } else {
          for (int y = top; y < bottom; ++y)
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, texture->height - 1 - y, texture->width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                             &texture->pixels[row * y]);
        }
      } else if (row * texture->height <= kFlippedUploadBytes) {
        gpu.opaque = AllOpaque(texture->pixels.data(), row * texture->height);
        uploadScratch.resize(row * texture->height);
        for (int y = 0; y < texture->height; ++y)
          std::memcpy(&uploadScratch[row * y], &texture->pixels[row * (texture->height - 1 - y)], row);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      uploadScratch.data());
      } else {
        // A large picture goes up a row at a time, so that no flipped copy of it stays behind.
        gpu.opaque = AllOpaque(texture->pixels.data(), row * texture->height);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      nullptr);
        for (int y = 0; y < texture->height; ++y)
          gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, y, texture->width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                           &texture->pixels[row * (texture->height - 1 - y)]);
      }
      if (texture->mipmaps) gl.GenerateMipmap(GL_TEXTURE_2D);
      gpu.version = texture->Version();
      gpu.width = texture->width;
      gpu.height = texture->height;
      ApplySampling(*texture, gpu);
      if (freeUploadedPixels && !texture->keepPixels) {
        // Its only reader was this upload. The texture is the caller's own object (assets are
        // never made const), so the cast is sound.
        auto& pixels = const_cast<Texture*>(texture)->pixels;
        pixels.clear();
        pixels.shrink_to_fit();
      }
    } else if (gpu.filter != texture->filter || gpu.wrap != texture->wrap || gpu.mipmaps != texture->mipmaps) {
      if (texture->mipmaps && !gpu.mipmaps) gl.GenerateMipmap(GL_TEXTURE_2D);
      ApplySampling(*texture, gpu);
    }
    return gpu;
  }

  void FreeDeadTextures() {
    for (auto it = textures.begin(); it != textures.end();) {
      if (!it->second.life->alive.load(std::memory_order_acquire)) {
        gl.DeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // ---- mesh programs --------------------------------------------------------------------------

  GLuint Link(const std::string& vertex, const std::string& fragment, const std::string& name) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name);
    GLuint id = 0;
    if (vs && fs) {
      id = gl.CreateProgram();
      gl.AttachShader(id, vs);
      gl.AttachShader(id, fs);
      gl.BindAttribLocation(id, kPositionAttribute, "a_Position");
      gl.BindAttribLocation(id, kColorAttribute, "a_Color");
      gl.BindAttribLocation(id, kTexCoordAttribute, "a_TexCoord");
      gl.BindAttribLocation(id, kNormalAttribute, "a_Normal");
      gl.LinkProgram(id);
      GLint ok = 0;
      gl.GetProgramiv(id, GL_LINK_STATUS, &ok);
      if (!ok) {
        char log[1024] = {};
        gl.GetProgramInfoLog(id, sizeof log, nullptr, log);
        gl.DeleteProgram(id);
        ReportOnce("shader " + name + " does not link: " + log);
        id = 0;
      }
    }
    if (vs) gl.DeleteShader(vs);
    if (fs) gl.DeleteShader(fs);
    return id;
  }

  void FindUniforms(Program& program) {
    const GLuint id = program.id;
    program.viewProjection = gl.GetUniformLocation(id, "u_ViewProjection");
    program.mainTex = gl.GetUniformLocation(id, "_MainTex");
    program.mainTexST = gl.GetUniformLocation(id, "_MainTex_ST");
    program.color = gl.GetUniformLocation(id, "_Color");
    program.coverage = gl.GetUniformLocation(id, "u_Coverage");
    program.alphaClip = gl.GetUniformLocation(id, "u_AlphaClip");
    program.model = gl.GetUniformLocation(id, "u_Model");
    program.normalMatrix = gl.GetUniformLocation(id, "u_NormalMatrix");
    program.lightDirection = gl.GetUniformLocation(id, "u_LightDirection");
    program.lightColor = gl.GetUniformLocation(id, "u_LightColor");
    program.ambient = gl.GetUniformLocation(id, "u_Ambient");
    program.cameraPosition = gl.GetUniformLocation(id, "u_CameraPosition");
    program.tint = gl.GetUniformLocation(id, "u_Tint");
  }

  // The mesh stage of a shader by name; "Unlit/Texture"'s when it has none, is unknown or broken.
  Program* MeshProgramFor(const std::string& name) {
    const ShaderSource* source = Shaders::Find(name);
    const bool fallback = name == "Unlit/Texture";
    if (source == nullptr || source->meshVertex.empty()) {
      ReportOnce(source == nullptr ? "unknown shader '" + name + "'; drawing the mesh with Unlit/Texture"
                                   : "shader '" + name + "' cannot draw meshes; drawing with Unlit/Texture");
      return fallback ? nullptr : MeshProgramFor("Unlit/Texture");
    }
    auto it = meshPrograms.find(name);
    if (it != meshPrograms.end() && it->second.revision == source->revision) {
      if (it->second.id == 0) return fallback ? nullptr : MeshProgramFor("Unlit/Texture");
      return &it->second;
    }
    Program& program = meshPrograms[name];
    if (program.id) gl.DeleteProgram(program.id);
    program = Program{};
    program.revision = source->revision;
    program.blend = source->blend;
    program.source = source;
    program.id = Link(source->meshVertex, source->meshFragment.empty() ? source->fragment : source->meshFragment, name);
    if (program.id == 0) return fallback ? nullptr : MeshProgramFor("Unlit/Texture");
    FindUniforms(program);
    return &program;
  }

  // ---- mesh buffers ---------------------------------------------------------------------------

  // The GPU copy for an item, refreshed when its mesh or deformation changed; null for a broken mesh.
  GpuGeometry* GeometryFor(const MeshItem& item) {
    const Mesh& mesh = *item.mesh;
    const Object* owner = item.positions ? item.owner : static_cast<const Object*>(&mesh);
    if (owner == nullptr) owner = &mesh;
    auto it = geometries.find(owner);
    if (it != geometries.end() && (it->second.life != owner->Life() || it->second.mesh != &mesh)) {
      DeleteGeometry(it->second);
      geometries.erase(it);
      it = geometries.end();
    }
    if (it == geometries.end()) {
      GpuGeometry g;
      g.life = owner->Life();
      g.mesh = &mesh;
      gl.GenVertexArrays(1, &g.vertexArray);
      gl.GenBuffers(1, &g.vertexBuffer);
      gl.GenBuffers(1, &g.indexBuffer);
      gl.BindVertexArray(g.vertexArray);
      gl.BindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
      gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
      const auto stride = static_cast<GLsizei>(sizeof(GpuMeshVertex));
      gl.EnableVertexAttribArray(kPositionAttribute);
      gl.VertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(offsetof(GpuMeshVertex, x)));
      gl.EnableVertexAttribArray(kNormalAttribute);
      gl.VertexAttribPointer(kNormalAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(offsetof(GpuMeshVertex, nx)));
      gl.EnableVertexAttribArray(kTexCoordAttribute);
      gl.VertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(offsetof(GpuMeshVertex, u)));
      gl.EnableVertexAttribArray(kColorAttribute);
      gl.VertexAttribPointer(kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<const void*>(offsetof(GpuMeshVertex, r)));
      gl.BindVertexArray(0);
      it = geometries.emplace(owner, std::move(g)).first;
    }
    GpuGeometry& g = it->second;
    const bool meshChanged = g.meshVersion != mesh.Version();
    const bool deformChanged = item.positions && g.deformVersion != item.deformVersion;
    if (meshChanged) {
      const std::string problem = mesh.Validate();
      g.valid = problem.empty();
      if (!g.valid) ReportOnce("mesh '" + mesh.name + "' is not drawn: " + problem);
    }
    if (!g.valid) {
      g.meshVersion = mesh.Version();
      return nullptr;
    }
    if (item.positions && (item.positions->size() != mesh.vertices.size() ||
                           (item.normals && item.normals->size() != mesh.vertices.size()))) {
      ReportOnce("deformed vertices of mesh '" + mesh.name + "' do not match it; drawing it undeformed");
      MeshItem plain = item;
      plain.positions = plain.normals = nullptr;
      plain.owner = nullptr;
      return GeometryFor(plain);
    }
    if (meshChanged || deformChanged) {
      const std::vector<Vector3>& positions = item.positions ? *item.positions : mesh.vertices;
      const std::vector<Vector3>* normals =
          item.normals ? item.normals : (mesh.normals.empty() ? nullptr : &mesh.normals);
      meshScratch.resize(positions.size());
      for (std::size_t i = 0; i < positions.size(); ++i) {
        GpuMeshVertex& v = meshScratch[i];
        v.x = positions[i].x;
        v.y = positions[i].y;
        v.z = positions[i].z;
        const Vector3 n = normals ? (*normals)[i] : Vector3::Up();
        v.nx = n.x;
        v.ny = n.y;
        v.nz = n.z;
        const Vector2 t = mesh.uv.empty() ? Vector2{} : mesh.uv[i];
        v.u = t.x;
        v.v = t.y;
        const Color32 c = mesh.colors.empty() ? Color32{} : mesh.colors[i];
        v.r = c.r;
        v.g = c.g;
        v.b = c.b;
        v.a = c.a;
      }
      gl.BindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
      gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshScratch.size() * sizeof(GpuMeshVertex)),
                    meshScratch.data(), item.positions ? GL_STREAM_DRAW : GL_STATIC_DRAW);
      g.deformVersion = item.deformVersion;
    }
    if (meshChanged) {
      indexScratch.clear();
      g.ranges.clear();
      for (const SubMesh& sub : mesh.subMeshes) {
        g.ranges.push_back({indexScratch.size(), sub.indices.size(), sub.topology});
        indexScratch.insert(indexScratch.end(), sub.indices.begin(), sub.indices.end());
      }
      gl.BindVertexArray(g.vertexArray);
      gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
      gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexScratch.size() * sizeof(std::uint32_t)),
                    indexScratch.data(), GL_STATIC_DRAW);
      gl.BindVertexArray(0);
      g.meshVersion = mesh.Version();
    }
    return &g;
  }

  void DeleteGeometry(GpuGeometry& g) {
    gl.DeleteBuffers(1, &g.vertexBuffer);
    gl.DeleteBuffers(1, &g.indexBuffer);
    gl.DeleteVertexArrays(1, &g.vertexArray);
  }

  void FreeDeadGeometry() {
    for (auto it = geometries.begin(); it != geometries.end();) {
      if (!it->second.life->alive.load(std::memory_order_acquire)) {
        DeleteGeometry(it->second);
        it = geometries.erase(it);
      } else {
        ++it;
      }
    }
  }

  void SetColorUniform(Program& program, const std::string& name, Color c) {
    if (GLint l = Location(program, name); l >= 0) {
      const float v[4] = {c.r, c.g, c.b, c.a};
      gl.Uniform4fv(l, 1, v);
    }
  }

  // The main texture's scale (x, y) and offset (z, w) from the material's "_MainTex_ST"; identity
  // without a material or without the property.
  void SetMainTextureTransform(Program& program, const Material* material) {
    if (program.mainTexST < 0) return;
    const Color st =
        material && material->colors.contains("_MainTex_ST") ? material->GetColor("_MainTex_ST") : Color{1, 1, 0, 0};
    const float v[4] = {st.r, st.g, st.b, st.a};
    gl.Uniform4fv(program.mainTexST, 1, v);
  }

  void DrawMeshes(std::span<const MeshItem> items, const Matrix4x4& viewProjection, Vector3 cameraPosition,
                  const SceneLighting& lighting) {
    depthStencilClear = false;
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.Disable(GL_STENCIL_TEST);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
               static_cast<GLsizei>(viewport.height));
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.FrontFace(GL_CCW);
    const Vector3 light = lighting.direction.SqrLength() > 0 ? lighting.direction.Normalized() : Vector3{0, -1, 0};
    for (const MeshItem& item : items) {
      if (item.mesh == nullptr || item.subMesh < 0 || item.subMesh >= static_cast<int>(item.mesh->subMeshes.size()))
        continue;
      GpuGeometry* geometry = GeometryFor(item);
      if (geometry == nullptr) continue;
      const GpuRange& range = geometry->ranges[static_cast<std::size_t>(item.subMesh)];
      if (range.count == 0) continue;
      const Material* material = item.material;
      Program* program = MeshProgramFor(item.outline ? std::string("Hidden/Outline")
                                        : material   ? material->shader
                                                     : std::string("Unlit/Texture"));
      if (program == nullptr) continue;
      gl.UseProgram(program->id);
      const Color materialColor =
          material && material->colors.contains("_Color") ? material->GetColor("_Color") : Color::White();
      BlendMode blend = item.outline ? BlendMode::Opaque : program->blend;
      bool depthWrite = blend == BlendMode::Opaque;
      // A see-through colour, or a material of the transparent queue (a glTF "BLEND" material,
      // whose vertex alphas fade its edges), blends over what is behind it.
      const bool transparentQueue = material && material->renderQueue >= kTransparentQueue;
      if (blend == BlendMode::Opaque && (materialColor.a < 1 || item.tint.a < 1 || transparentQueue))
        blend = BlendMode::Alpha;
      ApplyBlend(blend);
      gl.DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
      const bool cullBack = program->source ? program->source->cullBack : true;
      if (item.outline) {
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(GL_FRONT);
      } else if (cullBack && range.topology == MeshTopology::Triangles) {
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(GL_BACK);
      } else {
        gl.Disable(GL_CULL_FACE);
      }
      // The normal matrix: the inverse transpose of the model.
      const Matrix4x4 inverse = item.model.Inverse();
      Matrix4x4 normalMatrix;
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) normalMatrix.m[c][r] = inverse.m[r][c];
      if (program->model >= 0) gl.UniformMatrix4fv(program->model, 1, GL_FALSE, &item.model.m[0][0]);
      if (program->viewProjection >= 0)
        gl.UniformMatrix4fv(program->viewProjection, 1, GL_FALSE, &viewProjection.m[0][0]);
      if (program->normalMatrix >= 0) gl.UniformMatrix4fv(program->normalMatrix, 1, GL_FALSE, &normalMatrix.m[0][0]);
      auto set4 = [this](GLint l, float a, float b, float c, float d) {
        if (l < 0) return;
        const float v[4] = {a, b, c, d};
        gl.Uniform4fv(l, 1, v);
      };
      set4(program->lightDirection, light.x, light.y, light.z, 0);
      set4(program->lightColor, lighting.color.r, lighting.color.g, lighting.color.b, 1);
      set4(program->ambient, lighting.ambient.r, lighting.ambient.g, lighting.ambient.b, 1);
      set4(program->cameraPosition, cameraPosition.x, cameraPosition.y, cameraPosition.z, 1);
      set4(program->tint, item.tint.r, item.tint.g, item.tint.b, item.tint.a);
      set4(program->color, materialColor.r, materialColor.g, materialColor.b, materialColor.a);
      SetMainTextureTransform(*program, material);
      if (program->coverage >= 0) gl.Uniform1f(program->coverage, 0);
      if (program->alphaClip >= 0) gl.Uniform1f(program->alphaClip, 0);
      if (program->source) {
        for (const auto& [name, c] : program->source->colorDefaults)
          if (!material || !material->colors.contains(name)) SetColorUniform(*program, name, c);
        for (const auto& [name, f] : program->source->floatDefaults)
          if (!material || !material->floats.contains(name))
            if (GLint l = Location(*program, name); l >= 0) gl.Uniform1f(l, f);
      }
      int unit = 1;
      if (material) {
        for (const auto& [name, c] : material->colors)
          if (name != "_Color") SetColorUniform(*program, name, c);
        for (const auto& [name, f] : material->floats)
          if (GLint l = Location(*program, name); l >= 0) gl.Uniform1f(l, f);
        for (const auto& [name, t] : material->textures) {
          if (name == "_MainTex") continue;
          GLint l = Location(*program, name);
          if (l < 0 || unit >= 8) continue;
          gl.ActiveTexture(GL_TEXTURE0 + unit);
          BindTexture(t.get());
          gl.Uniform1i(l, unit++);
        }
      }
      gl.ActiveTexture(GL_TEXTURE0);
      BindTexture(material ? material->GetTexture("_MainTex").get() : nullptr);
      if (program->mainTex >= 0) gl.Uniform1i(program->mainTex, 0);
      gl.BindVertexArray(geometry->vertexArray);
      gl.DrawElements(range.topology == MeshTopology::Lines ? GL_LINES : GL_TRIANGLES,
                      static_cast<GLsizei>(range.count), GL_UNSIGNED_INT,
                      reinterpret_cast<const void*>(range.first * sizeof(std::uint32_t)));
      ++drawCalls;
    }
    gl.BindVertexArray(0);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_SCISSOR_TEST);
    gl.DepthMask(GL_TRUE);
  }

  // ---- bloom ----------------------------------------------------------------------------------

  void EnsureRenderTexture(RenderTexture& t, int w, int h) {
    w = std::max(1, w);
    h = std::max(1, h);
    if (t.texture && t.width == w && t.height == h) return;
    if (!t.texture) {
      gl.GenTextures(1, &t.texture);
      gl.GenFramebuffers(1, &t.framebuffer);
    }
    t.width = w;
    t.height = h;
    gl.BindTexture(GL_TEXTURE_2D, t.texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
  }

  void DeleteRenderTexture(RenderTexture& t) {
    if (t.texture) gl.DeleteTextures(1, &t.texture);
    if (t.framebuffer) gl.DeleteFramebuffers(1, &t.framebuffer);
    t = RenderTexture{};
  }

  bool PrepareBloom() {
    if (bloomReady) return true;
    if (bloomBroken) return false;
    static const char* const vertex = R"(
out vec2 v_Uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_Uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
    static const char* const bright = R"(
in vec2 v_Uv;
uniform sampler2D u_Source;
uniform vec2 u_Texel;
uniform float u_Threshold;
out vec4 fragColor;
void main() {
  // Four taps: the half-size target averages the full-size source.
  vec3 c = (texture(u_Source, v_Uv + u_Texel * vec2(-0.5, -0.5)).rgb + texture(u_Source, v_Uv + u_Texel * vec2(0.5, -0.5)).rgb +
            texture(u_Source, v_Uv + u_Texel * vec2(-0.5, 0.5)).rgb + texture(u_Source, v_Uv + u_Texel * vec2(0.5, 0.5)).rgb) * 0.25;
  float luminance = dot(c, vec3(0.2126, 0.7152, 0.0722));
  float keep = max(luminance - u_Threshold, 0.0) / max(1.0 - u_Threshold, 0.0001);
  fragColor = vec4(c * min(keep, 1.0), 1.0);
}
)";
    static const char* const blur = R"(
in vec2 v_Uv;
uniform sampler2D u_Source;
uniform vec2 u_Step;
out vec4 fragColor;
void main() {
  // Nine-tap Gaussian through linear sampling.
  vec3 c = texture(u_Source, v_Uv).rgb * 0.227027;
  c += (texture(u_Source, v_Uv + u_Step * 1.384615).rgb + texture(u_Source, v_Uv - u_Step * 1.384615).rgb) * 0.316216;
  c += (texture(u_Source, v_Uv + u_Step * 3.230769).rgb + texture(u_Source, v_Uv - u_Step * 3.230769).rgb) * 0.070270;
  fragColor = vec4(c, 1.0);
}
)";
    static const char* const combine = R"(
in vec2 v_Uv;
uniform sampler2D u_Source;
uniform float u_Intensity;
out vec4 fragColor;
void main() {
  fragColor = vec4(texture(u_Source, v_Uv).rgb * u_Intensity, 0.0);
}
)";
    bloomBright.id = Link(vertex, bright, "bloom bright pass");
    bloomBlur.id = Link(vertex, blur, "bloom blur");
    bloomCombine.id = Link(vertex, combine, "bloom combine");
    if (!bloomBright.id || !bloomBlur.id || !bloomCombine.id) {
      bloomBroken = true;
      return false;
    }
    gl.GenVertexArrays(1, &emptyVertexArray);
    bloomReady = true;
    return true;
  }

  void ApplyBloom(float intensity, float threshold) {
    if (!(intensity > 0) || !PrepareBloom()) return;
    const int vx = static_cast<int>(viewport.x), vy = static_cast<int>(viewport.y);
    const int vw = static_cast<int>(viewport.width), vh = static_cast<int>(viewport.height);
    if (vw <= 0 || vh <= 0) return;
    const int hw = std::max(1, vw / 2), hh = std::max(1, vh / 2);
    EnsureRenderTexture(bloomCopy, vw, vh);
    EnsureRenderTexture(bloomA, hw, hh);
    EnsureRenderTexture(bloomB, hw, hh);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_BLEND);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The viewport's pixels, resolved when multisampled.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, bloomCopy.framebuffer);
    gl.BlitFramebuffer(vx, vy, vx + vw, vy + vh, 0, 0, vw, vh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindVertexArray(emptyVertexArray);
    gl.ActiveTexture(GL_TEXTURE0);
    auto pass = [this](Program& p, RenderTexture& source, RenderTexture& target) {
      gl.BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
      gl.Viewport(0, 0, target.width, target.height);
      gl.UseProgram(p.id);
      gl.BindTexture(GL_TEXTURE_2D, source.texture);
      gl.Uniform1i(gl.GetUniformLocation(p.id, "u_Source"), 0);
    };
    pass(bloomBright, bloomCopy, bloomA);
    gl.Uniform2f(gl.GetUniformLocation(bloomBright.id, "u_Texel"), 1.0f / vw, 1.0f / vh);
    gl.Uniform1f(gl.GetUniformLocation(bloomBright.id, "u_Threshold"), std::clamp(threshold, 0.0f, 0.999f));
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    const GLint step = gl.GetUniformLocation(bloomBlur.id, "u_Step");
    for (int round = 0; round < 2; ++round) {
      const float spread = 1.0f + static_cast<float>(round);
      pass(bloomBlur, bloomA, bloomB);
      gl.Uniform2f(step, spread / hw, 0);
      gl.DrawArrays(GL_TRIANGLES, 0, 3);
      pass(bloomBlur, bloomB, bloomA);
      gl.Uniform2f(step, 0, spread / hh);
      gl.DrawArrays(GL_TRIANGLES, 0, 3);
    }
    // Added onto the frame inside the viewport.
    gl.BindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    gl.Viewport(vx, vy, vw, vh);
    gl.UseProgram(bloomCombine.id);
    gl.BindTexture(GL_TEXTURE_2D, bloomA.texture);
    gl.Uniform1i(gl.GetUniformLocation(bloomCombine.id, "u_Source"), 0);
    gl.Uniform1f(gl.GetUniformLocation(bloomCombine.id, "u_Intensity"), intensity);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.Disable(GL_BLEND);
    gl.BindVertexArray(0);
    ++drawCalls;
  }

  // ---- drawing --------------------------------------------------------------------------------

  void ApplyScissor(const BatchState& s, bool& empty) {
    Rect r = viewport;
    if (s.clip) {
      const float x0 = std::max(r.xMin(), s.clipRect.xMin()), y0 = std::max(r.yMin(), s.clipRect.yMin());
      const float x1 = std::min(r.xMax(), s.clipRect.xMax()), y1 = std::min(r.yMax(), s.clipRect.yMax());
      r = Rect::MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1));
    }
    const int x = static_cast<int>(std::lround(r.x)), y = static_cast<int>(std::lround(r.y));
    const int w = static_cast<int>(std::lround(r.xMax())) - x, h = static_cast<int>(std::lround(r.yMax())) - y;
    empty = w <= 0 || h <= 0;
    if (!empty) gl.Scissor(x, y, w, h);
  }

  void ApplyBlend(BlendMode mode) {
    switch (mode) {
      case BlendMode::Alpha:
        gl.Enable(GL_BLEND);
        // Straight alpha; the target's alpha accumulates coverage so a read-back frame composes.
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Additive:
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
      case BlendMode::Opaque:
        gl.Disable(GL_BLEND);
        break;
    }
  }

  void ApplyStencil(const BatchState& s) {
    gl.StencilFunc(GL_EQUAL, s.stencilRef, 0xFF);
    switch (s.stencilOp) {
      case DrawItem::StencilOp::None:
        gl.StencilMask(0x00);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        break;
      case DrawItem::StencilOp::Increment:
        gl.StencilMask(0xFF);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        break;
      case DrawItem::StencilOp::Decrement:
        gl.StencilMask(0xFF);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        break;
    }
    const bool color = s.colorWrite && s.stencilOp != DrawItem::StencilOp::Decrement;
    gl.ColorMask(color, color, color, color);
  }

  void DrawBatch(const Batch& batch, const Matrix4x4& viewProjection) {
    const BatchState& s = batch.state;
    bool emptyScissor = false;
    ApplyScissor(s, emptyScissor);
    if (emptyScissor) return;
    Program* program = ProgramFor(s.material ? s.material->shader : std::string("UI/Default"));
    if (program == nullptr) return;
    gl.UseProgram(program->id);
    ApplyStencil(s);
    if (s.depthTest) {
      gl.Enable(GL_DEPTH_TEST);
      gl.DepthFunc(GL_LEQUAL);
    } else {
      gl.Disable(GL_DEPTH_TEST);
    }
    if (program->viewProjection >= 0)
      gl.UniformMatrix4fv(program->viewProjection, 1, GL_FALSE, &viewProjection.m[0][0]);
    if (program->coverage >= 0) gl.Uniform1f(program->coverage, s.coverage ? 1.0f : 0.0f);
    if (program->alphaClip >= 0)
      gl.Uniform1f(program->alphaClip, s.stencilOp == DrawItem::StencilOp::None ? 0.0f : 0.01f);
    const Color color = s.material ? s.material->GetColor("_Color") : Color::White();
    const float white[4] = {color.r, color.g, color.b, color.a};
    if (program->color >= 0) gl.Uniform4fv(program->color, 1, white);
    SetMainTextureTransform(*program, s.material);
    int unit = 1;
    if (s.material) {
      for (const auto& [name, c] : s.material->colors) {
        if (name == "_Color") continue;
        const float v[4] = {c.r, c.g, c.b, c.a};
        if (GLint l = Location(*program, name); l >= 0) gl.Uniform4fv(l, 1, v);
      }
      for (const auto& [name, f] : s.material->floats)
        if (GLint l = Location(*program, name); l >= 0) gl.Uniform1f(l, f);
      for (const auto& [name, t] : s.material->textures) {
        if (name == "_MainTex") continue;
        GLint l = Location(*program, name);
        if (l < 0 || unit >= 8) continue;
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        BindTexture(t.get());
        gl.Uniform1i(l, unit++);
      }
    }
    gl.ActiveTexture(GL_TEXTURE0);
    const bool opaquePicture = BindTexture(s.texture).opaque;
    // Blending a fragment of alpha 1 gives the fragment itself: an item whose alpha is the product
    // of opaque inputs (a full-screen background) is drawn without it, which spares a software
    // rasteriser the read and the blend of every pixel under it.
    const bool opaque = program->blend == BlendMode::Alpha && program->source && program->source->alphaFromInputs &&
                        opaquePicture && batch.opaqueVertices && color.a == 1;
    ApplyBlend(opaque ? BlendMode::Opaque : program->blend);
    if (program->mainTex >= 0) gl.Uniform1i(program->mainTex, 0);
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                    reinterpret_cast<const void*>(batch.firstIndex * sizeof(std::uint32_t)));
    ++drawCalls;
  }

  static bool WritesWhateverAlpha(const Material* material) {
    if (material == nullptr) return false;  // the default interface material blends by alpha
    const ShaderSource* source = Shaders::Find(material->shader);
    return source && source->blend == BlendMode::Opaque;
  }

  void DrawItems(std::span<const DrawItem> items, const Matrix4x4& viewProjection) {
    vertices.clear();
    indices.clear();
    batches.clear();
    for (const DrawItem& item : items) {
      if (item.mesh == nullptr || item.mesh->indices.empty()) continue;
      const VertexList& mesh = *item.mesh;
      const auto count = static_cast<std::uint32_t>(mesh.vertices.size());
      if (std::any_of(mesh.indices.begin(), mesh.indices.end(), [count](std::uint32_t i) { return i >= count; })) {
        ReportOnce("a draw item's indices point past its vertices; it is not drawn");
        continue;
      }
      // An item that would blend nothing in (every vertex fully transparent, as a clear touch area
      // over the whole screen) costs a software rasteriser a full pass for no pixel: it is left
      // out. Stencil items still draw, and so does an opaque material, which writes whatever alpha.
      if (item.stencilOp == DrawItem::StencilOp::None && item.colorWrite && !WritesWhateverAlpha(item.material) &&
          std::none_of(mesh.vertices.begin(), mesh.vertices.end(),
                       [&item](const UIVertex& v) { return Scale8(v.color.a, item.tint.a) != 0; }))
        continue;
      BatchState state;
      state.material = item.material;
      state.texture = item.texture;
      if (state.texture == nullptr && item.material) state.texture = item.material->GetTexture("_MainTex").get();
      state.clip = item.clip;
      state.clipRect = item.clipRect;
      state.stencilRef = item.stencilRef;
      state.stencilOp = item.stencilOp;
      state.coverage = item.alphaIsCoverage;
      state.colorWrite = item.colorWrite;
      state.depthTest = item.depthTest;

      const auto base = static_cast<std::uint32_t>(vertices.size());
      bool opaqueVertices = true;
      for (const UIVertex& v : mesh.vertices) {
        const Vector3 p = item.model.MultiplyPoint3x4(v.position);
        const std::uint8_t alpha = Scale8(v.color.a, item.tint.a);
        opaqueVertices = opaqueVertices && alpha == 255;
        vertices.push_back({p.x, p.y, p.z, Scale8(v.color.r, item.tint.r), Scale8(v.color.g, item.tint.g),
                            Scale8(v.color.b, item.tint.b), alpha, v.uv.x, v.uv.y});
      }
      if (state.stencilOp != DrawItem::StencilOp::None) depthStencilClear = false;
      if (batches.empty() || !(batches.back().state == state)) batches.push_back({state, indices.size(), 0});
      batches.back().opaqueVertices = batches.back().opaqueVertices && opaqueVertices;
      for (std::uint32_t i : mesh.indices) indices.push_back(base + i);
      batches.back().indexCount += mesh.indices.size();
    }
    if (batches.empty()) return;

    gl.BindVertexArray(vertexArray);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)), vertices.data(),
                  GL_STREAM_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                  indices.data(), GL_STREAM_DRAW);

    gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Enable(GL_STENCIL_TEST);
    for (const Batch& batch : batches) DrawBatch(batch, viewProjection);
    gl.Disable(GL_DEPTH_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.StencilMask(0xFF);
    gl.Disable(GL_STENCIL_TEST);
    gl.DepthMask(GL_TRUE);
    gl.BindVertexArray(0);
  }
};

Renderer::Renderer(void* (*getProcAddress)(const char*)) : impl_(std::make_unique<Impl>()) {
  auto& gl = impl_->gl;
  std::string missing;
  if (getProcAddress == nullptr || !gl.Load(getProcAddress, missing))
    throw std::runtime_error("OpenGL entry point missing: " + (missing.empty() ? "getProcAddress" : missing));
  const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
  if (version == nullptr) throw std::runtime_error("no current OpenGL context");
  gl.es = std::strncmp(version, "OpenGL ES", 9) == 0;
  GLint major = 0, minor = 0;
  gl.GetIntegerv(GL_MAJOR_VERSION, &major);
  gl.GetIntegerv(GL_MINOR_VERSION, &minor);
  if (gl.es ? major < 3 : (major < 3 || (major == 3 && minor < 3)))
    throw std::runtime_error(std::string("OpenGL 3.3 or ES 3.0 needed; the context is ") + version);
  gl.GetIntegerv(GL_MAX_SAMPLES, &impl_->maxSamples);

  gl.GenVertexArrays(1, &impl_->vertexArray);
  gl.GenBuffers(1, &impl_->vertexBuffer);
  gl.GenBuffers(1, &impl_->indexBuffer);
  gl.BindVertexArray(impl_->vertexArray);
  gl.BindBuffer(GL_ARRAY_BUFFER, impl_->vertexBuffer);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl_->indexBuffer);
  gl.EnableVertexAttribArray(kPositionAttribute);
  gl.VertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                         reinterpret_cast<const void*>(offsetof(GpuVertex, x)));
  gl.EnableVertexAttribArray(kColorAttribute);
  gl.VertexAttribPointer(kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex),
                         reinterpret_cast<const void*>(offsetof(GpuVertex, r)));
  gl.EnableVertexAttribArray(kTexCoordAttribute);
  gl.VertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                         reinterpret_cast<const void*>(offsetof(GpuVertex, u)));
  gl.BindVertexArray(0);
}

Renderer::~Renderer() {
  auto& i = *impl_;
  for (auto& [texture, gpu] : i.textures) i.gl.DeleteTextures(1, &gpu.id);
  for (auto& [name, program] : i.programs)
    if (program.id) i.gl.DeleteProgram(program.id);
  for (auto& [name, program] : i.meshPrograms)
    if (program.id) i.gl.DeleteProgram(program.id);
  for (auto& [owner, g] : i.geometries) i.DeleteGeometry(g);
  for (Program* p : {&i.bloomBright, &i.bloomBlur, &i.bloomCombine})
    if (p->id) i.gl.DeleteProgram(p->id);
  if (i.emptyVertexArray) i.gl.DeleteVertexArrays(1, &i.emptyVertexArray);
  i.DeleteRenderTexture(i.bloomCopy);
  i.DeleteRenderTexture(i.bloomA);
  i.DeleteRenderTexture(i.bloomB);
  i.gl.DeleteBuffers(1, &i.vertexBuffer);
  i.gl.DeleteBuffers(1, &i.indexBuffer);
  i.gl.DeleteVertexArrays(1, &i.vertexArray);
  i.DestroyTarget();
}

void Renderer::SetMultisampling(int samples) { impl_->requestedSamples = std::max(0, samples); }

void Renderer::SetFreeUploadedPixels(bool free) { impl_->freeUploadedPixels = free; }

int Renderer::Multisampling() const {
  return impl_->requestedSamples > 1 ? std::min(impl_->requestedSamples, impl_->maxSamples) : 0;
}

void Renderer::BeginFrame(int width, int height, Color clear) {
  auto& i = *impl_;
  auto& gl = i.gl;
  i.width = std::max(1, width);
  i.height = std::max(1, height);
  gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &i.hostFramebuffer);
  i.EnsureTarget(i.width, i.height);
  gl.BindFramebuffer(GL_FRAMEBUFFER, i.drawFramebuffer);
  i.drawCalls = 0;
  i.inFrame = true;
  SetViewport(0, 0, i.width, i.height);
  Clear(true, true, clear);
}

void Renderer::SetViewport(int x, int y, int width, int height) {
  auto& i = *impl_;
  i.viewport = Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(std::max(0, width)),
                    static_cast<float>(std::max(0, height))};
  i.gl.Viewport(x, y, std::max(0, width), std::max(0, height));
}

Rect Renderer::Viewport() const { return impl_->viewport; }

void Renderer::Clear(bool color, bool depthAndStencil, Color clear) {
  auto& i = *impl_;
  auto& gl = i.gl;
  GLbitfield mask = 0;
  if (color) {
    gl.ClearColor(clear.r, clear.g, clear.b, clear.a);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  const Rect& v = i.viewport;
  const bool whole = v.x <= 0 && v.y <= 0 && v.xMax() >= i.targetWidth && v.yMax() >= i.targetHeight;
  if (depthAndStencil && i.depthStencilClear) depthAndStencil = false;
  if (depthAndStencil) {
    i.depthStencilClear = whole;
    gl.ClearStencil(0);
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFF);
    mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  }
  if (mask == 0) return;
  gl.Enable(GL_SCISSOR_TEST);
  gl.Scissor(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
             static_cast<GLsizei>(v.height));
  gl.Clear(mask);
  gl.Disable(GL_SCISSOR_TEST);
}

void Renderer::DrawItems(std::span<const DrawItem> items, const Matrix4x4& viewProjection) {
  if (!impl_->inFrame) {
    impl_->ReportOnce("DrawItems outside BeginFrame and EndFrame");
    return;
  }
  impl_->DrawItems(items, viewProjection);
}

void Renderer::EndFrame() {
  auto& i = *impl_;
  auto& gl = i.gl;
  if (!i.inFrame) return;
  gl.Disable(GL_SCISSOR_TEST);
  if (i.resolveFramebuffer) {
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, i.drawFramebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, i.resolveFramebuffer);
    gl.BlitFramebuffer(0, 0, i.width, i.height, 0, 0, i.width, i.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Copy to the host's framebuffer, when it has one (a surfaceless context has none).
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(i.hostFramebuffer));
  if (static_cast<GLuint>(i.hostFramebuffer) != i.drawFramebuffer &&
      gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, i.FinishedFramebuffer());
    gl.BlitFramebuffer(0, 0, i.width, i.height, 0, 0, i.width, i.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(i.hostFramebuffer));
  i.lastDrawCalls = i.drawCalls;
  i.inFrame = false;
  i.hasFrame = true;
  i.FreeDeadTextures();
  i.FreeDeadGeometry();
}

int Renderer::Width() const { return impl_->width; }
int Renderer::Height() const { return impl_->height; }
int Renderer::DrawCalls() const { return impl_->lastDrawCalls; }
int Renderer::TextureCount() const { return static_cast<int>(impl_->textures.size()); }
int Renderer::MeshBufferCount() const { return static_cast<int>(impl_->geometries.size()); }

void Renderer::DrawMeshes(std::span<const MeshItem> items, const Matrix4x4& viewProjection, Vector3 cameraPosition,
                          const SceneLighting& lighting) {
  if (!impl_->inFrame) {
    impl_->ReportOnce("DrawMeshes outside BeginFrame and EndFrame");
    return;
  }
  impl_->DrawMeshes(items, viewProjection, cameraPosition, lighting);
}

void Renderer::ApplyBloom(float intensity, float threshold) {
  if (!impl_->inFrame) return;
  impl_->ApplyBloom(intensity, threshold);
}

std::vector<std::uint8_t> Renderer::ReadPixels(int& width, int& height) {
  auto& i = *impl_;
  auto& gl = i.gl;
  width = height = 0;
  if (!i.hasFrame || i.FinishedFramebuffer() == 0) return {};
  GLint previous = 0;
  gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, i.FinishedFramebuffer());
  width = i.width;
  height = i.height;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> bottomUp(row * height);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  std::vector<std::uint8_t> out(bottomUp.size());
  for (int y = 0; y < height; ++y) std::memcpy(&out[row * y], &bottomUp[row * (height - 1 - y)], row);
  return out;
}

}  // namespace engine
