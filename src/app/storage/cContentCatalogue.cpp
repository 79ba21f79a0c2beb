/*
 * Looks up scenes, deep-copies a catalogue and checks names before they become paths.
 */
#include "app/storage/cContentCatalogue.h"

#include <stdexcept>

bool cContentPackageManifestInfo::cSceneInfo::IsContain(const std::string& scene) const {
  if (!SceneName) return false;
  for (const auto& name : *SceneName)
    if (name == scene) return true;
  return false;
}

std::shared_ptr<cContentPackageManifestInfo> cContentPackageManifestInfo::Clone() const {
  // Checked before anything is copied, because the lines below dereference all three.
  if (!Data || !DownloadList || !SceneInfo)
    throw std::logic_error("a catalogue without all three lists cannot be cloned");
  auto out = std::make_shared<cContentPackageManifestInfo>();
  out->Version = Version;
  out->Data.emplace();
  // A null entry stays null, so positions match the source.
  for (const auto& entry : *Data) out->Data->push_back(entry ? entry->Clone() : nullptr);
  out->DownloadList = *DownloadList;
  out->SceneInfo.emplace();
  for (const auto& entry : *SceneInfo) out->SceneInfo->push_back(entry ? entry->Clone() : nullptr);
  return out;
}

bool IsSafeCacheName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  std::size_t start = 0;
  // With <=, a trailing slash still gets a last, empty segment: "a/" is refused, while
  // "scene/s_l_init" passes with two segments.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    // The cast keeps bytes above 0x7f, as in UTF-8 names, from counting as negative and being
    // refused.
    for (char c : segment)
      if (c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    start = end + 1;
  }
  return true;
}
