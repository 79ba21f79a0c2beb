#pragma once
// "Maintenance": shown while the server is in maintenance; it ends the road (the user may open the
// official page or quit, there is no way back into the app). The shared error handling fades here
// for a maintenance server error; the title and the home load it for a getInfo that reports one.
// Its first frame is the base's; the base Notify knows this scene, so a further maintenance error
// does not load it again. Main thread only.
#include <string>
#include <utility>

#include "app/scenes/cScene.h"

namespace engine {
class Transform;
}
class cText;

// The scenes of this family that have no part in the flow.
class DceneLogin : public cScene {
  ZEFRA_OBJECT(DceneLogin)
};

class cSceneMaintenance : public cScene {
  ZEFRA_OBJECT(cSceneMaintenance)

  engine::Ref<cText> m_Body;                 // the maintenance message
  engine::Ref<engine::Transform> m_EndTime;  // holds "TextTimePlans" (words) and "TextTime" (date)

  // Fills the message (cSystem::MaintenanceText; when empty the scene file's text stays) and the
  // end time (MaintenanceEndTime), then "TRANSITION".
  void OnInitialize();
  // The official page in the external browser, then quits 0.5 s later.
  void OnOfficialPage();
  void OnQuit();

  // The end-time text split into (words, date and time): at the first "20" (the start of a year);
  // with "終了" and no "20", after five characters; otherwise all of it is the date. A text with
  // "終了", no "20" and fewer than five characters goes whole into the second part.
  static std::pair<std::string, std::string> SplitEndTime(const std::string& text);
};
