// The popup widget on the built-in popup templates: the presentation's calls, button listeners, the
// frame and body sizes, icons, the refusal while a page shows, the removal notice, the settings
// sliders and the login-bonus sheet.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "app/frame/SceneObjectExt.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cPopup.h"
#include "app/scenes/cWebViewController.h"
#include "engine/core/Asset.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "support/PageFlags.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using Library::Common::qbzDefine;

// Remembers the ids of the removal notices it hears.
class cPopupTestObserver : public cBehaviourEx {
  ZEFRA_OBJECT(cPopupTestObserver)
  std::vector<int> removed;
  int bareRemovals = 0;
  bool Notify(Ref<cBehaviourEx> subject) override {
    for (int i = 0; i < subject->SubjectData().Count(); ++i) {
      const auto& message = subject->SubjectData().Item(i);
      if (message.Command != qbzDefine::eSendType::OnRemove) continue;
      if (message.Argument && !message.Argument->empty())
        removed.push_back(std::any_cast<int>((*message.Argument)[0]));
      else
        ++bareRemovals;
    }
    return cBehaviourEx::Notify(subject);
  }
};
ZEFRA_TYPE(cPopupTestObserver, cBehaviourEx) {}

namespace {

void ResetWebViewFlags() {
  test::ResetPageFlags();
  cSystem::m_ConnectWait = false;
}

class Popup : public ::testing::Test {
 protected:
  Popup() {
    ResetWebViewFlags();
    host.Start();
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>();
    observer = SceneObject::Create("Observer")->AddComponent<cPopupTestObserver>();
  }
  ~Popup() override { ResetWebViewFlags(); }

  Ref<cPopup> Make(const char* templatePath = "Template/UI/GeneralPurposePopup", int id = 7) {
    auto copy =
        SceneObject::Instantiate(*engine::Resources::Load<engine::Template>(templatePath), &canvas->transform());
    auto popup = copy->GetComponent<cPopup>();
    popup->AttachObserver(observer);
    popup->UniqueID = id;
    host.Frame();  // first frame: machine in its closed state, group alpha 0
    return popup;
  }
  // Runs the presentation until the Opened (or Closed) life event.
  void OpenFully(const Ref<cPopup>& popup) {
    bool opened = false;
    popup->AddActionEvent(cPopup::eActionEventType::Opened, [&] { opened = true; });
    popup->Open();
    ASSERT_TRUE(host.RunUntil([&] { return opened; }, 60));
  }
  void CloseFully(const Ref<cPopup>& popup) {
    bool closed = false;
    popup->AddActionEvent(cPopup::eActionEventType::Closed, [&] { closed = true; });
    popup->Close();
    ASSERT_TRUE(host.RunUntil([&] { return closed; }, 60));
  }
  static Ref<SceneObject> Child(const Ref<cPopup>& popup, const char* path) {
    return SceneObjectExt::Child(Ref<SceneObject>(&popup->sceneObject()), path);
  }
  static engine::RectTransform& Rect(const Ref<SceneObject>& object) {
    return dynamic_cast<engine::RectTransform&>(object->transform());
  }

