#pragma once
// Binders: components that fetch one asset out of a downloadable content package and apply it to
// the object they sit on.
//
//   auto binder = cGraphicAutoBind::Create(icon, "common/ui", "Texture/UI/card", "card_gold");
//   binder->SetOnLoadFinished([] { ... });   // after the sprite is shown
//
// A binder issues one request to the content-package manager from a step polled each frame (the
// actor's step scheduler), waits for the manager's GetContentPackage (16) message in Notify, applies
// what arrives, raises its finished callbacks and, when it is removed, gives back the one package
// reference that the delivery counted. A binder loads once: changing its names later issues no new
// request; Create replaces a binder by a new one.
//
// - cAutoBind: the base, also used alone. The content-package manager puts a bare one (with
//   ContentPackageName and IsLoadFinished set) on the templates it extracts from a freshly loaded
//   package, so that every copy of such a template gives one reference back when removed.
// - cGraphicAutoBind: a sprite (optionally one named sprite of a sheet) into the object's image, or a
//   texture into its raw image; the shared transparent placeholder shows meanwhile.
// - cMaterialAutoBind: a texture into the main texture of the object's mesh renderer's own material.
// - cModelAutoBind: a template, copied under the binder; the template's local placement is kept in
//   LoadedLocalPosition, LoadedLocalEulerAngle and LoadedLocalScale.
//
// A package missing from the catalogue, a missing target component or a wrong delivered object
// logs a warning (or an error) through Debug and never throws; a transfer failure goes through the
// shared content-error popup (cUtility::CheckNotifyContentPackageConnectError). Main thread only.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/cActor.h"
#include "app/frame/qbzDefine.h"
#include "app/ui/cUiEvent.h"

namespace engine {
class Graphic;
class MeshRenderer;
class Sprite;
}  // namespace engine

class cAutoBind : public cActor {
  ZEFRA_OBJECT(cAutoBind)
  using OnLoadFinishedCallback = std::function<void()>;

  bool m_IsLoadFinished = false;  // delivered and applied (model binder: also a load given up)
  std::string m_ContentPackageName;
  std::string m_AssetName;
  bool m_AutoSync = false;                     // an editor option; nothing reads it
  Library::UI::cEvent m_OnLoadFinishedEditor;  // raised after m_OnLoadFinished
  OnLoadFinishedCallback m_OnLoadFinished;
  bool m_RequestObject = false;  // the one request was issued (or given up)
  int m_CoID = ROUTINE_ID_NONE;  // the polled load step
  bool IsNotLoad = false;        // the load step ends at once and nothing is released on removal
  bool IsWaitLoad = false;       // the graphic and material binders hold their request while set

  bool IsLoadFinished() const { return m_IsLoadFinished; }
  void SetIsLoadFinished(bool finished) { m_IsLoadFinished = finished; }
  const std::string& ContentPackageName() const { return m_ContentPackageName; }
  void SetContentPackageName(std::string name) { m_ContentPackageName = std::move(name); }
  void SetAutoSync(bool on) { m_AutoSync = on; }
  void SetOnLoadFinished(OnLoadFinishedCallback callback) { m_OnLoadFinished = std::move(callback); }

  // The load step: true ends it. The base only answers IsNotLoad.
  virtual bool LoadObject() { return IsNotLoad; }
  // Runs the shared content-error check first; false when it reported a package transfer failure.
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 protected:
  // Sends OnRemove, then releases the package once when the load finished (and IsNotLoad is false).
  void OnRemove() override;
  // Starts the step scheduler (once) and, while there is none, the load step.
  void OnFirstFrame() override;
  // Marks the load finished and raises m_OnLoadFinished, then m_OnLoadFinishedEditor.
  void Finish();
  // True for messages whose subject is the content-package manager.
  static bool FromContentPackageManager(const engine::Ref<cBehaviourEx>& subject);

 private:
  bool m_SchedulerStarted = false;
};

class cGraphicAutoBind : public cAutoBind {
  ZEFRA_OBJECT(cGraphicAutoBind)
  enum class eLoadType { Error = 0, Sprite = 1, Texture = 2 };
  using cContentPackageInfo = Library::Common::qbzDefine::cContentPackageInfo;
  using cSubContentPackageInfo = Library::Common::qbzDefine::cSubContentPackageInfo;

  bool m_SyncNativeSize = false;  // an editor option; nothing reads it
  std::string m_SpriteName;       // one sprite of a sprite sheet; empty: the asset's own sprite
  bool m_ForceAwakeAlphaOFF = false;
  bool m_InterruptLoad = false;  // the request jumps the transfer queue
  std::shared_ptr<engine::Sprite> m_Transparency;
  bool m_LoadMultiSprite = false;
  engine::Ref<engine::Graphic> m_Data;
  bool IsLoad = false;  // Initialize has run
  float FinishedAlpha = 0;

