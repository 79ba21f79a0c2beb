#pragma once
// The scenario player: plays one talk script ("Story/" + name, a built-in text resource) in the
// home's message window, with 2D story characters and backgrounds, choices, variables, waits,
// sounds, voices and calls into the home scene.
//
//   story->m_StoryScriptFileName = "story1_3";   // written by the home scene
//   messageObject->SetActive(true);               // its state machine takes over
//
// The component lives on the message object and is steered by that object's state machine (scene
// data, in Template/Story/StoryMessage): the machine calls OnStoryLoad, OnStoryInit and OnMainGame by name and
// moves on at the events the player sends ("TRANSITION", "SWITCH_1" .. "SWITCH_4"); see
// docs/story.md for the protocol and the script format.
//
// Rows run one per OnMainGame call, each answered by exactly one event. At most kRowsPerFrame rows
// run in one frame; the row after them, and every row while the name entry waits or once the rows
// are used up, is started on the next frame, so a script that loops for ever cannot freeze the
// window or trip the state machine's runaway guard.
//
// Bad scripts (missing text, a header without "設定完了", rows used up without "終了", a row with too
// few fields) log an error naming the script and its file line, end the talk as "終了" does and give
// the home its buttons back.
//
// Variables, characters and backgrounds live as long as the component, across talks. Main thread only.
#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/LabeledEnumAttribute.h"
#include "app/frame/cActor.h"
#include "app/server/cServerConnectManager.h"
#include "engine/core/Math.h"

namespace engine {
class Text;
class Template;
class StateMachine;
class AudioSource;
}  // namespace engine

class cSceneHome;
class cChangeFace;

class cStoryScript : public cActor {
  ZEFRA_OBJECT(cStoryScript)

  // ---- Types ----
  using ScriptRow = std::vector<std::string>;
  using ScriptTable = std::map<std::int32_t, ScriptRow>;

  enum class eAllocationType : std::int32_t {
    Home = 0,
    Garage = 1,
    Green = 2,
    Diary = 3,
    Avatar = 4,
    Menu = 5,
    Challenge = 6
  };
  enum class eStateType : std::int32_t { None = 0, Move = 1 };
  enum class eCharaBehaviourType : std::int32_t { Facial = 0, Blink = 1 };
  enum class eCharaFacialType : std::int32_t {
    Normal = 0,
    Smile = 1,
    Trouble = 2,
    Angry = 3,
    Sign = 4,
    Panic = 5,
    Shy = 6
  };
  // What an expression label of a dialogue row stands for: the eCharaFacialType of the same value.
  enum class eCharaFacialMessageType : std::int32_t {
    Normal = 0,
    Smile = 1,
    Trouble = 2,
    Angry = 3,
    Sign = 4,
    Panic = 5,
    Shy = 6
  };
  // The expression a dialogue label names, through its eCharaFacialMessageType's label (the labels
  // follow the class); none for another text.
  static std::optional<eCharaFacialType> FacialOfLabel(std::string_view label);
  // Expression labels of "表情変更" and the home face (cChangeFace::eFaceType values 1..6).
  static constexpr std::array<std::pair<std::string_view, int>, 6> kHomeFaceLabels{
      {{"通常", 1}, {"嬉しい", 2}, {"悲しい", 3}, {"怒る", 4}, {"驚く", 5}, {"照れる", 6}}};

  // One story character; a value copied in and out of m_CharaData.
  struct CharaData {
    engine::Ref<engine::SceneObject> go;  // the holder "Chara" + name
    std::string caption;                  // shown in the name plate
    engine::Vector2 offset;               // set-up position
    engine::Vector2 terget;               // target of the current move
    engine::Vector2 nowPos;               // start of the current move
    float tergetChangeTime = 0;           // seconds the move lasts
    float tergetDurationTime = 0;         // seconds it has run
    bool tergetOn = false;
    std::int32_t state = 0;  // eStateType
    std::int32_t siblingIndex = 0;
    std::array<float, 4> colorRGBA{255, 255, 255, 255};                  // last tint, 0..255
    std::string name;                                                    // asset name = name of the image child
    std::array<engine::Ref<engine::StateMachine>, 2> charaBehaviourFSM;  // by eCharaBehaviourType
  };
  // One background.
  struct BackGroundData {
    engine::Ref<engine::SceneObject> go;  // the holder "BG" + name
    std::string caption;
    std::string name;
    std::int32_t tergetX = 0, tergetY = 0;
    float tergetChangeTime = 0, tergetDurationTime = 0;
    bool tergetOn = false;
    std::int32_t state = 0;
    std::array<float, 4> colorRGBA{255, 255, 255, 255};
  };
  // The last finished server reply seen by Notify.
  struct cConnectInfo {
    cServerConnectManager::eConnectType Type{};
    std::any Data;
    bool IsConnect = true;
    void Reset() {
      Data.reset();
      IsConnect = true;
    }
  };

