#pragma once
// Pool binders: the synchronous siblings of the content-package binders (cAutoBind.h). Each takes
// an asset that the object pool (cObjectPoolManager) already holds, by package and asset name, and
// applies it to a component of its object in its first frame, once. They request nothing: a pool
// entry that is not loaded by then is a failure, raised through m_OnLoadError and otherwise silent.
//
// - cGraphicPoolAutoBind: a sprite (by sprite name) or a texture into the image or raw image; on
//   success the graphic's alpha comes back to FinishedAlpha; on failure, with m_FailureAutoBind, a
//   cGraphicAutoBind loads the same asset from its package instead.
// - cAnimatorPoolAutoBind: an animation controller into the animator.
// - cShaderMaterialPoolAutoBind: a material as the particle system's shared material.
// - cShaderMeshPoolAutoBind: a mesh for the particle system, held in the object's mesh filter.
// The last three remove themselves after a success. Main thread only.
#include <functional>
#include <string>

#include "app/frame/cBehaviourEx.h"
#include "app/frame/qbzDefine.h"
#include "app/ui/cUiEvent.h"

namespace engine {
class Animator;
class Graphic;
class ParticleSystem;
}  // namespace engine

// What the four share: the pool address, the callbacks and the one attempt.
class cPoolAutoBindBase : public cBehaviourEx {
  ZEFRA_OBJECT(cPoolAutoBindBase)
  enum class eLoadType { Error = 0, Sprite = 1, Texture = 2 };
  using Callback = std::function<void()>;
  using cContentPackageInfo = Library::Common::qbzDefine::cContentPackageInfo;

  std::string m_ContentPackageName;
  std::string m_AssetName;
  Library::UI::cEvent m_OnLoadFinishedEditor;  // raised first on success
  Callback m_OnLoadFinished;                   // raised second on success
  Callback m_OnLoadError;
  bool m_LoadEnd = false;  // the attempt was made
  bool IsInit = false;
  // Replaced by a later Create and going at the end of the frame: it attempts nothing more, and a
  // further Create in the same frame replaces the binder that took its place.
  bool m_Replaced = false;

  const std::string& ContentPackageName() const { return m_ContentPackageName; }
  void SetContentPackageName(std::string name) { m_ContentPackageName = std::move(name); }
  const std::string& AssetName() const { return m_AssetName; }
  void SetAssetName(std::string name) { m_AssetName = std::move(name); }
  void SetOnLoadFinished(Callback callback) { m_OnLoadFinished = std::move(callback); }
  void SetOnLoadError(Callback callback) { m_OnLoadError = std::move(callback); }

 protected:
  void OnFrame() override;
  // The class's set step: true on success.
  virtual bool Apply() = 0;
  virtual void Succeeded() {}
  virtual void Failed() {}
};

class cGraphicPoolAutoBind : public cPoolAutoBindBase {
  ZEFRA_OBJECT(cGraphicPoolAutoBind)
  std::string m_SpriteName;
  bool m_ForceAwakeAlphaOFF = true;  // hide an empty graphic from initialisation until loaded
  bool m_FailureAutoBind = true;     // fall back to a package binder on failure
  float FinishedAlpha = 0;           // the alpha shown once loaded
  engine::Ref<engine::Graphic> m_Graphic;

  const std::string& SpriteName() const { return m_SpriteName; }
  void SetSpriteName(std::string name) { m_SpriteName = std::move(name); }
  bool ForceAwakeAlphaOff() const { return m_ForceAwakeAlphaOFF; }
  void SetForceAwakeAlphaOff(bool on) { m_ForceAwakeAlphaOFF = on; }
  engine::Ref<engine::Graphic> pGraphic();

  static engine::Ref<cGraphicPoolAutoBind> Create(const engine::Ref<engine::SceneObject>& go,
                                                  const std::string& package, const std::string& asset,
                                                  const std::string& sprite);
  static engine::Ref<cGraphicPoolAutoBind> Create(const engine::Ref<engine::Component>& component,
                                                  const std::string& package, const std::string& asset,
                                                  const std::string& sprite);
  static engine::Ref<cGraphicPoolAutoBind> Create(const engine::Ref<engine::SceneObject>& go,
                                                  const cContentPackageInfo* info);
  static engine::Ref<cGraphicPoolAutoBind> Create(const engine::Ref<engine::Component>& component,
                                                  const cContentPackageInfo* info);

  // Once: FinishedAlpha = the graphic's alpha; then, with m_ForceAwakeAlphaOFF, Transmission.
  void Initialize();
  bool Load() { return Apply(); }
  // Alpha 0 for an image without sprite or a raw image without texture.
  void Transmission();
  // Alpha back to FinishedAlpha, colour kept.
  void Restore();
  bool SetImage();
  bool SetRawImage();
  eLoadType GetLoadObjectType() const;

 protected:
  void OnFirstFrame() override { Initialize(); }
  bool Apply() override;
  void Failed() override;
};

class cAnimatorPoolAutoBind : public cPoolAutoBindBase {
  ZEFRA_OBJECT(cAnimatorPoolAutoBind)
  engine::Ref<engine::Animator> m_Animator;
  engine::Ref<engine::Animator> pAnimator();

  static engine::Ref<cAnimatorPoolAutoBind> Create(const engine::Ref<engine::SceneObject>& go,
                                                   const std::string& package, const std::string& asset);
  static engine::Ref<cAnimatorPoolAutoBind> Create(const engine::Ref<engine::Component>& component,
                                                   const std::string& package, const std::string& asset);
  static engine::Ref<cAnimatorPoolAutoBind> Create(const engine::Ref<engine::SceneObject>& go,
                                                   const cContentPackageInfo* info);
  static engine::Ref<cAnimatorPoolAutoBind> Create(const engine::Ref<engine::Component>& component,
                                                   const cContentPackageInfo* info);
  bool SetAnimator();

 protected:
  bool Apply() override { return SetAnimator(); }
  void Succeeded() override;
};

class cShaderMaterialPoolAutoBind : public cPoolAutoBindBase {
  ZEFRA_OBJECT(cShaderMaterialPoolAutoBind)
  engine::Ref<engine::ParticleSystem> m_Particle;
  engine::Ref<engine::ParticleSystem> pParticle();
  bool SetShaderMaterial();

 protected:
  bool Apply() override { return SetShaderMaterial(); }
  void Succeeded() override;
};

class cShaderMeshPoolAutoBind : public cPoolAutoBindBase {
  ZEFRA_OBJECT(cShaderMeshPoolAutoBind)
  engine::Ref<engine::ParticleSystem> m_Particle;
  engine::Ref<engine::ParticleSystem> pParticle();

  static engine::Ref<cShaderMeshPoolAutoBind> Create(const engine::Ref<engine::SceneObject>& go,
                                                     const std::string& package, const std::string& asset);
  static engine::Ref<cShaderMeshPoolAutoBind> Create(const engine::Ref<engine::Component>& component,
                                                     const std::string& package, const std::string& asset);
  static engine::Ref<cShaderMeshPoolAutoBind> Create(const engine::Ref<engine::SceneObject>& go,
                                                     const cContentPackageInfo* info);
  static engine::Ref<cShaderMeshPoolAutoBind> Create(const engine::Ref<engine::Component>& component,
                                                     const cContentPackageInfo* info);
  bool SetShaderMesh();

 protected:
  bool Apply() override { return SetShaderMesh(); }
  void Succeeded() override;
};
