/*
 * Fetches a sprite, texture or template from a content package and puts it on the scene object
 * that carries the binder. The base class plays LoadObject as a routine step, which files one
 * request with the content-package manager and then waits on IsLoadFinished. The delivery comes
 * back through Notify as a GetContentPackage message; the binder applies the asset and calls
 * Finish, which ends the wait and raises the callbacks. On removal a finished binder gives its
 * package reference back. The Create functions replace an earlier binder of the same kind and fill
 * in the names the request will use.
 */
#include "app/ui/cAutoBind.h"

#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cSystem.h"
#include "app/frame/cUtility.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cTemplateFactory.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

using Library::Common::cUtility;
using Library::Common::qbzDefine;
using eSendType = qbzDefine::eSendType;
using eInterruptMode = cContentPackageManager::eInterruptMode;

ZEFRA_TYPE(cAutoBind, cActor) {
  type.Field("m_IsLoadFinished", &cAutoBind::m_IsLoadFinished)
      .Field("m_ContentPackageName", &cAutoBind::m_ContentPackageName)
      .Field("m_AssetName", &cAutoBind::m_AssetName)
      .Field("m_AutoSync", &cAutoBind::m_AutoSync)
      .Field("m_OnLoadFinishedEditor", &cAutoBind::m_OnLoadFinishedEditor)
      .Field("IsNotLoad", &cAutoBind::IsNotLoad)
      .Field("IsWaitLoad", &cAutoBind::IsWaitLoad)
      // The content-package manager and the sound manager set these two by name on delivered copies.
      .Property("IsLoadFinished", &cAutoBind::IsLoadFinished, &cAutoBind::SetIsLoadFinished)
      .Property("ContentPackageName", &cAutoBind::ContentPackageName,
                [](cAutoBind& b, const std::string& name) { b.SetContentPackageName(name); })
      .Operation("AutoSync", &cAutoBind::SetAutoSync);
}

// Writing the SpriteName property goes through the setter and so updates m_LoadMultiSprite as
// well; writing the m_SpriteName field does not, which is why Initialize works the flag out again.
ZEFRA_TYPE(cGraphicAutoBind, cAutoBind) {
  type.Field("m_SyncNativeSize", &cGraphicAutoBind::m_SyncNativeSize)
      .Field("m_SpriteName", &cGraphicAutoBind::m_SpriteName)
      .Field("m_ForceAwakeAlphaOFF", &cGraphicAutoBind::m_ForceAwakeAlphaOFF)
      .Field("m_InterruptLoad", &cGraphicAutoBind::m_InterruptLoad)
      .Field("m_Transparency", &cGraphicAutoBind::m_Transparency)
      .Field("m_LoadMultiSprite", &cGraphicAutoBind::m_LoadMultiSprite)
      .Field("m_Data", &cGraphicAutoBind::m_Data)
      .Field("FinishedAlpha", &cGraphicAutoBind::FinishedAlpha)
      .Property("AssetName", &cGraphicAutoBind::AssetName,
                [](cGraphicAutoBind& b, const std::string& name) { b.SetAssetName(name); })
      .Property("SpriteName", &cGraphicAutoBind::SpriteName,
                [](cGraphicAutoBind& b, const std::string& name) { b.SetSpriteName(name); })
      .Property("ForceAwakeAlphaOff", &cGraphicAutoBind::ForceAwakeAlphaOff, &cGraphicAutoBind::SetForceAwakeAlphaOff)
      .Operation("InterruptLoad", &cGraphicAutoBind::SetInterruptLoad)
      .Operation("Initialize", &cGraphicAutoBind::Initialize)
      .Operation("Restore", &cGraphicAutoBind::Restore)
      .Operation("IsLoad", [](cGraphicAutoBind& b) { return b.IsLoad; })
      .Operation("GetLoadObjectType", [](cGraphicAutoBind& b) { return static_cast<int>(b.GetLoadObjectType()); });
}

ZEFRA_TYPE(cMaterialAutoBind, cAutoBind) {
  type.Field("m_InterruptLoad", &cMaterialAutoBind::m_InterruptLoad)
      .Field("m_Data", &cMaterialAutoBind::m_Data)
      .Property("AssetName", &cMaterialAutoBind::AssetName,
                [](cMaterialAutoBind& b, const std::string& name) { b.SetAssetName(name); })
      .Operation("InterruptLoad", &cMaterialAutoBind::SetInterruptLoad)
      .Operation("Initialize", &cMaterialAutoBind::Initialize)
      .Operation("Restore", &cMaterialAutoBind::Restore)
      .Operation("IsLoad", [](cMaterialAutoBind& b) { return b.IsLoad; });
}

