#include "app/storage/cDatabaseManager.h"

#include <algorithm>

ZEFRA_TYPE(cDatabaseManager, cBehaviourEx) {}

void cDatabaseManager::SetContentPackageInfo(std::shared_ptr<cContentPackageManifestInfo> manifest) {
  if (!manifest) return;
  m_ContentPackageManifestInfo = manifest;
  if (!manifest->Data) return;
  for (const auto& entry : *manifest->Data)
    if (entry && entry->FileName) m_ContentPackageInfo[*entry->FileName] = entry;
}

std::shared_ptr<cContentPackageDataInfo> cDatabaseManager::GetContentPackageInfo(const std::string& name) const {
  if (name.empty()) return nullptr;
  std::string key = name;
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::replace(key.begin(), key.end(), '\\', '/');
  if (auto it = m_ContentPackageInfo.find(key); it != m_ContentPackageInfo.end()) return it->second;
  std::replace(key.begin(), key.end(), '/', '\\');
  if (auto it = m_ContentPackageInfo.find(key); it != m_ContentPackageInfo.end()) return it->second;
  return nullptr;
}

std::optional<std::vector<std::shared_ptr<cContentPackageDataInfo>>> cDatabaseManager::GetDefaultReadContentPackageInfo(
    const std::string& scene) const {
  if (scene.empty()) return std::nullopt;
  std::vector<std::shared_ptr<cContentPackageDataInfo>> out;
  if (!m_ContentPackageManifestInfo || !m_ContentPackageManifestInfo->SceneInfo) return out;
  for (const auto& info : *m_ContentPackageManifestInfo->SceneInfo) {
    if (!info || !info->IsContain(scene) || !info->ContentPackageName) continue;
    if (auto entry = GetContentPackageInfo(*info->ContentPackageName)) out.push_back(entry);
  }
  return out;
}

std::uint64_t cDatabaseManager::GetContentPackageManifestVersion() const {
  return m_ContentPackageManifestInfo ? m_ContentPackageManifestInfo->Version : 0;
}
