/*
 * Turns replies from the servers into data the app can look up: the content catalogue, indexed by
 * file name, and master rows, indexed by id. A catalogue is decoded by ReadCatalogue, then kept
 * and indexed by SetContentPackageInfo. A master reply goes through its Init routine to Fill,
 * which plays InitDatabase as a background job and polls InitProgress once a frame. The four fills
 * share that one progress value, so they must run one after another. The map entries point into
 * the reply itself and keep it alive, so no row is copied while filling.
 */
#include "app/storage/cDatabaseManager.h"

#include <algorithm>

#include "app/frame/Debug.h"
#include "app/frame/cThreadManager.h"
#include "app/server/ApiRecordsMaster.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cIOManager.h"
#include "engine/core/Math.h"

ZEFRA_TYPE(cDatabaseManager, cBehaviourEx) {}

namespace {
// The tables' display names, used in the warning for a reply without rows.
constexpr const char* kItemLabel = "アイテム";
constexpr const char* kLoginBonusLabel = "ログインボーナス";
constexpr const char* kPresentLabel = "プレゼント";
constexpr const char* kPresentMessageLabel = "プレゼントメッセージ";
}  // namespace

void cDatabaseManager::OnCreate() {
  cBehaviourEx::OnCreate();
  // The present record's item lookup reads the item table of the living store.
  api::cPresentData::s_FindItem = [](std::int32_t id) -> const api::cItemData* {
    // The instance is looked up at each call rather than captured, so a call made after the store
    // has gone gets null instead of reaching a dead object.
    auto store = m_pInstance;
    return store ? store->GetItemInfo(id) : nullptr;
  };
  // The API client compares reply versions with the registered catalogue's, and decodes the
  // served catalogue (kind GlobalDownloadList) into this store's record.
  auto& links = cServerConnectManager::Links;
  // Version 0 stands both for no store and for a store that has no catalogue yet.
  links.CatalogueVersion = [] {
    auto store = m_pInstance;
    return static_cast<std::int64_t>(store ? store->GetContentPackageManifestVersion() : 0);
  };
  links.ReadCatalogue = &ReadCatalogue;
}

void cDatabaseManager::OnRemove() {
  api::cPresentData::s_FindItem = nullptr;
  cServerConnectManager::Links.CatalogueVersion = nullptr;
  cBehaviourEx::OnRemove();
}

// AnalyzeBytes strips the length prefix and deciphers, then Unpack reads one record and ignores
// the zeros left behind it. cIOManager reports failures by throwing, so they are caught here and
// handed back as text. On success `error` is left as it was, so test the returned any and not the
// string.
std::any cDatabaseManager::ReadCatalogue(std::span<const std::uint8_t> bytes, std::string& error) {
  try {
    auto record =
        cIOManager::Unpack<cContentPackageManifestInfo>(cIOManager::AnalyzeBytes(bytes, true, true), "manifest.bytes");
    if (!record) {
      error = "manifest.bytes: the catalogue is nil";
      return {};
    }
    // The any holds exactly this shared_ptr type, and std::any_cast must name the same one to get
    // it out.
    return std::make_shared<cContentPackageManifestInfo>(std::move(*record));
  } catch (const std::exception& e) {
    error = e.what();
    return {};
  }
}

// The catalogue is kept even when it has no Data; in that case the version changes while the name
// index stays as it was.
void cDatabaseManager::SetContentPackageInfo(std::shared_ptr<cContentPackageManifestInfo> manifest) {
  if (!manifest) return;
  m_ContentPackageManifestInfo = manifest;
  if (!manifest->Data) return;
  for (const auto& entry : *manifest->Data)
    if (entry && entry->FileName) m_ContentPackageInfo[*entry->FileName] = entry;
}

std::shared_ptr<cContentPackageDataInfo> cDatabaseManager::GetContentPackageInfo(const std::string& name) const {
  if (name.empty()) return nullptr;
  // Both separator forms are tried because the index holds names just as the catalogue spells
  // them. "A/b\\C" is looked up as "a/b/c" and then as "a\\b\\c", so an entry stored with mixed
  // separators is not found.
  std::string key = name;
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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
  // A package named by two matching scene entries is listed twice. The lookup uses the merged
  // index, so an entry from an earlier catalogue can also turn up here.
  for (const auto& info : *m_ContentPackageManifestInfo->SceneInfo) {
    if (!info || !info->IsContain(scene) || !info->ContentPackageName) continue;
    if (auto entry = GetContentPackageInfo(*info->ContentPackageName)) out.push_back(entry);
  }
  return out;
}

std::uint64_t cDatabaseManager::GetContentPackageManifestVersion() const {
  return m_ContentPackageManifestInfo ? m_ContentPackageManifestInfo->Version : 0;
}

