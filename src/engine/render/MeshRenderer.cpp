/*
 * Turns scene components into queue entries for drawing: meshes, skinned and morphed meshes, and
 * soft round shadows on the floor. Active renderers stand in one shared registry, and their
 * Collect methods append items to the queue together with a sort order for each. A skinned
 * renderer first deforms its mesh on the CPU, and only when weights, bones, its own transform or
 * the mesh have changed. Queue items hold plain pointers to meshes, materials and vertex arrays,
 * so their owners must keep these alive and unchanged until the queue has been drawn.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
// Holds pointers without owning them. OnDeactivate and the destructor both remove the entry, so a
// renderer destroyed while still active leaves no dangling pointer.
std::vector<RendererComponent*>& Registry() {
  static std::vector<RendererComponent*> all;
  return all;
}

// A soft radial fall-off, shared by every blob shadow.
std::shared_ptr<Texture> ShadowTexture() {
  // The pointer is allocated once and not deleted, so the texture outlives other static objects at
  // program exit.
  static auto* texture = new std::shared_ptr<Texture>([] {
    constexpr int kSide = 64;
    auto t = Texture::Create(kSide, kSide, Color::Clear());
    t->name = "BlobShadow";
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // Samples at pixel centres, which keeps the spot symmetric: x = 0 gives about -0.984 and x
        // = 63 about +0.984.
        const float dx = (x + 0.5f) / kSide * 2 - 1, dy = (y + 0.5f) / kSide * 2 - 1;
        const float d = std::sqrt(dx * dx + dy * dy);
        // The cut at 1 is needed because the cosine rises again beyond it, and the corners lie at
        // about 1.39. Alpha is 1 in the centre and 0.5 at d = 0.5.
        const float a = d >= 1 ? 0.0f : 0.5f + 0.5f * std::cos(d * kPi);  // smooth to zero at the rim
        std::uint8_t* p = &t->pixels[(static_cast<std::size_t>(y) * kSide + x) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<std::uint8_t>(std::lround(a * 255));
      }
    return t;
  }());
  return *texture;
}

std::shared_ptr<Material> ShadowMaterial() {
  // All blob shadows share this one material, so a change to it shows in each of them; their own
  // colour and opacity travel in the quad's vertices.
  static auto* material = new std::shared_ptr<Material>([] {
    auto m = std::make_shared<Material>();
    m->name = "BlobShadow";
    m->shader = "Sprites/Default";
    m->SetTexture("_MainTex", ShadowTexture());
    return m;
  }());
  return *material;
}
}  // namespace

ZEFRA_TYPE(RendererComponent, Behaviour) {
  type.Field("materials", &RendererComponent::sharedMaterials)
      .Field("sortingOrder", &RendererComponent::sortingOrder)
      .Property("sharedMaterial", &RendererComponent::SharedMaterial, &RendererComponent::SetSharedMaterial);
}

ZEFRA_TYPE(MeshFilter, Component) { type.Field("mesh", &MeshFilter::sharedMesh); }

ZEFRA_TYPE(MeshRenderer, RendererComponent) {}

ZEFRA_TYPE(SkinnedMeshRenderer, RendererComponent) {
  type.Property("mesh", &SkinnedMeshRenderer::SharedMesh, &SkinnedMeshRenderer::SetSharedMesh)
      .Field("bones", &SkinnedMeshRenderer::bones)
      .Field("rootBone", &SkinnedMeshRenderer::rootBone)
      .Field("updateWhenOffscreen", &SkinnedMeshRenderer::updateWhenOffscreen)
      .Property(
          "blendShapeWeights", [](const SkinnedMeshRenderer& r) { return r.BlendShapeWeights(); },
          [](SkinnedMeshRenderer& r, const std::vector<float>& w) {
            // The mesh has to be set first: without one each index is out of range and ignored,
            // and setting a mesh zeroes the weights. A list that is too short leaves the remaining
            // shapes as they were.
            for (std::size_t i = 0; i < w.size(); ++i) r.SetBlendShapeWeight(static_cast<int>(i), w[i]);
          })
      .Operation("SetBlendShapeWeight",
                 [](SkinnedMeshRenderer& r, std::string text) { return r.SetBlendShapeWeightText(text); })
      .Operation(
          "SetBlendShapeWeightAt",
          [](SkinnedMeshRenderer& r, Vector2 v) { r.SetBlendShapeWeight(static_cast<int>(std::lround(v.x)), v.y); })
      .Operation("GetBlendShapeIndex",
                 [](SkinnedMeshRenderer& r, std::string shapeName) { return r.GetBlendShapeIndex(shapeName); })
      .Operation("GetBlendShapeWeight",
                 [](SkinnedMeshRenderer& r, std::string shapeName) { return r.GetBlendShapeWeight(shapeName); });
}

ZEFRA_TYPE(BlobShadow, RendererComponent) {
  type.Field("radius", &BlobShadow::radius)
      .Field("opacity", &BlobShadow::opacity)
      .Field("floorHeight", &BlobShadow::floorHeight)
      .Field("fadeHeight", &BlobShadow::fadeHeight)
      .Field("color", &BlobShadow::color);
}

// ---- RendererComponent --------------------------------------------------------------------------

RendererComponent::~RendererComponent() { std::erase(Registry(), this); }

// The search keeps a second activation from entering the renderer twice, which would make it
// appear twice in All().
void RendererComponent::OnActivate() {
  auto& all = Registry();
  if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void RendererComponent::OnDeactivate() {
  std::erase(Registry(), this);
  visible_ = false;
  seenThisFrame_ = false;
}

const std::vector<RendererComponent*>& RendererComponent::All() { return Registry(); }

void RendererComponent::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(std::move(material));
  else
    sharedMaterials[0] = std::move(material);
  // Forgets earlier copies, so the next Materials() call clones the whole list again, including
  // slots that already held a copy.
  instanced_ = false;
}

void RendererComponent::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
  sharedMaterials = std::move(materials);
  instanced_ = true;  // what is given is this renderer's own
}

// The first call replaces each shared material with a private copy, so edits made through the
// result do not reach other renderers. Later calls return the same copies. Two slots that held the
// same material end up with two separate ones, and empty slots stay empty. Code that only reads
// should use sharedMaterials, which makes no copies.
const std::vector<std::shared_ptr<Material>>& RendererComponent::Materials() {
  if (!instanced_) {
    for (auto& m : sharedMaterials)
      if (m) {
        auto copy = m->Clone();
        copy->name = m->name + " (Instance)";
        m = std::move(copy);
      }
    instanced_ = true;
  }
  return sharedMaterials;
}

std::shared_ptr<Material> RendererComponent::MaterialInstance() {
  const auto& all = Materials();
  return all.empty() ? nullptr : all[0];
}

Bounds RendererComponent::WorldBounds() const { return LocalBounds().Transformed(transform().LocalToWorld()); }

// The number is raised before use and not handed out again after a removal, so an old id cannot
// remove a newer listener.
int RendererComponent::AddWillRenderListener(WillRender listener) {
  willRender_.emplace_back(++nextListener_, std::move(listener));
  return nextListener_;
}

void RendererComponent::RemoveWillRenderListener(int id) {
  std::erase_if(willRender_, [id](const auto& entry) { return entry.first == id; });
}

// Adds one item per sub-mesh, plus an outline item where the material asks for one. Without
// positions the item draws from the mesh's own buffers; with them, owner and deformVersion say
// whose deformed vertices they are and which state they are in.
void RendererComponent::AddMeshItems(const Mesh& mesh, const Matrix4x4& model, RenderQueueItems& out,
                                     const std::vector<Vector3>* positions, const std::vector<Vector3>* normals,
                                     std::uint64_t deformVersion) const {
  for (std::size_t i = 0; i < mesh.subMeshes.size(); ++i) {
    // Sub-meshes past the material list take the last material, as artists expect.
    const Material* material =
        sharedMaterials.empty() ? nullptr : sharedMaterials[std::min(i, sharedMaterials.size() - 1)].get();
    MeshItem item;
    item.mesh = &mesh;
    item.positions = positions;
    item.normals = normals;
    item.owner = positions ? this : nullptr;
    item.deformVersion = deformVersion;
    item.subMesh = static_cast<int>(i);
    item.material = material;
    item.model = model;
    out.meshes.push_back(item);
    // meshOrders runs parallel to meshes, so each push to one needs a push to the other.
    out.meshOrders.push_back(sortingOrder);
    if (material && material->shader == "Toon/Lit" && mesh.subMeshes[i].topology == MeshTopology::Triangles) {
      const ShaderSource* toon = Shaders::Find("Toon/Lit");
      const auto width = material->floats.find("_OutlineWidth");
      // The material's own width wins, then the shader's default, then 0. A material can thus
      // switch its outline off by setting the width to 0.
      const float w = width != material->floats.end() ? width->second
                      : toon && toon->floatDefaults.contains("_OutlineWidth")
                          ? toon->floatDefaults.find("_OutlineWidth")->second
                          : 0.0f;
      if (w > 0) {
        // The outline is the same item with one flag changed, queued straight after its surface
        // with the same order.
        item.outline = true;
        out.meshes.push_back(item);
        out.meshOrders.push_back(sortingOrder);
      }
    }
  }
}

// ---- MeshRenderer -------------------------------------------------------------------------------

Bounds MeshRenderer::LocalBounds() const {
  // The filter is looked up on each call, so a mesh swapped on it takes effect at once. Without a
  // filter or mesh the box is a default one.
  auto filter = GetComponent<MeshFilter>();
  return filter && filter->sharedMesh ? filter->sharedMesh->bounds : Bounds{};
}

void MeshRenderer::Collect(const CameraView&, RenderQueueItems& out) {
  auto filter = GetComponent<MeshFilter>();
  if (!filter || !filter->sharedMesh) return;
  AddMeshItems(*filter->sharedMesh, transform().LocalToWorld(), out);
}

// ---- SkinnedMeshRenderer ------------------------------------------------------------------------

void SkinnedMeshRenderer::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  weights_.assign(mesh_ ? mesh_->blendShapes.size() : 0, 0.0f);
  weightsChanged_ = true;
  positions_.clear();
  normals_.clear();
  // Mesh versions start at 1, so 0 matches none of them. Comparing versions alone could miss a
  // swap, since the old and new mesh may both be at 1.
  deformedMeshVersion_ = 0;
  sparseShapes_.clear();
  sparseMeshVersion_ = 0;
}

int SkinnedMeshRenderer::BlendShapeCount() const { return mesh_ ? mesh_->BlendShapeCount() : 0; }

int SkinnedMeshRenderer::GetBlendShapeIndex(std::string_view shapeName) const {
  return mesh_ ? mesh_->GetBlendShapeIndex(shapeName) : -1;
}

std::string SkinnedMeshRenderer::GetBlendShapeName(int index) const {
  return mesh_ ? mesh_->GetBlendShapeName(index) : std::string();
}

// Weights run from 0 to 100, so 130 is stored as 100. An index out of range is ignored.
void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  if (index < 0 || index >= static_cast<int>(weights_.size())) return;
  // NaN would pass through the clamp and spread into the positions and bounds.
  if (!std::isfinite(weight)) return;
  weight = std::clamp(weight, 0.0f, 100.0f);
  float& w = weights_[static_cast<std::size_t>(index)];
  // Setting the same value again, as an animation may do each frame, does not cause a new deform.
  if (w == weight) return;
  w = weight;
  weightsChanged_ = true;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  return index >= 0 && index < static_cast<int>(weights_.size()) ? weights_[static_cast<std::size_t>(index)] : 0.0f;
}

bool SkinnedMeshRenderer::SetBlendShapeWeight(std::string_view shapeName, float weight) {
  const int index = GetBlendShapeIndex(shapeName);
  if (index < 0) return false;
  SetBlendShapeWeight(index, weight);
  return true;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(std::string_view shapeName) const {
  // An unknown name gives index -1, which the other overload answers with 0.
  return GetBlendShapeWeight(GetBlendShapeIndex(shapeName));
}

// Reads "name=weight" and splits at the last equals sign, so the name may contain one: "Eye=L=50"
// sets "Eye=L" to 50.
bool SkinnedMeshRenderer::SetBlendShapeWeightText(const std::string& nameAndWeight) {
  const auto eq = nameAndWeight.rfind('=');
  if (eq == std::string::npos) return false;
  const std::string_view number = std::string_view(nameAndWeight).substr(eq + 1);
  float weight = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), weight);
  // The number must fill the rest of the text: "Smile=50%" and "Smile= 50" are both refused.
  if (error != std::errc() || end != number.data() + number.size()) return false;
  return SetBlendShapeWeight(std::string_view(nameAndWeight).substr(0, eq), weight);
}

// The deformed box dates from the last Deform(), so it does not yet include weights or bones
// changed since then.
Bounds SkinnedMeshRenderer::LocalBounds() const {
  if (!mesh_) return {};
  return positions_.empty() ? mesh_->bounds : deformedBounds_;
}

bool SkinnedMeshRenderer::NeedsDeform() const {
  if (!mesh_) return false;
  if (weightsChanged_ || deformedMeshVersion_ != mesh_->Version()) return true;
  // Blend shapes work in the mesh's own space, so without bone weights moving the object needs no
  // new deform.
  if (mesh_->boneWeights.empty()) return false;
  // Skinned vertices are stored relative to this object, so they go stale when it moves even if
  // the bones stay still.
  if (transform().Version() != selfVersion_) return true;
  if (boneVersions_.size() != bones.size()) return true;
  for (std::size_t i = 0; i < bones.size(); ++i)
    if ((bones[i] ? bones[i]->Version() : 0) != boneVersions_[i]) return true;
  return false;
}

// Keeps only the non-zero deltas with their vertex numbers: a shape that moves 300 of 10000
// vertices costs 300 steps to apply, not 10000. A delta array whose size differs from the vertex
// count is treated as having no deltas.
void SkinnedMeshRenderer::BuildSparseShapes() {
  const Mesh& mesh = *mesh_;
  const std::size_t n = mesh.vertices.size();
  sparseShapes_.assign(mesh.blendShapes.size(), {});
  for (std::size_t s = 0; s < mesh.blendShapes.size(); ++s) {
    const BlendShape& shape = mesh.blendShapes[s];
    SparseShape& sparse = sparseShapes_[s];
    const bool positions = shape.deltaPositions.size() == n, normals = shape.deltaNormals.size() == n;
    for (std::size_t i = 0; i < n; ++i) {
      const Vector3 dp = positions ? shape.deltaPositions[i] : Vector3{};
      const Vector3 dn = normals ? shape.deltaNormals[i] : Vector3{};
      if (dp.x != 0 || dp.y != 0 || dp.z != 0) sparse.positions.push_back({static_cast<std::uint32_t>(i), dp});
      if (dn.x != 0 || dn.y != 0 || dn.z != 0) sparse.normals.push_back({static_cast<std::uint32_t>(i), dn});
    }
  }
  sparseMeshVersion_ = mesh.Version();
}

// Rebuilds positions_ and normals_ in this object's local space: first the blend shapes, then the
// bones, then bounds and unit normals. The shapes come first because their deltas are given in the
// unposed mesh's space. Empty arrays afterwards mean that the mesh draws undeformed.
void SkinnedMeshRenderer::Deform() {
  if (!NeedsDeform()) return;
  const Mesh& mesh = *mesh_;
  // Both marks are updated before the early return below, so a mesh at rest is not examined again
  // on each call.
  weightsChanged_ = false;
  deformedMeshVersion_ = mesh.Version();
  // The mesh may have gained or lost shapes through editing; weights that still have a shape are
  // kept and new ones start at 0.
  if (weights_.size() != mesh.blendShapes.size()) weights_.resize(mesh.blendShapes.size(), 0.0f);
  const bool skinned = !mesh.boneWeights.empty() && mesh.boneWeights.size() == mesh.vertices.size();
  bool morphed = false;
  for (float w : weights_) morphed = morphed || w > 0;
  if (!skinned && !morphed) {
    // Nothing moves the mesh: it draws from its own buffers.
    positions_.clear();
    normals_.clear();
    return;
  }
  const std::size_t n = mesh.vertices.size();
  // Starts from the mesh's own vertices each time, so deltas do not pile up from one deform to the
  // next.
  positions_.assign(mesh.vertices.begin(), mesh.vertices.end());
  if (mesh.normals.size() == n)
    normals_.assign(mesh.normals.begin(), mesh.normals.end());
  else
    normals_.assign(n, Vector3::Up());
  // Only the active shapes, and of each only the vertices it moves.
  if (morphed && (sparseMeshVersion_ != mesh.Version() || sparseShapes_.size() != mesh.blendShapes.size()))
    BuildSparseShapes();
  for (std::size_t s = 0; morphed && s < sparseShapes_.size(); ++s) {
    // Deltas are given for a weight of 100, so a weight of 50 adds half of each.
    const float w = weights_[s] / 100.0f;
    if (w <= 0) continue;
    for (const SparseDelta& d : sparseShapes_[s].positions) positions_[d.vertex] += d.delta * w;
    for (const SparseDelta& d : sparseShapes_[s].normals) normals_[d.vertex] += d.delta * w;
  }
  Vector3 lo = positions_.empty() ? Vector3{} : positions_[0], hi = lo;
  if (skinned) {
    // Bone i's matrix takes mesh space to this object's space as posed now, kept as its top three
    // rows (column-major m[column][row]).
    const Matrix4x4 worldToSelf = transform().WorldToLocal();
    skin_.resize(mesh.bindposes.size());
    for (std::size_t b = 0; b < skin_.size(); ++b) {
      // Read from right to left: mesh to bone at bind time, bone to world now, world to this
      // object. Drawing then applies this object's LocalToWorld, which undoes the last step. A
      // missing bone gets the identity, so its vertices keep their place in the mesh.
      const Matrix4x4 m = b < bones.size() && bones[b] ? worldToSelf * bones[b]->LocalToWorld() * mesh.bindposes[b]
                                                       : Matrix4x4::Identity();
      // Each column takes three consecutive entries, so 0 to 8 hold rotation and scale and 9 to 11
      // the translation.
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) skin_[b][static_cast<std::size_t>(c * 3 + r)] = m.m[c][r];
    }
    const std::size_t boneCount = skin_.size();
    for (std::size_t i = 0; i < n; ++i) {
      const BoneWeight& bw = mesh.boneWeights[i];
      // The weighted sum of the vertex's bone matrices: one transform for point and normal.
      float m[12] = {};
      float total = 0;
      for (int k = 0; k < 4; ++k) {
        const float w = bw.weights[k];
        if (w <= 0 || bw.bones[k] >= boneCount) continue;
        const auto& bone = skin_[bw.bones[k]];
        for (int e = 0; e < 12; ++e) m[e] += bone[static_cast<std::size_t>(e)] * w;
        total += w;
      }
      // Dividing by the total makes up for weights that do not add up to 1: 0.5 and 0.25 are
      // scaled by 1 / 0.75. A vertex without a usable bone keeps its morphed position.
      if (total > 0) {
        const Vector3 p = positions_[i], nn = normals_[i];
        const float inv = 1 / total;
        positions_[i] = {(m[0] * p.x + m[3] * p.y + m[6] * p.z + m[9]) * inv,
                         (m[1] * p.x + m[4] * p.y + m[7] * p.z + m[10]) * inv,
                         (m[2] * p.x + m[5] * p.y + m[8] * p.z + m[11]) * inv};
        // A normal is a direction, so the translation is left out. It is not divided by the total
        // either, because the loop below gives it unit length.
        normals_[i] = {m[0] * nn.x + m[3] * nn.y + m[6] * nn.z, m[1] * nn.x + m[4] * nn.y + m[7] * nn.z,
                       m[2] * nn.x + m[5] * nn.y + m[8] * nn.z};
      }
    }
    boneVersions_.resize(bones.size());
    // Missing bones are recorded as 0, the same value NeedsDeform uses for them, so an empty slot
    // does not force a deform each time.
    for (std::size_t b = 0; b < bones.size(); ++b) boneVersions_[b] = bones[b] ? bones[b]->Version() : 0;
    selfVersion_ = transform().Version();
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3 p = positions_[i];
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    Vector3& v = normals_[i];
    const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
    v = sq > 0 ? v * (1 / std::sqrt(sq)) : Vector3::Up();
  }
  deformedBounds_.SetMinMax(lo, hi);
  // Handed on with the arrays, whose addresses may stay the same, so the number is what tells a
  // new deformation from the previous one.
  ++deformVersion_;
}

// With updateWhenOffscreen set, the pose and its bounds are brought up to date even if Collect is
// not called; a later Collect then finds nothing left to do.
void SkinnedMeshRenderer::PrepareFrame() {
  if (updateWhenOffscreen) Deform();
}

void SkinnedMeshRenderer::Collect(const CameraView&, RenderQueueItems& out) {
  if (!mesh_) return;
  // Has to run before the test below, since it decides whether positions_ is empty.
  Deform();
  if (positions_.empty())
    AddMeshItems(*mesh_, transform().LocalToWorld(), out);
  else
    AddMeshItems(*mesh_, transform().LocalToWorld(), out, &positions_, &normals_, deformVersion_);
}

// ---- BlobShadow ---------------------------------------------------------------------------------

Bounds BlobShadow::WorldBounds() const {
  // The box lies on the floor beneath the object, not around it, and ignores the object's rotation
  // and scale.
  const Vector3 p = transform().Position();
  Bounds b;
  b.center = {p.x, floorHeight, p.z};
  b.extents = {radius, 0.01f, radius};
  return b;
}

void BlobShadow::Collect(const CameraView&, RenderQueueItems& out) {
  const Vector3 p = transform().Position();
  const float height = p.y - floorHeight;
  // With a fadeHeight of 2, an object 0.5 above the floor has a fade of 0.75 and a radius 1.075
  // times its own. Below the floor the fade stays at 1, and a fadeHeight of zero or less turns
  // fading off.
  const float fade = fadeHeight > 0 ? Mathf::Clamp01(1 - height / fadeHeight) : 1.0f;
  if (fade <= 0 || radius <= 0) return;
  const float r = radius * (1 + 0.3f * (1 - fade));  // wider and fainter as the object rises
  const float y = floorHeight + 0.002f;              // just above the floor, against depth fighting
  const Color32 c = Color32::From({color.r, color.g, color.b, Mathf::Clamp01(opacity * fade)});
  // The queue keeps the address of quad_, so each call replaces the quad that the previous call
  // queued.
  quad_.Clear();
  quad_.AddQuad({{p.x - r, y, p.z - r}, c, {0, 0}}, {{p.x - r, y, p.z + r}, c, {0, 1}},
                {{p.x + r, y, p.z + r}, c, {1, 1}}, {{p.x + r, y, p.z - r}, c, {1, 0}});
  DrawItem item;
  item.mesh = &quad_;
  item.material = ShadowMaterial().get();
  item.depthTest = true;
  out.items.push_back(item);
  out.itemOrders.push_back(sortingOrder - 1000);  // under everything else on the floor
}

}  // namespace engine
