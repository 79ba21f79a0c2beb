// The title scene: its eleven popups, the page popups (news, support, terms), its own page, the
// news list and the agreement to new terms.
#include <algorithm>

#include "app/frame/CVal.h"
#include "app/frame/cSystem.h"
#include "app/scenes/PopupTexts.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cSceneController.h"
#include "app/scenes/cSceneTitle.h"
#include "app/scenes/cWebViewController.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/ui/cText.h"
#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using S = cServerConnectManager;
using eIcon = cPopup::eIconType;

namespace {

using popup_text::DefaultCaption;

struct cPopupText {
  const char* caption;
  eIcon icon;
  const char* body;
  float height;
};

// Kinds 0 to 10; kind 2 is the plain one (localised caption, template icon, no height).
const cPopupText kPopupTexts[] = {
    {"データ修復", eIcon::Repair,
     "アプリが正常に動作しない場合や、ダウンロード\n中にデータ取得に失敗した場合に「データ修復」\nを行うことでアプリ内"
     "データを再取得します。\n\n"
     "「データ修復」ボタンを押すとアプリのデータ修\n復が始まります。\n\nこの操作は非常に多くのリソースデータを取得し\n"
     "ます。Wifi等通信環境の良いところで行ってくだ\n"
     "さい。通信状況が悪い場所で行われますとデータ\nが破損する恐れがあります。\n\nデータダウンロード中はアプリを終了し"
     "たり、\nバックグラウンドにしないでください。",
     1500},
    {"アプリアップデート", eIcon::None, "新しいアプリがあります\nストアからアップデートしてください\n\n", 1000},
    {nullptr, eIcon::None, nullptr, 0},
    {"リソースアップデート", eIcon::None, "新しいリソースがあります。\nダウンロードして下さい。\n\n", 1000},
    {"利用規約の同意", eIcon::None,
     "利用規約が更新されています。\nアプリを利用するには利用規約への\n同意が必要です。\n\n", 800},
    {"確認", eIcon::None, "日付が変わりましたのでタイトルに戻ります。", 600},
    {popup_text::kErrorCaption, eIcon::None, popup_text::kConnectionError, 600},
    {popup_text::kErrorCaption, eIcon::None, "日付が変わりましたのでタイトルに戻ります。", 600},
    {popup_text::kErrorCaption, eIcon::None, popup_text::kLoginFailure, 1000},
    {popup_text::kErrorCaption, eIcon::None, popup_text::kConnectionFailure, 1000},
    {popup_text::kErrorCaption, eIcon::None, popup_text::kSystemError, 600},
};

engine::Ref<engine::SceneObject> PageChild(const engine::Ref<cPopup>& popup) {
  if (!popup) return {};
  engine::Transform* child = popup->sceneObject().transform().Find("Frame/Mask/WabView");
  return child ? engine::Ref<engine::SceneObject>(child->sceneObject()) : engine::Ref<engine::SceneObject>();
}

}  // namespace

// ---- Title popups -------------------------------------------------------------------------------

void cSceneTitle::OnInitPopup(int type) {
  if (cSystem::m_WebViewEnable) return;
  auto popup = CreateGeneralPurposePopup();
  if (!popup) return;
  using Button = cPopup::cContentButton;
  cPopup::cContent content;
  content.caption = DefaultCaption();
  // The texts carry their own line breaks, made for lines of 22 characters: at 38 they fit the
  // body's width and no line wraps a lone character.
  content.body = "";
  content.bodyFontSize = 38;
  // The close mark of a popup with a left button acts as that button (the widget forwards it), so
  // closing a question answers it as the left button does.
  content.left = content.right = content.close = Button::Show();
  if (type >= 0 && type <= 10 && type != 2) {
    const cPopupText& text = kPopupTexts[type];
    content.caption = text.caption;
    content.icon = text.icon;
    content.body = text.body;
    content.manualHeight = text.height;
  }

  const auto close = [popup] {
    if (popup) popup->Close();
  };
  // Quits the app; the popup closes on the way out.
  const auto quit = [close] {
    engine::Application::Quit();
    close();
  };
  engine::Ref<cSceneTitle> self(this);
  switch (type) {
    case 0: {
      const auto cancel = [self, close] {
        if (self) self->TransitionFSM("SWITCH_2");
        close();
      };
      content.left = Button::Show("キャンセル", cancel);
      content.right = Button::Show("データ修復", [self, close] {
        if (self) self->TransitionFSM("SWITCH_1");
        cSystem::m_DataRepair = true;
        close();
      });
      break;
    }
    case 1:
      content.left = Button::Show("いいえ", quit);
      content.right = Button::Show("はい", [self, close] {
        engine::Application::OpenURL(CVal::WEB_STORE);
        if (self) self->StartRoutine(self->QuitLater(0.5f));
        close();
      });
      break;
    case 3:
      content.left = Button::Show("いいえ", quit);
      content.right = Button::Show("はい", [self, close] {
        close();
        if (self) self->TransitionFSM("SWITCH_1");
      });
      break;
    case 4:
      content.left = Button::Show(popup_text::kQuitButton, quit);
      content.right = Button::Show("確認", [self, close] {
        close();
        if (self) self->OnInitWebView(3);
      });
      break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
      std::function<void()> action;
      std::string label = "閉じる";
      if (type == 5 || type == 7) {
        action = [close] {
          close();
          if (cSystem::SceneCtrl) cSystem::SceneCtrl->LoadLevel("Title", true);
        };
      } else if (type == 6) {
        action = close;
      } else {
        label = popup_text::kQuitButton;
        action = quit;
      }
      content.left = Button::Hide();
      content.right = Button::Show(label, action);
      content.close = Button::Show(std::nullopt, action);
      break;
    }
    default:
      break;  // kind 2 and unknown kinds: buttons without texts or actions
  }
  popup->Fill(content);
  popup->Open();
}