ZEFRA_TYPE(cModelAutoBind, cAutoBind) {
  type.Field("m_InterruptLoad", &cModelAutoBind::m_InterruptLoad)
      .Field("m_ModelIns", &cModelAutoBind::m_ModelIns)
      .Field("m_DestroyModel", &cModelAutoBind::m_DestroyModel)
      .Field("IsResetTransform", &cModelAutoBind::IsResetTransform)
      .Field("LoadedLocalPosition", &cModelAutoBind::LoadedLocalPosition)
      .Field("LoadedLocalEulerAngle", &cModelAutoBind::LoadedLocalEulerAngle)
      .Field("LoadedLocalScale", &cModelAutoBind::LoadedLocalScale)
      .Property("AssetName", &cModelAutoBind::AssetName,
                [](cModelAutoBind& b, const std::string& name) { b.SetAssetName(name); })
      .Operation("InterruptLoad", &cModelAutoBind::SetInterruptLoad);
}

namespace {

// Gives null both for an index past the end and for an entry of another type, so callers need a
// single test. The pointer form of any_cast does not throw, but it matches the exact type: an
// entry stored as a pointer to a derived asset class would not be found.
std::shared_ptr<engine::Asset> AssetAt(const std::vector<std::any>& objects, std::size_t i) {
  if (i >= objects.size()) return nullptr;
  if (const auto* asset = std::any_cast<std::shared_ptr<engine::Asset>>(&objects[i])) return *asset;
  return nullptr;
}

std::string Describe(const engine::Graphic* graphic) {
  return graphic ? std::string(graphic->Type().Name()) : std::string("null");
}

// Names a delivered object for the log: the asset's own type if it holds one, else the C++ type
// name of what is stored, or "null" for an empty entry.
std::string TypeOf(const std::any& object) {
  if (const auto* asset = std::any_cast<std::shared_ptr<engine::Asset>>(&object); asset && *asset)
    return std::string((*asset)->Type().Name());
  return object.has_value() ? object.type().name() : "null";
}

// The catalogue entry of a package; null without a catalogue or when it lacks the package.
std::shared_ptr<cContentPackageDataInfo> CatalogueEntry(const std::string& package) {
  if (!cSystem::DatabaseMgr) return nullptr;
  return cSystem::DatabaseMgr->GetContentPackageInfo(package);
}

// The placeholder on an image (its sprite) or a raw image (its texture); false on anything else.
bool ShowPlaceholder(engine::Graphic* graphic) {
  // A null graphic fails both casts and ends in false, so callers may pass one.
  if (auto* image = dynamic_cast<engine::Image*>(graphic)) {
    image->SetSprite(cSystem::TransparencyImage.Sprite);
    return true;
  }
  if (auto* raw = dynamic_cast<engine::RawImage*>(graphic)) {
    raw->texture = cSystem::TransparencyImage.Texture;
    // The texture is assigned as a plain field, so the image has to be told about the change; the
    // sprite above goes through a setter.
    raw->SetDirty();
    return true;
  }
  return false;
}

}  // namespace

// ---- cAutoBind ------------------------------------------------------------------------------------

bool cAutoBind::FromContentPackageManager(const engine::Ref<cBehaviourEx>& subject) {
  // Separates deliveries from messages of other subjects a binder may observe; a null subject
  // gives false.
  return subject && dynamic_cast<cContentPackageManager*>(subject.get()) != nullptr;
}

void cAutoBind::OnFirstFrame() {
  // Activation and the first frame both come here; one scheduler is enough for one step.
  if (!m_SchedulerStarted) {
    m_SchedulerStarted = true;
    cActor::OnFirstFrame();
  }
  // The id keeps a second call from playing the step again. The lambda calls the virtual
  // LoadObject, so the derived binder's version runs.
  if (m_CoID == ROUTINE_ID_NONE) m_CoID = PlayRoutine([this] { return LoadObject(); });
}