  const std::string& AssetName() const { return m_AssetName; }
  void SetAssetName(std::string name) { m_AssetName = std::move(name); }
  const std::string& SpriteName() const { return m_SpriteName; }
  void SetSpriteName(std::string name);
  bool ForceAwakeAlphaOff() const { return m_ForceAwakeAlphaOFF; }
  void SetForceAwakeAlphaOff(bool on) { m_ForceAwakeAlphaOFF = on; }
  void SetInterruptLoad(bool on) { m_InterruptLoad = on; }
  const std::shared_ptr<engine::Sprite>& Transparency() const { return m_Transparency; }
  void SetTransparency(std::shared_ptr<engine::Sprite> sprite);
  // The object's graphic, looked up once.
  engine::Ref<engine::Graphic> Data();

  // Null for a missing object or an empty package name (the placeholder is then shown).
  static engine::Ref<cGraphicAutoBind> Create(const engine::Ref<engine::SceneObject>& go, const std::string& package,
                                              const std::string& asset, const std::string& sprite);
  static engine::Ref<cGraphicAutoBind> Create(const engine::Ref<engine::Component>& component,
                                              const std::string& package, const std::string& asset,
                                              const std::string& sprite);
  static engine::Ref<cGraphicAutoBind> Create(const engine::Ref<engine::SceneObject>& go,
                                              const cContentPackageInfo* info);
  static engine::Ref<cGraphicAutoBind> Create(const engine::Ref<engine::Component>& component,
                                              const cContentPackageInfo* info);
  static engine::Ref<cGraphicAutoBind> Create(const engine::Ref<engine::SceneObject>& go,
                                              const cSubContentPackageInfo* info);
  static engine::Ref<cGraphicAutoBind> Create(const engine::Ref<engine::Component>& component,
                                              const cSubContentPackageInfo* info);

  // Once: a raw image shows the placeholder texture; an image keeps what it shows.
  void Initialize();
  // Sprite for an image, Texture for a raw image, else Error; asked afresh each time.
  eLoadType GetLoadObjectType() const;
  void Restore() {}  // kept for scene data; has no effect

  bool LoadObject() override;
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 protected:
  void OnActivate() override;
  void OnFirstFrame() override;

 private:
  void Apply(const std::vector<std::any>& objects);
};

class cMaterialAutoBind : public cAutoBind {
  ZEFRA_OBJECT(cMaterialAutoBind)
  using cContentPackageInfo = Library::Common::qbzDefine::cContentPackageInfo;

  bool m_InterruptLoad = false;
  engine::Ref<engine::MeshRenderer> m_Data;
  bool IsLoad = false;

  const std::string& AssetName() const { return m_AssetName; }
  void SetAssetName(std::string name) { m_AssetName = std::move(name); }
  void SetInterruptLoad(bool on) { m_InterruptLoad = on; }
  engine::Ref<engine::MeshRenderer> Data();

  // Null for a missing object or component, a null record or an empty package name.
  static engine::Ref<cMaterialAutoBind> Create(const engine::Ref<engine::SceneObject>& go, const std::string& package,
                                               const std::string& asset);
  static engine::Ref<cMaterialAutoBind> Create(const engine::Ref<engine::Component>& component,
                                               const std::string& package, const std::string& asset);
  static engine::Ref<cMaterialAutoBind> Create(const engine::Ref<engine::SceneObject>& go,
                                               const cContentPackageInfo* info);
  static engine::Ref<cMaterialAutoBind> Create(const engine::Ref<engine::Component>& component,
                                               const cContentPackageInfo* info);

  void Initialize() { IsLoad = true; }
  void Restore() {}  // kept for scene data; has no effect

  bool LoadObject() override;
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 protected:
  void OnCreate() override { cActor::OnCreate(); }
  void OnActivate() override;
  void OnFirstFrame() override;
};

class cModelAutoBind : public cAutoBind {
  ZEFRA_OBJECT(cModelAutoBind)

  bool m_InterruptLoad = false;
  engine::Ref<engine::SceneObject> m_ModelIns;  // the copy of the loaded template
  bool m_DestroyModel = true;                   // destroy the copy when the binder goes
  bool IsResetTransform = false;                // parent the copy with its local placement reset
  engine::Vector3 LoadedLocalPosition;          // the template's local placement, as copied
  engine::Vector3 LoadedLocalEulerAngle;
  engine::Vector3 LoadedLocalScale;

  const std::string& AssetName() const { return m_AssetName; }
  void SetAssetName(std::string name) { m_AssetName = std::move(name); }
  void SetInterruptLoad(bool on) { m_InterruptLoad = on; }

  bool LoadObject() override;
  // Deliveries from the content-package manager; OnRemove (39) from the behaviour on the copy.
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 protected:
  // The last user of the package also destroys the main textures of the shared materials under it.
  void OnRemove() override;
};
