/*
 * Fills the maintenance screen from the texts kept in cSystem and offers the official page or
 * quitting. OnInitialize splits the end time, writes its parts to two child labels and sends
 * "TRANSITION" last, when the texts are in place.
 */
#include "app/scenes/cSceneMaintenance.h"

#include "app/frame/CVal.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cSystem.h"
#include "app/ui/cText.h"
#include "base/Utf.h"
#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

ZEFRA_TYPE(DceneLogin, cScene) {}

ZEFRA_TYPE(cSceneMaintenance, cScene) {
  type.Field("m_Body", &cSceneMaintenance::m_Body)
      .Field("m_EndTime", &cSceneMaintenance::m_EndTime)
      .Operation("OnInitialize", &cSceneMaintenance::OnInitialize)
      .Operation("OnOfficialPage", &cSceneMaintenance::OnOfficialPage)
      .Operation("OnQuit", &cSceneMaintenance::OnQuit);
}

namespace {

// Characters, not bytes: the text is Japanese.
constexpr std::size_t kWordsWithoutYear = 5;

// A missing holder, child or text component is passed over, leaving the rest of the screen to be
// filled.
void SetLabel(const engine::Ref<engine::Transform>& holder, std::string_view child, const std::string& text) {
  if (!holder) return;
  engine::Transform* found = holder->Find(child);
  if (!found) return;
  if (auto label = found->sceneObject().GetComponent<engine::Text>()) label->SetText(text);
}

}  // namespace

std::pair<std::string, std::string> cSceneMaintenance::SplitEndTime(const std::string& text) {
  // Searching bytes is enough here: ASCII digits never occur inside a multi-byte UTF-8 character,
  // so the cut falls between characters.
  const std::size_t year = text.find("20");
  if (year != std::string::npos) return {text.substr(0, year), text.substr(year)};
  if (text.find("終了") != std::string::npos) {
    // "終了予定:未定" splits into "終了予定:" and "未定". Five bytes would end inside the second character,
    // hence the code points. With exactly five characters the date part is empty.
    const std::u32string wide = base::Utf8ToCodePoints(text);
    if (wide.size() < kWordsWithoutYear) return {"", text};
    return {base::CodePointsToUtf8(wide.substr(0, kWordsWithoutYear)),
            base::CodePointsToUtf8(wide.substr(kWordsWithoutYear))};
  }
  return {"", text};
}

void cSceneMaintenance::OnInitialize() {
  // A maintenance reported by getInfo carries no message: the scene file's own words stay then.
  if (m_Body && !cSystem::MaintenanceText.empty()) m_Body->SetMessage(cSystem::MaintenanceText);
  // Unlike the message, an empty end time is written too: both parts are empty and both labels go
  // blank.
  const auto [words, date] = SplitEndTime(cSystem::MaintenanceEndTime);
  SetLabel(m_EndTime, "TextTimePlans", words);
  SetLabel(m_EndTime, "TextTime", date);
  TransitionFSM("TRANSITION");
}

void cSceneMaintenance::OnOfficialPage() {
  engine::Application::OpenURL(CVal::WEB_OFFICIAL);
  StartRoutine(cExtensions::DelayMethod(this, 0.5f, [] { engine::Application::Quit(); }));
}

void cSceneMaintenance::OnQuit() { engine::Application::Quit(); }
