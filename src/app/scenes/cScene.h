#pragma once
// The base of every scene's main behaviour (logo, title, transition, home, maintenance, message).
// Each scene file holds one scene object with exactly one such behaviour and, as a rule, the
// scene's main state machine on the same object.
//
// Life cycle:
//   OnCreate      makes sure the root object "System" exists (creating it, and with it every
//                 manager, in the first scene of the process), publishes the scene's settings,
//                 writes the machine's bools "IsEditor" and "IsDebugBuild", finds the fade at the
//                 child "Fade/Image";
//   OnFirstFrame  starts the step scheduler and, while the server domains are not set, has the
//                 API client set them (no request is sent);
//   OnSceneLoaded collects garbage, registers as the controller's current scene, frame rate 30
//                 (the first scene of the process is not loaded and gets none: the controller finds
//                 it by name at its own creation);
//   OnFrame       a tap effect at every touch that begins.
//
// What a derived scene must do:
//   1. override OnFirstFrame calling the base first (only the logo and message scenes run without
//      step scheduler and domain set-up);
//   2. in Notify, handle its own messages first and return the base's Notify last;
//   3. when it replaces OnFrame without the base, call UpdateTapEffect itself if it wants taps;
//   4. when it overrides OnSceneLoaded, call the base so that it becomes the current scene.
//
// Popups: the factories copy a template, file the copy under a per-scene id (from 0), place it under
// the popup canvas, observe it (its removal notice drops it from the registry) and return it closed
// and unconfigured; the caller fills and opens it. The registry holds handles only: a popup belongs
// to the scene object it lives on. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/frame/cActor.h"

namespace engine {
class Canvas;
class RectTransform;
class Template;
}  // namespace engine

class cPopup;
class cFade;
class cSystem;
class cStringSetting;

class cScene : public cActor {
  ZEFRA_OBJECT(cScene)

  // Resource paths of the built-in popup templates.
  static constexpr std::string_view WEB_VIEW_POPUP_SIMULATOR = "Template/UI/WebViewPopupSimlator";
  static constexpr std::string_view WEB_VIEW_POPUP = "Template/UI/WebViewPopup";
  static constexpr std::string_view CONFIG_POPUP = "Template/UI/ConfigPopup";
  static constexpr std::string_view LOGIN_POPUP = "Template/UI/LoginPopup";

  // ---- Scene data ----
  // Resource path of the scene's own settings asset; published as cSystem::SceneDefine at creation.
  std::string m_DefineData;
  std::shared_ptr<engine::Template> m_GeneralPurposePopup;  // template of the general-purpose popup
  engine::Ref<engine::Canvas> m_PopupTarget;                // popups are placed and searched under it
  std::shared_ptr<engine::Template> m_TapEffect;            // removes itself when its animation ends
  engine::Ref<engine::RectTransform> m_TapCanvas;           // the area that receives tap effects

  // ---- Set at creation ----
  engine::Ref<cSystem> m_System;
  engine::Ref<cFade> m_FadeObject;  // the scene's full-screen fade, or none

  // ---- Operations ----
  int CurrentPopupCount() const { return static_cast<int>(m_PopupContainer.size()); }
  // The connection-indicator flag: written only, no indicator follows it.
  void VisibleConnectWithTouchOK() { m_IsViewConnect = true; }
  void VisibleConnectWithTouchNG() { m_IsViewConnect = true; }
  void VisibleLoadingWithTouchOK() { m_IsViewConnect = true; }
  void VisibleLoadingWithTouchNG() { m_IsViewConnect = true; }
  void InvisibleConnect() { m_IsViewConnect = false; }
  bool IsViewConnect() const { return m_IsViewConnect; }

  // Sends "BACK" to the main state machine of the controller's current scene.
  void MainSceneBack();

  // The factories: a new copy each call (several of a kind can be open), or null when there is no
  // template (only the general-purpose one can lack it).
  engine::Ref<cPopup> CreateGeneralPurposePopup();
  // Index 1: the simulator page's popup under "PopupCanvas/Panel", with "PopupCanvas/PopupGuard"
  // activated first; any other index: the web-view popup under the popup canvas.
  engine::Ref<cPopup> CreateWebViewPopup(int index);
  engine::Ref<cPopup> CreateConfigPopup();
  engine::Ref<cPopup> CreateLoginPopup();
  // Whether an active popup under the popup canvas has that UniqueKey.
  bool IsShowingPopup(const std::string& key) const;
  // The popups this scene made that still exist, by id.
  const std::map<int, engine::Ref<cPopup>>& PopupContainer() const { return m_PopupContainer; }

  // The shared connection-error handling first (false: a content-package failure became its retry
  // popup; stop), then the session bookkeeping of the API client's messages and the registry's
  // removals of popups.
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

  // After an expired session the logo at once ("Logo", registered), else the title through the
  // transition scene.
  void OnTransitionTitleOrLogo();
  bool IsSessionError() const { return m_IsSessionError; }

  // The decide ("Template/Audio/SE/se1") and cancel ("Template/Audio/SE/se2") sounds.
  void OnEmitSound_Decide();
  void OnEmitSound_Cancel();

  // One tap-effect copy under m_TapCanvas for every touch that began this frame.
  void UpdateTapEffect();

  // Whether this scene is of the named scene class (or derives from it).
  bool IsSceneOf(std::string_view typeName) const;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnSceneLoaded() override;
  void OnFrame() override;

 protected:
  // Copies a popup template, files the copy and places it under `parent` (the popup canvas when
  // that is none); null without a template. For scenes with popups of their own templates.
  engine::Ref<cPopup> AddPopup(const std::shared_ptr<engine::Template>& original,
                               const engine::Ref<engine::SceneObject>& parent);

 private:
  bool m_IsViewConnect = false;
  int m_PopupIdCounter = 0;       // id of the next popup
  bool m_IsSessionError = false;  // the last relevant server notice demands a start from the logo
  std::map<int, engine::Ref<cPopup>> m_PopupContainer;
};
