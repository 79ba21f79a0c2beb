// Commands of the scenario player that steer the home screen: the 3D character's animator and
// face, closeness points, the camera, the tutorial frame and pictures, home objects and buttons.
#include "app/frame/cSystem.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cStoryScript.h"
#include "engine/fsm/StateMachine.h"

// Like the other commands here, it ends with NextRow even if there was nothing to steer, so the
// script does not stop on it.
void cStoryScript::Cmd_FsmTransition(const ScriptRow&) {
  if (m_MainSceneFsm) m_MainSceneFsm->SendEvent("SWITCH_1");
  NextRow();
}

void cStoryScript::Cmd_ActionTransition(const ScriptRow& row) {
  Home_ChangeAnimator(row[1]);
  NextRow();
}

void cStoryScript::Cmd_ActionChange(const ScriptRow& row) {
  // The third field is optional and counts as 0 when absent.
  Home_ChangeAnimatorState(row[1], row.size() >= 3 ? cStoryScript::ToFloat(row[2]) : 0.0f);
  NextRow();
}

void cStoryScript::Cmd_ActionInit(const ScriptRow&) {
  Home_ChangeAnimatorState("ACTION001", 0);
  Home_ResetTriggers();
  NextRow();
}

void cStoryScript::Cmd_FaceChange(const ScriptRow& row) {
  // A label that is not in the table leaves the face as it is.
  for (const auto& [label, face] : kHomeFaceLabels) {
    if (row[1] == label) {
      Home_SetCangeFace(face);
      break;
    }
  }
  NextRow();
}

void cStoryScript::Cmd_ClosenessUp(const ScriptRow& row) {
  if (cSystem::PrefMgr && cSystem::PrefMgr->SaveData) {
    auto& save = *cSystem::PrefMgr->SaveData;
    const std::int32_t points = cStoryScript::ToInt(row[1]);
    const std::int32_t level = save.ClosenessLv;
    // At the highest level no more points are added.
    if (level < cSystem::m_LvMax) {
      Home_SetClosenessPoint(points);
      save.ClosenessPoint += points;
      const auto index = static_cast<std::size_t>(std::max(0, level));
      // A level beyond the table gives 0, which the next test takes as "no level-up"; that test
      // also keeps the remainder below from dividing by 0.
      const std::int32_t needed = index < cSystem::m_LvUpPoint.size() ? cSystem::m_LvUpPoint[index] : 0;
      if (needed > 0 && save.ClosenessPoint >= needed) {
        // Points above the threshold carry over: with 100 needed, 90 + 30 = 120 leaves 20 on the
        // next level.
        save.ClosenessPoint %= needed;
        save.ClosenessLv = level + 1;
        Home_LoadFlavorData(level + 1);
        Home_SetClosenessLvUpOk();
      }
    }
    // Also clears the points carried over by a level-up that has just reached the highest level.
    if (save.ClosenessLv == cSystem::m_LvMax) save.ClosenessPoint = 0;
    cSystem::PrefMgr->Save(nullptr);
  }
  NextRow();
}

void cStoryScript::Cmd_CameraSize(const ScriptRow& row) {
  Home_ChangeCameraRect(cStoryScript::ToInt(row[1]));
  NextRow();
}

void cStoryScript::Cmd_TutorialFrame(const ScriptRow& row) {
  // Fields 1 to 5 are required, while field 6 is optional and becomes an empty string when absent.
  Home_SetTutorialItem(cStoryScript::ToFloat(row[1]), cStoryScript::ToFloat(row[2]), cStoryScript::ToFloat(row[3]),
                       cStoryScript::ToFloat(row[4]), cStoryScript::ToInt(row[5]),
                       row.size() >= 7 ? row[6] : std::string());
  NextRow();
}

void cStoryScript::Cmd_TutorialFrameOff(const ScriptRow&) {
  Home_SetTutorialItemOff();
  NextRow();
}

void cStoryScript::Cmd_TutorialImage(const ScriptRow& row) {
  // Only the exact text "TRUE" counts as true; "true" or an empty field counts as false.
  Home_SetTutorialImage(cStoryScript::ToInt(row[1]), row[2] == "TRUE");
  NextRow();
}

void cStoryScript::Cmd_ObjectActive(const ScriptRow& row) {
  if (row[2] == "TRUE") {
    Home_SetActiveObj(row[1], true);
  } else {
    // The face is reset while the model is still active, before the next line hides it.
    if (row[1] == "Nuvia_Model_001") Face_InitAll();
    Home_SetActiveObj(row[1], false);
  }
  NextRow();
}

void cStoryScript::Cmd_ButtonEnable(const ScriptRow& row) {
  Home_SetInteractableButton(row[1], row[2] == "TRUE");
  NextRow();
}
