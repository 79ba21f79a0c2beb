#pragma once
// Copies and destroys of object templates, the picking of a built-in resource's sub-asset, and a
// key/value table authored as a list. Main thread.
//
//   auto copy = cSystem::TemplateFty->Create(templateObject, 2.0f);   // gone 2 s later
//   cSystem::TemplateFty->Destroy(ref);                                // ref is cleared at once
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Template;
}

class cTemplateFactory {
 public:
  virtual ~cTemplateFactory() = default;

  // A copy of the scene object (or the template asset) in the current scene; empty for none.
  virtual engine::Ref<engine::SceneObject> Create(const engine::Ref<engine::SceneObject>& original);
  engine::Ref<engine::SceneObject> Create(const std::shared_ptr<engine::Template>& original);
  engine::Ref<engine::SceneObject> Create(const engine::Ref<engine::SceneObject>& original, engine::Vector3 position,
                                          engine::Quaternion rotation);
  // The copy is destroyed after remainTime seconds of game time.
  engine::Ref<engine::SceneObject> Create(const engine::Ref<engine::SceneObject>& original, float remainTime);
  engine::Ref<engine::SceneObject> Create(const engine::Ref<engine::SceneObject>& original, engine::Vector3 position,
                                          engine::Quaternion rotation, float remainTime);
  // The copy's component of T; empty for a missing component.
  template <class T>
  engine::Ref<T> Create(const engine::Ref<T>& component) {
    if (!component) return {};
    auto copy = Create(engine::Ref<engine::SceneObject>(component->sceneObject()));
    return copy ? copy->template GetComponent<T>() : engine::Ref<T>();
  }
  template <class T>
  engine::Ref<T> Create(const engine::Ref<T>& component, engine::Vector3 position, engine::Quaternion rotation) {
    if (!component) return {};
    auto copy = Create(engine::Ref<engine::SceneObject>(component->sceneObject()), position, rotation);
    return copy ? copy->template GetComponent<T>() : engine::Ref<T>();
  }
  template <class T>
  engine::Ref<T> Create(const engine::Ref<T>& component, float remainTime) {
    if (!component) return {};
    auto copy = Create(engine::Ref<engine::SceneObject>(component->sceneObject()), remainTime);
    return copy ? copy->template GetComponent<T>() : engine::Ref<T>();
  }
  template <class T>
  engine::Ref<T> Create(const engine::Ref<T>& component, engine::Vector3 position, engine::Quaternion rotation,
                        float remainTime) {
    if (!component) return {};
    auto copy = Create(engine::Ref<engine::SceneObject>(component->sceneObject()), position, rotation, remainTime);
    return copy ? copy->template GetComponent<T>() : engine::Ref<T>();
  }

  // Destroys the object at the end of the frame (or after remainTime seconds) and clears the
  // caller's reference at once.
  virtual void Destroy(engine::Ref<engine::SceneObject>& object);
  void Destroy(engine::Ref<engine::SceneObject>& object, float remainTime);
  // Destroys it now.
  void DestroyImmediate(engine::Ref<engine::SceneObject>& object, bool allow_destroying_assets);
  // The same for a component's object; no reference is cleared.
  void Destroy(const engine::Ref<engine::Component>& component);
  void Destroy(const engine::Ref<engine::Component>& component, float remainTime);
  void DestroyImmediate(const engine::Ref<engine::Component>& component, bool allow_destroying_assets);
};

struct RESOURCES {
  // The first asset of T at the built-in path whose name equals sub_name; null when none.
  template <class T>
  static std::shared_ptr<T> LoadSub(const std::string& asset_path, const std::string& sub_name) {
    for (auto& asset : engine::Resources::LoadAll<T>(asset_path))
      if (asset && asset->name == sub_name) return asset;
    return nullptr;
  }
};

namespace Serialize {

template <class TKey, class TValue>
struct KeyAndValue {
  TKey Key{};
  TValue Value{};
};

// Raised when a table's list repeats a key.
struct cDuplicateKey : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

template <class TKey, class TValue, class TPair = KeyAndValue<TKey, TValue>>
class TableBase {
 public:
  std::vector<TPair> list;                        // the authored form
  std::unique_ptr<std::map<TKey, TValue>> table;  // built from list on first use

  std::map<TKey, TValue>& GetTable() {
    if (!table) table = std::make_unique<std::map<TKey, TValue>>(ConvertListToDictionary(list));
    return *table;
  }
  TValue GetValue(const TKey& key) {
    auto& t = GetTable();
    auto it = t.find(key);
    return it == t.end() ? TValue{} : it->second;
  }
  void SetValue(const TKey& key, TValue value) { GetTable()[key] = std::move(value); }
  void Reset() {
    table = std::make_unique<std::map<TKey, TValue>>();
    list.clear();
  }
  void Apply() { list = ConvertDictionaryToList(table.get()); }

  static std::map<TKey, TValue> ConvertListToDictionary(const std::vector<TPair>& pairs) {
    std::map<TKey, TValue> out;
    for (const auto& pair : pairs)
      if (!out.emplace(pair.Key, pair.Value).second) throw cDuplicateKey("a table lists a key twice");
    return out;
  }
  static std::vector<TPair> ConvertDictionaryToList(const std::map<TKey, TValue>* dictionary) {
    std::vector<TPair> out;
    if (!dictionary) return out;
    for (const auto& [key, value] : *dictionary) out.push_back(TPair{key, value});
    return out;
  }
};

}  // namespace Serialize

using ObjectPair = Serialize::KeyAndValue<std::string, engine::Ref<engine::Object>>;
using ObjectTable = Serialize::TableBase<std::string, engine::Ref<engine::Object>, ObjectPair>;
