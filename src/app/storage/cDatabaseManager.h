#pragma once
// The data store for what comes from the servers: the content catalogue (which every package
// requester consults for a package's hash and CRC) and the four master tables keyed by id (items,
// login bonuses, presents, present messages). Main thread, except the master-table fill jobs, which
// write their table and InitProgress on a worker while the fill routine polls InitProgress; nothing
// reads a table while it is being filled.
//
//   cSystem::DatabaseMgr->SetContentPackageInfo(catalogue);
//   auto entry = cSystem::DatabaseMgr->GetContentPackageInfo("Scene\\S_L_Init");  // "scene/s_l_init"
#include <any>
#include <atomic>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/frame/cSingleton.h"
#include "app/storage/cContentCatalogue.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"

namespace api {  // app/server/ApiRecordsMaster.h: the master rows and their list replies
struct cItemData;
struct cLoginBonusData;
struct cPresentData;
struct cPresentMessageData;
template <class Row>
struct cMasterList;
using cReceiveGetMasterItemData = cMasterList<cItemData>;
using cReceiveGetMasterLoginBonusData = cMasterList<cLoginBonusData>;
using cReceiveGetMasterPresentData = cMasterList<cPresentData>;
using cReceiveGetMasterPresentMessageData = cMasterList<cPresentMessageData>;
}  // namespace api

class cDatabaseManager : public Library::DesignPattern::cSingleton<cDatabaseManager> {
  ZEFRA_OBJECT(cDatabaseManager)
 public:
  using cContentPackageDataInfo = ::cContentPackageDataInfo;
  using cContentPackageManifestInfo = ::cContentPackageManifestInfo;

  std::shared_ptr<cContentPackageManifestInfo> m_ContentPackageManifestInfo;  // the last registered
  // By file name; never cleared, so an earlier catalogue's names stay findable.
  std::map<std::string, std::shared_ptr<cContentPackageDataInfo>> m_ContentPackageInfo;
  // The master tables by id, walked in id order. The rows stay in their reply, which they keep.
  template <class Row>
  using Table = std::map<std::int32_t, std::shared_ptr<const Row>>;
  Table<api::cItemData> m_ItemData;
  Table<api::cLoginBonusData> m_LoginBonusData;
  Table<api::cPresentData> m_PresentData;
  Table<api::cPresentMessageData> m_PresentMessageData;
  // Progress of the master-table fill running now, 0 to 1; shared by the four fills.
  std::atomic<float> InitProgress = 0;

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
  // A served or cached "manifest.bytes" (framed, enciphered) as a
  // std::shared_ptr<cContentPackageManifestInfo>; an empty any with `error` set when it does not read.
  static std::any ReadCatalogue(std::span<const std::uint8_t> bytes, std::string& error);

  // ---- Master tables (null when the id is not there) ----
  const api::cItemData* GetItemInfo(std::int32_t id) const;
  const api::cLoginBonusData* GetLoginBonus(std::int32_t id) const;
  // The first record, in id order, with all three values.
  const api::cLoginBonusData* GetLoginBonus(std::int32_t os_type, std::int32_t bonus_id, std::int32_t bonus_type) const;
  const api::cPresentData* GetPresentInfo(std::int32_t id) const;
  const api::cPresentMessageData* GetPresentMessageInfo(std::int32_t id) const;
  // The first present of the group, or a record with default values.
  api::cPresentData GetPresentGroup(std::int32_t group_id) const;
  std::vector<api::cPresentData> GetPresentGroups(std::int32_t group_id) const;
  // The number of item records of the instance (0 without one).
  static int GetItemDataCount();

  // Step routines: each fills its table from a master reply in a background job and ends once the
  // job has finished (InitProgress 1). A reply without rows leaves the table empty and logs a
  // warning.
  engine::Routine InitItemData(std::shared_ptr<const api::cReceiveGetMasterItemData> reply);
  engine::Routine InitLoginBonus(std::shared_ptr<const api::cReceiveGetMasterLoginBonusData> reply);
  engine::Routine InitPresent(std::shared_ptr<const api::cReceiveGetMasterPresentData> reply);
  engine::Routine InitPresentMessage(std::shared_ptr<const api::cReceiveGetMasterPresentMessageData> reply);

  // The fill job bodies: the table (cleared first) gets the i-th record under the i-th id (a repeated
  // id keeps the last record), or the list gets every record appended. InitProgress grows by 1/n a
  // record; the job hands its worker back each time it has grown by more than 0.05. `label` names
  // the table in the warning for missing rows. Defined for the four master rows.
  template <class T1, class T2>
  static engine::Task InitDatabase(engine::Ref<cDatabaseManager> self, std::shared_ptr<const std::vector<T1>> data,
                                   std::map<T2, std::shared_ptr<const T1>>* target, std::vector<T2> ids,
                                   std::string label);
  template <class T1>
  static engine::Task InitDatabase(engine::Ref<cDatabaseManager> self, std::shared_ptr<const std::vector<T1>> data,
                                   std::vector<std::shared_ptr<const T1>>* target, std::string label);

 protected:
  void OnCreate() override;
  void OnRemove() override;

 private:
  template <class Row, class Reply>
  engine::Routine Fill(std::shared_ptr<const Reply> reply, Table<Row>* target, std::string label);
  // True once per 0.05 of progress; adds 1/n.
  static bool Advance(cDatabaseManager& self, float& before, std::size_t count);
  static void WarnNoRows(const std::string& label);
};
