// The home's web pages: the seven in-home pages and the menu's pages, each a view of the one web
// application shown in a web-view popup, plus the plain web view and the home's own page host.
//
// A page's life: the popup opens with the touch lock taken and m_WebViewOpenOk cleared; 0.3 s later
// the page loads in the popup's area "Frame/Mask/WabView"; for the simulation and contest pages the
// page's request follows 0.5 s after that (m_ConnectWait holds their buttons until its reply). Their
// buttons act only once the page reports itself open. What follows a closed page is the page-close
// hand-off of the per-frame work.
#include <array>

#include "app/frame/CVal.h"
#include "app/frame/Debug.h"
#include "app/frame/SceneObjectExt.h"
#include "app/frame/cExtensions.h"
#include "app/home/HomeShared.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cWebViewController.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cStoryScript.h"
#include "engine/core/Application.h"
#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

using Icon = cPopup::eIconType;
using Page = cSystem::eWebViewlType;

// One row per in-home page, picked by the type number given to OnInitWebView, so the row order is
// part of the interface: moving a row shows another page for the same button. Type 4, for example,
// gives the news caption, icon and page. The types 0, 1 and 2 are also tested by number in that
// method.
struct sInHomePage {
  // Also leaves the close mark as the only control and makes closing wait for the page's request.
  bool fullScreen;  // the simulator template with the popup guard
  const char* caption;
  Icon icon;
  Page page;
};

// By OnInitWebView type.
constexpr std::array<sInHomePage, 7> kInHomePages{{
    {false, "利用規約・プライバシーポリシーの同意", Icon::Document, Page::contract},
    {true, "シミュレーション", Icon::Pie_chart, Page::simulator},
    {true, "Zefraダービー", Icon::Badge, Page::derby},
    {false, "Zefraポイント", Icon::None, Page::point},
    {false, "ニュース", Icon::News, Page::news},
    {false, "ファンド", Icon::Notebook, Page::fundinfo},
    {false, "ヘルプ", Icon::Question, Page::help},
}};

// The row index is the numeric value of the ePOPUP_TYPE entry, so the rows must keep the order of
// that enumeration.
struct sMenuPage {
  const char* caption;
  Icon icon;
  Page page;
};

// By ePOPUP_TYPE, the in-app entries only.
constexpr std::array<sMenuPage, 6> kMenuPages{{
    {"お問い合わせ/サポート", Icon::Earphones_microphone, Page::question},
    {"利用規約・プライバシーポリシー", Icon::Document, Page::policy},
    {"ファンドのご購入をご検討される方へ", Icon::None, Page::purchase},
    {"よくある質問と答え", Icon::Bubbles, Page::faq},
    {"ヘルプ", Icon::Question1, Page::help},
    {"クレジット", Icon::Tag, Page::credit},
}};

// Path below the popup's own scene object; showing and hiding both look the area up through it, so
// they address the same object.
constexpr std::string_view kPageArea = "Frame/Mask/WabView";

using home::DefaultCaption;
using home::SavedUuid;

// Gives an empty reference for a popup that is gone, so a delayed caller need not test before
// asking.
engine::Ref<engine::SceneObject> PageArea(const engine::Ref<cPopup>& popup) {
  if (!popup) return {};
  return SceneObjectExt::Child(engine::Ref<engine::SceneObject>(&popup->sceneObject()), kPageArea);
}

// The set-up every page popup shares before its own.
void CommonSetUp(const engine::Ref<cPopup>& popup) {
  // Only a starting value: both openers set it to true again before they give the frame its final
  // height.
  popup->IsManualHeightChange = false;
  popup->PopType = cPopup::ePopType::ScaleFade;
  popup->ActivateCaption(true);
  popup->SetCaptionMessage(DefaultCaption());
  popup->ActivateBody(false);
  popup->SetVisibleCloseButton(true);
  // Drops handlers already attached, so this set-up has to run before an opener adds its own; run
  // afterwards, it would leave the buttons without effect.
  popup->ClearLeftButtonEvent();
  popup->ClearRightButtonEvent();
  popup->ClearCloseButtonEvent();
}

}  // namespace

// Button handlers call this with the reference they captured, which may be empty by then. It
// leaves the camera flag alone; a handler that returns control to the home sets it itself.
void cSceneHome::HidePage(const engine::Ref<cPopup>& popup) {
  if (popup) popup->OnHideWabViewPopUp(PageArea(popup));
}