// ---- Master tables ----------------------------------------------------------------------------------

namespace {
// The pointer returned belongs to the table. The next fill clears the table and may free the row,
// so callers should not hold it across a fill.
template <class T>
const T* Find(const cDatabaseManager::Table<T>& table, std::int32_t id) {
  auto it = table.find(id);
  return it == table.end() ? nullptr : it->second.get();
}
}  // namespace

// The body of the job Fill plays. Only as many rows as there are ids are stored: 5 rows with 3 ids
// give 3 entries, while progress still counts in fifths. Each entry is an aliasing shared_ptr,
// pointing at one row but owning the whole vector, so a single remaining entry keeps all rows in
// memory.
template <class T1, class T2>
engine::Task cDatabaseManager::InitDatabase(engine::Ref<cDatabaseManager> self,
                                            std::shared_ptr<const std::vector<T1>> data,
                                            std::map<T2, std::shared_ptr<const T1>>* target, std::vector<T2> ids,
                                            std::string label) {
  if (!self || !target) co_return;
  target->clear();
  if (!data) {
    WarnNoRows(label);
    co_await engine::ToWorker{};
    co_return;
  }
  float before = 0;
  const std::size_t n = std::min(data->size(), ids.size());
  for (std::size_t i = 0; i < n; ++i) {
    (*target)[ids[i]] = std::shared_ptr<const T1>(data, &(*data)[i]);
    if (Advance(*self, before, data->size())) co_await engine::ToWorker{};
  }
  // Hands the worker back once more at the end, so even a table too small to reach a progress step
  // yields before the job finishes.
  co_await engine::ToWorker{};
}

// Works as the map form does, but keeps the order of the reply and also keeps rows with a repeated
// id.
template <class T1>
engine::Task cDatabaseManager::InitDatabase(engine::Ref<cDatabaseManager> self,
                                            std::shared_ptr<const std::vector<T1>> data,
                                            std::vector<std::shared_ptr<const T1>>* target, std::string label) {
  if (!self || !target) co_return;
  target->clear();
  if (!data) {
    WarnNoRows(label);
    co_await engine::ToWorker{};
    co_return;
  }
  target->reserve(data->size());
  float before = 0;
  for (const auto& row : *data) {
    target->push_back(std::shared_ptr<const T1>(data, &row));
    if (Advance(*self, before, data->size())) co_await engine::ToWorker{};
  }
  co_await engine::ToWorker{};
}

// The list form, for each master row.
template engine::Task cDatabaseManager::InitDatabase<api::cItemData>(
    engine::Ref<cDatabaseManager>, std::shared_ptr<const std::vector<api::cItemData>>,
    std::vector<std::shared_ptr<const api::cItemData>>*, std::string);
template engine::Task cDatabaseManager::InitDatabase<api::cLoginBonusData>(
    engine::Ref<cDatabaseManager>, std::shared_ptr<const std::vector<api::cLoginBonusData>>,
    std::vector<std::shared_ptr<const api::cLoginBonusData>>*, std::string);
template engine::Task cDatabaseManager::InitDatabase<api::cPresentData>(
    engine::Ref<cDatabaseManager>, std::shared_ptr<const std::vector<api::cPresentData>>,
    std::vector<std::shared_ptr<const api::cPresentData>>*, std::string);
template engine::Task cDatabaseManager::InitDatabase<api::cPresentMessageData>(
    engine::Ref<cDatabaseManager>, std::shared_ptr<const std::vector<api::cPresentMessageData>>,
    std::vector<std::shared_ptr<const api::cPresentMessageData>>*, std::string);

const api::cItemData* cDatabaseManager::GetItemInfo(std::int32_t id) const { return Find(m_ItemData, id); }
const api::cLoginBonusData* cDatabaseManager::GetLoginBonus(std::int32_t id) const {
  return Find(m_LoginBonusData, id);
}
const api::cPresentData* cDatabaseManager::GetPresentInfo(std::int32_t id) const { return Find(m_PresentData, id); }
const api::cPresentMessageData* cDatabaseManager::GetPresentMessageInfo(std::int32_t id) const {
  return Find(m_PresentMessageData, id);
}

// The table is keyed by id alone, so this walks it row by row; the cost grows with the table.
const api::cLoginBonusData* cDatabaseManager::GetLoginBonus(std::int32_t os_type, std::int32_t bonus_id,
                                                            std::int32_t bonus_type) const {
  for (const auto& [id, row] : m_LoginBonusData)
    if (row->login_bonus_type == bonus_type && row->login_bonus_id == bonus_id && row->os_type == os_type)
      return row.get();
  return nullptr;
}

