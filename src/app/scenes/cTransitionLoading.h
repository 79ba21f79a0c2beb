#pragma once
// The tips line of the loading screen: shows one tip at a time from the tips table, changes it every
// m_AutoChangingTips seconds (0: never) and on a tap, never showing the same tip twice in a row while
// the table has another. Ten tips are drawn ahead by a routine, so a change never waits. Needs a
// raycast graphic on its object for the tap. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "engine/ui/Events.h"

namespace engine {
class Text;
}
class cExcelData_Tips;

class cTransitionLoading : public cBehaviourEx, public engine::IPointerClickHandler {
  ZEFRA_OBJECT(cTransitionLoading)

  static constexpr int TIPS_COLLECT_COUNT = 10;
  static constexpr float AUTO_CHANGING_TIPS_NONE = -1;

  engine::Ref<engine::Text> m_TipsText;  // where the tip is shown
  std::string m_TipObject;               // resource path of the tips table (rows of `tips`)
  float m_AutoChangingTips = 0;          // seconds between changes; 0 never
  float m_CurAutoChangingTips = AUTO_CHANGING_TIPS_NONE;
  std::vector<std::string> m_TipsCollectData;  // drawn ahead, used from the front

  // Shows the next tip now (and restarts the countdown).
  void SwitchTipsMessage();
  void OnPointerClick(engine::PointerEventData& eventData) override;
  // The text of row `id` of the table; "" outside the table.
  std::string GetMessage(int id) const;
  // A random row's text; "" without rows.
  std::string DrawTip() const;
  int TipCount() const;
  // The table itself (loaded at creation); tests may set one.
  std::shared_ptr<cExcelData_Tips> m_Table;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::Routine CollectTips();
  std::string Shown() const;
};
