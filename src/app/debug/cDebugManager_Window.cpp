// The overlay windows of the debug manager: allocator, log, managers, user and transfers.
#include <malloc.h>

#include <filesystem>

#include "app/debug/cDebugManager.h"
#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/scenes/cSceneController.h"
#include "app/server/cConnectionManager.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cPreferenceManager.h"
#include "base/NumberFormat.h"
#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace {

void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (label && label->text != text) label->SetText(std::move(text));
}

void ShowWindow(const engine::Ref<engine::SceneObject>& window, bool value) {
  if (window && window->ActiveSelf() != value) window->SetActive(value);
}

// The heap in use, and all that the heap holds from the system, in bytes.
double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }
double HeapReserved() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.arena + info.hblkhd);
}

// Free space where the downloaded packages are kept, in bytes (0 when it cannot be read).
double FreeCacheSpace() {
  std::error_code error;
  std::string folder = engine::Application::TemporaryCachePath();
  if (folder.empty()) return 0;
  auto space = std::filesystem::space(folder, error);
  return error ? 0 : static_cast<double>(space.available);
}

}  // namespace

std::string_view cDebugManager::ReachabilityLabel(engine::Reachability reachability) {
  using E = eNetworkSimulationValue;
  E simulated = E::None;
  switch (reachability) {
    case engine::Reachability::None:
      simulated = E::NotReachabile;
      break;
    case engine::Reachability::CarrierData:
      simulated = E::ReachableViaCarrierDataNetwork;
      break;
    case engine::Reachability::LocalArea:
      simulated = E::ReachableViaLocalAreaNetwork;
      break;
  }
  for (const auto& [value, label] : Library::Common::EnumLabels<E>::table)
    if (value == simulated) return label;
  return {};
}

// Bytes as the largest unit B, KB, MB, GB or TB that keeps the value at or above 1 (below 1024).
std::string FormatStorage(double bytes) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  int unit = 0;
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  return base::FormatGrouped(bytes, 3) + kUnits[unit];
}

void cDebugManager::cWindowSetting::ShowAllocator(bool value) { ShowWindow(m_Allocator, value); }
void cDebugManager::cWindowSetting::ShowDebugLog(bool value) {
  ShowWindow(
      m_DebugLog ? engine::Ref<engine::SceneObject>(&m_DebugLog->sceneObject()) : engine::Ref<engine::SceneObject>(),
      value);
}
void cDebugManager::cWindowSetting::ShowManagerInfo(bool value) { ShowWindow(m_ManagerInfo, value); }
void cDebugManager::cWindowSetting::ShowUserInfo(bool value) { ShowWindow(m_UserInfo, value); }
void cDebugManager::cWindowSetting::ShowConnectInfo(bool value) { ShowWindow(m_ConnectInfo, value); }

void cDebugManager::cWindowSetting::Initialize() {
  struct Entry {
    DbgVal::S32 id;
    engine::Ref<engine::Toggle> toggle;
    void (cWindowSetting::*show)(bool);
  };
  const Entry entries[] = {
      {DbgVal::S32::IsShowAllocator, m_ShowAllocator, &cWindowSetting::ShowAllocator},
      {DbgVal::S32::IsShowDebugLog, m_ShowLog, &cWindowSetting::ShowDebugLog},
      {DbgVal::S32::IsShowManagerInfo, m_ShowManagerInfo, &cWindowSetting::ShowManagerInfo},
      {DbgVal::S32::IsShowUserInfo, m_ShowUserInfo, &cWindowSetting::ShowUserInfo},
      {DbgVal::S32::IsShowConnectInfo, m_ShowConnectInfo, &cWindowSetting::ShowConnectInfo},
  };
  for (const auto& e : entries) {
    const bool on = DbgEnv::S32(e.id, "", 0) != 0;
    (this->*e.show)(on);
    if (e.toggle) e.toggle->SetIsOnWithoutNotify(on);
  }
  if (m_Show図鑑All) m_Show図鑑All->SetIsOnWithoutNotify(DbgEnv::S32(DbgVal::S32::図鑑All, "", 0) != 0);
}