// Chains two delays: the page loads after the first, and the follow-up runs after the second,
// counted from the load. With 0.3 s and 0.5 s the follow-up comes about 0.8 s after this call. If
// the popup is gone at the first step, neither the load nor the follow-up happens.
void cSceneHome::ShowPageLater(engine::Ref<cPopup> popup, std::function<void()> after) {
  StartRoutine(cExtensions::DelayMethod(this, WEB_VIEW_SHOW_DELAY, [this, popup, after = std::move(after)] {
    // A popup that went meanwhile (refused because another page showed, or closed) shows nothing.
    if (!popup) return;
    popup->OnShowWebView(PageArea(popup));
    // An empty function, as the menu pages pass, starts no second delay.
    if (after) StartRoutine(cExtensions::DelayMethod(this, WEB_VIEW_REQUEST_DELAY, after));
  }));
}

void cSceneHome::OnInitWebView(int type) {
  // Types 0 to 6 have a row. Anything else, such as -1 or 7, returns before a flag changes and
  // before the table is indexed.
  if (type < 0 || type >= static_cast<int>(kInHomePages.size())) return;
  if (m_IsTutorial && type != 0) {
    // Only the terms page opens in the tutorial; the others move the talk on.
    if (m_UIMenu && m_UIMenu->ActiveSelf()) OnCloseMenu();
    if (auto story = m_goMessage ? m_goMessage->GetComponent<cStoryScript>() : nullptr) story->OnMessageCheck();
    return;
  }
  // Outside the tutorial the terms page (type 0) skips the idle and login-bonus tests, but every
  // type needs the camera flag. Since opening a page clears that flag, a second tap is refused
  // here until something sets it again.
  if (!m_IsTutorial) {
    if (type != 0 && (!IsHomeIdle() || m_LoginBonusCheck)) return;
    if (!cSystem::m_CameraControllerFlag) return;
  }
  cSystem::m_CameraControllerFlag = false;
  // Cleared before the popup exists, so a value left by an earlier page cannot make the new
  // buttons act too soon.
  cSystem::m_WebViewOpenOk = false;

  const sInHomePage& page = kInHomePages[static_cast<std::size_t>(type)];
  auto popup = CreateWebViewPopup(page.fullScreen ? 1 : 0);
  if (!popup) {
    // Otherwise the address of an earlier page would stay behind for OnShowWebView to load.
    m_WavViewURL.clear();
    return;
  }
  CommonSetUp(popup);
  popup->SetCaptionMessage(page.caption);
  popup->IconType = page.icon;
  engine::Ref<cPopup> self = popup;

  if (type == 0) {
    popup->SetVisibleLeftButton(true);
    popup->SetVisibleRightButton(true);
    popup->SetLeftButtonMessage("同意しない");
    popup->SetRightButtonMessage("同意する");
    popup->SetLeftButtonEvent([this, self] {
      // A press before the page is open is dropped, not remembered; the user has to press again.
      if (!cSystem::m_WebViewOpenOk) return;
      HidePage(self);
      engine::Application::Quit();
    });
    popup->SetRightButtonEvent([this, self] {
      if (!cSystem::m_WebViewOpenOk) return;
      // Set before hiding, so whatever reacts to the closed page already finds the consent
      // recorded.
      m_ContractFlag = true;
      HidePage(self);
    });
  } else {
    // The full-screen rows are types 1 and 2, the same two whose request below sets m_ConnectWait.
    const bool waitsForRequest = page.fullScreen;
    // Shared by the right button and the close mark, so both obey the same conditions.
    auto close = [this, self, waitsForRequest] {
      if (!cSystem::m_WebViewOpenOk) return;
      if (waitsForRequest && cSystem::m_ConnectWait) return;
      HidePage(self);
      cSystem::m_CameraControllerFlag = true;
    };
    popup->SetVisibleLeftButton(false);
    popup->SetVisibleRightButton(!page.fullScreen);
    popup->SetRightButtonMessage("閉じる");
    popup->SetRightButtonEvent(close);
    popup->SetCloseButtonEvent(close);
  }
  // The handlers decide when the popup goes, through HidePage, because they may refuse a press.
  popup->SetIsAutoClose(false);
  popup->IsManualHeightChange = true;
  if (type == 0) {
    popup->SetFrameHeight(1500);
  } else if (page.fullScreen) {
    popup->SetFrameHeight(1920);
    popup->SetFrameWidth(1080);
    popup->SetPivotUnder();
    popup->SetFrameHeight(0);  // with the bottom-to-top anchors: the parent's whole height
  } else {
    popup->SetFrameWidth(1000);
    popup->SetFrameHeight(1750);
  }

  // Every page is given the same base address, so this value is what tells them apart; it is set
  // before the popup opens and the page loads.
  cSystem::m_WebViewType = page.page;
  popup->SetWavViewURL(CVal::WV_BASE_URL);
  popup->Open();

  std::function<void()> request;
  if (type == 1 || type == 2) {
    // Runs long after this method has returned, hence the copy of the type.
    request = [this, type] {
      if (cSystem::ConnectMgr) cSystem::ConnectMgr->PauseNetwork = false;
      if (!cSystem::ServerMgr) return;
      if (type == 1)
        cSystem::ServerMgr->Connect_GetHoldFund(engine::Ref<cBehaviourEx>(this), SavedUuid());
      else
        cSystem::ServerMgr->Connect_DerbyOutline(engine::Ref<cBehaviourEx>(this), SavedUuid());
      // Reached only when a request was handed over. Without a server manager the function returns
      // earlier, so the buttons do not wait for a reply that cannot come.
      cSystem::m_ConnectWait = true;
    };
  } else {
    request = [] {
      if (cSystem::ConnectMgr) cSystem::ConnectMgr->PauseNetwork = false;
    };
  }
  ShowPageLater(popup, std::move(request));

  if (m_UIMenu && m_UIMenu->ActiveSelf()) OnCloseMenu();
  // The scene's own copy, read by OnShowWebView; the popup received its address separately.
  m_WavViewURL = CVal::WV_BASE_URL;
}

