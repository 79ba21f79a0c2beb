// Sub-meshes with depth test: toon and unlit surfaces, their outlines, blended meshes.
#include <algorithm>
#include <cmath>

#include "engine/render/Material.h"
#include "engine/render/RendererImpl.h"

namespace engine {

using namespace render;

// Draws the items in the order given, after setting the state they share once. Program, blending,
// culling and uniforms are set again for each item, so no item relies on what the one before it
// left behind. An item without a usable mesh, geometry, index range or program is skipped, and
// neither counts as a draw call nor adds to the covered pixels.
void Renderer::Impl::DrawMeshes(std::span<const MeshItem> items, const Matrix4x4& viewProjection,
                                Vector3 cameraPosition, const SceneLighting& lighting) {
  depthStencilClear = false;
  gl.Enable(GL_DEPTH_TEST);
  gl.DepthFunc(GL_LEQUAL);
  gl.Disable(GL_STENCIL_TEST);
  gl.Enable(GL_SCISSOR_TEST);
  gl.Scissor(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
             static_cast<GLsizei>(viewport.height));
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.FrontFace(GL_CCW);
  // A zero direction cannot be normalised, so it stands for light shining straight down.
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
    // Decided before blend may change to Alpha below, so it follows the shader's own mode. An
    // opaque shader with a tint alpha of 0.5 blends but still writes depth; a shader that blends
    // by itself does not write it.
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
      // An outline shows only the faces turned away from the camera, so the surface drawn in front
      // of it hides all but the rim.
      gl.CullFace(GL_FRONT);
    } else if (cullBack && range.topology == MeshTopology::Triangles) {
      gl.Enable(GL_CULL_FACE);
      gl.CullFace(GL_BACK);
    } else {
      gl.Disable(GL_CULL_FACE);
    }
    // The normal matrix: the inverse transpose of the model.
    const Matrix4x4 inverse = item.model.Inverse();
    // Under uneven scale the model matrix would tilt normals off their surface. With a scale of
    // (2, 1, 1) this matrix multiplies a normal's x by 0.5 instead of 2.
    Matrix4x4 normalMatrix;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) normalMatrix.m[c][r] = inverse.m[r][c];
    if (program->model >= 0) gl.UniformMatrix4fv(program->model, 1, GL_FALSE, &item.model.m[0][0]);
    if (program->viewProjection >= 0)
      gl.UniformMatrix4fv(program->viewProjection, 1, GL_FALSE, &viewProjection.m[0][0]);
    if (program->normalMatrix >= 0) gl.UniformMatrix4fv(program->normalMatrix, 1, GL_FALSE, &normalMatrix.m[0][0]);
    auto set4 = [this](GLint l, float a, float b, float c, float d) {
      // A negative location means the program does not use this uniform.
      if (l < 0) return;
      const float v[4] = {a, b, c, d};
      gl.Uniform4fv(l, 1, v);
    };
    set4(program->lightDirection, light.x, light.y, light.z, 0);
    set4(program->lightColor, lighting.color.r, lighting.color.g, lighting.color.b, 1);
    set4(program->ambient, lighting.ambient.r, lighting.ambient.g, lighting.ambient.b, 1);
    set4(program->cameraPosition, cameraPosition.x, cameraPosition.y, cameraPosition.z, 1);
    set4(program->tint, item.tint.r, item.tint.g, item.tint.b, item.tint.a);
    set4(program->viewportSize, viewport.width, viewport.height, 0, 0);
    set4(program->color, materialColor.r, materialColor.g, materialColor.b, materialColor.a);
    SetMainTextureTransform(*program, material);
    // Uniforms keep their values in the program between draws, so these two are reset before the
    // material's own floats are sent.
    if (program->coverage >= 0) gl.Uniform1f(program->coverage, 0);
    if (program->alphaClip >= 0) gl.Uniform1f(program->alphaClip, 0);
    // Properties the material lacks are set to the shader's defaults. Without this, an item would
    // show the values left by the last material drawn with the same program.
    if (program->source) {
      for (const auto& [name, c] : program->source->colorDefaults)
        if (!material || !material->colors.contains(name)) SetColorUniform(*program, name, c);
      for (const auto& [name, f] : program->source->floatDefaults)
        if (!material || !material->floats.contains(name))
          if (GLint l = Location(*program, name); l >= 0) gl.Uniform1f(l, f);
    }
    if (material) {
      // "_Color" is left out because it already went to program->color above, with white when the
      // material has none.
      for (const auto& [name, c] : material->colors)
        if (name != "_Color") SetColorUniform(*program, name, c);
      SetMaterialFloatsAndTextures(*program, *material);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    BindTexture(material ? material->GetTexture("_MainTex").get() : nullptr);
    if (program->mainTex >= 0) gl.Uniform1i(program->mainTex, 0);
    gl.BindVertexArray(geometry->vertexArray);
    // With a bound index buffer the last argument is a byte offset, not an address: a range
    // starting at index 6 begins at byte 24.
    gl.DrawElements(range.topology == MeshTopology::Lines ? GL_LINES : GL_TRIANGLES, static_cast<GLsizei>(range.count),
                    GL_UNSIGNED_INT, reinterpret_cast<const void*>(range.first * sizeof(std::uint32_t)));
    ++drawCalls;
    if (range.topology == MeshTopology::Triangles) trianglesSinceFlush += range.count / 3;
    // A flushAfterTriangles of zero or less turns off flushing within the pass; what remains is
    // then flushed once after the loop.
    if (flushAfterTriangles > 0 && trianglesSinceFlush >= flushAfterTriangles) FlushToRasteriser();
    // An outline reaches past the mesh's own box, by the material's width or else the shader's
    // default. With neither it stays 0, and a negative width is raised to 0 below.
    float grow = 0;
    if (item.outline) {
      // Without a material the iterator is just a placeholder; the next condition tests material
      // first, so it is not compared.
      const auto width = material ? material->floats.find("_OutlineWidth") : decltype(material->floats.end()){};
      if (material && width != material->floats.end()) {
        grow = width->second;
      } else if (program->source) {
        const auto fallback = program->source->floatDefaults.find("_OutlineWidth");
        if (fallback != program->source->floatDefaults.end()) grow = fallback->second;
      }
    }
    AddMeshPixels(viewProjection, item.model, geometry->bounds, std::max(grow, 0.0f));
  }
  gl.BindVertexArray(0);
  // The last of them are drawn while the next commands are sent.
  if (trianglesSinceFlush > 0) FlushToRasteriser();
  gl.Disable(GL_CULL_FACE);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_SCISSOR_TEST);
  // Clearing the depth buffer obeys this mask, so leaving it off after a blended item would make a
  // later depth clear do nothing.
  gl.DepthMask(GL_TRUE);
}

