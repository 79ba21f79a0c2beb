#include "app/scenes/cLoadObject.h"

ZEFRA_TYPE(cLoadObject, engine::Asset) {}

engine::Ref<engine::Object> cLoadObject::GetObject(const std::string& key) {
  if (key.empty()) return {};
  return m_ObjectList.GetValue(key);
}

std::map<std::string, engine::Ref<engine::Object>>& cLoadObject::GetDictionary() { return m_ObjectList.GetTable(); }

engine::Ref<engine::SceneObject> cLoadObject::GetReAttachShaderSceneObject(const std::string& key) {
  // Materials name their shader and the renderer resolves the name against the running app's
  // shaders when it draws, so a material that came with a content package is already bound to the
  // app's shader of that name: the object is handed back as it is.
  return GetObject<engine::SceneObject>(key);
}