// Takes an ePOPUP_TYPE value as a number. Unlike OnInitWebView it tests neither idleness nor the
// camera flag, and in the tutorial it lets only WEB_SUPPORT through.
void cSceneHome::OnInitMenuWebView(int type) {
  const auto entry = static_cast<ePOPUP_TYPE>(type);
  if (m_IsTutorial && entry != ePOPUP_TYPE::WEB_SUPPORT) {
    if (m_UIMenu && m_UIMenu->ActiveSelf()) OnCloseMenu();
    if (auto story = m_goMessage ? m_goMessage->GetComponent<cStoryScript>() : nullptr) story->OnMessageCheck();
    return;
  }
  // This entry and the next open outside the app and have no row in kMenuPages, so they are
  // handled before the range check and leave the page flags untouched.
  if (entry == ePOPUP_TYPE::WEB_TORLA) {
    engine::Application::OpenURL(CVal::WEB_TORLA);
    return;
  }
  if (entry == ePOPUP_TYPE::WEB_MORVO) {
    engine::Application::OpenURL(CVal::WEB_MORVO);
    return;
  }
  if (type < 0 || type >= static_cast<int>(kMenuPages.size())) return;

  cSystem::m_WebViewOpenOk = false;
  cSystem::m_CameraControllerFlag = false;
  auto popup = CreateWebViewPopup(0);
  if (!popup) {
    m_WavViewURL.clear();
    return;
  }
  const sMenuPage& page = kMenuPages[static_cast<std::size_t>(type)];
  CommonSetUp(popup);
  popup->SetVisibleLeftButton(true);
  popup->SetVisibleRightButton(false);
  popup->SetLeftButtonMessage("閉じる");
  engine::Ref<cPopup> self = popup;
  // No test of m_ConnectWait here, since no request follows a menu page.
  popup->SetLeftButtonEvent([this, self] {
    if (!cSystem::m_WebViewOpenOk) return;
    HidePage(self);
    cSystem::m_CameraControllerFlag = true;
  });
  popup->SetIsAutoClose(false);
  popup->SetCaptionMessage(page.caption);
  popup->IconType = page.icon;
  popup->IsManualHeightChange = true;
  popup->SetFrameHeight(1500);

  cSystem::m_WebViewType = page.page;
  popup->SetWavViewURL(CVal::WV_BASE_URL);
  popup->Open();
  // The empty function ends the sequence once the page is loaded.
  ShowPageLater(popup, {});
  m_WavViewURL = CVal::WV_BASE_URL;
}

// Shows m_URL, not m_WavViewURL, which belongs to the page host below. Does nothing without a
// target area.
void cSceneHome::OnWebViewOpen() {
  if (m_rtWebViewTgt) cWebViewController2::OpenWebView(*m_rtWebViewTgt, m_URL);
}

void cSceneHome::OnWebViewClose() {
  if (m_rtWebViewTgt) cWebViewController2::CloseWebView(*m_rtWebViewTgt);
}