engine::Ref<cPopup> cSceneTitle::CreatePopup_TwinButton(const std::string& caption, const std::string& body,
                                                        const std::string& left_button, const std::string& right_button,
                                                        std::function<void()> left_action,
                                                        std::function<void()> right_action) {
  auto content =
      cPopup::TwinButton(caption, body, left_button, right_button, std::move(left_action), std::move(right_action));
  content.manualHeight = 1200;
  return cPopup::FillAndOpen(CreateGeneralPurposePopup(), content);
}

void cSceneTitle::ChangePopTex(int type) {
  if (!m_PopText) return;
  if (type == 0)
    m_PopText->SetMessage(
        "リソースデータの削除と再取得を行います。\n※通信環境の良いところで接続してください。\n※セーブデータは削除されま"
        "せん。");
  else if (type == 1)
    m_PopText->SetMessage("アプリケーションを終了しますか?");
}

// ---- Page popups --------------------------------------------------------------------------------

void cSceneTitle::OnInitWebView(int type) {
  cSystem::m_WebViewOpenOk = false;
  using Button = cPopup::cContentButton;
  auto popup = CreateWebViewPopup(0);
  std::string address;
  if (popup) {
    // Before the page has reported ready the buttons do nothing: hiding a page that is still
    // loading would leave the platform view behind.
    const auto hide = [popup] {
      if (popup && cSystem::m_WebViewOpenOk) popup->OnHideWabViewPopUp(PageChild(popup));
    };
    cPopup::cContent content;
    content.caption = DefaultCaption();
    content.left = Button::Show("閉じる", hide);
    content.right = Button::Hide();
    content.close = Button::Show();
    engine::Ref<cSceneTitle> self(this);
    float height = 0;
    switch (type) {
      case 3:
        content.caption = "利用規約・プライバシーポリシーの同意";
        content.left.label = "同意しない";
        content.left.actions.push_back([] {
          if (cSystem::m_WebViewOpenOk) engine::Application::Quit();
        });
        content.right = Button::Show("同意する", [popup, self] {
          if (!cSystem::m_WebViewOpenOk) return;
          if (popup) popup->OnHideWabViewPopUp(PageChild(popup));
          if (self && cSystem::ServerMgr)
            cSystem::ServerMgr->Connect_UpdateTermsOfService(engine::Ref<cBehaviourEx>(self), SavedUuid(), 1);
        });
        content.icon = eIcon::Document;
        height = 1500;
        cSystem::m_WebViewType = cSystem::eWebViewlType::contract;
        break;
      case 1:
        content.caption = "サポート";
        content.icon = eIcon::None;
        height = 1200;
        cSystem::m_WebViewType = cSystem::eWebViewlType::question;
        break;
      case 0:
        content.caption = "ニュース";
        content.icon = eIcon::News;
        // Tall enough to read a list of notices (a 500 frame left a strip of two lines).
        height = 1500;
        cSystem::m_WebViewType = cSystem::eWebViewlType::news;
        break;
      default:
        break;
    }
    if (height > 0) {
      address = CVal::WV_BASE_URL;
      content.manualHeight = height;
    }
    popup->Fill(content);
    popup->SetIsAutoClose(false);
    // The longest caption of the title: a size smaller, so that it fits beside the icon.
    if (type == 3)
      if (auto caption = popup->m_Caption.GetComponentInChildren<engine::Text>()) caption->fontSize = 40;
    popup->SetWavViewURL(address);
    popup->Open();
    StartRoutine(ShowPageLater(popup));
  }
  m_WavViewURL = address;
}

