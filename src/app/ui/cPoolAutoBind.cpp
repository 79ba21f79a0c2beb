/*
 * Fetches pooled assets by package and asset name and puts them into a component of the binder's
 * own object: a sprite or texture, an animator controller, a particle material or a mesh. Create
 * attaches a binder and retires one of the same class already there. The base class's OnFrame then
 * makes the attempt through Apply, runs the callbacks, sets m_LoadEnd and ends in Succeeded or
 * Failed. The graphic binder also manages alpha, so that an empty graphic can stay hidden until
 * its picture is there.
 */
#include "app/ui/cPoolAutoBind.h"

#include "app/frame/cSystem.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/ui/cAutoBind.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

// Package and asset names are registered both as plain fields and as properties; only the
// properties go through the setters.
ZEFRA_TYPE(cPoolAutoBindBase, cBehaviourEx) {
  type.Field("m_ContentPackageName", &cPoolAutoBindBase::m_ContentPackageName)
      .Field("m_AssetName", &cPoolAutoBindBase::m_AssetName)
      .Field("m_OnLoadFinishedEditor", &cPoolAutoBindBase::m_OnLoadFinishedEditor)
      .Field("m_LoadEnd", &cPoolAutoBindBase::m_LoadEnd)
      .Field("IsInit", &cPoolAutoBindBase::IsInit)
      .Property("ContentPackageName", &cPoolAutoBindBase::ContentPackageName,
                [](cPoolAutoBindBase& b, const std::string& name) { b.SetContentPackageName(name); })
      .Property("AssetName", &cPoolAutoBindBase::AssetName,
                [](cPoolAutoBindBase& b, const std::string& name) { b.SetAssetName(name); });
}

ZEFRA_TYPE(cGraphicPoolAutoBind, cPoolAutoBindBase) {
  type.Field("m_SpriteName", &cGraphicPoolAutoBind::m_SpriteName)
      .Field("m_ForceAwakeAlphaOFF", &cGraphicPoolAutoBind::m_ForceAwakeAlphaOFF)
      .Field("m_FailureAutoBind", &cGraphicPoolAutoBind::m_FailureAutoBind)
      .Field("FinishedAlpha", &cGraphicPoolAutoBind::FinishedAlpha)
      .Field("m_Graphic", &cGraphicPoolAutoBind::m_Graphic)
      .Property("SpriteName", &cGraphicPoolAutoBind::SpriteName,
                [](cGraphicPoolAutoBind& b, const std::string& name) { b.SetSpriteName(name); })
      .Property("ForceAwakeAlphaOff", &cGraphicPoolAutoBind::ForceAwakeAlphaOff,
                &cGraphicPoolAutoBind::SetForceAwakeAlphaOff)
      .Operation("Initialize", &cGraphicPoolAutoBind::Initialize)
      .Operation("Load", &cGraphicPoolAutoBind::Load)
      .Operation("Transmission", &cGraphicPoolAutoBind::Transmission)
      .Operation("Restore", &cGraphicPoolAutoBind::Restore)
      .Operation("SetImage", &cGraphicPoolAutoBind::SetImage)
      .Operation("SetRawImage", &cGraphicPoolAutoBind::SetRawImage)
      .Operation("GetLoadObjectType", [](cGraphicPoolAutoBind& b) { return static_cast<int>(b.GetLoadObjectType()); });
}

ZEFRA_TYPE(cAnimatorPoolAutoBind, cPoolAutoBindBase) {
  type.Field("m_Animator", &cAnimatorPoolAutoBind::m_Animator)
      .Operation("SetAnimator", &cAnimatorPoolAutoBind::SetAnimator);
}

ZEFRA_TYPE(cShaderMaterialPoolAutoBind, cPoolAutoBindBase) {
  type.Field("m_Particle", &cShaderMaterialPoolAutoBind::m_Particle)
      .Operation("SetShaderMaterial", &cShaderMaterialPoolAutoBind::SetShaderMaterial);
}

ZEFRA_TYPE(cShaderMeshPoolAutoBind, cPoolAutoBindBase) {
  type.Field("m_Particle", &cShaderMeshPoolAutoBind::m_Particle)
      .Operation("SetShaderMesh", &cShaderMeshPoolAutoBind::SetShaderMesh);
}