bool cAutoBind::Notify(engine::Ref<cBehaviourEx> subject) {
  // When the connection check returns false the message goes no further and the base class does
  // not see it.
  if (!cUtility::CheckNotifyContentPackageConnectError(subject)) return false;
  return cBehaviourEx::Notify(subject);
}

void cAutoBind::OnRemove() {
  cBehaviourEx::OnRemove();
  // The reference is counted at delivery, so a binder whose load has not finished has none to give
  // back, and neither has one marked IsNotLoad.
  if (m_IsLoadFinished && !IsNotLoad && cSystem::ContentPackageMgr)
    cSystem::ContentPackageMgr->Release(m_ContentPackageName, false);
}

void cAutoBind::Finish() {
  // The flag is set before the callbacks, so a callback that asks IsLoadFinished already gets
  // true. The callback set from code runs before the editor's.
  m_IsLoadFinished = true;
  if (m_OnLoadFinished) m_OnLoadFinished();
  m_OnLoadFinishedEditor.Invoke();
}

// ---- cGraphicAutoBind -----------------------------------------------------------------------------

void cGraphicAutoBind::SetSpriteName(std::string name) {
  m_SpriteName = std::move(name);
  // A name means that one sprite is to be picked out of several delivered ones; an empty name
  // means the first object is used.
  m_LoadMultiSprite = !m_SpriteName.empty();
}

engine::Ref<engine::Graphic> cGraphicAutoBind::Data() {
  // Looked up on first use and then kept; a graphic already assigned through the registered field
  // is not replaced.
  if (!m_Data) m_Data = sceneObject().GetComponent<engine::Graphic>();
  return m_Data;
}

// Picks the asset type from the components on this object, with Image ahead of RawImage when both
// are found. LoadObject and Apply both ask here, so the request and its delivery follow the same
// rule.
cGraphicAutoBind::eLoadType cGraphicAutoBind::GetLoadObjectType() const {
  if (sceneObject().GetComponent<engine::Image>()) return eLoadType::Sprite;
  if (sceneObject().GetComponent<engine::RawImage>()) return eLoadType::Texture;
  return eLoadType::Error;
}

// Replaces the binder on an object and returns the new one. The result is null for a null object
// and for an empty package name, so callers must test it before use.
engine::Ref<cGraphicAutoBind> cGraphicAutoBind::Create(const engine::Ref<engine::SceneObject>& go,
                                                       const std::string& package, const std::string& asset,
                                                       const std::string& sprite) {
  if (!go) return nullptr;
  // Destroyed at once rather than later, so that the old binder is gone before the new one is
  // added and cannot apply a late delivery over it.
  if (auto old = go->GetComponent<cGraphicAutoBind>()) engine::Object::DestroyNow(old);
  // An empty package means "show nothing": the old binder is already removed, and the placeholder
  // covers the picture it left behind.
  if (package.empty()) {
    auto graphic = go->GetComponent<engine::Graphic>();
    if (!ShowPlaceholder(graphic.get()))
      Debug::LogWarning("[WARNING] cGraphicAutoBind => 不明なGraphic情報です (" + Describe(graphic.get()) + ")");
    return nullptr;
  }
  auto binder = go->AddComponent<cGraphicAutoBind>();
  binder->SetContentPackageName(package);
  binder->SetAssetName(asset);
  // Adding the component may already have run Initialize with an empty name; the setter brings
  // m_LoadMultiSprite up to date in that case.
  if (!sprite.empty()) binder->SetSpriteName(sprite);
  binder->SetInterruptLoad(true);
  binder->SetAutoSync(false);
  return binder;
}

// The binder goes on the object that owns the component, so any component of that object serves as
// a handle.
engine::Ref<cGraphicAutoBind> cGraphicAutoBind::Create(const engine::Ref<engine::Component>& component,
                                                       const std::string& package, const std::string& asset,
                                                       const std::string& sprite) {
  if (!component) return nullptr;
  return Create(engine::Ref<engine::SceneObject>(&component->sceneObject()), package, asset, sprite);
}

// This kind of info names no sub-asset, so the binder takes the first object delivered.
engine::Ref<cGraphicAutoBind> cGraphicAutoBind::Create(const engine::Ref<engine::SceneObject>& go,
                                                       const cContentPackageInfo* info) {
  if (!info) return nullptr;
  return Create(go, info->ContentPackage, info->Asset, std::string());
}

