// The toolkit's components placed from scene data: fields by their reflected names, enum names,
// references, call lists on their events, and operations called by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/ui/cAnimatedButton.h"
#include "app/ui/cAutoBind.h"
#include "app/ui/cInfiniteScroll.h"
#include "app/ui/cNumber.h"
#include "app/ui/cPlayTween.h"
#include "app/ui/cPoolAutoBind.h"
#include "app/ui/cSpriteFont.h"
#include "app/ui/cTouch.h"
#include "app/ui/cTweenKinds.h"
#include "engine/core/Asset.h"
#include "engine/core/Template.h"
#include "engine/ui/Text.h"
#include "support/TestHost.h"

namespace {

using namespace engine;

// References are written as paths: ".#cNumber" is a component on the same object and "./Item" a
// child. Item is described further down than the cPlayTween that points to it, so a reference can
// be resolved only once the whole tree exists. Enum fields take the bare enumerator name, while
// m_eLoopType is a plain number. The alpha tween is loaded disabled, so it changes nothing until
// the test calls it.
const char* kTemplate = R"(object:
  name: Toolkit
  components:
    - type: RectTransform
      sizeDelta: [300, 100]
    - type: Image
    - type: Text
    - type: cTweenAlpha
      m_fFrom: 0
      m_fTo: 0.5
      m_fDuration: 0.25
      m_eLoopType: 2
      m_pAnimationCurve: [[0, 0], [1, 1]]
      m_pOnFinished: [{target: ".#cNumber", call: SetValue, arg: 7}]
      enabled: false
    - type: cPlayTween
      m_eTrigger: PressDown
      m_eDirection: Toggle
      m_eDisableWhenFinished: DisableAfterReverse
      m_pTarget: ./Item
    - type: cNumber
      Footer: "pt"
      EaseType: OutCubic
      __IsComma: true
    - type: cLongPress
      m_Time: 2
      m_OnComplete: [{target: ".#cNumber", call: SetValue, arg: 9}]
    - type: cSpriteFont
      m_AtlsName: num
      m_Type: eRight
    - type: cGradient
      m_Direction: LeftToRight
      m_To: coral
  children:
    - name: Item
      components:
        - type: RectTransform
        - type: cInfiniteScroll
          m_ItemBase: ".#RectTransform"
          m_Direction: Horizontal
          m_InstantateItemCount: 4
        - type: cItemControllerLimited
          m_Max: 12
        - type: cAnimatedButton
          m_OverrideColor: false
    - name: Icon
      components:
        - type: RectTransform
        - type: Image
        - type: cGraphicAutoBind
          ContentPackageName: ui/art
          AssetName: Texture/UI/atlas/num
          SpriteName: num_4
          IsWaitLoad: true
        - type: cGraphicPoolAutoBind
          ContentPackageName: ui/art
          AssetName: Texture/UI/card
          m_FailureAutoBind: false
          m_ForceAwakeAlphaOFF: false
)";