namespace {

template <class T>
std::shared_ptr<T> Pooled(const std::string& package, const std::string& asset) {
  // Without a pool manager the answer is null, which the callers treat as a failed load.
  return cSystem::ObjPoolMgr ? cSystem::ObjPoolMgr->GetObjectPoolData<T>(package, asset) : nullptr;
}

// The binder of that class on the object that no earlier Create has replaced yet.
template <class B>
engine::Ref<B> Current(engine::SceneObject& go) {
  // Destroy works at the end of the frame, so a replaced binder is still listed here. With two
  // Create calls in one frame, the second has to find the binder of the first, not the one that it
  // replaced.
  for (auto& binder : go.GetComponents<B>())
    if (binder && !binder->m_Replaced) return binder;
  return nullptr;
}

// Marks the binder replaced and lets it go at the end of the frame.
void Replace(cPoolAutoBindBase& binder) {
  // The flag stops OnFrame at once, so the old binder cannot load its own asset over the new one
  // in the time it has left.
  binder.m_Replaced = true;
  engine::Object::Destroy(&binder);
}

// The Create of the animator and mesh binders: a binder already there goes at the end of the frame;
// an empty package name gives nothing.
template <class B>
engine::Ref<B> CreatePlain(const engine::Ref<engine::SceneObject>& go, const std::string& package,
                           const std::string& asset) {
  if (!go) return nullptr;
  // The old binder goes before the package name is checked, so a call with an empty name cancels a
  // pending load. What the component already holds stays.
  if (auto old = Current<B>(*go)) Replace(*old);
  if (package.empty()) return nullptr;
  auto binder = go->AddComponent<B>();
  binder->SetContentPackageName(package);
  binder->SetAssetName(asset);
  // The asset is fetched in OnFrame, so the caller can still set callbacks on the returned binder.
  return binder;
}

template <class B>
engine::Ref<B> CreatePlain(const engine::Ref<engine::Component>& component, const std::string& package,
                           const std::string& asset) {
  if (!component) return nullptr;
  return CreatePlain<B>(engine::Ref<engine::SceneObject>(&component->sceneObject()), package, asset);
}

void SetAlpha(engine::Graphic& graphic, float alpha) {
  engine::Color c = graphic.GetColor();
  c.a = alpha;
  graphic.SetColor(c);
}

}  // namespace

// ---- The shared attempt ---------------------------------------------------------------------------

void cPoolAutoBindBase::OnFrame() {
  // m_LoadEnd is set after a failure too, so a missing asset is not asked for again each frame.
  if (m_LoadEnd || m_Replaced) return;
  if (Apply()) {
    m_OnLoadFinishedEditor.Invoke();
    if (m_OnLoadFinished) m_OnLoadFinished();
    m_LoadEnd = true;
    // Comes last, since an override may destroy the binder.
    Succeeded();
  } else {
    if (m_OnLoadError) m_OnLoadError();
    m_LoadEnd = true;
    Failed();
  }
}

// ---- cGraphicPoolAutoBind -------------------------------------------------------------------------

engine::Ref<engine::Graphic> cGraphicPoolAutoBind::pGraphic() {
  // A graphic set beforehand in m_Graphic wins; otherwise the first use looks it up and keeps it.
  if (!m_Graphic) m_Graphic = sceneObject().GetComponent<engine::Graphic>();
  return m_Graphic;
}

cPoolAutoBindBase::eLoadType cGraphicPoolAutoBind::GetLoadObjectType() const {
  // An Image is looked for first, so it decides if both kinds are present; having neither gives
  // Error and with it a failed load.
  if (sceneObject().GetComponent<engine::Image>()) return eLoadType::Sprite;
  if (sceneObject().GetComponent<engine::RawImage>()) return eLoadType::Texture;
  return eLoadType::Error;
}

void cGraphicPoolAutoBind::Initialize() {
  // A second run after Transmission would record alpha 0 as FinishedAlpha, and Restore would then
  // keep the graphic invisible.
  if (IsInit) return;
  IsInit = true;
  // The alpha has to be read before Transmission clears it: 0.8 is kept here, 0 is shown while
  // loading, and Restore brings back 0.8.
  if (auto graphic = pGraphic()) FinishedAlpha = graphic->GetColor().a;
  if (m_ForceAwakeAlphaOFF) Transmission();
}

void cGraphicPoolAutoBind::Transmission() {
  auto graphic = pGraphic();
  if (!graphic) return;
  auto* image = dynamic_cast<engine::Image*>(graphic.get());
  auto* raw = dynamic_cast<engine::RawImage*>(graphic.get());
  // A graphic that already has a sprite or texture stays visible until the new one arrives, and
  // one that is neither Image nor RawImage is left alone.
  if ((image && !image->sprite) || (raw && !raw->texture)) SetAlpha(*graphic, 0);
}

void cGraphicPoolAutoBind::Restore() {
  if (auto graphic = pGraphic()) SetAlpha(*graphic, FinishedAlpha);
}

