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
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

namespace gl {

bool Api::Load(void* (*getProcAddress)(const char*), std::string& missing) {
#define ZEFRA_GL_LOAD(ret, name, params)                                        \
  name = reinterpret_cast<decltype(name)>(getProcAddress("gl" #name));          \
  if (name == nullptr) {                                                        \
    missing = "gl" #name;                                                       \
    return false;                                                               \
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
  GLint viewProjection = -1, mainTex = -1, color = -1, coverage = -1, alphaClip = -1;
};

struct GpuTexture {
  GLuint id = 0;
  std::uint64_t version = 0;
  std::shared_ptr<ObjectLife> life;  // tells when the texture has died
  FilterMode filter = FilterMode::Bilinear;
  WrapMode wrap = WrapMode::Clamp;
  bool mipmaps = false;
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
  bool operator==(const BatchState& o) const {
    return texture == o.texture && material == o.material && clip == o.clip && (!clip || clipRect == o.clipRect) &&
           stencilRef == o.stencilRef && stencilOp == o.stencilOp && coverage == o.coverage &&
           colorWrite == o.colorWrite;
  }
};

struct Batch {
  BatchState state;
  std::size_t firstIndex = 0;
  std::size_t indexCount = 0;
};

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

  // Drawing target: multisampled when samples > 1, then resolved into the second one.
  GLuint drawFramebuffer = 0, drawColor = 0, drawDepthStencil = 0;
  GLuint resolveFramebuffer = 0, resolveColor = 0;
  int targetWidth = 0, targetHeight = 0, targetSamples = 0;

  GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
  std::vector<GpuVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<Batch> batches;
  std::vector<std::uint8_t> uploadScratch;

  std::unordered_map<std::string, Program> programs;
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
    GLuint vs = Compile(GL_VERTEX_SHADER, source->vertex, name);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, source->fragment, name);
    if (vs && fs) {
      GLuint id = gl.CreateProgram();
      gl.AttachShader(id, vs);
      gl.AttachShader(id, fs);
      gl.BindAttribLocation(id, kPositionAttribute, "a_Position");
      gl.BindAttribLocation(id, kColorAttribute, "a_Color");
      gl.BindAttribLocation(id, kTexCoordAttribute, "a_TexCoord");
      gl.LinkProgram(id);
      GLint ok = 0;
      gl.GetProgramiv(id, GL_LINK_STATUS, &ok);
      if (ok) {
        program.id = id;
      } else {
        char log[1024] = {};
        gl.GetProgramInfoLog(id, sizeof log, nullptr, log);
        gl.DeleteProgram(id);
        ReportOnce("shader " + name + " does not link: " + log);
      }
    }
    if (vs) gl.DeleteShader(vs);
    if (fs) gl.DeleteShader(fs);
    if (program.id == 0) return name == "UI/Default" ? nullptr : ProgramFor("UI/Default");
    program.viewProjection = gl.GetUniformLocation(program.id, "u_ViewProjection");
    program.mainTex = gl.GetUniformLocation(program.id, "_MainTex");
    program.color = gl.GetUniformLocation(program.id, "_Color");
    program.coverage = gl.GetUniformLocation(program.id, "u_Coverage");
    program.alphaClip = gl.GetUniformLocation(program.id, "u_AlphaClip");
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
  void BindTexture(const Texture* texture) {
    if (texture == nullptr || !IsUsable(*texture)) {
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
      uploadScratch.resize(row * texture->height);
      for (int y = 0; y < texture->height; ++y)
        std::memcpy(&uploadScratch[row * y], &texture->pixels[row * (texture->height - 1 - y)], row);
      gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    uploadScratch.data());
      if (texture->mipmaps) gl.GenerateMipmap(GL_TEXTURE_2D);
      gpu.version = texture->Version();
      ApplySampling(*texture, gpu);
    } else if (gpu.filter != texture->filter || gpu.wrap != texture->wrap || gpu.mipmaps != texture->mipmaps) {
      if (texture->mipmaps && !gpu.mipmaps) gl.GenerateMipmap(GL_TEXTURE_2D);
      ApplySampling(*texture, gpu);
    }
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
    ApplyBlend(program->blend);
    ApplyStencil(s);
    if (program->viewProjection >= 0) gl.UniformMatrix4fv(program->viewProjection, 1, GL_FALSE, &viewProjection.m[0][0]);
    if (program->coverage >= 0) gl.Uniform1f(program->coverage, s.coverage ? 1.0f : 0.0f);
    if (program->alphaClip >= 0)
      gl.Uniform1f(program->alphaClip, s.stencilOp == DrawItem::StencilOp::None ? 0.0f : 0.01f);
    const Color color = s.material ? s.material->GetColor("_Color") : Color::White();
    const float white[4] = {color.r, color.g, color.b, color.a};
    if (program->color >= 0) gl.Uniform4fv(program->color, 1, white);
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
    BindTexture(s.texture);
    if (program->mainTex >= 0) gl.Uniform1i(program->mainTex, 0);
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                    reinterpret_cast<const void*>(batch.firstIndex * sizeof(std::uint32_t)));
    ++drawCalls;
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

      const auto base = static_cast<std::uint32_t>(vertices.size());
      for (const UIVertex& v : mesh.vertices) {
        const Vector3 p = item.model.MultiplyPoint3x4(v.position);
        vertices.push_back({p.x, p.y, p.z, Scale8(v.color.r, item.tint.r), Scale8(v.color.g, item.tint.g),
                            Scale8(v.color.b, item.tint.b), Scale8(v.color.a, item.tint.a), v.uv.x, v.uv.y});
      }
      if (batches.empty() || !(batches.back().state == state)) batches.push_back({state, indices.size(), 0});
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
  i.gl.DeleteBuffers(1, &i.vertexBuffer);
  i.gl.DeleteBuffers(1, &i.indexBuffer);
  i.gl.DeleteVertexArrays(1, &i.vertexArray);
  i.DestroyTarget();
}

void Renderer::SetMultisampling(int samples) { impl_->requestedSamples = std::max(0, samples); }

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
  if (depthAndStencil) {
    gl.ClearStencil(0);
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFF);
    mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  }
  if (mask == 0) return;
  const Rect& v = i.viewport;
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
}

int Renderer::Width() const { return impl_->width; }
int Renderer::Height() const { return impl_->height; }
int Renderer::DrawCalls() const { return impl_->lastDrawCalls; }
int Renderer::TextureCount() const { return static_cast<int>(impl_->textures.size()); }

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
