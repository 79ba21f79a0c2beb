// The renderer's drawing target and the work textures of its full-screen passes.
#include <algorithm>
#include <stdexcept>

#include "engine/render/RendererImpl.h"

namespace engine {

using namespace render;

// Every handle and size goes back to 0, so a second call deletes nothing and the next EnsureTarget
// cannot take its early return.
void Renderer::Impl::DestroyTarget() {
  if (drawFramebuffer) gl.DeleteFramebuffers(1, &drawFramebuffer);
  if (resolveFramebuffer) gl.DeleteFramebuffers(1, &resolveFramebuffer);
  GLuint buffers[] = {drawColor, drawDepthStencil, resolveColor};
  for (GLuint b : buffers)
    if (b) gl.DeleteRenderbuffers(1, &b);
  drawFramebuffer = resolveFramebuffer = drawColor = drawDepthStencil = resolveColor = 0;
  targetWidth = targetHeight = targetSamples = 0;
  // New depth and stencil storage starts with undefined contents. With the flag left true,
  // Renderer::Clear would leave out their first clear.
  depthStencilClear = false;
}

// Zero samples gives ordinary single-sampled storage. The new buffer stays bound to
// GL_RENDERBUFFER, and EnsureTarget unbinds it at its end.
GLuint Renderer::Impl::NewRenderbuffer(int samples, GLenum format, int w, int h) {
  GLuint rb = 0;
  gl.GenRenderbuffers(1, &rb);
  gl.BindRenderbuffer(GL_RENDERBUFFER, rb);
  gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
  return rb;
}

void Renderer::Impl::EnsureTarget(int w, int h) {
  // With a limit of 4, a request for 8 gives 4, while a request for 1 gives 0.
  int samples = requestedSamples > 1 ? std::min(requestedSamples, maxSamples) : 0;
  // A context limit of 1 would leave 1 here. It counts as off, so that no resolve framebuffer is
  // made for it.
  if (samples == 1) samples = 0;
  // The capped count is compared, so going from 8 to 16 samples under a limit of 4 keeps the
  // target.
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
  // Multisampled pixels cannot be read back directly, so they need a single-sampled copy. Without
  // multisampling resolveFramebuffer stays 0 and FinishedFramebuffer falls back to
  // drawFramebuffer.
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

// A change of size reallocates the storage and loses the contents. It also leaves the texture and
// its framebuffer bound, whereas a matching size binds nothing, so callers cannot rely on either
// binding.
void Renderer::Impl::EnsureRenderTexture(RenderTexture& t, int w, int h) {
  // A texture with a zero side would make its framebuffer incomplete.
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
  // The default minification filter reads mipmaps, which this texture does not have; without this
  // line it could not be sampled.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Samples past an edge repeat the edge pixel instead of bringing in the opposite side.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
}

void Renderer::Impl::DeleteRenderTexture(RenderTexture& t) {
  if (t.texture) gl.DeleteTextures(1, &t.texture);
  if (t.framebuffer) gl.DeleteFramebuffers(1, &t.framebuffer);
  t = RenderTexture{};
}

void Renderer::Impl::CopyToRenderTexture(RenderTexture& t, int x, int y, int w, int h) {
  // Each side grows on its own and never shrinks here: an 800 x 200 texture asked to hold 400 x
  // 300 becomes 800 x 300. The copy may therefore fill only the lower left part, and t.width and
  // t.height are not the size of the copy.
  if (t.width < w || t.height < h) EnsureRenderTexture(t, std::max(t.width, w), std::max(t.height, h));
  // The scissor test would also cut a blit.
  gl.Disable(GL_SCISSOR_TEST);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, t.framebuffer);
  // Both rectangles have the same size, as a blit from a multisampled source requires.
  gl.BlitFramebuffer(x, y, x + w, y + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

GLuint Renderer::Impl::PassProgramFor(PassProgram& p, const char* vertexFile, const char* fragmentFile,
                                      const char* name) {
  if (p.tried) return p.id;
  // Set before the work, so a failure leaves id at 0 and later calls return that without compiling
  // again.
  p.tried = true;
  const char* vertex = PassShader(vertexFile);
  const char* fragment = PassShader(fragmentFile);
  if (vertex == nullptr || fragment == nullptr) {
    ReportOnce(std::string(name) + ": its shader is not built in");
    return 0;
  }
  p.id = Link(vertex, fragment, name);
  // The core profile needs a bound vertex array even for a draw that reads no attributes. One is
  // shared by all passes and made with the first that links.
  if (p.id && emptyVertexArray == 0) gl.GenVertexArrays(1, &emptyVertexArray);
  return p.id;
}

// Nothing is restored afterwards, so later drawing has to set the state it needs. The vertex array
// exists only once PassProgramFor has linked a program.
void Renderer::Impl::BeginPass() {
  gl.Disable(GL_SCISSOR_TEST);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_STENCIL_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.Disable(GL_BLEND);
  gl.DepthMask(GL_FALSE);
  // Batches can turn colour writes off, and a mask left that way would discard the pass's output.
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.BindVertexArray(emptyVertexArray);
  gl.ActiveTexture(GL_TEXTURE0);
}

// Resetting each PassProgram also clears its tried flag, so a later PassProgramFor would link it
// afresh.
void Renderer::Impl::DeletePassResources() {
  for (PassProgram* p : {&bloomBright, &bloomBlur, &bloomCombine, &smoothPass}) {
    if (p->id) gl.DeleteProgram(p->id);
    *p = PassProgram{};
  }
  if (emptyVertexArray) gl.DeleteVertexArrays(1, &emptyVertexArray);
  emptyVertexArray = 0;
  for (RenderTexture* t : {&bloomCopy, &bloomA, &bloomB, &smoothCopy}) DeleteRenderTexture(*t);
}

namespace render {

void PixelRect::Add(const PixelRect& o) {
  // An empty rectangle must not take part in the minimum and maximum: joining the default one at
  // 0, 0 with [100, 200) x [100, 200) would stretch the result to the origin.
  if (o.Empty()) return;
  if (Empty()) {
    *this = o;
    return;
  }
  x0 = std::min(x0, o.x0);
  y0 = std::min(y0, o.y0);
  x1 = std::max(x1, o.x1);
  y1 = std::max(y1, o.y1);
}

// Rectangles that do not meet give an inverted result, which Empty reports: [0, 10) clipped to
// [20, 30) has x0 = 20 and x1 = 10.
PixelRect PixelRect::Clipped(const PixelRect& to) const {
  return {std::max(x0, to.x0), std::max(y0, to.y0), std::min(x1, to.x1), std::min(y1, to.y1)};
}

}  // namespace render

}  // namespace engine