engine::Ref<cGraphicAutoBind> cGraphicAutoBind::Create(const engine::Ref<engine::Component>& component,
                                                       const cContentPackageInfo* info) {
  if (!info) return nullptr;
  return Create(component, info->ContentPackage, info->Asset, std::string());
}

// SubAsset becomes the sprite name, which makes Apply search the delivered objects for it.
engine::Ref<cGraphicAutoBind> cGraphicAutoBind::Create(const engine::Ref<engine::SceneObject>& go,
                                                       const cSubContentPackageInfo* info) {
  if (!info) return nullptr;
  return Create(go, info->ContentPackage, info->Asset, info->SubAsset);
}

engine::Ref<cGraphicAutoBind> cGraphicAutoBind::Create(const engine::Ref<engine::Component>& component,
                                                       const cSubContentPackageInfo* info) {
  if (!info) return nullptr;
  return Create(component, info->ContentPackage, info->Asset, info->SubAsset);
}

void cGraphicAutoBind::OnActivate() {
  cAutoBind::OnActivate();
  // Initialize sets IsLoad, so only the first activation starts the load and later ones stop here.
  if (IsLoad) return;
  // Starts the request at activation instead of waiting for the first frame. The call names the
  // base version, so Initialize has to follow separately.
  cAutoBind::OnFirstFrame();
  Initialize();
}

void cGraphicAutoBind::OnFirstFrame() {
  // After an activation both calls find their guards set and do nothing more.
  cAutoBind::OnFirstFrame();
  Initialize();
}

void cGraphicAutoBind::Initialize() {
  if (IsLoad) return;
  IsLoad = true;
  auto graphic = Data();
  // A raw image shows the placeholder until its texture arrives, while an Image keeps the sprite
  // it has. Any other graphic, or none, is only reported.
  if (auto* raw = dynamic_cast<engine::RawImage*>(graphic.get())) {
    raw->texture = cSystem::TransparencyImage.Texture;
    raw->SetDirty();
  } else if (!dynamic_cast<engine::Image*>(graphic.get())) {
    Debug::LogWarning("[WARNING] cGraphicAutoBind => 不明なGraphic情報です (" + Describe(graphic.get()) + ")");
  }
  m_LoadMultiSprite = !m_SpriteName.empty();
}

void cGraphicAutoBind::SetTransparency(std::shared_ptr<engine::Sprite> sprite) {
  m_Transparency = std::move(sprite);
  if (!IsLoad || IsLoadFinished() || !m_Transparency) return;
  if (auto* image = dynamic_cast<engine::Image*>(Data().get())) image->SetSprite(m_Transparency);
}

// One step of the routine, called again while it returns false. IsNotLoad ends it without a
// request, and IsWaitLoad holds it back until the flag is cleared.
bool cGraphicAutoBind::LoadObject() {
  if (IsNotLoad) return true;
  if (IsWaitLoad) return false;
  const eLoadType kind = GetLoadObjectType();
  // The step is polled, so without this flag every poll would file another request.
  if (!m_RequestObject) {
    if (auto entry = CatalogueEntry(m_ContentPackageName)) {
      auto config = cContentPackageManager::tagRequestConfig::Create(entry->Hash.ToHash(), entry->CRC);
      // NextConnect lets the request go ahead of waiting ones, while AddLast queues it behind
      // them.
      config.SetInterrupt(m_InterruptLoad ? eInterruptMode::NextConnect : eInterruptMode::AddLast);
      // The binder passes itself as the receiver, and the delivery arrives in its Notify.
      engine::Ref<cBehaviourEx> self(this);
      auto manager = cSystem::ContentPackageMgr;
      switch (kind) {
        case eLoadType::Texture:
          if (manager) manager->RequestLoad<engine::Texture>(self, m_ContentPackageName, m_AssetName, config);
          break;
        case eLoadType::Sprite:
          if (manager)
            manager->RequestLoad<engine::Sprite>(self, m_ContentPackageName, m_AssetName, m_SpriteName, config);
          break;
        case eLoadType::Error:
          Debug::LogError("[ERROR] cGraphicAutoBind => 読み込めるタイプが存在しません。 (" + m_ContentPackageName +
                          " / " + m_AssetName + ")");
          // With no image to fill there is nothing to wait for: true ends the step, and Finish and
          // its callbacks do not run.
          return true;
      }
    } else {
      Debug::LogWarning("[WARNING] cGraphicAutoBind => " + m_ContentPackageName + "の" + m_AssetName +
                        "が読み込めません。(" +
                        cUtility::GetHierarchyName(engine::Ref<engine::SceneObject>(&sceneObject())) + ")");
    }
    // Set after a missing catalogue entry too, so the warning is logged once and not at every
    // poll.
    m_RequestObject = true;
  }
  return IsLoadFinished();
}

