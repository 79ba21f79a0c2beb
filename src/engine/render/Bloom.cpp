// Bloom: the bright pixels of a viewport, blurred at half size and added back onto it.
#include <algorithm>

#include "engine/render/RendererImpl.h"

namespace engine {

using namespace render;

// Copies the viewport at full size, keeps its bright part in bloomA at half size, blurs that back
// and forth with bloomB, and adds the result to the frame. The negated comparison also turns away
// a NaN intensity.
void Renderer::Impl::ApplyBloom(float intensity, float threshold) {
  if (!(intensity > 0)) return;
  const GLuint bright = PassProgramFor(bloomBright, "full_screen.vert", "bloom_bright.frag", "bloom bright pass");
  const GLuint blur = PassProgramFor(bloomBlur, "full_screen.vert", "bloom_blur.frag", "bloom blur");
  const GLuint combine = PassProgramFor(bloomCombine, "full_screen.vert", "bloom_combine.frag", "bloom combine");
  // Checked before any target or GL state is touched, so a missing program leaves the frame as it
  // was.
  if (!bright || !blur || !combine) return;
  const int vx = static_cast<int>(viewport.x), vy = static_cast<int>(viewport.y);
  const int vw = static_cast<int>(viewport.width), vh = static_cast<int>(viewport.height);
  if (vw <= 0 || vh <= 0) return;
  // A viewport one pixel wide would otherwise halve to a texture of width 0.
  const int hw = std::max(1, vw / 2), hh = std::max(1, vh / 2);
  EnsureRenderTexture(bloomCopy, vw, vh);
  EnsureRenderTexture(bloomA, hw, hh);
  EnsureRenderTexture(bloomB, hw, hh);
  BeginPass();
  // The viewport's pixels, resolved when multisampled.
  CopyToRenderTexture(bloomCopy, vx, vy, vw, vh);
  auto pass = [this](GLuint program, RenderTexture& source, RenderTexture& target) {
    gl.BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl.Viewport(0, 0, target.width, target.height);
    gl.UseProgram(program);
    gl.BindTexture(GL_TEXTURE_2D, source.texture);
    gl.Uniform1i(gl.GetUniformLocation(program, "u_Source"), 0);
  };
  pass(bright, bloomCopy, bloomA);
  gl.Uniform2f(gl.GetUniformLocation(bright, "u_Texel"), 1.0f / vw, 1.0f / vh);
  gl.Uniform1f(gl.GetUniformLocation(bright, "u_Threshold"), std::clamp(threshold, 0.0f, 0.999f));
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  const GLint step = gl.GetUniformLocation(blur, "u_Step");
  // Each round blurs sideways into bloomB and then vertically back into bloomA, so the result is
  // in bloomA after any number of rounds. The second round steps twice as far: at hw 640, 1/640
  // and then 2/640.
  for (int round = 0; round < 2; ++round) {
    const float spread = 1.0f + static_cast<float>(round);
    pass(blur, bloomA, bloomB);
    gl.Uniform2f(step, spread / hw, 0);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    pass(blur, bloomB, bloomA);
    gl.Uniform2f(step, 0, spread / hh);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
  }
  // Added onto the frame inside the viewport.
  gl.BindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
  // The passes left the viewport at the half-size target's dimensions.
  gl.Viewport(vx, vy, vw, vh);
  gl.UseProgram(combine);
  gl.BindTexture(GL_TEXTURE_2D, bloomA.texture);
  gl.Uniform1i(gl.GetUniformLocation(combine, "u_Source"), 0);
  gl.Uniform1f(gl.GetUniformLocation(combine, "u_Intensity"), intensity);
  gl.Enable(GL_BLEND);
  // The light is added unscaled by alpha, and the frame's own alpha is kept.
  gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  gl.Disable(GL_BLEND);
  gl.BindVertexArray(0);
  gl.DepthMask(GL_TRUE);
  // The whole effect counts as one call, though it issues six draws.
  ++drawCalls;
}

}  // namespace engine
