/*
 * Looks up one top-level key in a YAML text asset, turning a failed lookup or parse into nullopt.
 */
#include "app/frame/detail/SettingsFile.h"

#include <exception>

#include "engine/core/Asset.h"
#include "engine/core/DataNode.h"

namespace frame_detail {

std::optional<std::string> ReadSettingValue(std::string_view assetPath, std::string_view key) {
  if (!engine::Resources::Exists(assetPath)) return std::nullopt;
  auto text = engine::Resources::Load<engine::TextAsset>(assetPath);
  if (!text) return std::nullopt;
  try {
    const engine::DataNode root = engine::ParseYaml(text->Text(), std::string(assetPath) + ".yaml");
    if (!root.IsMap()) return std::nullopt;
    const engine::DataNode* value = root.Find(key);
    // A key that holds a map or a list counts as missing, since only a scalar has text to return.
    if (!value || !value->IsScalar()) return std::nullopt;
    return value->scalar;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace frame_detail