// Puts the delivered objects on the graphic. Whenever nothing suitable is found, the graphic keeps
// what it shows.
void cGraphicAutoBind::Apply(const std::vector<std::any>& objects) {
  auto graphic = Data();
  if (!graphic) return;
  switch (GetLoadObjectType()) {
    case eLoadType::Texture: {
      auto* raw = dynamic_cast<engine::RawImage*>(graphic.get());
      // An empty delivery gives null here and ends in the warning below.
      auto texture = std::dynamic_pointer_cast<engine::Texture>(AssetAt(objects, 0));
      if (raw && texture) {
        raw->texture = texture;
        raw->SetDirty();
      } else {
        Debug::LogWarning("[WARNING] RawImageにTextureを設定できませんでした。(" + m_ContentPackageName + " : " +
                          m_AssetName + ")");
      }
      break;
    }
    case eLoadType::Sprite: {
      auto* image = dynamic_cast<engine::Image*>(graphic.get());
      if (!image || objects.empty()) break;
      // Takes the first sprite whose name matches: with m_SpriteName "b" and sprites a, b, c the
      // search stops at index 1. Entries that are not sprites are passed over.
      if (m_LoadMultiSprite) {
        std::shared_ptr<engine::Sprite> found;
        for (std::size_t i = 0; i < objects.size() && !found; ++i)
          if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(AssetAt(objects, i));
              sprite && sprite->name == m_SpriteName)
            found = sprite;
        if (found)
          image->SetSprite(found);
        else
          Debug::LogWarning("[WARNING] " + m_ContentPackageName + "の" + m_AssetName + "に" + m_SpriteName +
                            "が含まれていませんでした。");
      } else if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(AssetAt(objects, 0))) {
        image->SetSprite(sprite);
      } else {
        Debug::LogWarning("[WARNING] ImageにSpriteを設定できませんでした。(" + m_ContentPackageName + " : " +
                          m_AssetName + " : " + m_SpriteName + ")");
      }
      break;
    }
    case eLoadType::Error:
      break;
  }
  // Materials name their shader, which the renderer looks up by name at every draw, so the
  // delivered graphic's material needs no shader rebinding here.
}

bool cGraphicAutoBind::Notify(engine::Ref<cBehaviourEx> subject) {
  if (FromContentPackageManager(subject)) {
    const auto& queue = subject->SubjectData();
    // The queue can hold messages of other kinds, so all of it is walked and only package
    // deliveries are handled.
    for (int i = 0; i < queue.Count(); ++i) {
      const auto& message = queue[i];
      if (message.Command != eSendType::GetContentPackage) continue;
      // A message without an argument is treated as an empty delivery. Finish runs either way, so
      // an unusable asset still ends the wait.
      Apply(message.Argument ? *message.Argument : std::vector<std::any>{});
      Finish();
    }
  }
  // The base class gets the subject in every case, as its connection check does not depend on what
  // was handled here.
  return cAutoBind::Notify(subject);
}

// ---- cMaterialAutoBind ----------------------------------------------------------------------------

engine::Ref<engine::MeshRenderer> cMaterialAutoBind::Data() {
  if (!m_Data) m_Data = sceneObject().GetComponent<engine::MeshRenderer>();
  return m_Data;
}

// Works like the graphic binder's Create, except that an empty package only removes the old binder
// and leaves the material as it is.
engine::Ref<cMaterialAutoBind> cMaterialAutoBind::Create(const engine::Ref<engine::SceneObject>& go,
                                                         const std::string& package, const std::string& asset) {
  if (!go) return nullptr;
  if (auto old = go->GetComponent<cMaterialAutoBind>()) engine::Object::DestroyNow(old);
  if (package.empty()) return nullptr;
  auto binder = go->AddComponent<cMaterialAutoBind>();
  binder->SetContentPackageName(package);
  binder->SetAssetName(asset);
  binder->SetInterruptLoad(true);
  binder->SetAutoSync(false);
  return binder;
}

