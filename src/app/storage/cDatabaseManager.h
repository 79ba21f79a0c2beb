#pragma once
// The data store for what comes from the servers: the content catalogue (which every package
// requester consults for a package's hash and CRC) and the master tables. Main thread, except the
// master-table fill jobs.
//
//   cSystem::DatabaseMgr->SetContentPackageInfo(catalogue);
//   auto entry = cSystem::DatabaseMgr->GetContentPackageInfo("Scene\\S_L_Init");  // "scene/s_l_init"
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/cSingleton.h"
#include "app/storage/cContentCatalogue.h"

class cDatabaseManager : public Library::DesignPattern::cSingleton<cDatabaseManager> {
  ZEFRA_OBJECT(cDatabaseManager)
 public:
  using cContentPackageDataInfo = ::cContentPackageDataInfo;
  using cContentPackageManifestInfo = ::cContentPackageManifestInfo;

  std::shared_ptr<cContentPackageManifestInfo> m_ContentPackageManifestInfo;  // the last registered
  // By file name; never cleared, so an earlier catalogue's names stay findable.
  std::map<std::string, std::shared_ptr<cContentPackageDataInfo>> m_ContentPackageInfo;
  float InitProgress = 0;

  // Keeps the catalogue and indexes its entries (the last entry of a name wins). Null changes nothing.
  void SetContentPackageInfo(std::shared_ptr<cContentPackageManifestInfo> manifest);
  // The entry of a package: the name lower-cased with "\\" as "/", then with "/" as "\\"; null when
  // neither is indexed (an entry stored with upper-case letters is never found).
  std::shared_ptr<cContentPackageDataInfo> GetContentPackageInfo(const std::string& name) const;
  // The entries of the packages the scene preloads, in catalogue order; names the catalogue lacks are
  // left out. Null for an empty scene name; empty without a catalogue.
  std::optional<std::vector<std::shared_ptr<cContentPackageDataInfo>>> GetDefaultReadContentPackageInfo(
      const std::string& scene) const;
  // The registered catalogue's version; 0 before any.
  std::uint64_t GetContentPackageManifestVersion() const;
};