  static constexpr int kRowsPerFrame = 100;  // rows one frame may run; far below the runaway guard
  static constexpr std::string_view kRouteMark = "※ルート";
  static constexpr std::string_view kHeaderEnd = "設定完了";
  static constexpr std::string_view kEndCommand = "終了";
  static constexpr std::string_view kChoiceEnd = "選択肢設定終了";

  // ---- Fields ----
  std::string m_StoryScriptFileName;  // written by the home scene
  ScriptTable m_ScriptData;
  std::map<std::int32_t, int> m_ScriptLines;  // file line (from 1) of each row of m_ScriptData
  std::int32_t m_ScriptCount = 0;             // next row
  std::int32_t m_LoadCount = 0;               // header loads outstanding
  std::function<bool()> m_Action;             // the per-frame step; cleared when it returns true
  std::map<std::string, std::int32_t> m_ScriptVariable;
  std::map<std::string, CharaData> m_CharaData;
  std::map<std::string, BackGroundData> m_BGData;
  std::string m_Scriptstr;            // the prepared text being shown
  std::int32_t m_MessageCount = 0;    // UTF-16 units shown
  std::int32_t m_MessageCountUp = 0;  // typing progress in tenths of a unit
  std::vector<std::string> m_LogMsg;
  std::int32_t m_LogMsgCount = 0;
  std::int32_t m_LogMsgCountNow = 0;
  bool m_ChoiceFlag = false;
  std::int32_t m_SelectCount = 0;
  bool m_IsNameInput = false;
  bool m_SkipOn = false;
  std::map<std::string, std::int32_t> m_SoundResult;
  std::int32_t m_BgmResult = -1;
  std::int32_t m_playVoiceId = -1;
  engine::FsmVariable* m_AllocateValue = nullptr;  // "AllocationSwitcher", once fetched
  cConnectInfo m_ConnectInfo;

  // Scene data.
  engine::Ref<engine::SceneObject> m_TitleText;      // child text "Text"
  engine::Ref<engine::SceneObject> m_MessageWindow;  // child text "Text"
  engine::Ref<engine::SceneObject> m_MessageNextIcon;
  engine::Ref<engine::SceneObject> m_CaptionWindow;  // child text "CaptionText"
  engine::Ref<engine::SceneObject> m_FadeObj;        // carries the screen fade cFade
  engine::Ref<engine::StateMachine> m_MainSceneFsm;
  engine::Ref<cSceneHome> m_pSceneHome;
  engine::Ref<engine::SceneObject> m_SoundTemplateOk;
  engine::Ref<engine::SceneObject> m_SoundTemplateCancel;
  // Set by the home when it starts.
  engine::Ref<cChangeFace> m_ChangeFace;

  // ---- Called by the home scene ----
  void OnMessageCheck();
  std::string GetDrawLogMsg(int index);
  void SetDrawLogBackMsg();
  bool CheckFsmName(const std::string& name) const;

  // ---- Called by the state machine ----
  void OnStoryLoad();
  void OnStoryInit();
  void OnMainGame();

  // ---- Bound in the scene data ----
  void OnClickSkip();
  void OnPlaySE();
  void OnPlaySECancel();
  void OnBtnBack() {}
  void OnPointerDown(const engine::Ref<engine::SceneObject>&) {}
  void CheckSkipMode() {}
  void OnClickChoices(const std::string& choice_msg, const std::string& str_route);

  // ---- Steps and operations used by the commands ----
  bool Action_SyncScriptSet();
  bool Action_MessageDraw();
  void SetRouteJump(const std::string& str_route);
  void SetCharaFace(const std::string& chara_name, eCharaFacialType face_type);
  void SetFadeIn(float fade_time, std::uint8_t color_r, std::uint8_t color_g, std::uint8_t color_b);
  void SetFadeOut(float fade_time, std::uint8_t color_r, std::uint8_t color_g, std::uint8_t color_b);
  void PlaySe(const std::string& se_str, bool loop);
  void PlaySe(const std::string& content_package_name, const std::string& asset_name, bool loop);
  void StopSe(const std::string& se_str);
  void ChangeSound(const std::string& bgm_str);
  void StopBgm();
  void PlayVoice(const std::string& voice_name);
  void StopVoice(int voice_id = -1);

  bool Notify(engine::Ref<cBehaviourEx> subject) override;

