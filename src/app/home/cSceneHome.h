#pragma once
// The home scene: the 3D character in her room, the closeness gauge, the home buttons and the
// talks. This header holds what the scenario player calls; the rest of the home joins it.
//
// Main thread only.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/frame/Timer.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cScene.h"
#include "app/story/cChangeFace.h"

namespace engine {
class Animator;
class InputField;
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


  // ==== Talks, character moves, tutorial and name entry (cSceneHome_Talk.cpp,
  // cSceneHome_Tutorial.cpp, cSceneHome_NameEntry.cpp) ====

  // Registers this block's operations; called from the home's type description.
  static void DescribeTalks(engine::TypeBuilder<cSceneHome>& type);

  // ---- Talk selection ----
  // The touch rotation: five chat talks, one about herself, one question, one learning talk a cycle
  // (values of cSaveDataInfo::eFlavorCategory).
  std::vector<int> m_MesseSelectSet{1, 1, 1, 1, 1, 2, 3, 4};
  std::vector<int> m_MesseSelectRand = m_MesseSelectSet;  // this cycle's order
  int m_MesseSelect = 0;                                  // position in the cycle
  // Seeds (0..100, drawn when the scene is created) and positions of the page talks; not saved.
  int m_SimSeed = cSystem::GetRandom(0, 100), m_Simcount = 0;
  int m_DerbySeed = cSystem::GetRandom(0, 100), m_Derbycount = 0;
  // Bound on the window retries of one touch (each retry looks at the next row of the category).
  static constexpr int kTouchRetryLimit = 64;

  // The greeting after the daily login check: special day, else now and then the season, else the
  // time of day. Does nothing without a matching row.
  void GetHomeMessage();
  // A touch of the idle character: the next category of the rotation, the next row of its seeded
  // order. Saves the category's count and seed.
  void GetTouchMessage();
  // A reaction when the simulation page (type simulator, index 0 rose / 1 fell) or the contest page
  // (type derby, index m_DerbyMessageIndex) closes.
  void GetRatioMessage(cSystem::eWebViewlType type, int index);
  // Plays "story" + saved level + "_" + id and switches the home buttons off until it ends.
  void StartTalk(const FlavorDatas& row);

  // The rows of a talk table text (CR removed, LF lines, comma fields, lines of fewer than five
  // fields skipped). A field that is not a whole number stops the reading there: the rows before it
  // are kept and `error` tells the line.
  static std::vector<FlavorDatas> ParseFlavorData(std::string_view text, std::string* error = nullptr);

  // Pure parts of the selection (dates MMDD = 100 x month + day).
  static int TimeSlotOfHour(int hour);  // 1: 5-10 h, 2: 11-15, 3: 16-18, 4: 19-23, 5: 0-4
  static bool IsInWindow(int today, int start, int end);  // inclusive, may run over the year end
  // Puts rows in the order of the talk generator's present state (a swap per position).
  void ShuffleRows(std::vector<FlavorDatas>& rows);
  // The home's own generator for the talk orders: the same seed gives the same order.
  std::minstd_rand m_TalkRandom{1};

  // ---- Character ----
  // A one-shot animation has ended: straight to "ACTION001", then the last idle trigger again.
  void OnEndAnimation();

  // ---- Tutorial ----
  bool m_IsTutorial = false;
  Timer m_TutorialTimer;  // the opening's bloom (5 s), then its zoom (1 s)
  static constexpr int TUTORIAL_IMAGE_MAX_SIM = 4;
  static constexpr int TUTORIAL_IMAGE_MAX_DUB = 3;
  static constexpr float kBloomStart = 20;  // bloom intensity when the opening begins

  void CheckFirstUI();
  void CheckFirst();
  bool IsPlayingTutorial() const { return m_IsTutorial; }
  void OnTutorialStart();
  void SetTutorialMessage();
  void OnClickTutorialImage(bool Next);
  void TutoCheck(int tutorial_num);
  void OnTutorialEnd();
  // Whether the saved progress says the tutorial is done (finished and recorded by the server).
  static bool IsTutorialDone();
  // Kept for the state machine; they do nothing.
  void SetNextTutorial() {}
  void NextTutoChange() {}
  void TransitionTutorial() {}
  void TransitionTutorial(const std::string&) {}
  void OnCheckTutorial() {}
  void OnCheckChallengeTutorial() {}
  void TutorialSkip() {}
  void SetTutorialText(engine::Ref<engine::SceneObject>, int) {}

  // ---- Name entry ----
  engine::Ref<engine::InputField> m_InputName;  // the name input; the check reads and may clear it
  // Checks the name: allowed blocks, at most 10 UTF-16 units, not empty, no banned word. Sends
  // "TUTORIAL" and keeps the name when it passes; opens the input-error popup otherwise.
  void NameInputCheck();
  // The input-error popup with body `str` and one close button.
  void SetErrorPop(const std::string& str);
  // The message for a refused name, or nothing when it passes (the label text as typed).
  static std::optional<std::string> NameRefusal(const std::string& text);

 private:
  engine::Routine OpeningBloom();
  engine::Routine OpeningZoom();
  engine::RoutineHandle m_OpeningRoutine;
  void PlayHomeMusic();

  // ==== end of the talks block ====

 private:
  engine::Routine CameraMove(int index);
  engine::RoutineHandle m_CameraRoutine;
};