bool cGraphicPoolAutoBind::SetImage() {
  auto image = sceneObject().GetComponent<engine::Image>();
  if (!image) return false;
  // A failed lookup passes null on to the image, rather than keeping the sprite it had.
  image->SetSprite(cSystem::ObjPoolMgr ? cSystem::ObjPoolMgr->GetSprite(m_ContentPackageName, m_AssetName, m_SpriteName)
                                       : nullptr);
  return image->sprite != nullptr;
}

bool cGraphicPoolAutoBind::SetRawImage() {
  auto raw = sceneObject().GetComponent<engine::RawImage>();
  if (!raw) return false;
  // m_SpriteName plays no part here. The texture is written straight into the field, so SetDirty
  // has to tell the graphic of the change.
  raw->texture = Pooled<engine::Texture>(m_ContentPackageName, m_AssetName);
  raw->SetDirty();
  return raw->texture != nullptr;
}

bool cGraphicPoolAutoBind::Apply() {
  bool loaded = false;
  switch (GetLoadObjectType()) {
    case eLoadType::Sprite:
      loaded = SetImage();
      break;
    case eLoadType::Texture:
      loaded = SetRawImage();
      break;
    case eLoadType::Error:
      break;
  }
  // After a failure the alpha stays as it is, so a graphic hidden by Transmission remains hidden.
  if (loaded) Restore();
  return loaded;
}

void cGraphicPoolAutoBind::Failed() {
  // The fallback gets the same three names and takes over on the same object.
  if (m_FailureAutoBind)
    cGraphicAutoBind::Create(engine::Ref<engine::SceneObject>(&sceneObject()), m_ContentPackageName, m_AssetName,
                             m_SpriteName);
}

engine::Ref<cGraphicPoolAutoBind> cGraphicPoolAutoBind::Create(const engine::Ref<engine::SceneObject>& go,
                                                               const std::string& package, const std::string& asset,
                                                               const std::string& sprite) {
  if (!go) return nullptr;
  auto old = Current<cGraphicPoolAutoBind>(*go);
  if (old) {
    // The old binder may have set the alpha to 0. It is put back before the new binder's
    // Initialize reads it; otherwise 0 would be recorded and the graphic would stay invisible
    // after loading.
    old->Restore();
    Replace(*old);
  }
  if (package.empty()) {
    // Nothing will be loaded, so a graphic without a picture is hidden again after the Restore
    // above. The old binder can still be used here, as it lives to the end of the frame.
    if (old) old->Transmission();
    return nullptr;
  }
  auto binder = go->AddComponent<cGraphicPoolAutoBind>();
  binder->SetContentPackageName(package);
  binder->SetAssetName(asset);
  // An empty sprite name leaves the binder's own m_SpriteName as it is.
  if (!sprite.empty()) binder->SetSpriteName(sprite);
  binder->Initialize();
  return binder;
}

engine::Ref<cGraphicPoolAutoBind> cGraphicPoolAutoBind::Create(const engine::Ref<engine::Component>& component,
                                                               const std::string& package, const std::string& asset,
                                                               const std::string& sprite) {
  if (!component) return nullptr;
  return Create(engine::Ref<engine::SceneObject>(&component->sceneObject()), package, asset, sprite);
}

engine::Ref<cGraphicPoolAutoBind> cGraphicPoolAutoBind::Create(const engine::Ref<engine::SceneObject>& go,
                                                               const cContentPackageInfo* info) {
  // A null info returns before the object is touched, so a binder already there stays; an info
  // with an empty package name removes it.
  if (!info) return nullptr;
  return Create(go, info->ContentPackage, info->Asset, std::string());
}

engine::Ref<cGraphicPoolAutoBind> cGraphicPoolAutoBind::Create(const engine::Ref<engine::Component>& component,
                                                               const cContentPackageInfo* info) {
  if (!info) return nullptr;
  return Create(component, info->ContentPackage, info->Asset, std::string());
}

// ---- cAnimatorPoolAutoBind ------------------------------------------------------------------------

engine::Ref<engine::Animator> cAnimatorPoolAutoBind::pAnimator() {
  if (!m_Animator) m_Animator = sceneObject().GetComponent<engine::Animator>();
  return m_Animator;
}

bool cAnimatorPoolAutoBind::SetAnimator() {
  auto animator = pAnimator();
  if (!animator) return false;
  // A failed lookup assigns null and so drops the controller the animator had; reading it back
  // tells success from failure.
  animator->SetController(Pooled<engine::AnimatorController>(m_ContentPackageName, m_AssetName));
  return animator->Controller() != nullptr;
}

// The controller is in place and the callbacks have run, so the binder has no more work.
void cAnimatorPoolAutoBind::Succeeded() { engine::Object::Destroy(this); }

