/*
 * Runs the life of a frame on an OpenGL context and passes the drawing itself on to Impl. The
 * constructor loads the entry points, checks the version and records the interface vertex layout.
 * BeginFrame remembers the host's framebuffer and clears the renderer's own target; drawing calls
 * are accepted only until EndFrame, which resolves the samples, copies the picture to the host and
 * frees the GPU copies of dead objects. The viewport set in between also confines clears, and
 * ReadPixels takes the finished frame from the renderer's own target, not the host's.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/RendererImpl.h"

namespace engine {

using namespace render;

namespace gl {

// Stops at the first entry point that is not found and puts its name in missing; those after it
// stay unloaded, so the Api must not be used after false.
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

void Renderer::Impl::FlushToRasteriser() {
  // The triangle counter is left alone when flushing is off.
  if (flushAfterTriangles == 0) return;
  gl.Flush();
  trianglesSinceFlush = 0;
}

// Messages are compared by their whole text, so one with a changing number in it would be logged
// each time and make the list grow.
void Renderer::Impl::ReportOnce(const std::string& message) {
  if (std::find(reported.begin(), reported.end(), message) != reported.end()) return;
  reported.push_back(message);
  Log::Error(message);
}

Renderer::Renderer(void* (*getProcAddress)(const char*)) : impl_(std::make_unique<Impl>()) {
  auto& gl = impl_->gl;
  std::string missing;
  // A null getProcAddress is caught before Load runs, which leaves missing empty; the message then
  // names getProcAddress itself.
  if (getProcAddress == nullptr || !gl.Load(getProcAddress, missing))
    throw std::runtime_error("OpenGL entry point missing: " + (missing.empty() ? "getProcAddress" : missing));
  const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
  // GetString gives null when no context is current.
  if (version == nullptr) throw std::runtime_error("no current OpenGL context");
  gl.es = std::strncmp(version, "OpenGL ES", 9) == 0;
  GLint major = 0, minor = 0;
  gl.GetIntegerv(GL_MAJOR_VERSION, &major);
  gl.GetIntegerv(GL_MINOR_VERSION, &minor);
  // The minor version counts only for desktop major 3: 3.2 is refused, 4.0 and ES 3.0 pass.
  // Contexts before 3.0 do not know these two queries, so major stays 0 and they are refused too.
  if (gl.es ? major < 3 : (major < 3 || (major == 3 && minor < 3)))
    throw std::runtime_error(std::string("OpenGL 3.3 or ES 3.0 needed; the context is ") + version);
  gl.GetIntegerv(GL_MAX_SAMPLES, &impl_->maxSamples);
  if (const auto* name = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER))) {
    // About a twentieth of her triangles: measured against a tenth and a fortieth on 8 cores.
    constexpr std::size_t kSoftwareFlushTriangles = 1000;
    const std::string renderer = name;
    // Matching a part of the name is enough, since drivers add versions and other details to it.
    // Other renderers keep 0, which turns flushing off.
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"})
      if (renderer.find(software) != std::string::npos) impl_->flushAfterTriangles = kSoftwareFlushTriangles;
  }

  gl.GenVertexArrays(1, &impl_->vertexArray);
  gl.GenBuffers(1, &impl_->vertexBuffer);
  gl.GenBuffers(1, &impl_->indexBuffer);
  // The vertex array has to be bound first, because it records the index buffer binding and, with
  // each attribute pointer, the vertex buffer bound at that moment.
  gl.BindVertexArray(impl_->vertexArray);
  gl.BindBuffer(GL_ARRAY_BUFFER, impl_->vertexBuffer);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl_->indexBuffer);
  gl.EnableVertexAttribArray(kPositionAttribute);
  gl.VertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                         reinterpret_cast<const void*>(offsetof(GpuVertex, x)));
  gl.EnableVertexAttribArray(kColorAttribute);
  // Normalised bytes: 255 reaches the shader as 1.0.
  gl.VertexAttribPointer(kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex),
                         reinterpret_cast<const void*>(offsetof(GpuVertex, r)));
  gl.EnableVertexAttribArray(kTexCoordAttribute);
  gl.VertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                         reinterpret_cast<const void*>(offsetof(GpuVertex, u)));
  // Unbound so that later index buffer bindings do not change this vertex array.
  gl.BindVertexArray(0);
}

// Only the GL objects need deleting by hand, with the context still current; the containers go
// with impl_ afterwards.
Renderer::~Renderer() {
  auto& i = *impl_;
  for (auto& [texture, gpu] : i.textures) i.gl.DeleteTextures(1, &gpu.id);
  for (auto& [name, program] : i.programs)
    if (program.id) i.gl.DeleteProgram(program.id);
  for (auto& [name, program] : i.meshPrograms)
    if (program.id) i.gl.DeleteProgram(program.id);
  for (auto& [owner, g] : i.geometries) i.DeleteGeometry(g);
  i.DeletePassResources();
  i.gl.DeleteBuffers(1, &i.vertexBuffer);
  i.gl.DeleteBuffers(1, &i.indexBuffer);
  i.gl.DeleteVertexArrays(1, &i.vertexArray);
  i.DestroyTarget();
}

// Only stored here. EnsureTarget reads it at the next BeginFrame, so a change within a frame does
// not touch the target in use.
void Renderer::SetMultisampling(int samples) { impl_->requestedSamples = std::max(0, samples); }

void Renderer::SetFreeUploadedPixels(bool free) { impl_->freeUploadedPixels = free; }

void Renderer::SetEdgeSmoothing(bool on) { impl_->edgeSmoothing = on; }

bool Renderer::EdgeSmoothing() const { return impl_->edgeSmoothing; }

void Renderer::SmoothMeshEdges() {
  if (!impl_->inFrame) return;
  impl_->SmoothMeshEdges();
}

// Worked out from the request, so it may differ from the current target until the next BeginFrame.
int Renderer::Multisampling() const {
  return impl_->requestedSamples > 1 ? std::min(impl_->requestedSamples, impl_->maxSamples) : 0;
}

void Renderer::BeginFrame(int width, int height, Color clear) {
  auto& i = *impl_;
  auto& gl = i.gl;
  // A window of 0 x 0 still gets a target of one pixel, since an empty one would be incomplete.
  i.width = std::max(1, width);
  i.height = std::max(1, height);
  // Read before EnsureTarget, which may bind framebuffers of its own.
  gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &i.hostFramebuffer);
  i.EnsureTarget(i.width, i.height);
  gl.BindFramebuffer(GL_FRAMEBUFFER, i.drawFramebuffer);
  i.drawCalls = 0;
  // Bounds left by a frame that was never smoothed must not widen this frame's pass.
  i.meshPixels = {};
  i.inFrame = true;
  // The viewport comes before the clear, which covers only what lies inside it.
  SetViewport(0, 0, i.width, i.height);
  Clear(true, true, clear);
}

void Renderer::SetViewport(int x, int y, int width, int height) {
  auto& i = *impl_;
  i.viewport = Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(std::max(0, width)),
                    static_cast<float>(std::max(0, height))};
  // Negative sizes are an error in OpenGL, so they become 0 here as in the stored rectangle.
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
  // On a 1920 x 1080 target a viewport of 960 x 1080 is not whole, so its clear does not set the
  // flag.
  const bool whole = v.x <= 0 && v.y <= 0 && v.xMax() >= i.targetWidth && v.yMax() >= i.targetHeight;
  // Whatever writes depth or stencil must drop this flag first, or the next camera's clear would
  // be left out and its meshes tested against old depth.
  if (depthAndStencil && i.depthStencilClear) depthAndStencil = false;
  if (depthAndStencil) {
    i.depthStencilClear = whole;
    gl.ClearStencil(0);
    // Write masks apply to clears as well: after BeginPass has turned depth writes off, a clear
    // without this line would leave depth as it was.
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFF);
    mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  }
  if (mask == 0) return;
  // OpenGL clears ignore the viewport, so the scissor rectangle stands in for it.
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
  // A scissor rectangle left on would cut the copies below.
  gl.Disable(GL_SCISSOR_TEST);
  // Samples are resolved into the renderer's own framebuffer even without a host to copy to,
  // because ReadPixels reads from there.
  if (i.resolveFramebuffer) {
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, i.drawFramebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, i.resolveFramebuffer);
    gl.BlitFramebuffer(0, 0, i.width, i.height, 0, 0, i.width, i.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Copy to the host's framebuffer, when it has one (a surfaceless context has none).
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(i.hostFramebuffer));
  // The target is not copied onto itself when it was already bound at BeginFrame.
  if (static_cast<GLuint>(i.hostFramebuffer) != i.drawFramebuffer &&
      gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, i.FinishedFramebuffer());
    gl.BlitFramebuffer(0, 0, i.width, i.height, 0, 0, i.width, i.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(i.hostFramebuffer));
  // DrawCalls reports this copy, so its value stays steady while the next frame counts.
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
  // FinishedFramebuffer is 0 when there is no target; reading from 0 would take the host's default
  // framebuffer instead.
  if (!i.hasFrame || i.FinishedFramebuffer() == 0) return {};
  GLint previous = 0;
  gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, i.FinishedFramebuffer());
  width = i.width;
  height = i.height;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> bottomUp(row * height);
  // Rows are packed without padding, to match the row size computed above.
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  std::vector<std::uint8_t> out(bottomUp.size());
  // OpenGL gives the bottom row first, so the rows are reversed: with a height of 3, output row 0
  // comes from row 2.
  for (int y = 0; y < height; ++y) std::memcpy(&out[row * y], &bottomUp[row * (height - 1 - y)], row);
  return out;
}

}  // namespace engine
