// The closeness gauge (the heart bar that fills within a level and its level-up effect) and the
// point counter's roll-up, with the other texts of the home buttons.
#include <algorithm>
#include <cmath>

#include "app/frame/cExtensions.h"
#include "app/home/HomeShared.h"
#include "app/home/cSceneHome.h"
#include "app/storage/cPreferenceManager.h"
#include "base/NumberFormat.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {

constexpr float kGaugeSeconds = 1.5f;
// The roll-up step stops growing here: far above any balance, far below the 64-bit limit.
constexpr std::int64_t kMaxPointStep = 1'000'000'000'000;

// The points needed to complete `level`; levels outside the table (an edited save) read the
// nearest entry, and a table entry of 0 or less reads 1 so that the bar never divides by zero.
float Threshold(int level) {
  const auto& table = cSystem::m_LvUpPoint;
  if (table.empty()) return 1;
  const int index = std::clamp(level, 0, static_cast<int>(table.size()) - 1);
  return static_cast<float>(std::max(table[static_cast<std::size_t>(index)], 1));
}

}  // namespace

void cSceneHome::UpdateCloseness(bool flag) {
  if (m_ClosenessPointTarget == m_ClosenessPointNow) return;
  m_ClosenessTimer.OnFrame(engine::Time::DeltaTime());
  if (m_ClosenessTimer.HasCompleted()) {
    auto* save = home::Save();
    m_ClosenessPointTarget = save ? static_cast<float>(save->ClosenessPoint) : 0;
    m_ClosenessLv = save ? save->ClosenessLv : 0;
    m_ClosenessPoint = m_ClosenessPointNow = m_ClosenessPointTarget;
    if (m_ClosenessLvUpOk) {
      m_ClosenessLvUp = true;
      m_ClosenessLvUpOk = false;
    }
    StopSEResources(m_SoundId);
    SetButtonEnable(true);
  } else {
    const float done = (kGaugeSeconds - m_ClosenessTimer.GetTime()) / kGaugeSeconds;
    m_ClosenessPointNow = m_ClosenessPoint + (m_ClosenessPointTarget - m_ClosenessPoint) * std::clamp(done, 0.0f, 1.0f);
    // Only the settle may make the two equal: a value rounded onto the target before the timer
    // ends would stop the gauge unsettled, with its sound playing and the buttons off.
    if (m_ClosenessPointNow == m_ClosenessPointTarget)
      m_ClosenessPointNow = std::nextafter(m_ClosenessPointTarget, m_ClosenessPoint);
  }
  if (flag) m_ClosenessPoint = m_ClosenessPointNow = m_ClosenessPointTarget;
  float value = flag ? m_ClosenessPointTarget : m_ClosenessPointNow;
  const int level = std::clamp(m_ClosenessLv, 0, std::max(cSystem::m_LvMax, 0));
  float threshold = Threshold(level);
  if (m_ClosenessLvUp) {
    m_ClosenessLvUp = false;
    cExtensions::SafeSetActivate(Child("EffectCanvas/Panel/HeartText"), true);
    OnPlaySEResources("se4");
  }
  if (value >= threshold) {
    value = level + 1 >= cSystem::m_LvMax ? 0 : value - threshold;
    threshold = Threshold(level + 1);
  }
  if (m_goCloseness)
    if (auto* bar = m_goCloseness->transform().Find("HeartBar"))
      if (auto image = bar->sceneObject().GetComponent<engine::Image>())
        image->SetFillAmount(std::clamp(value / threshold, 0.0f, 1.0f));
}

void cSceneHome::UpdateUIParam() {
  auto* user = home::LoginUser();
  if (user && user->ZefraPoint != ZefraPointTerget) {
    std::int64_t shown = user->ZefraPoint;
    if (ZefraPointCount % 2 == 0) {
      // Never past the target in one step, so neither the balance nor the step can overflow.
      const std::int64_t distance = ZefraPointTerget - shown;
      shown += distance > 0 ? std::min(ZefraPointAdd, distance) : distance;
    }
    ++ZefraPointCount;
    if (ZefraPointCount % 30 == 0) ZefraPointAdd = std::min(ZefraPointAdd * 10, kMaxPointStep);
    if (shown >= ZefraPointTerget) {
      shown = ZefraPointTerget;
      ZefraPointAdd = 1;
      ZefraPointCount = 0;
      StopSEResources(ZefraPointSe);
    }
    user->ZefraPoint = static_cast<int>(std::clamp<std::int64_t>(shown, INT32_MIN, INT32_MAX));
  }
  home::SetLabel(m_goButtons, "ButtonZefra/Text",
                 base::FormatGrouped(static_cast<std::int64_t>(user ? user->ZefraPoint : 0)));
  home::SetLabel(m_goDate, "TextProgressDate", std::to_string(user ? user->TotalLogin : 0));
  if (m_goButtons)
    if (auto* notice = m_goButtons->transform().Find("ButtonNews/Notice"))
      notice->sceneObject().SetActive(cSystem::m_NewArrivelNews == 1);
}