engine::Ref<cAnimatorPoolAutoBind> cAnimatorPoolAutoBind::Create(const engine::Ref<engine::SceneObject>& go,
                                                                 const std::string& package, const std::string& asset) {
  return CreatePlain<cAnimatorPoolAutoBind>(go, package, asset);
}
engine::Ref<cAnimatorPoolAutoBind> cAnimatorPoolAutoBind::Create(const engine::Ref<engine::Component>& component,
                                                                 const std::string& package, const std::string& asset) {
  return CreatePlain<cAnimatorPoolAutoBind>(component, package, asset);
}
engine::Ref<cAnimatorPoolAutoBind> cAnimatorPoolAutoBind::Create(const engine::Ref<engine::SceneObject>& go,
                                                                 const cContentPackageInfo* info) {
  // A null info leaves an existing binder at work, while an empty package name cancels it.
  return info ? CreatePlain<cAnimatorPoolAutoBind>(go, info->ContentPackage, info->Asset) : nullptr;
}
engine::Ref<cAnimatorPoolAutoBind> cAnimatorPoolAutoBind::Create(const engine::Ref<engine::Component>& component,
                                                                 const cContentPackageInfo* info) {
  return info ? CreatePlain<cAnimatorPoolAutoBind>(component, info->ContentPackage, info->Asset) : nullptr;
}

// ---- cShaderMaterialPoolAutoBind ------------------------------------------------------------------

engine::Ref<engine::ParticleSystem> cShaderMaterialPoolAutoBind::pParticle() {
  if (!m_Particle) m_Particle = sceneObject().GetComponent<engine::ParticleSystem>();
  return m_Particle;
}

bool cShaderMaterialPoolAutoBind::SetShaderMaterial() {
  auto particle = pParticle();
  if (!particle) return false;
  // The material goes to the particle system itself, unlike the mesh in SetShaderMesh. Null from
  // the pool is assigned as well and counts as a failure.
  particle->SetSharedMaterial(Pooled<engine::Material>(m_ContentPackageName, m_AssetName));
  return particle->SharedMaterial() != nullptr;
}

void cShaderMaterialPoolAutoBind::Succeeded() { engine::Object::Destroy(this); }

// ---- cShaderMeshPoolAutoBind ----------------------------------------------------------------------

engine::Ref<engine::ParticleSystem> cShaderMeshPoolAutoBind::pParticle() {
  if (!m_Particle) m_Particle = sceneObject().GetComponent<engine::ParticleSystem>();
  return m_Particle;
}

bool cShaderMeshPoolAutoBind::SetShaderMesh() {
  auto particle = pParticle();
  // The particle system is only a condition here: nothing is set on it, but without one no mesh is
  // loaded.
  if (!particle) return false;
  // The particle system's mesh lives in the mesh filter of its object, as a mesh renderer's does.
  auto filter = sceneObject().GetComponent<engine::MeshFilter>();
  // An added filter stays on the object even if the mesh is then not found.
  if (!filter) filter = sceneObject().AddComponent<engine::MeshFilter>();
  filter->sharedMesh = Pooled<engine::Mesh>(m_ContentPackageName, m_AssetName);
  return filter->sharedMesh != nullptr;
}

void cShaderMeshPoolAutoBind::Succeeded() { engine::Object::Destroy(this); }

engine::Ref<cShaderMeshPoolAutoBind> cShaderMeshPoolAutoBind::Create(const engine::Ref<engine::SceneObject>& go,
                                                                     const std::string& package,
                                                                     const std::string& asset) {
  // An existing mesh binder is replaced; binders of the other classes on the object stay, as
  // Current searches by class.
  return CreatePlain<cShaderMeshPoolAutoBind>(go, package, asset);
}
engine::Ref<cShaderMeshPoolAutoBind> cShaderMeshPoolAutoBind::Create(const engine::Ref<engine::Component>& component,
                                                                     const std::string& package,
                                                                     const std::string& asset) {
  return CreatePlain<cShaderMeshPoolAutoBind>(component, package, asset);
}
engine::Ref<cShaderMeshPoolAutoBind> cShaderMeshPoolAutoBind::Create(const engine::Ref<engine::SceneObject>& go,
                                                                     const cContentPackageInfo* info) {
  return info ? CreatePlain<cShaderMeshPoolAutoBind>(go, info->ContentPackage, info->Asset) : nullptr;
}
engine::Ref<cShaderMeshPoolAutoBind> cShaderMeshPoolAutoBind::Create(const engine::Ref<engine::Component>& component,
                                                                     const cContentPackageInfo* info) {
  return info ? CreatePlain<cShaderMeshPoolAutoBind>(component, info->ContentPackage, info->Asset) : nullptr;
}
