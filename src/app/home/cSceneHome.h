#pragma once
// The home scene: the 3D character in her room, the closeness gauge, the home buttons and the
// talks. This header holds what the scenario player calls; the rest of the home joins it.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "app/frame/Timer.h"
#include "app/scenes/cScene.h"
#include "app/story/cChangeFace.h"

namespace engine {
class Animator;
class StateMachine;
}  // namespace engine

class cStoryScript;

class cSceneHome : public cScene {
  ZEFRA_OBJECT(cSceneHome)

  // One row of a talk table ("Story/m/FlavorData" + level).
  struct FlavorDatas {
    std::int32_t id = 0, lv = 0, action = 0, sub_flag1 = 0, sub_flag2 = 0, sub_flag3 = 0;
  };

  // ---- Objects (scene data) ----
  engine::Ref<engine::SceneObject> m_goMessage;     // the message object with the scenario player
  engine::Ref<engine::SceneObject> m_goButtons;     // parent of the eight home buttons
  engine::Ref<engine::SceneObject> m_goCloseness;   // the closeness heart and bar
  engine::Ref<engine::SceneObject> m_goMainCamera;  // the home camera (perspective)
  engine::Ref<engine::SceneObject> m_goTutorial;    // the tutorial highlight
  engine::Ref<engine::SceneObject> m_VisibleItem;   // its frame
  engine::Ref<engine::StateMachine> m_ItemFsm;      // its arrow: "SWITCH_1".."SWITCH_4"
  engine::Ref<engine::SceneObject> m_VeskaModel;    // the character model
  engine::Ref<engine::Animator> anim;               // the character's animator

  // ---- Animation and camera ----
  std::string m_AnimStateWaitPre = "Wait1";  // the last "Wait" trigger fired
  float m_TalkAdd = -0.1f;                   // change of "TalkParam" a frame
  Timer m_ChangeCameraTimer;

  // ---- Closeness ----
  std::int32_t m_ClosenessPoint = 0, m_ClosenessPointNow = 0, m_ClosenessPointTarget = 0, m_ClosenessPointAdd = 0;
  std::int32_t m_ClosenessLv = 0;
  bool m_ClosenessLvUp = false;
  bool m_ClosenessLvUpOk = false;
  Timer m_ClosenessTimer;  // 1.5 s gauge animation
  int m_SoundId = -1;

  bool m_LoginBonusCheck = false;
  std::vector<FlavorDatas> m_FlavorData;

  // ---- Tutorial ----
  int m_TutorialImageIndex = 0;
  int m_TutorialImageCount = 0;

  // ---- Operations the scenario player calls ----
  float ChangeAnimator(const std::string& trigger);
  void ChangeAnimatorTalk() { m_TalkAdd = 0.05f; }
  void ChangeAnimatorBack() { m_TalkAdd = -0.05f; }
  void ChangeAnimatorState(const std::string& name, float time);
  bool CheckAnimatorFlag() const;
  void ResetTriggers();
  void ResetTrigger(const std::string& trigger);
  void ChangeCameraRect(int index);
  void SetCangeFace(cChangeFace::eFaceType type);
  void SetButtonEnable(bool flag);
  // The home is idle: gauge settled, no heart effect, the scene's machine in "TouchStart".
  bool IsHomeIdle() const;
  void SetClosenessPoint(int points);
  void SetClosenessPointStart();
  void LoadFlavorData(int index);
  void SetTutorialItem(float position_x, float position_y, float scale_x, float scale_y, int type,
                       const std::string& obj_name);
  void SetTutorialItemOff();
  void SetVisibleArrow(int type);
  void SetTutorialImage(int index, bool flag);
  void SetActiveObj(const std::string& obj_name, bool flag);
  void SetInteractableButton(const std::string& obj_name, bool flag);

 private:
  engine::Routine CameraMove(int index);
  engine::RoutineHandle m_CameraRoutine;
};
