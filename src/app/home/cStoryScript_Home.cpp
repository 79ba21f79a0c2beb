// The scenario player's calls into the home scene, and its reflection (which names the home type,
// so it lives with the home). Each call does nothing without a home.
#include "app/home/cSceneHome.h"
#include "app/story/cChangeFace.h"
#include "app/story/cStoryScript.h"
#include "engine/fsm/StateMachine.h"

// The strings are the names reflection knows the members by, separate from the C++ identifiers.
// Renaming a member only needs its pointer changed here; changing a string changes the name that
// lookups must use.
ZEFRA_TYPE(cStoryScript, cActor) {
  type.Field("m_StoryScriptFileName", &cStoryScript::m_StoryScriptFileName)
      .Field("m_TitleText", &cStoryScript::m_TitleText)
      .Field("m_MessageWindow", &cStoryScript::m_MessageWindow)
      .Field("m_MessageNextIcon", &cStoryScript::m_MessageNextIcon)
      .Field("m_CaptionWindow", &cStoryScript::m_CaptionWindow)
      .Field("m_FadeObj", &cStoryScript::m_FadeObj)
      .Field("m_MainSceneFsm", &cStoryScript::m_MainSceneFsm)
      .Field("m_pSceneHome", &cStoryScript::m_pSceneHome)
      .Field("m_SoundTemplateOk", &cStoryScript::m_SoundTemplateOk)
      .Field("m_SoundTemplateCancel", &cStoryScript::m_SoundTemplateCancel)
      .Field("m_ChangeFace", &cStoryScript::m_ChangeFace)
      .Operation("OnStoryLoad", &cStoryScript::OnStoryLoad)
      .Operation("OnStoryInit", &cStoryScript::OnStoryInit)
      .Operation("OnMainGame", &cStoryScript::OnMainGame)
      .Operation("OnMessageCheck", &cStoryScript::OnMessageCheck)
      .Operation("SetDrawLogBackMsg", &cStoryScript::SetDrawLogBackMsg)
      .Operation("OnClickSkip", &cStoryScript::OnClickSkip)
      .Operation("OnPlaySE", &cStoryScript::OnPlaySE)
      .Operation("OnPlaySECancel", &cStoryScript::OnPlaySECancel)
      .Operation("OnBtnBack", &cStoryScript::OnBtnBack)
      .Operation("CheckSkipMode", &cStoryScript::CheckSkipMode)
      .Operation("SetRouteJump", &cStoryScript::SetRouteJump)
      .Operation("CheckFsmName", &cStoryScript::CheckFsmName);
}

// Registered on engine::Behaviour directly, unlike the script above, which builds on cActor, so it
// gets none of the actor's members.
ZEFRA_TYPE(cStoryChoice, engine::Behaviour) {
  type.Field("m_Message", &cStoryChoice::m_Message)
      .Field("m_Route", &cStoryChoice::m_Route)
      .Operation("OnClick", &cStoryChoice::OnClick);
}

// The calls from here on share one pattern: test m_pSceneHome, then pass the arguments on
// unchanged. The pointer is itself a registered field, so it can be set through reflection. A new
// call should keep the test, since a script may run without a home.
void cStoryScript::Home_ResetTriggers() {
  if (m_pSceneHome) m_pSceneHome->ResetTriggers();
}
// The cast does not check the range, so a number that matches no face reaches the home as it is.
void cStoryScript::Home_SetCangeFace(int faceType) {
  if (m_pSceneHome) m_pSceneHome->SetCangeFace(static_cast<cChangeFace::eFaceType>(faceType));
}
// The home's result is passed back untouched. A caller cannot tell a missing home from one that
// returned 0.
float cStoryScript::Home_ChangeAnimator(const std::string& trigger) {
  return m_pSceneHome ? m_pSceneHome->ChangeAnimator(trigger) : 0.0f;
}
void cStoryScript::Home_ChangeAnimatorTalk() {
  if (m_pSceneHome) m_pSceneHome->ChangeAnimatorTalk();
}
void cStoryScript::Home_ChangeAnimatorBack() {
  if (m_pSceneHome) m_pSceneHome->ChangeAnimatorBack();
}
// The left side is tested first, so the home is not called through a null pointer. False can mean
// either no home or a flag that is not set.
bool cStoryScript::Home_CheckAnimatorFlag() { return m_pSceneHome && m_pSceneHome->CheckAnimatorFlag(); }
void cStoryScript::Home_ChangeAnimatorState(const std::string& name, float time) {
  if (m_pSceneHome) m_pSceneHome->ChangeAnimatorState(name, time);
}
// The index is not checked here, so a negative or too large one is left for the home to handle.
void cStoryScript::Home_ChangeCameraRect(int index) {
  if (m_pSceneHome) m_pSceneHome->ChangeCameraRect(index);
}
// Reaches the same switch that OnTutorialEnd calls with true, so a script that turned the buttons
// off finds them turned on again when the tutorial ends.
void cStoryScript::Home_SetButtonEnable(bool flag) {
  if (m_pSceneHome) m_pSceneHome->SetButtonEnable(flag);
}
void cStoryScript::Home_SetClosenessPoint(int points) {
  if (m_pSceneHome) m_pSceneHome->SetClosenessPoint(points);
}
// Writes the home's field directly instead of calling a method. It can only raise the flag;
// nothing in this group of calls lowers it again.
void cStoryScript::Home_SetClosenessLvUpOk() {
  if (m_pSceneHome) m_pSceneHome->m_ClosenessLvUpOk = true;
}
void cStoryScript::Home_LoadFlavorData(int level) {
  if (m_pSceneHome) m_pSceneHome->LoadFlavorData(level);
}
// Four floats in a row mean the compiler will not notice swapped arguments; keep position before
// scale, and x before y, at each call.
void cStoryScript::Home_SetTutorialItem(float x, float y, float scaleX, float scaleY, int type,
                                        const std::string& objName) {
  if (m_pSceneHome) m_pSceneHome->SetTutorialItem(x, y, scaleX, scaleY, type, objName);
}
void cStoryScript::Home_SetTutorialItemOff() {
  if (m_pSceneHome) m_pSceneHome->SetTutorialItemOff();
}
void cStoryScript::Home_SetTutorialImage(int index, bool flag) {
  if (m_pSceneHome) m_pSceneHome->SetTutorialImage(index, flag);
}
// The name is not checked here, so a misspelt one gives the script no error from this call.
void cStoryScript::Home_SetActiveObj(const std::string& name, bool flag) {
  if (m_pSceneHome) m_pSceneHome->SetActiveObj(name, flag);
}
void cStoryScript::Home_SetInteractableButton(const std::string& name, bool flag) {
  if (m_pSceneHome) m_pSceneHome->SetInteractableButton(name, flag);
}
