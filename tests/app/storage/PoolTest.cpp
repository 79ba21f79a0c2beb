// The object pool's rule for an entry filed again under its name, a pooled sound template registered
// with the sound manager, and the template factory's timed copies and destroys on the virtual clock.
// (Loading entries through real packages is in ContentPackageTest.)
#include <gtest/gtest.h>

#include "app/frame/cBehaviourEx.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cTemplateFactory.h"
#include "app/story/cAudioManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "support/TestHost.h"

namespace {

using eEvntType = cObjectPoolData::eEvntType;

TEST(Pools, AnEntryFiledAgainIsKeptUnlessItFailedWithoutDataOrTheCallerForces) {
  struct Case {
    const char* name;
    bool data;
    bool error;
    bool forthLoad;
    bool kept;      // the second call answers the first entry
    int completes;  // the first entry's complete callbacks run again by the second call
  };
  const Case cases[] = {
      {"still loading", false, false, false, true, 0},       {"loaded", true, false, false, true, 1},
      {"loaded, then an error", true, true, false, true, 1}, {"failed", false, true, false, false, 0},
      {"loaded, forced", true, false, true, false, 0},
  };
  test::TestHost host;
  host.Start();
  auto pools = cObjectPoolManager::Instance();
  for (const auto& c : cases) {
    int completes = 0, destroys = 0, secondCompletes = 0;
    auto count = [](int& counter) { return cObjectPoolData::Bind([&counter](cObjectPoolData*) { ++counter; }); };
    // No request is made (the last flag): the entry's state is set by hand.
    auto first = pools->SetObjectPool("chara/nuvia", "Model/Nuvia", count(completes), nullptr, nullptr, nullptr,
                                      count(destroys), {}, false, false, false);
    ASSERT_TRUE(first) << c.name;
    if (c.data) first->SetLoadData(std::make_shared<cObjectPoolData::ObjectArray>(1, std::any(1)));
    first->m_LoadError = c.error;
    completes = 0;

    auto second = pools->SetObjectPool("chara/nuvia", "Model/Nuvia", count(secondCompletes), nullptr, nullptr, nullptr,
                                       nullptr, {}, false, c.forthLoad, false);
    EXPECT_EQ(second.get() == first.get(), c.kept) << c.name;
    EXPECT_EQ(completes, c.completes) << c.name;
    EXPECT_EQ(destroys, c.kept ? 0 : 1) << c.name;
    EXPECT_EQ(pools->GetObjectPoolData("chara/nuvia", "Model/Nuvia").get(), second.get()) << c.name;
    if (c.kept) {
      // The second caller's callbacks were not attached.
      second->Invoke(eEvntType::LoadComplete);
      EXPECT_EQ(secondCompletes, 0) << c.name;
    }
    pools->ReleaseAll();
  }
}

TEST(Pools, APooledSoundTemplateIsRegisteredWithTheSoundManagerByItsName) {
  test::TestHost host;
  host.Start();
  auto pools = cObjectPoolManager::Instance();
  auto audio = cAudioManager::Instance();
  const std::string path = "Template/Audio/Voice/voice01";
  ASSERT_TRUE(pools->SetObjectPool(path, nullptr, nullptr, nullptr, nullptr, {}, false));
  const std::string none(cObjectPoolManager::NONE_CONTENT_PACKAGE);
  auto source = pools->RegisterAudioSource(none, path);
  ASSERT_TRUE(source);
  EXPECT_TRUE(audio->IsRegister("voice01"));
  EXPECT_EQ(&source->sceneObject(), pools->GetReAttachShaderSceneObject(none, path).get())
      << "the entry's one inactive copy";
  EXPECT_FALSE(pools->RegisterAudioSource(none, "Template/Audio/Voice/none"));
  pools->ReleaseAll();
}

TEST(TemplateFactory, TimedCopiesAndDestroysGoOnlyWhenTheirTimeHasPassed) {
  test::TestHost host;
  host.Start();
  cTemplateFactory factory;
  auto original = engine::SceneObject::Create("Original");
  auto component = original->AddComponent<cBehaviourEx>();
  // Frames of 1/30 s: 2 s are 60 frames.
  auto copy = factory.Create(original, 2.0f);
  auto placed = factory.Create(component, engine::Vector3{1, 2, 3}, engine::Quaternion::Identity(), 1.0f);
  ASSERT_TRUE(copy);
  ASSERT_TRUE(placed);
  EXPECT_NE(&placed->sceneObject(), original.get());
  EXPECT_FLOAT_EQ(placed->sceneObject().transform().Position().y, 2);

  auto doomed = engine::SceneObject::Create("Doomed");
  auto reference = doomed;
  factory.Destroy(reference, 1.5f);
  EXPECT_FALSE(reference) << "the caller's reference is cleared at once";

  host.Frame(27);  // 0.9 s
  EXPECT_TRUE(placed);
  host.Frame(6);  // 1.1 s
  EXPECT_FALSE(placed);
  host.Frame(9);  // 1.4 s
  EXPECT_TRUE(doomed);
  host.Frame(6);  // 1.6 s
  EXPECT_FALSE(doomed);
  host.Frame(10);  // 1.93 s
  EXPECT_TRUE(copy);
  host.Frame(4);  // 2.07 s
  EXPECT_FALSE(copy);
  EXPECT_TRUE(original) << "only the copies go";

  engine::Ref<engine::SceneObject> none;
  EXPECT_FALSE(factory.Create(none, 1.0f));
  factory.Destroy(none);  // nothing to destroy: no fault
  EXPECT_FALSE(factory.Create(engine::Ref<cBehaviourEx>(), 1.0f));
}

}  // namespace