engine::Ref<cMaterialAutoBind> cMaterialAutoBind::Create(const engine::Ref<engine::Component>& component,
                                                         const std::string& package, const std::string& asset) {
  if (!component) return nullptr;
  return Create(engine::Ref<engine::SceneObject>(&component->sceneObject()), package, asset);
}

engine::Ref<cMaterialAutoBind> cMaterialAutoBind::Create(const engine::Ref<engine::SceneObject>& go,
                                                         const cContentPackageInfo* info) {
  if (!info) return nullptr;
  return Create(go, info->ContentPackage, info->Asset);
}

engine::Ref<cMaterialAutoBind> cMaterialAutoBind::Create(const engine::Ref<engine::Component>& component,
                                                         const cContentPackageInfo* info) {
  if (!info) return nullptr;
  return Create(component, info->ContentPackage, info->Asset);
}

void cMaterialAutoBind::OnActivate() {
  cAutoBind::OnActivate();
  // Only the first activation gets past this, as Initialize marks the binder as set up.
  if (IsLoad) return;
  cAutoBind::OnFirstFrame();
  Initialize();
}

void cMaterialAutoBind::OnFirstFrame() {
  cAutoBind::OnFirstFrame();
  Initialize();
}

bool cMaterialAutoBind::LoadObject() {
  if (IsNotLoad) return true;
  if (IsWaitLoad) return false;
  if (!m_RequestObject) {
    if (auto entry = CatalogueEntry(m_ContentPackageName)) {
      auto config = cContentPackageManager::tagRequestConfig::Create(entry->Hash.ToHash(), entry->CRC);
      config.SetInterrupt(m_InterruptLoad ? eInterruptMode::NextConnect : eInterruptMode::AddLast);
      // What is requested is a texture, not a material: the renderer keeps its material and only
      // the picture in it changes.
      if (auto manager = cSystem::ContentPackageMgr)
        manager->RequestLoad<engine::Texture>(engine::Ref<cBehaviourEx>(this), m_ContentPackageName, m_AssetName,
                                              config);
    } else {
      Debug::LogWarning("[WARNING] cMaterialAutoBind => " + m_ContentPackageName + "の" + m_AssetName +
                        "が読み込めません。(" +
                        cUtility::GetHierarchyName(engine::Ref<engine::SceneObject>(&sceneObject())) + ")");
    }
    // Set whether or not a request could be filed, which keeps both the request and the warning to
    // one.
    m_RequestObject = true;
  }
  return IsLoadFinished();
}

bool cMaterialAutoBind::Notify(engine::Ref<cBehaviourEx> subject) {
  if (FromContentPackageManager(subject)) {
    const auto& queue = subject->SubjectData();
    for (int i = 0; i < queue.Count(); ++i) {
      const auto& message = queue[i];
      if (message.Command != eSendType::GetContentPackage) continue;
      auto renderer = Data();
      auto texture = std::dynamic_pointer_cast<engine::Texture>(
          AssetAt(message.Argument ? *message.Argument : std::vector<std::any>{}, 0));
      // Only the "_MainTex" slot is written. A missing renderer, texture or material skips the
      // write, but Finish below still ends the wait.
      if (renderer && texture)
        if (auto material = renderer->MaterialInstance()) material->SetTexture("_MainTex", texture);
      Finish();
    }
  }
  return cAutoBind::Notify(subject);
}

// ---- cModelAutoBind -------------------------------------------------------------------------------

bool cModelAutoBind::LoadObject() {
  if (IsNotLoad) return true;
  if (!m_RequestObject) {
    if (auto entry = CatalogueEntry(m_ContentPackageName)) {
      if (auto manager = cSystem::ContentPackageMgr)
        manager->RequestLoad<engine::Template>(engine::Ref<cBehaviourEx>(this), m_ContentPackageName, m_AssetName,
                                               entry->Hash.ToHash(), entry->CRC, false, false, -1, m_InterruptLoad);
    } else {
      Debug::LogWarning(
          "指定されたContentPackageが「manifest.bytes」に記述されていません。\n読み込みに失敗したContentPackage: " +
          m_ContentPackageName);
      // No request was filed, so no delivery will end the wait; marking the load finished lets
      // this same call return true.
      SetIsLoadFinished(true);
    }
    m_RequestObject = true;
  }
  return IsLoadFinished();
}

