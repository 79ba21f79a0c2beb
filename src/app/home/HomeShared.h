#pragma once
// Small helpers that the home's source files share: the save data and the login user of the root
// state (each absent before the preference manager exists), the popups' default caption, a child and
// a label by path, and a reply record out of a kept notification. Included by src/app/home only.
#include <any>
#include <memory>
#include <string>
#include <string_view>

#include "app/frame/cSystem.h"
#include "app/scenes/PopupTexts.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cPreferenceManager.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

namespace home {

inline cSaveDataInfo* Save() { return cSystem::PrefMgr ? cSystem::PrefMgr->SaveData.get() : nullptr; }

inline std::string SavedUuid() {
  const auto* save = Save();
  return save ? save->UUID : std::string();
}

// Writes the save data to storage.
inline void StoreSave() {
  if (cSystem::PrefMgr) cSystem::PrefMgr->Save({});
}

inline cUserDataInfo::cUserInfo* LoginUser() {
  if (!cSystem::PrefMgr || !cSystem::PrefMgr->UserData) return nullptr;
  return cSystem::PrefMgr->UserData->Basic.get();
}

// The caption every home popup starts with, before its own replaces it.
using popup_text::DefaultCaption;

// The object at `path` under `parent` (a path of names, not a search), or none.
inline engine::Ref<engine::SceneObject> ChildOf(const engine::Ref<engine::SceneObject>& parent, std::string_view path) {
  if (!parent || path.empty()) return {};
  auto* found = parent->transform().Find(path);
  return found ? engine::Ref<engine::SceneObject>(&found->sceneObject()) : engine::Ref<engine::SceneObject>();
}

// Shows `text` in the label at `path` under `parent`; nothing when either is missing.
inline void SetLabel(const engine::Ref<engine::SceneObject>& parent, std::string_view path, const std::string& text) {
  if (auto object = ChildOf(parent, path))
    if (auto label = object->GetComponent<engine::Text>()) label->SetText(text);
}

// The reply record of type T that a notification left, or null (nothing kept, or another record).
template <class T>
const T* ReplyOf(const std::any& data) {
  if (auto* record = std::any_cast<std::shared_ptr<T>>(&data)) return record->get();
  if (auto* record = std::any_cast<std::shared_ptr<const T>>(&data)) return record->get();
  return nullptr;
}

}  // namespace home
