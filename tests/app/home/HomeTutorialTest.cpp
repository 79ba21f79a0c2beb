// The tutorial in the home scene as authored: the opening, the script with its highlight frames and
// pictures, the name input with a refused and an accepted name, and the normal home afterwards.
// The transfer queue stays paused, so nothing leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AuthoredHome.h"
#include "app/frame/cSystem.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/cSceneController.h"
#include "app/server/cConnectionManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/story/cStoryScript.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;
using TutorialType = Library::Common::qbzDefine::eTutorialType;

namespace {

engine::Vector2 Centre(SceneObject& object) {
  engine::Vector3 corners[4];
  object.GetComponent<engine::RectTransform>()->GetWorldCorners(corners);
  return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

class HomeTutorial : public test::AuthoredHome {
 protected:
  // A new user who agreed to the terms in the title: the tutorial runs without the terms page.
  void Start() {
    Enter([](cSaveDataInfo& save, cUserDataInfo::cUserInfo& user) {
      save.ResetTutorialFlag();
      save.UserStatus = 0;
      user.termsOfService = 1;
    });
  }
  std::string Window() const {
    return Object("HomeCanvas/MessageObject/Window/Text")->GetComponent<engine::Text>()->text;
  }
  // Taps the talk on once a frame until the condition holds.
  bool ReadOnUntil(const std::function<bool()>& condition) {
    return host.RunUntil(
        [&] {
          if (condition()) return true;
          if (auto story = home->m_goMessage->GetComponent<cStoryScript>();
              story && home->m_goMessage->ActiveInHierarchy())
            story->OnMessageCheck();
          return false;
        },
        3000);
  }
};

TEST_F(HomeTutorial, FirstStartRunsTheOpeningTheScriptAndTheNameEntryToTheNormalHome) {
  Start();
  ASSERT_TRUE(host.RunUntil([&] { return State() == "Opening"; }));
  EXPECT_TRUE(home->IsPlayingTutorial());
  EXPECT_FALSE(Shown("HomeCanvas/Panel/UI"));
  EXPECT_TRUE(Shown("OpenigCanvas/Opening/EFStart"));
  auto camera = home->m_goMainCamera;
  ASSERT_TRUE(camera->GetComponent<engine::BloomEffect>());

  // The bloom fades while the effect shows, then the camera zooms in and the script starts.
  ASSERT_TRUE(host.RunUntil([&] { return State() == "Tutorial"; }));
  EXPECT_FALSE(camera->GetComponent<engine::BloomEffect>());
  EXPECT_FLOAT_EQ(camera->GetComponent<engine::Camera>()->fieldOfView, 30);
  EXPECT_FALSE(Shown("OpenigCanvas/Opening/EFStart"));
  EXPECT_FALSE(Shown("HomeCanvas/Panel/Image"));
  EXPECT_TRUE(home->m_goMessage->ActiveInHierarchy());

  // The name input: a banned word is refused under a popup, a good name goes on with the script.
  ASSERT_TRUE(ReadOnUntil([&] { return State() == "NameInput"; }));
  ASSERT_TRUE(Shown("CanvasFront/NameInput"));
  home->m_InputName->SetText("ばか");
  home->NameInputCheck();
  EXPECT_EQ(home->CurrentPopupCount(), 1);
  EXPECT_EQ(State(), "NameInput");
  home->m_InputName->SetText("さくら");
  home->NameInputCheck();
  EXPECT_EQ(State(), "TutorialTalk");
  EXPECT_FALSE(Shown("CanvasFront/NameInput"));
  EXPECT_EQ(cSystem::PrefMgr->SaveData->UserName, "さくら");

  // Each highlight lands on the part it explains; the pictures turn their pages.
  const auto highlights = [&](std::initializer_list<std::pair<const char*, const char*>> targets) {
    for (const auto& [words, target] : targets) {
      ASSERT_TRUE(ReadOnUntil([&] {
        return Window().find(words) != std::string::npos && Shown("CanvasFront/Tutorial");
      })) << words;
      const auto frame = Centre(*Object("CanvasFront/Tutorial/Frame")), part = Centre(*Object(target));
      EXPECT_NEAR(frame.x, part.x, 1) << target;
      EXPECT_NEAR(frame.y, part.y, 1) << target;
    }
  };
  highlights({{"親密度", "EffectCanvas/Panel/Closeness"},
              {"「ファンド」", "HomeCanvas/Panel/UI/Buttons/ButtonFund"},
              {"「シミュレーション」", "HomeCanvas/Panel/UI/Buttons/ButtonSim"}});
  ASSERT_TRUE(ReadOnUntil([&] { return Shown("BGCanvas/Panel/TutorialObj"); }));
  EXPECT_FALSE(Shown("CanvasFront/Tutorial"));
  auto picture = Object("BGCanvas/Panel/TutorialObj/Image")->GetComponent<engine::RawImage>();
  const auto first = picture->texture;
  ASSERT_TRUE(first);
  home->OnClickTutorialImage(true);
  EXPECT_NE(picture->texture, first);
  home->OnClickTutorialImage(false);
  EXPECT_EQ(picture->texture, first);
  highlights({{"「ダービー」", "HomeCanvas/Panel/UI/Buttons/ButtonDerby"},
              {"「メニュー」", "HomeCanvas/Panel/UI/Buttons/ButtonMenu"}});

  // The end: the tutorial is saved as done and the home is whole again.
  ASSERT_TRUE(ReadOnUntil([&] { return !home->IsPlayingTutorial(); }));
  EXPECT_TRUE(cSystem::PrefMgr->SaveData->IsTutorialFinished(TutorialType::TutorialFinish));
  ASSERT_TRUE(UntilState("LoginCheck"));
  for (const char* part :
       {"HomeCanvas/Panel/UI", "EffectCanvas/Panel/Closeness", "BGCanvas/BGTouch", "BGCanvas/ButtonMessage"})
    EXPECT_TRUE(Shown(part)) << part;
  EXPECT_FALSE(Shown("CanvasFront/Tutorial"));
  EXPECT_FALSE(Shown("BGCanvas/Panel/TutorialObj"));
}

}  // namespace