  test::TestHost host;
  Ref<SceneObject> canvas;
  Ref<cPopupTestObserver> observer;
};

TEST_F(Popup, OpensOnceClosesAfterItsPresentationAndTellsItsObserversWhenItGoes) {
  auto popup = Make();
  int opens = 0, opened = 0, lefts = 0;
  popup->AddActionEvent(cPopup::eActionEventType::Open, [&] { ++opens; });
  popup->AddActionEvent(cPopup::eActionEventType::Opened, [&] { ++opened; });
  popup->SetLeftButtonEvent([&] { ++lefts; });
  popup->SetCaptionMessage("お知らせ");
  popup->SetBodyMessage("本文");
  popup->Open();
  popup->Open();  // already open: nothing again
  ASSERT_TRUE(host.RunUntil([&] { return opened > 0; }, 60));
  host.Frame(10);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(popup->IsOpen());
  EXPECT_FLOAT_EQ(popup->m_CanvasGroup->Alpha(), 1);
  EXPECT_EQ(Child(popup, "Frame/Body/Content")->GetComponent<engine::Text>()->text, "本文");

  // Closed by code with auto-close: the left button's listeners run once, after the presentation.
  popup->Close();
  EXPECT_FALSE(popup->IsOpen());
  EXPECT_EQ(lefts, 0);
  ASSERT_TRUE(host.RunUntil([&] { return !popup; }, 60));
  EXPECT_EQ(lefts, 1);
  EXPECT_EQ(observer->removed, std::vector<int>{7});
  EXPECT_EQ(observer->bareRemovals, 1);
}

TEST_F(Popup, ButtonListenersRunAtOnceOrAfterClosingAndTheCloseMarkActsAsTheLeftButton) {
  // Without auto-close a click runs the listeners at once and the popup stays.
  auto manual = Make();
  manual->SetIsAutoClose(false);
  int rights = 0;
  manual->SetRightButtonEvent([&] { ++rights; });
  OpenFully(manual);
  manual->OnClick_RightButton();
  EXPECT_EQ(rights, 1);
  EXPECT_TRUE(manual->IsOpen());

  // A reusable popup opened twice: the close mark runs the left listeners once per close, and the
  // UI button's own listener runs besides the widget's handling.
  auto reused = Make("Template/UI/GeneralPurposePopup", 8);
  reused->SetIsAutoDestroy(false);
  int lefts = 0, uiClicks = 0;
  reused->SetLeftButtonEvent([&] { ++lefts; });
  reused->SetLeftButtonClickEvent([&] { ++uiClicks; });
  for (int round = 1; round <= 2; ++round) {
    reused->SetVisibleCloseButton(false);  // forced visible again because the left button shows
    OpenFully(reused);
    EXPECT_TRUE(reused->m_CloseButton.m_Data->ActiveSelf());
    bool closed = false;
    reused->AddActionEvent(cPopup::eActionEventType::Closed, [&] { closed = true; });
    reused->m_CloseButton.m_Data->GetComponent<engine::Button>()->Press();
    ASSERT_TRUE(host.RunUntil([&] { return closed; }, 60));
    EXPECT_EQ(lefts, round);
  }
  EXPECT_EQ(uiClicks, 0);
  OpenFully(reused);
  reused->m_LeftButton.m_Data->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(uiClicks, 1);
  ASSERT_TRUE(host.RunUntil([&] { return !reused->IsOpen() && lefts == 3; }, 60));
  EXPECT_TRUE(reused);  // not destroyed
}

// The descriptions of a question with one and with two answers, filled and opened: their parts,
// their labels and the answer chosen.
TEST_F(Popup, OneAndTwoAnswerDescriptionsShowTheirPartsAndRunTheChosenAnswer) {
  int lefts = 0, rights = 0;
  struct Case {
    const char* what;
    cPopup::cContent content;
    bool left;  // the left button, and with it the close mark, shows
    const char* rightLabel;
  } cases[] = {
      {"one answer", cPopup::SingleButton("", "本文", "閉じる", [&] { ++rights; }), false, "閉じる"},
      {"two answers",
       cPopup::TwinButton(
           "確認", "本文", "いいえ", "はい", [&] { ++lefts; }, [&] { ++rights; }),
       true, "はい"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto popup = Make();
    popup->Fill(c.content);
    OpenFully(popup);
    EXPECT_EQ(popup->m_Caption.m_Data->ActiveSelf(), c.content.caption.has_value());
    EXPECT_TRUE(popup->m_Message.m_Data->ActiveSelf());
    EXPECT_EQ(popup->m_LeftButton.m_Data->ActiveSelf(), c.left);
    EXPECT_EQ(popup->m_CloseButton.m_Data->ActiveSelf(), c.left);
    EXPECT_TRUE(popup->m_RightButton.m_Data->ActiveSelf());
    EXPECT_EQ(popup->m_RightButton.ButtonObj()->Text()->text, c.rightLabel);
    EXPECT_EQ(Child(popup, "Frame/Body/Content")->GetComponent<engine::Text>()->fontSize, 38);
    popup->OnClick_RightButton();
    ASSERT_TRUE(host.RunUntil([&] { return !popup; }, 60));
  }
  EXPECT_EQ(rights, 2);
  EXPECT_EQ(lefts, 0);
}

// A second tap while the popup closes (a retry, then the title button) changes nothing: the first
// answer's listeners run, once.
TEST_F(Popup, TheFirstAnswerHoldsWhileThePopupCloses) {
  auto popup = Make();
  int lefts = 0, rights = 0;
  popup->SetLeftButtonEvent([&] { ++lefts; });
  popup->SetRightButtonEvent([&] { ++rights; });
  OpenFully(popup);
  popup->OnClick_CloseButton();  // acts as the left button
  host.Frame();
  popup->OnClick_RightButton();
  ASSERT_TRUE(host.RunUntil([&] { return !popup; }, 60));
  EXPECT_EQ(lefts, 1);
  EXPECT_EQ(rights, 0);
}

TEST_F(Popup, FrameAndBodySizesFollowTheHeightRule) {
  struct Case {
    int screenHeight;  // width 540, so the converted height is twice this
    bool manual;
    float stored, height, body, y, storedAfter;
  };
  for (const Case& c : {Case{960, false, 2000, 1000, 550, 0, 2000}, Case{960, true, 1400, 1400, 950, 0, 1400},
                        Case{900, true, 2000, 1280, 830, -40, 1280}, Case{960, true, 1200, 1200, 750, 0, 1200}}) {
    host.runtime().SetScreen(540, c.screenHeight, 96);
    auto popup = Make();
    popup->IconType = cPopup::eIconType::News;  // every part in its template place
    popup->IsManualHeightChange = c.manual;
    popup->SetFrameHeight(c.stored);
    popup->Open();
    const auto size = popup->m_Frame->SizeDelta();
    EXPECT_FLOAT_EQ(size.y, c.height) << c.stored;
    EXPECT_FLOAT_EQ(size.x, cPopup::DEFAULT_WIDTH);
    EXPECT_FLOAT_EQ(Rect(popup->m_Message.m_Data).GetRect().height, c.body) << c.stored;
    EXPECT_FLOAT_EQ(popup->m_Frame->LocalPosition().y, c.y) << c.stored;
    EXPECT_FLOAT_EQ(popup->m_FrameHeight, c.storedAfter) << c.stored;
    engine::Object::DestroyNow(&popup->sceneObject());
  }
}

// Without an icon the caption and the body move up into its place; without a caption too, the body
// starts below the close mark. The body grows by what it moved, and a reused popup starts again
// from the template's places.
TEST_F(Popup, PartsCloseUpOverAMissingIconAndCaption) {
  auto popup = Make();
  popup->SetIsAutoDestroy(false);
  const auto& caption = Rect(popup->m_Caption.m_Data);
  const auto& body = Rect(popup->m_Message.m_Data);
  const auto& icon = Rect(Child(popup, "Frame/Icon"));
  const float captionY = caption.AnchoredPosition().y, bodyY = body.AnchoredPosition().y;
  struct Case {
    cPopup::eIconType icon;
    bool caption;
    float captionAt, bodyAt;
  } cases[] = {
      {cPopup::eIconType::News, true, captionY, bodyY},
      {cPopup::eIconType::None, true, icon.AnchoredPosition().y, bodyY + (icon.AnchoredPosition().y - captionY)},
      {cPopup::eIconType::None, false, icon.AnchoredPosition().y, -136},  // the close mark's lower edge
      {cPopup::eIconType::News, true, captionY, bodyY},
  };
  for (const Case& c : cases) {
    popup->IconType = c.icon;
    popup->ActivateCaption(c.caption);
    OpenFully(popup);
    EXPECT_FLOAT_EQ(caption.AnchoredPosition().y, c.captionAt);
    EXPECT_FLOAT_EQ(body.AnchoredPosition().y, c.bodyAt);
    EXPECT_FLOAT_EQ(body.GetRect().height, cPopup::DEFAULT_HEIGHT + (c.bodyAt - bodyY));
    CloseFully(popup);
  }
}

TEST_F(Popup, AnIconKeepsItsHeightAndNoneHidesIt) {
  EXPECT_EQ(cPopup::IconSpriteName(cPopup::eIconType::Support), "news");
  EXPECT_EQ(cPopup::IconSpriteName(cPopup::eIconType::Config), "Settings");
  EXPECT_EQ(cPopup::IconSpriteName(cPopup::eIconType::Settings), "Settings");
  EXPECT_FALSE(cPopup::IconSpriteName(static_cast<cPopup::eIconType>(40)));

  auto popup = Make();
  popup->IconType = cPopup::eIconType::Earphones_microphone;
  popup->Open();
  auto icon = Child(popup, "Frame/Icon");
  auto image = icon->GetComponent<engine::Image>();
  ASSERT_TRUE(image->sprite);
  EXPECT_EQ(image->sprite->name, "Earphones microphone");
  EXPECT_TRUE(icon->ActiveSelf());
  // 96 units tall in the template; the sprite's own size is larger, the scale makes up for it.
  EXPECT_FLOAT_EQ(Rect(icon).GetRect().height * icon->transform().LocalScale().y, 96);

  auto none = Make("Template/UI/GeneralPurposePopup", 9);
  none->IconType = cPopup::eIconType::None;
  none->Open();
  EXPECT_FALSE(Child(none, "Frame/Icon")->ActiveSelf());
}

TEST_F(Popup, RefusesToOpenOverAPageAndRemovesItself) {
  cSystem::m_WebViewEnable = true;
  struct Case {
    int closeNext, error, closeNextAfter, errorAfter;
  };
  int id = 20;
  for (const Case& c : {Case{1, 1, 2, 2}, Case{0, 0, 0, 0}, Case{2, 2, 2, 2}}) {
    cSystem::m_WebViewCloseNext = c.closeNext;
    cSystem::m_WebViewError = c.error;
    auto popup = Make("Template/UI/GeneralPurposePopup", id);
    int opens = 0;
    popup->AddActionEvent(cPopup::eActionEventType::Open, [&] { ++opens; });
    popup->Open();
    EXPECT_FALSE(popup->IsOpen());
    host.Frame();
    EXPECT_FALSE(popup);
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(observer->removed.back(), id);
    EXPECT_EQ(cSystem::m_WebViewCloseNext, c.closeNextAfter);
    EXPECT_EQ(cSystem::m_WebViewError, c.errorAfter);
    ++id;
  }
}

// The page's popup goes when the page has closed; a question opened beside it (here one whose only
// answer ends the app) stays for its answer.
TEST_F(Popup, AnOpenPagePopupClosesWhenThePageHasClosedAndHandsTheFlagsOn) {
  auto popup = Make();
  popup->SetWavViewURL("https://localhost/webview/");
  OpenFully(popup);
  auto question = Make("Template/UI/GeneralPurposePopup", 8);
  OpenFully(question);
  cSystem::m_WebViewCloseNext = 1;
  cSystem::m_WebViewError = 1;
  cSystem::m_WebViewCloseOk = true;
  ASSERT_TRUE(host.RunUntil([&] { return !popup; }, 60));
  EXPECT_EQ(cSystem::m_WebViewCloseNext, 2);
  EXPECT_EQ(cSystem::m_WebViewError, 2);
  host.Frame(30);
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->IsOpen());
}

TEST_F(Popup, ALongBodyWrapsInsideTheCardAndScrolls) {
  auto popup = Make();
  std::string message;
  for (int i = 0; i < 40; ++i) message += "サーバーからの長いお知らせの文です。";
  popup->SetBodyMessage(message);
  OpenFully(popup);
  auto body = Child(popup, "Frame/Body");
  auto content = Child(popup, "Frame/Body/Content");
  const auto bodyRect = Rect(body).GetRect();
  const auto contentRect = Rect(content).GetRect();
  EXPECT_FLOAT_EQ(contentRect.width, bodyRect.width);     // wraps at the body's width
  EXPECT_GT(contentRect.height, bodyRect.height);         // longer than its place...
  EXPECT_TRUE(body->GetComponent<engine::RectMask2D>());  // ...clipped to the body
  EXPECT_TRUE(body->GetComponent<engine::ScrollRect>());  // ...and scrolled
  EXPECT_LE(bodyRect.width, popup->m_Frame->GetRect().width);
}

// The caption has one line: a caption wider than it (the terms agreement's, the purchase page's) is
// set smaller until it fits, and a short one keeps the template's size. The test host's glyphs are
// half an em wide where the app's Japanese font has full-width ones: a caption written twice here
// is as wide as it is in the app.
TEST_F(Popup, ALongCaptionIsSetSmallerUntilItFitsItsLine) {
  struct Case {
    const char* templatePath;
    float width;  // the frame width the page sets; 0: the template's
    std::string caption;
    bool shrinks;
  };
  const std::string terms = "利用規約・プライバシーポリシーの同意", purchase = "ファンドのご購入をご検討される方へ";
  for (const Case& c : {Case{"Template/UI/WebViewPopup", 0, terms + terms, true},
                        Case{"Template/UI/WebViewPopup", 1000, purchase + purchase, true},
                        Case{"Template/UI/WebViewPopup", 1000, "ヘルプヘルプ", false},
                        Case{"Template/UI/GeneralPurposePopup", 0, terms + terms, true},
                        Case{"Template/UI/GeneralPurposePopup", 0, "通信エラー通信エラー", false}}) {
    auto popup = Make(c.templatePath);
    auto label = Child(popup, "Frame/Caption")->GetComponent<engine::Text>();
    ASSERT_TRUE(label) << c.templatePath;
    const int templateSize = label->fontSize;
    popup->SetCaptionMessage(c.caption);
    if (c.width > 0) popup->SetFrameWidth(c.width);
    OpenFully(popup);
    const float line = Rect(Child(popup, "Frame/Caption")).GetRect().width;
    EXPECT_LE(label->PreferredWidth(), line) << c.templatePath << ": " << c.caption;
    EXPECT_EQ(label->fontSize < templateSize, c.shrinks) << c.caption << " at " << label->fontSize;
    // Only as small as it must be: one step larger would not fit.
    if (c.shrinks) {
      const int fitted = label->fontSize;
      label->SetFontSize(fitted + 2);
      EXPECT_GT(label->PreferredWidth(), line) << c.caption;
    }
  }
}

TEST_F(Popup, SettingsSlidersTakeValuesListenersAndMuteFlips) {
  auto popup = Make("Template/UI/ConfigPopup");
  ASSERT_EQ(popup->m_SliderObj.size(), 3u);
  std::vector<float> heard;
  popup->SetSliderChangeEvent([&](float v) { heard.push_back(v); }, 1);
  popup->SetSliderChangeEvent([&](float) { ADD_FAILURE(); }, 3);  // outside: ignored
  popup->SetSliderParam(1, 5);                                    // outside: ignored
  popup->SetSliderParam(0, 1);
  EXPECT_FLOAT_EQ(popup->m_SliderObj[1]->value, 0);
  popup->OnClickConfigButton(1);  // 0 -> 1
  popup->OnClickConfigButton(1);  // 1 -> 0
  popup->m_SliderObj[1]->SetValue(0.5f);
  popup->OnClickConfigButton(1);  // anything but 0 -> 0
  popup->OnClickConfigButton(-1);
  EXPECT_EQ(heard, (std::vector<float>{0, 1, 0, 0.5f, 0}));
  // The speaker mark is wired to the flip in the template.
  Child(popup, "Frame/Row2/Mute")->GetComponent<engine::Button>()->Press();
  EXPECT_FLOAT_EQ(popup->m_SliderObj[2]->value, 0);
}

TEST_F(Popup, LoginBonusSheetMarksThePastDaysAndStampsToday) {
  auto popup = Make("Template/UI/LoginPopup");
  const std::vector<int> points{10, 10, 20, 10, 10, 30, 50};
  popup->SetLoginBonus(7, "50ポイント", points);
  host.Frame();
  EXPECT_EQ(Child(popup, "Frame/Texts/Text2")->GetComponent<engine::Text>()->text, "7日目ログインボーナス！");
  EXPECT_EQ(Child(popup, "Frame/Texts/Text3")->GetComponent<engine::Text>()->text, "「50ポイント」プレゼント");
  EXPECT_EQ(Child(popup, "Frame/Texts/LoginNum/TextNum")->GetComponent<engine::Text>()->text, "7");
  auto panel = Child(popup, "Frame/LoginPanel/Panel");
  for (int i = 0; i < 15; ++i) {
    auto cell = SceneObjectExt::Child(panel, "present" + std::to_string(i));
    ASSERT_TRUE(cell) << i;
    EXPECT_TRUE(cell->ActiveSelf());
    EXPECT_EQ(SceneObjectExt::Child(cell, "Num/Text")->GetComponent<engine::Text>()->text, std::to_string(i + 1));
    auto icon = SceneObjectExt::Child(cell, "Icon");
    EXPECT_EQ(icon->ActiveSelf(), i < 7) << i;
    EXPECT_EQ(SceneObjectExt::Child(cell, "Check")->ActiveSelf(), i < 6) << i;
    if (i < 7) {
      EXPECT_EQ(icon->GetComponent<engine::Animator>()->Enabled(), i == 6) << i;
      EXPECT_EQ(SceneObjectExt::Child(cell, "Point")->GetComponent<engine::Text>()->text,
                std::to_string(points[static_cast<std::size_t>(i)]));
    }
  }
  auto base = Child(popup, "Frame/LoginPanel/CheckAnimeBase");
  auto stamp = Child(popup, "Frame/LoginPanel/CheckAnime");
  ASSERT_TRUE(stamp);
  EXPECT_TRUE(stamp->ActiveSelf());
  const auto moved = stamp->transform().LocalPosition() - base->transform().LocalPosition();
  EXPECT_FLOAT_EQ(moved.x, 167);
  EXPECT_FLOAT_EQ(moved.y, -203);
}

}  // namespace

