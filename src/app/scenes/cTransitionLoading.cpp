/*
 * Shows random rows of a tips table in a text and replaces them on a tap or when a countdown runs
 * out. OnCreate loads the table, and both triggers end in SwitchTipsMessage, which takes from the
 * queue that the CollectTips routine refills frame by frame. If the queue has nothing usable, it
 * draws directly from the table.
 */
#include "app/scenes/cTransitionLoading.h"

#include "app/frame/Debug.h"
#include "app/frame/cRealTime.h"
#include "app/frame/cSystem.h"
#include "app/storage/cStringSetting.h"
#include "engine/core/Asset.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"

ZEFRA_TYPE(cTransitionLoading, cBehaviourEx) {
  type.Field("m_TipsText", &cTransitionLoading::m_TipsText)
      .Field("m_TipObject", &cTransitionLoading::m_TipObject)
      .Field("m_AutoChangingTips", &cTransitionLoading::m_AutoChangingTips)
      .Operation("SwitchTipsMessage", &cTransitionLoading::SwitchTipsMessage);
}

void cTransitionLoading::OnCreate() {
  cBehaviourEx::OnCreate();
  // A table that is already set is kept, and an empty path leaves the component without tips. Each
  // failure below also leaves m_Table null, which TipCount reports as 0 rows.
  if (m_Table || m_TipObject.empty()) return;
  if (!engine::Resources::Exists(m_TipObject)) {
    Debug::LogWarning("[WARN] tips table missing: " + m_TipObject);
    return;
  }
  auto asset = engine::Resources::Load<engine::TextAsset>(m_TipObject);
  if (!asset) return;
  std::string error;
  m_Table = cExcelData_Tips::FromYaml(asset->Text(), m_TipObject + ".yaml", &error);
  if (!m_Table) Debug::LogError("[ERROR] " + error);
}

void cTransitionLoading::OnFirstFrame() {
  SwitchTipsMessage();
  StartRoutine(CollectTips());
  // A setting of 0 becomes the "none" mark, which OnFrame tests before counting; a plain 0 would
  // count as run out on the next frame. The first switch above runs before this, so the countdown
  // starts here.
  m_CurAutoChangingTips = m_AutoChangingTips == 0 ? AUTO_CHANGING_TIPS_NONE : m_AutoChangingTips;
}

void cTransitionLoading::OnFrame() {
  if (m_CurAutoChangingTips == AUTO_CHANGING_TIPS_NONE) return;
  m_CurAutoChangingTips -= cRealTime::DeltaTime();
  if (m_CurAutoChangingTips <= 0) SwitchTipsMessage();
}

void cTransitionLoading::OnPointerClick(engine::PointerEventData&) { SwitchTipsMessage(); }

int cTransitionLoading::TipCount() const { return m_Table ? static_cast<int>(m_Table->param.size()) : 0; }

std::string cTransitionLoading::GetMessage(int id) const {
  if (id < 0 || id >= TipCount()) return {};
  return m_Table->param[static_cast<std::size_t>(id)].tips;
}

std::string cTransitionLoading::DrawTip() const {
  const int count = TipCount();
  return count > 0 ? GetMessage(cSystem::GetRandom(0, count - 1)) : std::string();
}

std::string cTransitionLoading::Shown() const { return m_TipsText ? m_TipsText->text : std::string(); }

void cTransitionLoading::SwitchTipsMessage() {
  if (!m_TipsText || !m_Table) return;
  const std::string shown = Shown();
  std::string next;
  bool found = false;
  // The text may have changed since a tip was queued, so entries equal to the shown one are thrown
  // away: with A shown and A, B queued, A is dropped and B is used.
  while (!m_TipsCollectData.empty()) {
    next = m_TipsCollectData.front();
    m_TipsCollectData.erase(m_TipsCollectData.begin());
    if (shown.empty() || next != shown) {
      found = true;
      break;
    }
  }
  if (!found) {
    next.clear();
    // With one row (or none) there is nothing else to draw.
    if (TipCount() > 1) {
      // Bounded: a table whose rows all read the same never gives another.
      for (int tries = 0; tries < 64; ++tries) {
        next = DrawTip();
        if (shown.empty() || next != shown) break;
      }
    } else if (TipCount() == 1 && (shown.empty() || GetMessage(0) != shown)) {
      next = GetMessage(0);
    }
  }
  m_TipsText->SetText(next);
  if (m_CurAutoChangingTips != AUTO_CHANGING_TIPS_NONE) m_CurAutoChangingTips = m_AutoChangingTips;
}

// Draws at most one tip a frame until ten are waiting. A draw equal to the last queued or the
// shown tip is discarded and tried again next frame, so neighbours in the queue differ.
engine::Routine cTransitionLoading::CollectTips() {
  engine::Ref<cTransitionLoading> self(this);
  // Tested again after each wait, so the loop ends once the component is gone.
  while (self) {
    if (static_cast<int>(m_TipsCollectData.size()) < TIPS_COLLECT_COUNT && TipCount() > 0) {
      std::string tip = DrawTip();
      const std::string shown = Shown();
      const bool sameAsLast =
          !m_TipsCollectData.empty() && !m_TipsCollectData.back().empty() && tip == m_TipsCollectData.back();
      const bool sameAsShown = !shown.empty() && tip == shown;
      if (!sameAsLast && !sameAsShown) m_TipsCollectData.push_back(std::move(tip));
    }
    co_await engine::NextFrame{};
  }
}