// Adds a rectangle of pixels that encloses the mesh on screen, found by projecting the eight
// corners of its world box. It may be larger than what is really drawn.
void Renderer::Impl::AddMeshPixels(const Matrix4x4& viewProjection, const Matrix4x4& model, const Bounds& bounds,
                                   float grow) {
  Bounds world = bounds.Transformed(model);
  // The outline width is added in world units after the transform, so the model's scale does not
  // change it.
  world.extents = world.extents + Vector3{grow, grow, grow};
  const PixelRect whole{static_cast<int>(viewport.x), static_cast<int>(viewport.y), static_cast<int>(viewport.xMax()),
                        static_cast<int>(viewport.yMax())};
  float x0 = 1, y0 = 1, x1 = -1, y1 = -1;  // normalised device coordinates
  // Each bit of corner picks the sign of one axis: 5 is binary 101, which gives +x, -y, +z.
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 p = world.center + Vector3{corner & 1 ? world.extents.x : -world.extents.x,
                                             corner & 2 ? world.extents.y : -world.extents.y,
                                             corner & 4 ? world.extents.z : -world.extents.z};
    const Vector4 clip = viewProjection * Vector4{p.x, p.y, p.z, 1};
    if (clip.w <= 1e-6f) {
      // Behind the eye: its projection says nothing; the whole viewport may be covered.
      meshPixels.Add(whole);
      return;
    }
    x0 = std::min(x0, clip.x / clip.w);
    x1 = std::max(x1, clip.x / clip.w);
    y0 = std::min(y0, clip.y / clip.w);
    y1 = std::max(y1, clip.y / clip.w);
  }
  // Two pixels more on each side: rasterisation rounds, and the smoothing reads the pixels next to an edge.
  constexpr int kMargin = 2;
  // Maps -1..1 to viewport pixels, rounding outwards. With a viewport at 0 that is 800 wide, x
  // from -0.5 to 0.25 gives 200 to 500, and with the margin 198 to 502.
  const PixelRect covered{static_cast<int>(std::floor(viewport.x + (x0 + 1) * 0.5f * viewport.width)) - kMargin,
                          static_cast<int>(std::floor(viewport.y + (y0 + 1) * 0.5f * viewport.height)) - kMargin,
                          static_cast<int>(std::ceil(viewport.x + (x1 + 1) * 0.5f * viewport.width)) + kMargin,
                          static_cast<int>(std::ceil(viewport.y + (y1 + 1) * 0.5f * viewport.height)) + kMargin};
  meshPixels.Add(covered.Clipped(whole));
}

}  // namespace engine