TEST(SceneDataTest, ToolkitComponentsLoadAndRunByName) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("zefra-ui-scene-data-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Template");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the host looks for it.
  std::ofstream(folder / "Template" / "Toolkit.yaml") << kTemplate;
  test::TestHost host(folder.string());
  host.Start();
  // The path is relative to the folder given to the host and leaves out the .yaml extension.
  auto data = Resources::Load<Template>("Template/Toolkit");
  ASSERT_TRUE(data);
  auto o = SceneObject::Instantiate(*data);
  ASSERT_TRUE(o);
  auto alpha = o->GetComponent<cTweenAlpha>();
  ASSERT_TRUE(alpha);
  // 0.5 has an exact binary form, so plain equality holds after parsing.
  EXPECT_EQ(alpha->m_fTo, 0.5f);
  EXPECT_EQ(alpha->m_eLoopType, 2);
  EXPECT_FALSE(alpha->Enabled());
  auto trigger = o->GetComponent<cPlayTween>();
  EXPECT_EQ(trigger->m_eTrigger, Library::Common::qbzDefine::eTrigger::PressDown);
  EXPECT_EQ(trigger->m_eDirection, Library::Common::qbzDefine::eDirection::Toggle);
  EXPECT_EQ(trigger->m_pTarget->name, "Item");
  auto number = o->GetComponent<cNumber>();
  EXPECT_EQ(number->EaseType, EaseType::OutCubic);
  EXPECT_EQ(o->GetComponent<cSpriteFont>()->m_Type, cSpriteFont::eType::eRight);
  // Item is the first child in the data; its list settings are read back through the accessors.
  auto list = o->transform().GetChild(0)->sceneObject().GetComponent<cInfiniteScroll>();
  EXPECT_EQ(list->Direction(), cInfiniteScroll::eDirection::Horizontal);
  EXPECT_EQ(list->InstantateItemCount(), 4);

  // Operations by name, and the event's call list.
  host.Frame();
  ASSERT_TRUE(CallByName(*alpha, "ResetToBeginning"));
  // The loop type is still 2 from the data, so completing the tween must not run the call list.
  // The two frames give a wrongly raised SetValue(7) time to show up.
  ASSERT_TRUE(CallByName(*alpha, "OnCompleteTween"));
  host.Frame(2);
  EXPECT_EQ(number->Data(), 0) << "a looping tween raises no finished event";
  // With looping off, the same call raises the event. Its call list runs SetValue with 7 on the
  // cNumber, and the next frame writes the label with the Footer from the data, giving "7pt".
  alpha->m_eLoopType = 0;
  ASSERT_TRUE(CallByName(*alpha, "OnCompleteTween"));
  host.Frame();
  EXPECT_EQ(number->Data(), 7);
  EXPECT_EQ(o->GetComponent<Text>()->text, "7pt");
  Value read;
  // A property getter can be called by name too; the empty argument is followed by the place for
  // the result.
  ASSERT_TRUE(CallByName(*alpha, "alpha", {}, &read));
  ASSERT_TRUE(CallByName(*trigger, "PlayForward"));
  // The binders: names and options from the data, operations by name; waiting, nothing is requested.
  ASSERT_TRUE(o->transform().Find("Icon"));
  auto& icon = o->transform().Find("Icon")->sceneObject();
  auto binder = icon.GetComponent<cGraphicAutoBind>();
  ASSERT_TRUE(binder);
  EXPECT_EQ(binder->ContentPackageName(), "ui/art");
  EXPECT_EQ(binder->SpriteName(), "num_4");
  // The data does not set this field; it is true for a binder that names a SpriteName within its
  // asset.
  EXPECT_TRUE(binder->m_LoadMultiSprite);
  EXPECT_TRUE(binder->IsLoad) << "initialised on activation";
  ASSERT_TRUE(CallByName(*binder, "GetLoadObjectType", {}, &read));
  // An enum result arrives in the Value as an int, hence the cast on the expected side.
  EXPECT_EQ(read.As<int>(), static_cast<int>(cGraphicAutoBind::eLoadType::Sprite));
  EXPECT_FALSE(binder->IsLoadFinished());
  auto pooled = icon.GetComponent<cGraphicPoolAutoBind>();
  ASSERT_TRUE(pooled);
  EXPECT_TRUE(pooled->m_LoadEnd) << "one attempt, failed without a pool";
  // The one binder found is the cGraphicAutoBind from the data. With m_FailureAutoBind false, the
  // failed pool attempt must not add a second one.
  EXPECT_EQ(icon.GetComponents<cGraphicAutoBind>().size(), 1u) << "no fallback was added";
  EXPECT_TRUE(CallByName(*pooled, "Restore"));
  // The argument is passed as a Value holding a string, which has to be converted to what SetText
  // takes for the call to succeed.
  EXPECT_TRUE(CallByName(*o->GetComponent<cSpriteFont>(), "SetText", Value("12")));

  std::filesystem::remove_all(folder);
}

}  // namespace