// Builds a host object under the target and keeps it in m_WavViewObj. One host exists at a time:
// an earlier one is destroyed first. While m_webview_check is set the call is ignored.
void cSceneHome::OnShowWebView(engine::Ref<engine::SceneObject> target) {
  if (m_webview_check || !target) return;
  if (m_WavViewObj) engine::Object::Destroy(m_WavViewObj);
  auto host = engine::SceneObject::Create(std::string(WABVIEW_POPUP_OBJECT_NAME));
  cExtensions::SafeSetParent(host, target);
  m_WavViewObj = host;
  auto controller = host->AddComponent<cWebViewController2>();
  // Margins come from the target's rectangle and are set before the page is shown; a target
  // without a RectTransform leaves the controller's margins as they are.
  if (auto* rect = dynamic_cast<engine::RectTransform*>(&target->transform()))
    controller->SetMargins(WebViewBridge::MarginsFromRect(*rect));
  controller->Show(m_WavViewURL);
}

// The argument is ignored: the host to close is the one remembered in m_WavViewObj. The controller
// is closed before its object is destroyed, and the cleared reference makes a second call return
// at once.
void cSceneHome::OnHideWabViewPopUp(engine::Ref<engine::SceneObject>) {
  if (!m_WavViewObj) return;
  if (auto controller = m_WavViewObj->GetComponent<cWebViewController2>()) controller->Close(true);
  engine::Object::Destroy(m_WavViewObj);
  m_WavViewObj = nullptr;
}

// ---- Type description of this block ---------------------------------------------------------------

void cSceneHome::DescribePages(engine::TypeBuilder<cSceneHome>& type) {
  // The strings are registered names, independent of the C++ identifiers: renaming a member does
  // not change them, and editing one changes the name by which the member is found.
  type.Field("m_rtWebViewTgt", &cSceneHome::m_rtWebViewTgt)
      .Field("m_tfNewLoginPop", &cSceneHome::m_tfNewLoginPop)
      .Field("m_cgNewLoginPop", &cSceneHome::m_cgNewLoginPop)
      .Field("m_TPL_SellectButton", &cSceneHome::m_TPL_SellectButton)
      .Field("m_DebugMotion", &cSceneHome::m_DebugMotion)
      .Field("DebugActionText", &cSceneHome::DebugActionText)
      .Field("m_goDebugScript", &cSceneHome::m_goDebugScript)
      .Operation("OnInitWebView", &cSceneHome::OnInitWebView)
      .Operation("OnInitMenuWebView", &cSceneHome::OnInitMenuWebView)
      .Operation("SetWebViewURL", [](cSceneHome& self, std::string url) { self.SetWebViewURL(url); })
      .Operation("OnWebViewOpen", &cSceneHome::OnWebViewOpen)
      .Operation("OnWebViewClose", &cSceneHome::OnWebViewClose)
      .Operation("OnShowWebView", &cSceneHome::OnShowWebView)
      .Operation("OnHideWabViewPopUp", &cSceneHome::OnHideWabViewPopUp)
      .Operation("OnInitPopup", &cSceneHome::OnInitPopup)
      .Operation("OnPlaySECancel", &cSceneHome::OnPlaySECancel)
      .Operation("Action_ToLogin", &cSceneHome::Action_ToLogin)
      .Operation("OnCheckLoginBonus", &cSceneHome::OnCheckLoginBonus)
      .Operation("SetNewLoginPop", &cSceneHome::SetNewLoginPop)
      .Operation("LoginButtonCreate", &cSceneHome::LoginButtonCreate)
      .Operation("OnClickLoginButton", &cSceneHome::OnClickLoginButton)
      .Operation("OnLoginButtonSelect", &cSceneHome::OnLoginButtonSelect)
      .Operation("LoginButtonDelete", &cSceneHome::LoginButtonDelete)
      .Operation("OnCGAlphaTween", &cSceneHome::OnCGAlphaTween)
      .Operation("SetAlpha", &cSceneHome::SetAlpha)
      .Operation("OnCountDownStart", &cSceneHome::OnCountDownStart)
      .Operation("SetLoginPop", &cSceneHome::SetLoginPop)
      .Operation("DebugOpen", &cSceneHome::DebugOpen)
      .Operation("DebugActionChange", &cSceneHome::DebugActionChange)
      .Operation("DebugScriptOpen", &cSceneHome::DebugScriptOpen)
      .Operation("DebugScriptClose", &cSceneHome::DebugScriptClose)
      .Operation("DebugScriptNumber", &cSceneHome::DebugScriptNumber)
      .Operation("DebugScriptPlay", &cSceneHome::DebugScriptPlay);
}
