// The GPU copies of meshes, and of renderers' deformed vertices of them: refreshed when the mesh or
// the deformation changed, freed after their owner dies.
#include <algorithm>

#include "engine/render/RendererImpl.h"

namespace engine {

using namespace render;

// The GPU copy for an item, refreshed when its mesh or deformation changed; null for a broken mesh.
GpuGeometry* Renderer::Impl::GeometryFor(const MeshItem& item) {
  const Mesh& mesh = *item.mesh;
  // Undeformed items share one copy per mesh, while deformed ones are kept per owner, since two
  // renderers of one mesh can hold different poses.
  const Object* owner = item.positions ? item.owner : static_cast<const Object*>(&mesh);
  if (owner == nullptr) owner = &mesh;
  auto it = geometries.find(owner);
  // The key is only an address, which a new object can reuse after the old one dies; comparing
  // `life` tells them apart. An owner that has switched to another mesh also starts afresh.
  if (it != geometries.end() && (it->second.life != owner->Life() || it->second.mesh != &mesh)) {
    DeleteGeometry(it->second);
    geometries.erase(it);
    it = geometries.end();
  }
  if (it == geometries.end()) {
    GpuGeometry g;
    // Kept in the entry so that FreeDeadGeometry can learn of the owner's death without following
    // the key, which may then dangle.
    g.life = owner->Life();
    g.mesh = &mesh;
    gl.GenVertexArrays(1, &g.vertexArray);
    gl.GenBuffers(1, &g.vertexBuffer);
    gl.GenBuffers(1, &g.indexBuffer);
    // The vertex array records the attribute layout and both buffers, so later uploads can replace
    // the buffers' contents without describing them again.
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
    // Normalised, so a byte of 255 reaches the shader as 1.0.
    gl.VertexAttribPointer(kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           reinterpret_cast<const void*>(offsetof(GpuMeshVertex, r)));
    gl.BindVertexArray(0);
    it = geometries.emplace(owner, std::move(g)).first;
  }
  GpuGeometry& g = it->second;
  const bool meshChanged = g.meshVersion != mesh.Version();
  const bool deformChanged = item.positions && g.deformVersion != item.deformVersion;
  if (meshChanged) {
    // Runs only when the mesh's version changes, and the verdict is kept in `valid` for the calls
    // between.
    const std::string problem = mesh.Validate();
    g.valid = problem.empty();
    if (!g.valid) ReportOnce("mesh '" + mesh.name + "' is not drawn: " + problem);
  }
  if (!g.valid) {
    // Records the refused version too; otherwise a broken mesh would be validated again on every
    // call.
    g.meshVersion = mesh.Version();
    return nullptr;
  }
  if (item.positions && (item.positions->size() != mesh.vertices.size() ||
                         (item.normals && item.normals->size() != mesh.vertices.size()))) {
    ReportOnce("deformed vertices of mesh '" + mesh.name + "' do not match it; drawing it undeformed");
    MeshItem plain = item;
    plain.positions = plain.normals = nullptr;
    plain.owner = nullptr;
    // Recurses once at most: without positions the size check above cannot fail again. The plain
    // copy is stored under the mesh, apart from the owner's entry.
    return GeometryFor(plain);
  }
  // Positions, normals, uvs and colours are interleaved, so a new pose rewrites whole vertices;
  // the indices are left alone.
  if (meshChanged || deformChanged) {
    const std::vector<Vector3>& positions = item.positions ? *item.positions : mesh.vertices;
    const std::vector<Vector3>* normals =
        item.normals ? item.normals : (mesh.normals.empty() ? nullptr : &mesh.normals);
    meshScratch.resize(positions.size());
    // Starts from the first vertex, since starting from zero would stretch the box to the origin
    // for a mesh lying away from it.
    Vector3 low = positions.empty() ? Vector3{} : positions[0], high = low;
    for (std::size_t i = 0; i < positions.size(); ++i) {
      GpuMeshVertex& v = meshScratch[i];
      v.x = positions[i].x;
      v.y = positions[i].y;
      v.z = positions[i].z;
      low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
      high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
      const Vector3 n = normals ? (*normals)[i] : Vector3::Up();
      v.nx = n.x;
      v.ny = n.y;
      v.nz = n.z;
      // An empty list means a default for each vertex; one that is not empty must be as long as
      // the vertices, as must the colours.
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
    g.bounds.SetMinMax(low, high);
  }
  if (meshChanged) {
    indexScratch.clear();
    g.ranges.clear();
    for (const SubMesh& sub : mesh.subMeshes) {
      // The sub-meshes share one index buffer: with 36 and 12 indices, the ranges start at 0 and
      // 36.
      g.ranges.push_back({indexScratch.size(), sub.indices.size(), sub.topology});
      indexScratch.insert(indexScratch.end(), sub.indices.begin(), sub.indices.end());
    }
    // The index buffer binding belongs to the bound vertex array, so this mesh's own must be bound
    // first or another's would be altered.
    gl.BindVertexArray(g.vertexArray);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexScratch.size() * sizeof(std::uint32_t)),
                  indexScratch.data(), GL_STATIC_DRAW);
    gl.BindVertexArray(0);
    // Set only after both uploads, so the copy is never marked current with old indices.
    g.meshVersion = mesh.Version();
  }
  return &g;
}

// Frees the GL objects but leaves the map entry, which the caller must erase or replace.
void Renderer::Impl::DeleteGeometry(GpuGeometry& g) {
  gl.DeleteBuffers(1, &g.vertexBuffer);
  gl.DeleteBuffers(1, &g.indexBuffer);
  gl.DeleteVertexArrays(1, &g.vertexArray);
}

void Renderer::Impl::FreeDeadGeometry() {
  for (auto it = geometries.begin(); it != geometries.end();) {
    if (!it->second.life->alive.load(std::memory_order_acquire)) {
      DeleteGeometry(it->second);
      // Erasing invalidates the iterator, so the loop goes on from the one returned.
      it = geometries.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