  // Where header templates come from; unset: the model binder (cModelAutoBind) out of the content
  // package, or the built-in resources when the catalogue lacks the package. For tests and tools.
  static inline std::function<std::shared_ptr<engine::Template>(const std::string& package, const std::string& asset)>
      s_LoadTemplate;

  // Resource paths of a character's and a background's template inside their packages
  // ("story/chara/" + name, "story/bg/" + name): each package keeps its files in a folder of its own.
  static std::string CharaAssetPath(const std::string& name);
  static std::string BackgroundAssetPath(const std::string& name);

  // Numbers of script fields: decimal, and 0 for anything that is not wholly a number.
  static std::int32_t ToInt(std::string_view text);
  static float ToFloat(std::string_view text);

  // ---- Script text (no side effects; also used by the script check) ----
  struct ParsedScript {
    ScriptTable rows;
    std::map<std::int32_t, int> lines;  // file line (from 1) of each row
  };
  // CR removed, split at LF, comment lines ("" or starting "//") dropped, rows split at ",".
  static ParsedScript ParseScript(std::string_view text);
  // "@@1" to the user name, "_" to a line break, "，" to ",".
  static std::string PrepareText(std::string text, const std::string& userName);
  // Whether a narration text has something to say (line feeds, white space, "//..." and "…" removed).
  static bool HasSpokenText(const std::string& text);
  // The first `units` UTF-16 units of a UTF-8 text, never ending inside a surrogate pair.
  static std::string Utf16Prefix(const std::string& text, int units);
  static int Utf16Length(const std::string& text);

 protected:
  void OnFirstFrame() override;
  void OnPhysicsStep() override;

 private:
  using Command = void (cStoryScript::*)(const ScriptRow&);
  struct CommandEntry {
    std::string_view keyword;
    std::size_t minFields;  // fewer is a malformed row
    Command run;
  };
  static const std::vector<CommandEntry>& Commands();

  // Flow helpers.
  engine::Routine StepRoutine();
  void NextRow();       // "SWITCH_2", or on the next frame past the per-frame bound
  void NextRowLater();  // "SWITCH_2" on the next frame
  void EndTalk();       // the end command's work, "TRANSITION" included
  // Logs a bad script with its name and the file line of the row; the talk then ends.
  void ReportScriptError(const std::string& what, std::int32_t row);
  bool RowTooShort(const ScriptRow& row, std::size_t minFields, std::int32_t rowNumber);  // reports when short
  void ClearBackLog();
  void SetMessageText(const std::string& text, bool backLogColour);
  engine::Text* ChildText(const engine::Ref<engine::SceneObject>& object, std::string_view child) const;
  int Speed() const;
  std::string UserName() const;
  void StartTyping();
  void ShowNextIcon(bool show);
  engine::Routine VoiceCheck(engine::Ref<engine::AudioSource> source, int id);

  // Row kinds.
  void RunVariableRow(const ScriptRow& row);
  void RunDialogueRow(const ScriptRow& row);
  void RunChoiceEntry(const ScriptRow& row);

  // Header rows.
  void DeclareChara(const ScriptRow& row);
  void DeclareBackground(const ScriptRow& row);
  void DeclareTitle(const ScriptRow& row);
  void DeclareVariable(const ScriptRow& row);

  // Commands (one per keyword, in the table's order).
  void Cmd_FsmTransition(const ScriptRow& row);
  void Cmd_ActionTransition(const ScriptRow& row);
  void Cmd_ActionChange(const ScriptRow& row);
  void Cmd_ActionInit(const ScriptRow& row);
  void Cmd_FaceChange(const ScriptRow& row);
  void Cmd_ClosenessUp(const ScriptRow& row);
  void Cmd_CameraSize(const ScriptRow& row);
  void Cmd_TutorialFrame(const ScriptRow& row);
  void Cmd_TutorialFrameOff(const ScriptRow& row);
  void Cmd_TutorialImage(const ScriptRow& row);
  void Cmd_ObjectActive(const ScriptRow& row);
  void Cmd_ButtonEnable(const ScriptRow& row);
  void Cmd_Text(const ScriptRow& row);
  void Cmd_TextClear(const ScriptRow& row);
  void Cmd_Caption(const ScriptRow& row);
  void Cmd_ChoiceOpen(const ScriptRow& row);
  void Cmd_NameInput(const ScriptRow& row);
  void Cmd_If(const ScriptRow& row);
  void Cmd_RouteJump(const ScriptRow& row);
  void Cmd_FadeIn(const ScriptRow& row);
  void Cmd_FadeOut(const ScriptRow& row);
  void Cmd_CharaFadeIn(const ScriptRow& row);
  void Cmd_CharaFadeOut(const ScriptRow& row);
  void Cmd_Move(const ScriptRow& row);
  void Cmd_MoveFinish(const ScriptRow& row);
  void Cmd_InitialPosition(const ScriptRow& row);
  void Cmd_Rotate(const ScriptRow& row);
  void Cmd_Show(const ScriptRow& row);
  void Cmd_Hide(const ScriptRow& row);
  void Cmd_Front(const ScriptRow& row);
  void Cmd_Color(const ScriptRow& row);
  void Cmd_NoBlink(const ScriptRow& row);
  void Cmd_BgmPlay(const ScriptRow& row);
  void Cmd_BgmStop(const ScriptRow& row);
  void Cmd_SePlay(const ScriptRow& row);
  void Cmd_SeStop(const ScriptRow& row);
  void Cmd_Wait(const ScriptRow& row);
  void Cmd_End(const ScriptRow& row);

