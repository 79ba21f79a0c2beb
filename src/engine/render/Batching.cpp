// Interface and 2D items: vertices moved to world space with their tint applied, consecutive items
// of equal state drawn as one call.
#include <algorithm>
#include <cmath>

#include "engine/render/Material.h"
#include "engine/render/RendererImpl.h"

namespace engine {

using namespace render;

namespace {

std::uint8_t Scale8(std::uint8_t v, float s) {
  const float r = static_cast<float>(v) * std::clamp(s, 0.0f, 1.0f);
  return static_cast<std::uint8_t>(std::lround(r));
}

}  // namespace

// Narrows the viewport by the item's clip rectangle and rounds the edges, not the size, so that
// neighbouring rectangles meet on the same pixel: 10.4 to 20.6 becomes x 10, width 11. When
// `empty` comes back true the previous scissor is still set, so the caller must skip the draw.
void Renderer::Impl::ApplyScissor(const BatchState& s, bool& empty) {
  Rect r = viewport;
  if (s.clip) {
    const float x0 = std::max(r.xMin(), s.clipRect.xMin()), y0 = std::max(r.yMin(), s.clipRect.yMin());
    const float x1 = std::min(r.xMax(), s.clipRect.xMax()), y1 = std::min(r.yMax(), s.clipRect.yMax());
    // Rectangles that do not overlap would give a maximum below the minimum; this turns them into
    // one of zero size.
    r = Rect::MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1));
  }
  const int x = static_cast<int>(std::lround(r.x)), y = static_cast<int>(std::lround(r.y));
  const int w = static_cast<int>(std::lround(r.xMax())) - x, h = static_cast<int>(std::lround(r.yMax())) - y;
  empty = w <= 0 || h <= 0;
  if (!empty) gl.Scissor(x, y, w, h);
}

void Renderer::Impl::ApplyBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::Alpha:
      gl.Enable(GL_BLEND);
      // Straight alpha; the target's alpha accumulates coverage so a read-back frame composes.
      gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Additive:
      gl.Enable(GL_BLEND);
      // Adds the colour scaled by its own alpha and leaves the target's alpha as it was.
      gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      break;
    case BlendMode::Opaque:
      gl.Disable(GL_BLEND);
      break;
  }
}

// Sets the test, the write mask and the colour mask together for each batch, since the batch
// before may have left any of them different.
void Renderer::Impl::ApplyStencil(const BatchState& s) {
  gl.StencilFunc(GL_EQUAL, s.stencilRef, 0xFF);
  switch (s.stencilOp) {
    case DrawItem::StencilOp::None:
      gl.StencilMask(0x00);
      gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      break;
    case DrawItem::StencilOp::Increment:
      gl.StencilMask(0xFF);
      // The third operation runs only where both the stencil and the depth test pass, so a nested
      // mask counts up only inside its parent: with stencilRef 1, pixels holding 1 become 2 and
      // those holding 0 stay.
      gl.StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      break;
    case DrawItem::StencilOp::Decrement:
      gl.StencilMask(0xFF);
      gl.StencilOp(GL_KEEP, GL_KEEP, GL_DECR);
      break;
  }
  // A Decrement item repeats a mask that has already been drawn, so showing its colour again would
  // paint over the children.
  const bool color = s.colorWrite && s.stencilOp != DrawItem::StencilOp::Decrement;
  gl.ColorMask(color, color, color, color);
}

