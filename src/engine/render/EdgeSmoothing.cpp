// Smoothing of mesh edges: one pass (shaders/edge_smoothing.frag) over the pixels that the meshes
// drawn since the last smoothing may cover. A software rasteriser pays for multisampling on every
// pixel of every mesh, the outline's hull included, while this pass reads a copy of one rectangle
// and writes only the pixels on an edge.
#include <algorithm>

#include "engine/render/RendererImpl.h"

namespace engine {

using namespace render;

void Renderer::Impl::SmoothMeshEdges() {
  const PixelRect viewportPixels{static_cast<int>(viewport.x), static_cast<int>(viewport.y),
                                 static_cast<int>(viewport.xMax()), static_cast<int>(viewport.yMax())};
  const PixelRect rect = meshPixels.Clipped(viewportPixels).Clipped({0, 0, targetWidth, targetHeight});
  meshPixels = {};
  if (!edgeSmoothing || targetSamples > 0 || rect.Empty()) return;
  const GLuint program = PassProgramFor(smoothPass, "full_screen.vert", "edge_smoothing.frag", "edge smoothing");
  if (!program) return;
  // The copy keeps the largest size asked for, so that a figure that sways does not reallocate it
  // each frame. It is filled whole, from a window of the target that holds the rectangle, so that
  // every pixel the pass reads near the rectangle's sides is the frame's own.
  const int rw = rect.x1 - rect.x0, rh = rect.y1 - rect.y0;
  const int tw = std::min(targetWidth, std::max(smoothCopy.width, rw));
  const int th = std::min(targetHeight, std::max(smoothCopy.height, rh));
  if (tw != smoothCopy.width || th != smoothCopy.height) EnsureRenderTexture(smoothCopy, tw, th);
  const int wx = std::min(rect.x0, targetWidth - tw), wy = std::min(rect.y0, targetHeight - th);
  BeginPass();
  CopyToRenderTexture(smoothCopy, wx, wy, tw, th);
  gl.BindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
  gl.Viewport(wx, wy, tw, th);
  gl.Enable(GL_SCISSOR_TEST);
  gl.Scissor(rect.x0, rect.y0, rw, rh);
  gl.UseProgram(program);
  gl.BindTexture(GL_TEXTURE_2D, smoothCopy.texture);
  gl.Uniform1i(gl.GetUniformLocation(program, "u_Source"), 0);
  gl.Uniform2f(gl.GetUniformLocation(program, "u_Texel"), 1.0f / static_cast<float>(tw), 1.0f / static_cast<float>(th));
  if (const GLint window = gl.GetUniformLocation(program, "u_Window"); window >= 0)
    gl.Uniform4i(window, wx, wy, tw, th);
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls;
  // Smoothed while the interface is sent.
  FlushToRasteriser();
  gl.Disable(GL_SCISSOR_TEST);
  gl.BindVertexArray(0);
  gl.DepthMask(GL_TRUE);
  gl.Viewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
              static_cast<GLsizei>(viewport.height));
}

}  // namespace engine
