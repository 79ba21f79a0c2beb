#pragma once
// The one manager that changes scenes. It knows the current scene behaviour, the name of the scene
// being loaded (or loaded last), a stack of the names of earlier scenes, and the frame rate.
// Created by the root object's start-up and attached under "System"; reached through
// cSystem::SceneCtrl. Lives as long as the process.
//
// Two ways to change scenes:
//   LoadLevel  at once, replacing the current scene (takes effect at the end of the frame);
//   LoadScene  in the background, normally through "Transition" (which frees memory, updates and
//              preloads content, then loads the target); when the transition scene is current the
//              target is loaded directly. Before each background load the camera manager and then
//              the sound manager are emptied (cSystem::ResetManager); an immediate load does not.
// Scene follows NextSceneName one step behind: a loaded scene registers itself after its load.
// Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "app/frame/LabeledEnumAttribute.h"
#include "app/frame/cSingleton.h"
#include "app/frame/qbzDefine.h"

class cScene;
class cLoad;

class cSceneController : public Library::DesignPattern::cSingleton<cSceneController> {
  ZEFRA_OBJECT(cSceneController)

  // The scene files known at creation, in value order; the label's file name equals the member's
  // name. The first of them whose scene object "Scene" + name exists is the starting scene.
  enum class cSceneNameEnum {
    gacha_pamu01,
    home_pamu1,
    home_pamu1_3,
    IABTestScene,
    Avatar,
    DailyMission,
    FirstStart,
    Friend,
    Gacha,
    Garage,
    Lobby,
    Logo,
    Main,
    Maingame,
    Maintenance,
    MasterChallenge,
    Menu,
    Monetize,
    News,
    Present,
    Result,
    main,
    Title,
    TitleHonor,
    Transition,
    TravelDiary,
    IC_Shop,
    StaminaRecovery,
    yrd_sample,
    LoginBonus,
    LoginBonus_01,
    ranking_sample,
    result,
  };

  // The previous-scene stack; index 0 is the top.
  std::vector<std::string> m_PrevSceneNameList;
  // The current scene behaviour; set by the scene base after each load.
  engine::Ref<cScene> Scene;
  // The scene being loaded, or loaded last.
  std::string NextSceneName = "Logo";
  // Kept for callers; nothing reads it.
  bool WhiteTransitionFlag = false;

  // Scene when it is a T, else null.
  template <class T>
  engine::Ref<T> GetScene() const {
    return engine::RefCast<T>(Scene);
  }
  // The top of the previous-scene stack; nothing when it is empty.
  std::optional<std::string> PrevSceneName() const;
  // The loader's progress while one is present, else 1.
  float Progress() const;
  int BaseFps() const { return m_BaseFps; }
  // Frames counted in the last whole second (set to the target by SetFrameRate).
  int Fps() const { return m_Fps; }

  // BaseFps = Fps = rate, and the engine's target frame rate; logged.
  void SetFrameRate(int rate);

  // Loads `name` at once in single mode (it takes effect at the end of this frame). With
  // `is_register_prev_scene`, the current NextSceneName is pushed on the stack first. A name that no
  // scene has is refused: the engine logs an error and neither the stack nor NextSceneName changes, so
  // they keep describing the scene that is really shown. Answers whether the load was accepted.
  bool LoadLevel(const std::string& name, bool is_register_prev_scene);
  // Background load. Through "Transition" when (name differs from NextSceneName and the current
  // scene is not the transition scene) or same_scene; then, with is_register_prev_scene, the scene
  // being left is pushed. Otherwise `name` itself is loaded. NextSceneName = name on both roads.
  // With is_auto_transition false the loaded scene waits for Transition(). A second call before the
  // loader's first frame reconfigures it: only the last target is loaded.
  void LoadScene(const std::string& name, bool is_auto_transition, bool is_register_prev_scene, bool same_scene);
  // Lets a held background load become the active scene; nothing without a loader.
  void Transition();
  // Loads the top of the stack without pushing, then pops it; nothing when the stack is empty or
  // its top is an empty name.
  void LoadPrevLevel();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::Ref<cLoad> m_Load;  // the loader the last LoadScene used
  float m_Time = 0;           // seconds in the current one-second window
  int m_Count = 0;            // frames in the current window
  int m_BaseFps = 0;
  int m_Fps = 0;
};

// Each scene's file by its project path, in value order; the controller uses the file name without
// folder and extension.
template <>
struct Library::Common::EnumLabels<cSceneController::cSceneNameEnum> {
  using E = cSceneController::cSceneNameEnum;
  static constexpr EnumLabel<E> table[] = {
      {E::gacha_pamu01, "Scenes/gacha_pamu01.yaml"},
      {E::home_pamu1, "Scenes/home_pamu1.yaml"},
      {E::home_pamu1_3, "Scenes/home_pamu1_3.yaml"},
      {E::IABTestScene, "Scenes/IABTestScene.yaml"},
      {E::Avatar, "Scenes/Avatar.yaml"},
      {E::DailyMission, "Scenes/DailyMission.yaml"},
      {E::FirstStart, "Scenes/FirstStart.yaml"},
      {E::Friend, "Scenes/Friend.yaml"},
      {E::Gacha, "Scenes/Gacha.yaml"},
      {E::Garage, "Scenes/Garage.yaml"},
      {E::Lobby, "Scenes/Lobby.yaml"},
      {E::Logo, "Scenes/Logo.yaml"},
      {E::Main, "Scenes/Main.yaml"},
      {E::Maingame, "Scenes/Maingame.yaml"},
      {E::Maintenance, "Scenes/Maintenance.yaml"},
      {E::MasterChallenge, "Scenes/MasterChallenge.yaml"},
      {E::Menu, "Scenes/Menu.yaml"},
      {E::Monetize, "Scenes/Monetize.yaml"},
      {E::News, "Scenes/News.yaml"},
      {E::Present, "Scenes/Present.yaml"},
      {E::Result, "Scenes/Result.yaml"},
      {E::main, "Scenes/main.yaml"},
      {E::Title, "Scenes/Title.yaml"},
      {E::TitleHonor, "Scenes/TitleHonor.yaml"},
      {E::Transition, "Scenes/Transition.yaml"},
      {E::TravelDiary, "Scenes/TravelDiary.yaml"},
      {E::IC_Shop, "Scenes/IC_Shop.yaml"},
      {E::StaminaRecovery, "Scenes/StaminaRecovery.yaml"},
      {E::yrd_sample, "Scenes/yrd_sample.yaml"},
      {E::LoginBonus, "Scenes/LoginBonus.yaml"},
      {E::LoginBonus_01, "Scenes/LoginBonus_01.yaml"},
      {E::ranking_sample, "Scenes/ranking_sample.yaml"},
      {E::result, "Scenes/result.yaml"},
  };
};