// Relies on DrawItems having filled and bound the buffers and enabled the scissor and stencil
// tests. A batch with an empty scissor or no program is dropped without counting as a draw call.
void Renderer::Impl::DrawBatch(const Batch& batch, const Matrix4x4& viewProjection) {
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
  if (program->viewProjection >= 0) gl.UniformMatrix4fv(program->viewProjection, 1, GL_FALSE, &viewProjection.m[0][0]);
  if (program->coverage >= 0) gl.Uniform1f(program->coverage, s.coverage ? 1.0f : 0.0f);
  // Only stencil items get a threshold above zero, so that the clear parts of a mask's graphic
  // need not count as mask.
  if (program->alphaClip >= 0)
    gl.Uniform1f(program->alphaClip, s.stencilOp == DrawItem::StencilOp::None ? 0.0f : 0.01f);
  const Color color = s.material ? s.material->GetColor("_Color") : Color::White();
  const float white[4] = {color.r, color.g, color.b, color.a};
  if (program->color >= 0) gl.Uniform4fv(program->color, 1, white);
  SetMainTextureTransform(*program, s.material);
  if (s.material) {
    // "_Color" was sent above, along with its white fallback for a missing material.
    for (const auto& [name, c] : s.material->colors)
      if (name != "_Color") SetColorUniform(*program, name, c);
    SetMaterialFloatsAndTextures(*program, *s.material);
  }
  // The material's own textures may have left another unit active, while the main texture belongs
  // on unit 0.
  gl.ActiveTexture(GL_TEXTURE0);
  const bool opaquePicture = BindTexture(s.texture).opaque;
  // Blending a fragment of alpha 1 gives the fragment itself: an item whose alpha is the product
  // of opaque inputs (a full-screen background) is drawn without it, which spares a software
  // rasteriser the read and the blend of every pixel under it.
  const bool opaque = program->blend == BlendMode::Alpha && program->source && program->source->alphaFromInputs &&
                      opaquePicture && batch.opaqueVertices && color.a == 1;
  ApplyBlend(opaque ? BlendMode::Opaque : program->blend);
  if (program->mainTex >= 0) gl.Uniform1i(program->mainTex, 0);
  // firstIndex counts indices but GL wants a byte offset: index 6 starts at byte 24.
  gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                  reinterpret_cast<const void*>(batch.firstIndex * sizeof(std::uint32_t)));
  ++drawCalls;
}

// An unknown shader also answers false, so its fully transparent items are left out like blended
// ones.
bool Renderer::Impl::WritesWhateverAlpha(const Material* material) {
  if (material == nullptr) return false;  // the default interface material blends by alpha
  const ShaderSource* source = Shaders::Find(material->shader);
  return source && source->blend == BlendMode::Opaque;
}

// Builds one vertex list, one index list and the batches over them on the CPU, uploads both once,
// then draws the batches in item order. The lists are members that are cleared and refilled on
// each call.
void Renderer::Impl::DrawItems(std::span<const DrawItem> items, const Matrix4x4& viewProjection) {
  vertices.clear();
  indices.clear();
  batches.clear();
  for (const DrawItem& item : items) {
    if (item.mesh == nullptr || item.mesh->indices.empty()) continue;
    const VertexList& mesh = *item.mesh;
    const auto count = static_cast<std::uint32_t>(mesh.vertices.size());
    // Once shifted by `base`, such an index would reach into another item's vertices or past the
    // buffer.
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
    // Resolved before the states are compared, so an item naming a texture and one taking the same
    // texture from its material can share a batch.
    if (state.texture == nullptr && item.material) state.texture = item.material->GetTexture("_MainTex").get();
    state.clip = item.clip;
    state.clipRect = item.clipRect;
    state.stencilRef = item.stencilRef;
    state.stencilOp = item.stencilOp;
    state.coverage = item.alphaIsCoverage;
    state.colorWrite = item.colorWrite;
    state.depthTest = item.depthTest;

    // Indices are local to each mesh; after a first item of 4 vertices, the second item's index 0
    // becomes 4.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    bool opaqueVertices = true;
    for (const UIVertex& v : mesh.vertices) {
      const Vector3 p = item.model.MultiplyPoint3x4(v.position);
      const std::uint8_t alpha = Scale8(v.color.a, item.tint.a);
      opaqueVertices = opaqueVertices && alpha == 255;
      vertices.push_back({p.x, p.y, p.z, Scale8(v.color.r, item.tint.r), Scale8(v.color.g, item.tint.g),
                          Scale8(v.color.b, item.tint.b), alpha, v.uv.x, v.uv.y});
    }
    // A stencil item changes the stencil, so the buffer can no longer be taken as freshly cleared.
    if (state.stencilOp != DrawItem::StencilOp::None) depthStencilClear = false;
    // Only the last batch is compared, which keeps the painting order: states A, A, B, A make
    // three batches, not two.
    if (batches.empty() || !(batches.back().state == state)) batches.push_back({state, indices.size(), 0});
    // One translucent vertex is enough to keep blending on for the whole batch.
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
  // Items with depthTest are hidden by nearer meshes but must not hide what is drawn after them.
  gl.DepthMask(GL_FALSE);
  gl.Disable(GL_CULL_FACE);
  gl.Enable(GL_SCISSOR_TEST);
  gl.Enable(GL_STENCIL_TEST);
  for (const Batch& batch : batches) DrawBatch(batch, viewProjection);
  gl.Disable(GL_DEPTH_TEST);
  // The last batch may have left colour or stencil writes off, and GL clears obey these masks as
  // draws do.
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.StencilMask(0xFF);
  gl.Disable(GL_STENCIL_TEST);
  gl.DepthMask(GL_TRUE);
  gl.BindVertexArray(0);
}

}  // namespace engine
