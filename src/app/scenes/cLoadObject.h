#pragma once
// A data asset that maps text keys to engine objects, offered to scenes and tools; nothing in the
// app reads one yet. Main thread only.
#include <map>
#include <string>

#include "app/storage/cTemplateFactory.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"

class cLoadObject : public engine::Asset {
  ZEFRA_OBJECT(cLoadObject)

  ObjectTable m_ObjectList;

  // Null for an empty key or a key the table lacks.
  engine::Ref<engine::Object> GetObject(const std::string& key);
  // As GetObject; null when the value is not a T.
  template <class T>
  engine::Ref<T> GetObject(const std::string& key) {
    return engine::RefCast<T>(GetObject(key));
  }
  // The table's dictionary view, built on first use.
  std::map<std::string, engine::Ref<engine::Object>>& GetDictionary();
  // The key's scene object (the asset's own, not a copy) with its materials bound to the running
  // app's shaders of the same names; null when the value is absent or not a scene object.
  engine::Ref<engine::SceneObject> GetReAttachShaderSceneObject(const std::string& key);
};
