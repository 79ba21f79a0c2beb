// Force flags and the network simulation. Nothing outside the debug screen asks them in this app;
// the loading delay is stored where the content-package manager keeps it, and nothing reads it.
#include "app/debug/cDebugManager.h"
#include "app/storage/cContentPackageManager.h"
#include "base/NumberFormat.h"
#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace {

constexpr std::string_view kDelayLabel = "BLK_読み込み焦らし時間/TXT_XSec";

bool IsOn(const engine::Ref<engine::Toggle>& toggle) { return toggle && toggle->isOn; }

// The first descendant of that name, depth first.
engine::Transform* FindDescendant(engine::Transform& root, std::string_view name) {
  for (engine::Transform* child : root.Children()) {
    if (child->sceneObject().name == name) return child;
    if (auto* found = FindDescendant(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

bool cDebugManager::cForceFlagSetting::CheckToggleFlag(eForceFlag flag) {
  switch (flag) {
    case eForceFlag::MaintenanceSimulation: {
      const bool armed = IsOn(m_ForceFlagMaintenance);
      if (m_ForceFlagMaintenance) m_ForceFlagMaintenance->SetIsOn(false);
      return armed;
    }
    case eForceFlag::OwnNextEvent: {
      const bool armed = IsOn(m_ForceFlagOwnEvent);
      m_ForceFlagOwnEventTemp = armed;
      if (m_ForceFlagOwnEvent) m_ForceFlagOwnEvent->SetIsOn(IsOn(m_ForceFlagOwnEventMulti));
      return armed;
    }
    case eForceFlag::ComNextEvent: {
      const bool armed = IsOn(m_ForceFlagComEvent);
      m_ForceFlagComEventTemp = armed;
      if (m_ForceFlagComEvent) m_ForceFlagComEvent->SetIsOn(IsOn(m_ForceFlagComEventMulti));
      return armed;
    }
    default:
      return false;
  }
}

std::optional<engine::Reachability> cDebugManager::cForceFlagSetting::GetForceFlagValue(eForceFlag flag) const {
  if (flag != eForceFlag::NetworkSimulation) return std::nullopt;
  if (m_ForceFlagNetwork) {
    switch (static_cast<eNetworkSimulationValue>(m_ForceFlagNetwork->value)) {
      case eNetworkSimulationValue::NotReachabile:
        return engine::Reachability::None;
      case eNetworkSimulationValue::ReachableViaCarrierDataNetwork:
        return engine::Reachability::CarrierData;
      case eNetworkSimulationValue::ReachableViaLocalAreaNetwork:
        return engine::Reachability::LocalArea;
      default:
        break;
    }
  }
  return engine::Application::InternetReachability();
}

engine::Routine cDebugManager::cForceFlagSetting::Action_WaitInitEventID() { co_await engine::NextFrame{}; }

std::string cDebugManager::ReplaceNumbers(std::string_view text, float value) {
  const std::string number = base::FormatShortest(value);
  std::string out;
  bool inRun = false;
  for (char c : text) {
    const bool numeric = (c >= '0' && c <= '9') || c == '.';
    if (numeric) {
      if (!inRun) out += number;
      inRun = true;
    } else {
      inRun = false;
      out += c;
    }
  }
  return out;
}

void cDebugManager::OnActive_ForceFlag() {
  engine::Transform* found = FindDescendant(transform(), "ForceFlag");
  _tmForceFlag = found ? engine::Ref<engine::Transform>(found) : engine::Ref<engine::Transform>();
  OnForceFlag(cContentPackageManager::s_secTantalize);
}

void cDebugManager::OnForceFlag(float sec) {
  cContentPackageManager::s_secTantalize = sec;
  if (!_tmForceFlag) return;
  engine::Transform* label = _tmForceFlag->Find(kDelayLabel);
  auto text = label ? label->sceneObject().GetComponent<engine::Text>() : engine::Ref<engine::Text>();
  if (text) text->SetText(ReplaceNumbers(text->text, sec));
}