engine::Routine cSceneTitle::ShowPageLater(engine::Ref<cPopup> popup) {
  co_await engine::Seconds{0.3f};
  if (popup) popup->OnShowWebView(PageChild(popup));
}

void cSceneTitle::OnShowWebView(engine::Ref<engine::SceneObject> obj) {
  if (m_webview_check || !obj) return;
  if (m_WavViewObj) engine::Object::Destroy(m_WavViewObj.get());
  auto host = engine::SceneObject::Create(std::string(WABVIEW_POPUP_OBJECT_NAME));
  host->transform().SetParent(&obj->transform(), false);
  m_WavViewObj = host;
  auto controller = host->AddComponent<cWebViewController2>();
  if (auto* rect = dynamic_cast<engine::RectTransform*>(&obj->transform()))
    controller->SetMargins(WebViewBridge::MarginsFromRect(*rect));
  controller->Show(m_WavViewURL.value_or(""));
}

void cSceneTitle::OnHideWabViewPopUp(engine::Ref<engine::SceneObject>) {
  if (!m_WavViewObj) return;
  if (auto controller = m_WavViewObj->GetComponent<cWebViewController2>()) controller->Close(true);
  engine::Object::Destroy(m_WavViewObj.get());
  m_WavViewObj = nullptr;
}

// ---- Terms --------------------------------------------------------------------------------------

void cSceneTitle::OnUpdateTermsOfService(const std::shared_ptr<S::cReceiveUpdateTermsOfService>& reply) {
  cSystem::SetServerResponseDate(reply->resultData->responseDate.value_or(""));
  if (cSystem::ServerMgr) cSystem::ServerMgr->Connect_GetInfo(engine::Ref<cBehaviourEx>(this), SavedUuid());
}

// No request of this app fills the login record: without one it reads as zeros (no progress), so
// no re-agreement is asked for here; new terms reach the user through the getInfo decision.
void cSceneTitle::ReAgreementCheck() {
  const auto login = cSystem::PrefMgr ? cSystem::PrefMgr->UserData->Login : nullptr;
  const auto basic = cSystem::PrefMgr ? cSystem::PrefMgr->UserData->Basic : nullptr;
  const int progress = login ? login->ProgressNum : 0;
  const int agreement = basic ? basic->AgreementFlag : 0;
  TransitionFSM(progress == 0 || agreement != 0 ? "SWITCH_9" : "SWITCH_8");
}

// ---- News ---------------------------------------------------------------------------------------

void cSceneTitle::Action_GetNews() {
  if (osirase_url) {
    TransitionFSM("TRANSITION");
    return;
  }
  const int id = m_nCoIdCounter;
  m_NowRoutineId = PlayRoutine([this, id] { return NewsStep(id); });
}

bool cSceneTitle::NewsStep(int id) {
  const bool firstCall = IsFirstActionRoutine(id);
  if (m_FsmInvokeInit) {
    // The list is the user's own: it is asked for once the login has given the user id.
    if (!m_LoginOk) {
      ResumeLogin();
      return false;
    }
    m_ConnectInfo.Reset();
    if (cSystem::ServerMgr) cSystem::ServerMgr->Connect_GetNewsInfo(engine::Ref<cBehaviourEx>(this), BasicUserId(), 0);
    m_FsmInvokeInit = false;
  }
  if (m_ConnectInfo.Empty()) return false;
  if (auto reply = m_ConnectInfo.As<S::cReceiveGetNewsInfo>(); reply && reply->news_num > 0 && reply->news_data) {
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(reply->news_num), reply->news_data->size());
    m_NewsSortList.insert(m_NewsSortList.end(), reply->news_data->begin(),
                          reply->news_data->begin() + static_cast<std::ptrdiff_t>(count));
    SortNews();
  }
  m_ConnectInfo.Reset();
  return FinishStep(firstCall, "TRANSITION");
}

void cSceneTitle::SortNews() {
  // Insertion sort, stable: rows of equal dates keep their arrival order (the list is short).
  const auto date = [](const api::cNewsSaveData& row) { return row.news_start_date.value_or(""); };
  for (std::size_t i = 1; i < m_NewsSortList.size(); ++i)
    for (std::size_t j = i; j > 0 && date(m_NewsSortList[j]) < date(m_NewsSortList[j - 1]); --j)
      std::swap(m_NewsSortList[j], m_NewsSortList[j - 1]);
  std::reverse(m_NewsSortList.begin(), m_NewsSortList.end());
  if (m_NewsSortList.empty()) return;
  const auto& newest = m_NewsSortList.front();
  osirase_url = newest.news_url.value_or("");
  title = newest.news_text;
  start_at = newest.news_start_date;
  m_text_or_web = newest.param && *newest.param == "1";
}