// Serves two kinds of subject: the manager, which delivers the template, and the created model,
// which reports its own removal. The null test comes first because the queue is read from the
// subject.
bool cModelAutoBind::Notify(engine::Ref<cBehaviourEx> subject) {
  if (!subject) return cAutoBind::Notify(subject);
  const auto& queue = subject->SubjectData();
  if (FromContentPackageManager(subject)) {
    for (int i = 0; i < queue.Count(); ++i) {
      const auto& message = queue[i];
      // Unlike the other binders, this one passes over a delivery without a first object and does
      // not call Finish for it.
      if (message.Command != eSendType::GetContentPackage || !message.Argument || message.Argument->empty()) continue;
      const std::any& first = message.Argument->front();
      const auto* held = std::any_cast<std::shared_ptr<engine::Asset>>(&first);
      // Covers an empty entry as well as one that holds a null asset pointer.
      if (!first.has_value() || (held && !*held)) continue;
      auto templ = held ? std::dynamic_pointer_cast<engine::Template>(*held) : nullptr;
      // An object that is not a template is reported by type, and the binder stays unfinished.
      if (!templ) {
        Debug::LogWarning("[WARNING] ModelAutoBind => モデル情報が異なっています。(" + TypeOf(first) + ")");
        continue;
      }
      // The factory makes the copy when there is one; otherwise the template is instantiated
      // directly.
      m_ModelIns =
          cSystem::TemplateFty ? cSystem::TemplateFty->Create(templ) : engine::SceneObject::Instantiate(*templ);
      if (m_ModelIns) {
        // This binder holds the one reference that the delivery counted; the bare binder that the
        // manager put on the template would give a second one back when the copy goes.
        for (auto& bare : m_ModelIns->GetComponents<cAutoBind>())
          if (&bare->Type() == &cAutoBind::StaticType()) bare->IsNotLoad = true;
        // Observing the copy is what brings its OnRemove message to the second branch of this
        // method.
        m_ModelIns->AddComponent<cBehaviourEx>()->AttachObserver(engine::Ref<cBehaviourEx>(this));
        // Position, angles and scale are recorded before the copy gets its new parent, because
        // parenting can change local values.
        const engine::Transform& placed = m_ModelIns->transform();
        LoadedLocalPosition = placed.LocalPosition();
        LoadedLocalEulerAngle = placed.LocalEulerAngles();
        LoadedLocalScale = placed.LocalScale();
        if (IsResetTransform)
          cExtensions::SafeSetParent(m_ModelIns, engine::Ref<engine::SceneObject>(&sceneObject()));
        else
          m_ModelIns->transform().SetParent(&transform(), true);
      }
      Finish();
    }
  } else {
    // The model is going away by itself, so the object that carries the binder goes with it.
    for (int i = 0; i < queue.Count(); ++i) {
      if (queue[i].Command != eSendType::OnRemove) continue;
      // Cleared first, so that OnRemove does not destroy a model that is already being removed.
      m_DestroyModel = false;
      engine::Object::Destroy(&sceneObject());
    }
  }
  return cAutoBind::Notify(subject);
}

// Cleans up in a fixed order: textures, then the package reference, then the model. The count has
// to be read before the base class releases the reference, and the textures are reached through
// renderers below this object, so the model must still exist.
void cModelAutoBind::OnRemove() {
  auto manager = cSystem::ContentPackageMgr;
  // A count of 1 is taken as the last use of the package. At 2 another user may still draw with
  // the same textures, so they stay.
  if (manager && manager->GetReferenceCount(m_ContentPackageName) == 1) {
    // The argument true takes in inactive children, so the textures of hidden parts go as well.
    for (auto& renderer : sceneObject().GetComponentsInChildren<engine::RendererComponent>(true))
      for (const auto& material : renderer->sharedMaterials)
        if (material)
          if (auto texture = material->GetTexture("_MainTex")) engine::Object::DestroyNow(texture.get());
  }
  cAutoBind::OnRemove();
  // The model is destroyed here only if it exists and has not announced its own removal.
  if (m_ModelIns && m_DestroyModel) engine::Object::DestroyNow(m_ModelIns);
}