// The card scales in with an overshoot, so a button moves under a finger that aims at where it
// settles. A tap there in any frame of the opening clicks the button once; a slide off it does not.
TEST_F(Popup, ATapOnAButtonWhileThePopupScalesInIsKept) {
  host.runtime().SetScreen(540, 960, 96);
  canvas->AddComponent<engine::GraphicRaycaster>();
  auto reference = Make("Template/UI/GeneralPurposePopup", 99);
  OpenFully(reference);
  auto& settled = Rect(reference->m_RightButton.m_Data);
  const auto centre = settled.Position();
  const float halfHeight = settled.GetRect().height * settled.LossyScale().y * 0.5f;
  const engine::Vector2 aim{centre.x, centre.y + halfHeight - 8};  // just inside the top edge
  engine::Object::DestroyNow(&reference->sceneObject());

  const auto pointer = [&](engine::TouchPhase phase, engine::Vector2 at) {
    host.Touch(phase, at);
    host.Frame();
  };
  for (int frames = 0; frames <= 9; ++frames) {  // the opening lasts 0.26 s, 8 frames
    auto popup = Make("Template/UI/GeneralPurposePopup", 100 + frames);
    int rights = 0;
    popup->SetRightButtonEvent([&] { ++rights; });
    popup->Open();
    host.Frame(frames);
    host.Tap(aim);
    ASSERT_TRUE(host.RunUntil([&] { return !popup; }, 60)) << "tap after " << frames << " frames";
    EXPECT_EQ(rights, 1) << "tap after " << frames << " frames";
  }

  auto popup = Make("Template/UI/GeneralPurposePopup", 200);
  int rights = 0;
  popup->SetRightButtonEvent([&] { ++rights; });
  popup->Open();
  host.Frame(5);
  pointer(engine::TouchPhase::Began, aim);
  pointer(engine::TouchPhase::Ended, {aim.x, aim.y - 120});  // slid off onto the card
  host.Frame(30);
  EXPECT_TRUE(popup && popup->IsOpen());
  EXPECT_EQ(rights, 0);
}