  // Screen fade through the fade object (false when it has no fade).
  bool StartScreenFade(bool fadeIn, float time, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // Loads a template from a content package through a model binder on the holder and copies it
  // under the holder (name + "(Clone)"); calls back once, also when nothing could be loaded.
  void BindFromPackage(const engine::Ref<engine::SceneObject>& holder, const std::string& package,
                       const std::string& asset, std::function<void(bool loaded)> onLoaded);
  // Adds the character fade to a loaded character's image (cStoryScript_Face.cpp).
  void AttachCharaFade(const CharaData& chara);

  // Calls into the home scene (defined with the home, home/cStoryScript_Home.cpp); each does nothing
  // without m_pSceneHome.
  void Home_ResetTriggers();
  void Home_SetCangeFace(int faceType);
  float Home_ChangeAnimator(const std::string& trigger);
  void Home_ChangeAnimatorTalk();
  void Home_ChangeAnimatorBack();
  bool Home_CheckAnimatorFlag();
  void Home_ChangeAnimatorState(const std::string& name, float time);
  void Home_ChangeCameraRect(int index);
  void Home_SetButtonEnable(bool flag);
  void Home_SetClosenessPoint(int points);
  void Home_SetClosenessLvUpOk();
  void Home_LoadFlavorData(int level);
  void Home_SetTutorialItem(float x, float y, float scaleX, float scaleY, int type, const std::string& objName);
  void Home_SetTutorialItemOff();
  void Home_SetTutorialImage(int index, bool flag);
  void Home_SetActiveObj(const std::string& name, bool flag);
  void Home_SetInteractableButton(const std::string& name, bool flag);

  // The face controller (cStoryScript_Face.cpp); each does nothing without m_ChangeFace.
  void Face_MouthStart(const std::string& text);
  void Face_MouthStop();
  void Face_InitAll();

  long long m_RowFrame = -1;  // frame the rows counted in m_RowsThisFrame ran in
  int m_RowsThisFrame = 0;
  bool m_RowPending = false;  // "SWITCH_2" owed on the next frame
  bool m_TalkFailed = false;  // the talk is ending because of a bad script
  bool m_FirstFrameDone = false;
  bool m_StepRunning = false;
};

// The click of one choice button: which text and route it stands for.
class cStoryChoice : public engine::Behaviour {
  ZEFRA_OBJECT(cStoryChoice)
  engine::Ref<cStoryScript> m_Story;
  std::string m_Message;
  std::string m_Route;
  void OnClick();
};

// The behaviour machines of a character are found by these names; a dialogue row's expression by the
// message labels; the facial labels are the face machine's switch events.
template <>
struct Library::Common::EnumLabels<cStoryScript::eCharaBehaviourType> {
  using E = cStoryScript::eCharaBehaviourType;
  static constexpr EnumLabel<E> table[] = {{E::Facial, "Facial"}, {E::Blink, "Blink"}};
};
template <>
struct Library::Common::EnumLabels<cStoryScript::eCharaFacialType> {
  using E = cStoryScript::eCharaFacialType;
  static constexpr EnumLabel<E> table[] = {{E::Normal, "SWITCH_1"}, {E::Smile, "SWITCH_2"}, {E::Trouble, "SWITCH_3"},
                                           {E::Angry, "SWITCH_4"},  {E::Sign, "SWITCH_5"},  {E::Panic, "SWITCH_6"},
                                           {E::Shy, "SWITCH_7"}};
};
template <>
struct Library::Common::EnumLabels<cStoryScript::eCharaFacialMessageType> {
  using E = cStoryScript::eCharaFacialMessageType;
  static constexpr EnumLabel<E> table[] = {{E::Normal, "通常"}, {E::Smile, "笑顔"}, {E::Trouble, "困惑"},
                                           {E::Angry, "憤怒"},  {E::Sign, "落胆"},  {E::Panic, "混乱"},
                                           {E::Shy, "照れ"}};
};