void cDebugManager::cWindowSetting::OnFrame(float scaledDelta) {
  if (m_Allocator && m_Allocator->ActiveInHierarchy()) {
    // The frames the scene controller counted in the last whole second.
    if (cSystem::SceneCtrl) SetText(m_AllocFPS, base::FormatFixed(cSystem::SceneCtrl->Fps(), 1));
    const double mb = HeapInUse() / 1024 / 1024;
    m_MaxAllocMem = std::max(m_MaxAllocMem, static_cast<float>(mb));
    SetText(m_AllocNowMem, base::FormatGrouped(mb, 3) + "MB");
    SetText(m_AllocNowAll, base::FormatGrouped(HeapReserved() / 1024 / 1024, 3) + "MB");
    SetText(m_AllocMaxMem, base::FormatGrouped(m_MaxAllocMem, 3) + "MB");
    const long long collections = engine::Application::CollectionCount();
    if (collections == m_LastCollect) {
      m_LastCollectTime += scaledDelta;
    } else {
      m_LastCollect = collections;
      m_LastCollectTime = scaledDelta;
    }
    SetText(m_AllocGC, base::FormatFixed(m_LastCollectTime, 3) + "秒前");
    SetText(m_AllocFreeStorage, FormatStorage(FreeCacheSpace()));
    std::optional<engine::Reachability> reach;
    if (cSystem::DebugMgr) reach = cSystem::DebugMgr->GetForceFlagValue(eForceFlag::NetworkSimulation);
    SetText(m_AllocNetworkStatus,
            std::string(ReachabilityLabel(reach.value_or(engine::Application::InternetReachability()))));
    SetText(m_AllocRealTime, base::FormatShortest(static_cast<float>(engine::Time::RealtimeSinceStart())));
  }
  if (m_ManagerInfo && m_ManagerInfo->ActiveInHierarchy()) {
    if (cSystem::ConnectMgr) SetText(m_ManageConnectCount, std::to_string(cSystem::ConnectMgr->RequestCount()));
    if (cSystem::ServerMgr) SetText(m_ManageServerCount, std::to_string(cSystem::ServerMgr->RequestCount()));
    if (cSystem::ContentPackageMgr)
      SetText(m_ManageContentPackageCount, std::to_string(cSystem::ContentPackageMgr->RequestCount()));
    if (cSystem::ThreadMgr) SetText(m_ManageThreadCount, std::to_string(cSystem::ThreadMgr->Count()));
  }
  if (m_UserInfo && m_UserInfo->ActiveInHierarchy() && cSystem::PrefMgr && cSystem::PrefMgr->UserData &&
      cSystem::PrefMgr->UserData->Login) {
    SetText(m_UserUserID, std::to_string(cSystem::PrefMgr->UserData->Login->UserId));
  }
  if (m_ConnectInfo && m_ConnectInfo->ActiveInHierarchy() && m_ConnectValues && cSystem::ConnectMgr) {
    std::string lines;
    for (const auto& label : cSystem::ConnectMgr->GetAllConnectInfo()) {
      if (label.empty()) continue;
      if (!lines.empty()) lines += "\n";
      lines += label;
    }
    SetText(m_ConnectValues, lines);
  }
}

void cDebugManager::cWindowSetting::AddLog(const std::string& text) { ShiftLog(text, engine::Color{0, 1, 0, 1}); }
void cDebugManager::cWindowSetting::AddLogWarning(const std::string& text) {
  ShiftLog(text, engine::Color{1, 0.92f, 0.016f, 1});
}
void cDebugManager::cWindowSetting::AddLogError(const std::string& text) { ShiftLog(text, engine::Color{1, 0, 0, 1}); }

void cDebugManager::cWindowSetting::ShiftLog(const std::string& text, engine::Color colour) {
  if (!m_DebugLog || m_DebugLog->ChildCount() == 0) return;
  engine::Transform* rows = m_DebugLog->GetChild(0);
  std::vector<engine::Text*> labels;
  for (engine::Transform* child : rows->Children()) {
    if (auto label = child->sceneObject().GetComponent<engine::Text>()) labels.push_back(label.get());
  }
  if (labels.empty()) return;
  for (std::size_t i = labels.size() - 1; i > 0; --i) {
    labels[i]->SetText(labels[i - 1]->text);
    labels[i]->SetColor(labels[i - 1]->color);
  }
  labels[0]->SetText(text);
  labels[0]->SetColor(colour);
}

void cDebugManager::cWindowSetting::SetFreeText(int index, const std::string& text) {
  const engine::Ref<engine::Text>* labels[] = {&m_FreeText1, &m_FreeText2, &m_FreeText3, &m_FreeText4};
  if (index < 0 || index > 3) return;
  SetText(*labels[index], text);
}
