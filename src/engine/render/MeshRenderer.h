#pragma once
// Renderers: components that draw their object with each camera whose culling mask has its layer.
// Opaque materials (render queue below 2500) draw first, nearest first; then blended ones, farthest
// first, and among those a lower sortingOrder first. A renderer whose world bounds lie outside
// every camera's view is not drawn; behaviours on its object hear OnBecameVisible when any camera
// starts to see it and OnBecameInvisible when none does any more (checked once per drawn frame).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/BlendShapeTarget.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class Camera;
class Transform;
struct CameraView;

// What a renderer adds to a camera's pass.
struct RenderQueueItems {
  std::vector<MeshItem> meshes;
  std::vector<DrawItem> items;  // world quads (sprites, particles, shadows), depth tested
  std::vector<int> itemOrders;  // sorting order per item
  std::vector<int> meshOrders;  // sorting order per mesh item
};

class RendererComponent : public Behaviour {
  ZEFRA_OBJECT(RendererComponent)
  ~RendererComponent() override;

  // Shared with every renderer that names them; change them through Materials() to change only
  // this renderer.
  std::vector<std::shared_ptr<Material>> sharedMaterials;
  int sortingOrder = 0;

  std::shared_ptr<Material> SharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own materials: on first use each shared material is copied and the copies take
  // their place, so changes touch only this renderer.
  const std::vector<std::shared_ptr<Material>>& Materials();
  std::shared_ptr<Material> MaterialInstance();  // Materials()[0]; null without materials
  void SetMaterials(std::vector<std::shared_ptr<Material>> materials);

  // Seen by some camera in the last drawn frame.
  bool IsVisible() const { return visible_; }
  // The box around what is drawn, local to the object, and in world space.
  virtual Bounds LocalBounds() const { return {}; }
  virtual Bounds WorldBounds() const;

  // Called for each camera that is about to draw this renderer (after culling).
  using WillRender = std::function<void(const Camera&)>;
  int AddWillRenderListener(WillRender listener);
  void RemoveWillRenderListener(int id);

  // Enabled renderers on active objects, for the 3D pass.
  static const std::vector<RendererComponent*>& All();

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
  // Adds what this renderer draws for a camera.
  virtual void Collect(const CameraView& view, RenderQueueItems& out) {}
  // Once a drawn frame, before any camera: deformation, particles' quads.
  virtual void PrepareFrame() {}
  // Adds a MeshItem per sub-mesh, with its material (and the outline pass of toon materials).
  void AddMeshItems(const Mesh& mesh, const Matrix4x4& model, RenderQueueItems& out,
                    const std::vector<Vector3>* positions = nullptr, const std::vector<Vector3>* normals = nullptr,
                    std::uint64_t deformVersion = 0) const;

 private:
  friend class RenderScene;
  bool visible_ = false;
  bool seenThisFrame_ = false;
  bool instanced_ = false;
  std::vector<std::pair<int, WillRender>> willRender_;
  int nextListener_ = 0;
};

// Holds the mesh that the object's MeshRenderer or particle system draws.
class MeshFilter : public Component {
  ZEFRA_OBJECT(MeshFilter)
  std::shared_ptr<Mesh> sharedMesh;
};

class MeshRenderer : public RendererComponent {
  ZEFRA_OBJECT(MeshRenderer)
  Bounds LocalBounds() const override;

 protected:
  void Collect(const CameraView& view, RenderQueueItems& out) override;
};

// A mesh deformed by bones and named blend shapes. Weights run 0..100 per shape; a shape at 0 costs
// nothing, and only shapes above 0 are added. Bones are transforms; bone i moves the vertices bound
// to it with the mesh's bind pose i. Without bones (or with a bone missing) the vertices stay where
// the mesh puts them relative to this object. Deformation runs once a drawn frame, on the CPU, and
// only when a bone moved or a weight changed.
//
// Animation and data reach the weights by name: the operations "SetBlendShapeWeight" (a text
// "NAME=WEIGHT"), "GetBlendShapeIndex" (a name; -1 when absent) and "SetBlendShapeWeightAt" (x: the
// index, y: the weight); code calls SetBlendShapeWeight(name, weight).
class SkinnedMeshRenderer : public RendererComponent, public BlendShapeTarget {
  ZEFRA_OBJECT(SkinnedMeshRenderer)
  std::shared_ptr<Mesh> SharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);
  std::vector<Ref<Transform>> bones;
  Ref<Transform> rootBone;  // bounds follow it when set
  bool updateWhenOffscreen = false;

  int BlendShapeCount() const;
  int GetBlendShapeIndex(std::string_view shapeName) const;
  std::string GetBlendShapeName(int index) const;
  // Out-of-range indices (a missing shape, -1) are ignored, and read as 0. Weights are clamped to 0..100.
  void SetBlendShapeWeight(int index, float weight) override;
  float GetBlendShapeWeight(int index) const;
  // For animation clips (BlendShapeTarget).
  int BlendShapeIndex(std::string_view name) const override { return GetBlendShapeIndex(name); }
  float BlendShapeWeight(int index) const override { return GetBlendShapeWeight(index); }
  bool SetBlendShapeWeight(std::string_view shapeName, float weight);  // false when absent
  float GetBlendShapeWeight(std::string_view shapeName) const;
  // "NAME=WEIGHT" (the weight after the last '='); false when malformed or absent.
  bool SetBlendShapeWeightText(const std::string& nameAndWeight);
  const std::vector<float>& BlendShapeWeights() const { return weights_; }

  Bounds LocalBounds() const override;
  // The deformed vertices of the last drawn frame, in this object's space (empty before the first).
  const std::vector<Vector3>& DeformedVertices() const { return positions_; }
  // Runs the deformation now, as a drawn frame would.
  void BakeNow() { Deform(); }

 protected:
  void Collect(const CameraView& view, RenderQueueItems& out) override;
  void PrepareFrame() override;

 private:
  void Deform();
  bool NeedsDeform() const;
  // The vertices each shape moves, so a frame's morph touches only those (rebuilt when the mesh changes).
  struct SparseDelta {
    std::uint32_t vertex;
    Vector3 delta;
  };
  struct SparseShape {
    std::vector<SparseDelta> positions, normals;
  };
  void BuildSparseShapes();
  std::vector<SparseShape> sparseShapes_;
  std::uint64_t sparseMeshVersion_ = 0;
  std::vector<std::array<float, 12>> skin_;  // per bone, kept between frames
  Bounds deformedBounds_;
  std::shared_ptr<Mesh> mesh_;
  std::vector<float> weights_;
  std::vector<Vector3> positions_, normals_;
  std::uint64_t deformVersion_ = 0;
  std::uint64_t deformedMeshVersion_ = 0;
  bool weightsChanged_ = true;
  std::vector<std::uint64_t> boneVersions_;
  std::uint64_t selfVersion_ = 0;
};

// A soft round shadow on the floor under the object: a radial gradient on the plane y = floorHeight
// (world), centred below the object's position, fading as the object rises.
class BlobShadow : public RendererComponent {
  ZEFRA_OBJECT(BlobShadow)
  float radius = 0.3f;                 // world units, at the floor
  float opacity = 0.35f;               // at the centre
  float floorHeight = 0;               // world y of the floor
  float fadeHeight = 2;                // the shadow has gone when the object is this far above the floor
  Color color{0.25f, 0.18f, 0.2f, 1};  // warm dark

  Bounds WorldBounds() const override;

 protected:
  void Collect(const CameraView& view, RenderQueueItems& out) override;

 private:
  VertexList quad_;
};

}  // namespace engine