// Returns a copy, which stays valid after a refill. A group that does not exist gives a default
// record, so the caller has to tell it from a real one by its values.
api::cPresentData cDatabaseManager::GetPresentGroup(std::int32_t group_id) const {
  for (const auto& [id, row] : m_PresentData)
    if (row->group_id == group_id) return *row;
  return {};
}

std::vector<api::cPresentData> cDatabaseManager::GetPresentGroups(std::int32_t group_id) const {
  std::vector<api::cPresentData> out;
  for (const auto& [id, row] : m_PresentData)
    if (row->group_id == group_id) out.push_back(*row);
  return out;
}

int cDatabaseManager::GetItemDataCount() {
  auto store = m_pInstance;
  return store ? static_cast<int>(store->m_ItemData.size()) : 0;
}

// Called once per row, so count is at least 1 and the divisions are sound. With 40 rows each call
// adds 0.025: two rows make 0.05, which is not above the step, so the third returns true and
// `before` becomes 0.075. With 10 rows each adds 0.1 and every call returns true. The separate
// load and store rely on a single job writing the progress.
bool cDatabaseManager::Advance(cDatabaseManager& self, float& before, std::size_t count) {
  // The step is one twentieth of the whole (n * 0.05 / n, which rounds like the progress does).
  const float step = static_cast<float>(count) * 0.05f / static_cast<float>(count);
  const float now = self.InitProgress.load() + 1.0f / static_cast<float>(count);
  self.InitProgress.store(now);
  if (now - before <= step) return false;
  before = now;
  return true;
}

void cDatabaseManager::WarnNoRows(const std::string& label) {
  Debug::LogWarning("[WARNING] " + label + "定義の設定に失敗しました。");
}

template <class Row, class Reply>
engine::Routine cDatabaseManager::Fill(std::shared_ptr<const Reply> reply, Table<Row>* target, std::string label) {
  // Must come before the job starts: the 1 left by the previous fill would end the wait below at
  // once.
  InitProgress = 0;
  std::shared_ptr<const std::vector<Row>> rows;
  std::vector<std::int32_t> ids;
  if (reply && reply->data) {
    // An aliasing pointer to the list inside the reply. If the reply or its list is missing,
    // `rows` stays null, and the job then clears the table and logs the warning.
    rows = std::shared_ptr<const std::vector<Row>>(reply, &*reply->data);  // shares the reply
    ids.reserve(rows->size());
    for (const auto& row : *rows) ids.push_back(row.id);
  }
  auto jobs = cThreadManager::m_pInstance;
  // The table is cleared only inside the job, so on this path it keeps its former rows.
  if (!jobs) {
    Debug::LogError("[ERROR] cThreadManager がないため " + label + " を設定できません。");
    co_return;
  }
  engine::Ref<cDatabaseManager> self(this);
  const int job = jobs->Play(
      InitDatabase<Row, std::int32_t>(self, rows, target, std::move(ids), label),
      [self] {
        // Steps of 1/n may not add up to exactly 1, and an empty list adds none at all, so the end
        // value is set outright.
        if (self) self->InitProgress = 1;
      },
      false, "cDatabaseManager.InitDatabase");
  // A job that failed is never retired, so its callback never comes: end the wait instead.
  while (!engine::Mathf::Approximately(InitProgress.load(), 1)) {
    // Checked every frame, so the wait also ends when the thread manager goes away.
    if (!jobs || jobs->IsFailed(job)) {
      Debug::LogError("[ERROR] " + label + "定義の設定に失敗しました。");
      co_return;
    }
    co_await engine::NextFrame{};
  }
}

// This and the three below only choose the table and label and return Fill's routine. The routine
// works on this store's members, so the store has to outlive it.
engine::Routine cDatabaseManager::InitItemData(std::shared_ptr<const api::cReceiveGetMasterItemData> reply) {
  return Fill(std::move(reply), &m_ItemData, kItemLabel);
}
engine::Routine cDatabaseManager::InitLoginBonus(std::shared_ptr<const api::cReceiveGetMasterLoginBonusData> reply) {
  return Fill(std::move(reply), &m_LoginBonusData, kLoginBonusLabel);
}
engine::Routine cDatabaseManager::InitPresent(std::shared_ptr<const api::cReceiveGetMasterPresentData> reply) {
  return Fill(std::move(reply), &m_PresentData, kPresentLabel);
}
engine::Routine cDatabaseManager::InitPresentMessage(
    std::shared_ptr<const api::cReceiveGetMasterPresentMessageData> reply) {
  return Fill(std::move(reply), &m_PresentMessageData, kPresentMessageLabel);
}
