// The root object's start-up, its random numbers and server clock, the app-version rules, the
// endpoint table, and the generator's published outputs.
#include <gtest/gtest.h>

#include <any>
#include <array>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/debug/cDebugManager.h"
#include "app/frame/CVal.h"
#include "app/frame/MersenneTwister.h"
#include "app/frame/cSystem.h"
#include "app/storage/cContentCatalogue.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/story/cAudioManager.h"
#include "app/story/cCameraManager.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "support/TestHost.h"

using engine::Ref;
using engine::SceneObject;

namespace {

struct RootObject : ::testing::Test {
  RootObject() { host.Start(); }
  test::TestHost host{ZEFRA_GENERATED_ASSETS};  // the placeholder picture is built from its source
};

TEST_F(RootObject, StartUpAttachesTheManagersThatExistInOrder) {
  auto system = SceneObject::Create("System");
  // Start-up is complete when AddComponent returns: the managers below are checked before any
  // frame has run.
  system->AddComponent<cSystem>();
  ASSERT_TRUE(cSystem::ThreadMgr);
  ASSERT_TRUE(cSystem::RealTime);
  std::vector<std::string> children;
  for (auto* child : system->transform().Children()) children.push_back(child->sceneObject().name);
  // Child order is the order in which start-up attached the managers, so adding or moving one
  // there changes this list.
  EXPECT_EQ(children,
            (std::vector<std::string>{"cThreadManager", "cRealTime", "cPreferenceManager", "cConnectionManager",
                                      "cServerConnectManager", "cAudioManager", "cSceneController", "cCameraManager",
                                      "cContentPackageManager", "cDatabaseManager", "cLocalizeManager",
                                      "cObjectPoolManager", "cDebugManager"}));
  // The debug manager waits, inactive, until its screen is opened.
  ASSERT_TRUE(cSystem::DebugMgr);
  EXPECT_FALSE(cSystem::DebugMgr->sceneObject().ActiveSelf());
  EXPECT_EQ(cSystem::CameraMgr, cCameraManager::Instance());
  EXPECT_EQ(cSystem::AudioMgr, cAudioManager::Instance());
  EXPECT_EQ(cSystem::m_LvUpPoint, (std::vector<std::int32_t>{1000, 1000, 2000, 3000, 4000, 5000, 6000, 7000}));
  EXPECT_EQ(cSystem::m_LvMax, 6);
  // Settings from "Settings/GlobalSetting".
  EXPECT_EQ(cSystem::m_GabageCollectionInterval, cSystem::GlobalInt("GABAGE_COLLECTION_INTERVAL").value_or(0));
  ASSERT_TRUE(cSystem::GlobalValue("SHA256_KEY"));
  EXPECT_EQ(cSystem::GlobalValue("SHA256_KEY")->size(), 9u);
  EXPECT_FALSE(cSystem::GlobalValue("NO_SUCH_KEY"));
  EXPECT_TRUE(cSystem::TransparencyImage.Texture);

  host.Frame();
  EXPECT_EQ(cThreadManager::Instance(), cSystem::ThreadMgr);  // the same instance, not a new one
}

// What the content-package manager delivers to the root object: its asset as the first argument.
void DeliverTo(cSystem& root, const std::string& resource) {
  auto manager = cSystem::ContentPackageMgr;
  // The asset is loaded as a Template but held as shared_ptr<engine::Asset>. std::any is read back
  // by its exact type, so storing the Template pointer would make a different message.
  std::shared_ptr<engine::Asset> asset = engine::Resources::Load<engine::Template>(resource);
  ASSERT_TRUE(asset) << resource;
  manager->SubjectData().Add(Library::Common::qbzDefine::eSendType::GetContentPackage, {std::any(asset)});
  // The root is notified directly instead of through SendSubject, so no other observer hears the
  // message and nothing empties the queue; hence the Clear that follows.
  root.Notify(engine::Ref<cBehaviourEx>(manager));
  manager->SubjectData().Clear();
}

TEST_F(RootObject, DeliveredSoundsAreRegisteredAndMusicPlays) {
  auto system = SceneObject::Create("System");
  auto root = system->AddComponent<cSystem>();
  auto audio = cSystem::AudioMgr;
  ASSERT_TRUE(audio);

  DeliverTo(*root, "Template/Audio/SE/se3");  // a sound effect: registered only
  EXPECT_TRUE(audio->IsRegister("se3"));
  EXPECT_EQ(audio->m_BgmID, (std::array<int, 2>{cAudioManager::ID_NONE, cAudioManager::ID_NONE}));

  // The listener is switched off first, so that finding it enabled below shows that the delivery
  // turned it on.
  audio->ActiveListener(false);
  DeliverTo(*root, "Template/Audio/BGM/bgm2");  // music: registered and played at once, the listener on
  ASSERT_TRUE(audio->IsRegister("bgm2"));
  const int playing = audio->m_BgmID[static_cast<int>(audio->m_BgmGroup)];
  ASSERT_NE(playing, cAudioManager::ID_NONE);
  EXPECT_TRUE(audio->IsPlaying(playing));
  ASSERT_TRUE(audio->m_Listener);
  EXPECT_TRUE(audio->m_Listener->Enabled());

  // The registered template is a silent copy kept under the root; a second delivery replaces it.
  auto registered = audio->m_RegisterSources.at("bgm2");
  EXPECT_EQ(registered->transform().Parent(), &system->transform());
  EXPECT_FALSE(registered->IsPlaying());
  DeliverTo(*root, "Template/Audio/BGM/bgm2");
  host.Frame();
  // The replaced copy is gone once a frame has run, so the held Ref reads as false and just one
  // child named bgm2 remains.
  EXPECT_FALSE(registered);
  int copies = 0;
  for (auto* child : system->transform().Children()) copies += child->sceneObject().name == "bgm2";
  EXPECT_EQ(copies, 1);

  // Other messages and assets without a sound change nothing.
  DeliverTo(*root, "Template/UI/ButtonHighlight");
  EXPECT_EQ(audio->m_RegisterSources.size(), 2u);
}

TEST_F(RootObject, TheMusicChangeAsksTheSharedPackageOnceForEachKind) {
  auto system = SceneObject::Create("System");
  auto root = system->AddComponent<cSystem>();
  cSystem::now_bgm_type = cSystem::eBgmType::None;
  // Counts the targets waiting for one asset of the package scene/s_l_init, summed over the asset
  // types requested. An unknown package or asset gives 0, so a result of 1 means one request by
  // one target.
  const auto reserved = [](const std::string& asset) {
    auto& all = cSystem::ContentPackageMgr->m_ReserveLoadAsset;
    auto found = all.find("scene/s_l_init");
    if (found == all.end()) return 0;
    for (const auto& [name, types] : found->second)
      if (name == asset) {
        int count = 0;
        for (const auto& [type, targets] : types) count += static_cast<int>(targets.size());
        return count;
      }
    return 0;
  };

  // With no catalogue the request is dropped and now_bgm_type stays None. If Home were recorded
  // here, the next call for Home would count as a repeat, and a repeat asks for nothing.
  cSystem::ChangeSound(engine::Ref<cBehaviourEx>(root), cSystem::eBgmType::Home);  // no catalogue yet
  EXPECT_EQ(cSystem::now_bgm_type, cSystem::eBgmType::None);
  EXPECT_EQ(reserved("bgm2"), 0);

  cContentPackageManifestInfo::DataList data{
      std::make_shared<cContentPackageDataInfo>(engine::Hash128{{1, 2, 3, 4}}, 7u, "scene/s_l_init", 1)};
  cSystem::DatabaseMgr->SetContentPackageInfo(std::make_shared<cContentPackageManifestInfo>(
      data, 1, std::vector<std::string>{}, cContentPackageManifestInfo::SceneList{}));
  // Each request starts from an empty manager, so that it is the package's first load.
  const auto forget = [] {
    cSystem::ContentPackageMgr->m_ContentPackageInfo.clear();
    cSystem::ContentPackageMgr->m_ReserveLoadAsset.clear();
  };
  struct Case {
    cSystem::eBgmType bgm;
    const char* asset;  // nullptr: nothing is asked for
  };
  const Case cases[] = {{cSystem::eBgmType::Home, "bgm2"},   {cSystem::eBgmType::Game, "bgm3"},
                        {cSystem::eBgmType::Result, "bgm4"}, {cSystem::eBgmType::Title, nullptr},
                        {cSystem::eBgmType::Story, nullptr}, {cSystem::eBgmType::None, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.bgm));
    // The music before the call must differ from the one requested, or the call would be a repeat.
    // Home therefore starts from Title, and the other kinds start from Home.
    cSystem::now_bgm_type = c.bgm == cSystem::eBgmType::Home ? cSystem::eBgmType::Title : cSystem::eBgmType::Home;
    forget();
    cSystem::ChangeSound(engine::Ref<cBehaviourEx>(root), c.bgm);
    // The new kind is recorded even for Title, Story and None, which ask for no asset.
    EXPECT_EQ(cSystem::now_bgm_type, c.bgm);
    EXPECT_EQ(cSystem::ContentPackageMgr->m_ReserveLoadAsset.size(), c.asset ? 1u : 0u);
    if (c.asset) EXPECT_EQ(reserved(c.asset), 1);
    // The music already chosen asks for nothing.
    forget();
    // now_bgm_type still holds c.bgm from the first call, and the manager was just emptied, so a
    // new reservation could come from this call alone.
    cSystem::ChangeSound(engine::Ref<cBehaviourEx>(root), c.bgm);
    EXPECT_TRUE(cSystem::ContentPackageMgr->m_ReserveLoadAsset.empty());
  }
  cSystem::now_bgm_type = cSystem::eBgmType::None;
}

TEST(RootState, EveryTestHostStartsFromTheInitialState) {
  // These statics are given unusual values, then a host is merely made and destroyed. That alone
  // must bring back the initial state, so one test cannot pass its settings on to the next.
  cSystem::m_LvUpPoint = {1, 2};
  cSystem::m_SleepTimeout = 5;
  cSystem::now_bgm_type = cSystem::eBgmType::Home;
  cSystem::ApplicationVersion = "9.9";
  cSystem::m_pRandMT.reset();
  {
    test::TestHost host;
  }
  EXPECT_EQ(cSystem::m_LvUpPoint, std::vector<std::int32_t>(8, 0));
  EXPECT_EQ(cSystem::m_SleepTimeout, cSystem::SLEEP_TIME_OUT_NONE);
  EXPECT_EQ(cSystem::now_bgm_type, cSystem::eBgmType::None);
  EXPECT_EQ(cSystem::ApplicationVersion, "");
  EXPECT_TRUE(cSystem::m_pRandMT);
  EXPECT_EQ(cSystem::m_LvMax, 6);
  EXPECT_TRUE(cSystem::m_DisplayDirectionVertical);
}

TEST(RootRandom, BoundsAreIncludedAndWideRangesAreSafe) {
  // A set seed makes the draws the same on each run, so the loop below either reaches all six
  // values every time or never.
  cSystem::SetRandomSeed(test::TestHost::kSeed);
  EXPECT_EQ(cSystem::GetRandom(5, 5), 5);
  std::set<int> seen;
  for (int i = 0; i < 600; ++i) seen.insert(cSystem::GetRandom(1, 6));
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));
  for (int i = 0; i < 100; ++i) {
    // The range holds 2^32 values, one more than the largest unsigned 32-bit number.
    const int wide = cSystem::GetRandom(INT_MIN, INT_MAX);  // the range's size does not fit an int
    EXPECT_GE(wide, INT_MIN);
    const float f = cSystem::GetRandom();
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
  }
  EXPECT_EQ(cSystem::GetRandom(5, 3), 5);  // a reversed range gives min
}

TEST(Generator, PublishedOutputs) {
  // The reference generator's first outputs for seed 5489, and its 10000th.
  PseudoRandom::MersenneTwister seeded(5489u);
  const std::uint64_t first5489[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
  for (std::uint64_t expected : first5489) EXPECT_EQ(seeded.GetRand_uint32(), expected);
  // A new generator is needed, since the first has already given five outputs. The expected number
  // is the one the C++ standard requires as the 10000th output of a default std::mt19937.
  PseudoRandom::MersenneTwister tenThousand(5489u);
  std::uint64_t value = 0;
  for (int i = 0; i < 10000; ++i) value = tenThousand.GetRand_uint32();
  EXPECT_EQ(value, 4123659995u);

  // The reference output for the initialisation key {0x123, 0x234, 0x345, 0x456}: the default.
  PseudoRandom::MersenneTwister keyed;
  // A generator made without arguments is therefore not the one seeded with 5489, unlike
  // std::mt19937.
  const std::uint64_t firstKeyed[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
  for (std::uint64_t expected : firstKeyed) EXPECT_EQ(keyed.GetRand_uint32(), expected);

  // Only the seed's low 32 bits count; N of 0 and 1 is 0.
  PseudoRandom::MersenneTwister low(7u), high((std::uint64_t{1} << 40) | 7u);
  // high's seed is 2^40 + 7; dropping the upper bits leaves 7, low's seed.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(low.GetRand_uint32(), high.GetRand_uint32());
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(low.GetRand_N(1), 0);
    EXPECT_EQ(low.GetRand_N(0), 0);
    EXPECT_LT(low.GetRand_real2(), 1.0);
    EXPECT_GE(low.GetRand31(), 0);
  }
}

TEST_F(RootObject, ServerClockFollowsRealTimeAndRejectsBadStamps) {
  cSystem::m_setBaseTime = false;
  const auto before = base::DateTime::Now();
  EXPECT_LE((cSystem::GetServerDate() - before).milliseconds, 60'000);  // the local time

  // A stamp is fourteen digits, year first: yyyyMMddHHmmss. From here the clock is the stamp plus
  // the real time that the host's frames have advanced.
  cSystem::SetServerTime("20240101120000");
  for (int i = 0; i < 300; ++i) host.Frame();  // 10 real seconds at 30 frames a second
  EXPECT_EQ(cSystem::GetServerDate().Format("yyyy/MM/dd HH:mm:ss"), "2024/01/01 12:00:10");

  // In order: empty, 13 digits, 15 digits, month 13 in a stamp of the right length, separators,
  // and a letter. Length alone is thus not enough; the fields must form a date.
  for (const char* bad : {"", "2024010112000", "202401011200000", "20241301120000", "2024-01-01 12:00", "x"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(cSystem::SetServerTime(bad), cServerTimeFormatError);
    EXPECT_EQ(cSystem::m_pServerTime.Format("yyyyMMddHHmmss"), "20240101120000");  // unchanged
  }
}

TEST(AppVersion, ComparedOverTheCommonPartsWithoutOverflow) {
  struct Case {
    const char* app;
    const char* demanded;
    bool older;
  };
  // Parts are folded as value times 100 plus the next part, over as many parts as both texts have.
  // For 2.0 against 1.99.99 that is two: 200 against 199, so the app is not older. For 1.x.5 the x
  // counts 0, giving 10005 on both sides.
  const Case cases[] = {
      {"1.2.0", "1.3", true},   // 102 < 103
      {"1.3.0", "1.3", false},  // equal
      {"2.0", "1.99.99", false},
      {"1.x.5", "1.0.5", false},  // a part that is not a number counts 0
      {"", "1.0", false},         // no parts: never older
      {"1.0", "", false},
      {"99999999999.0", "1.0", true},  // out of int range counts 0
      {"1.2147483647.2147483647.2147483647.2147483647.2147483647.2147483647.2147483647.2147483647.2147483647",
       "2.0.0.0.0.0.0.0.0.0", false},  // saturates instead of wrapping
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.app) + " vs " + c.demanded);
    EXPECT_EQ(cSystem::IsOlderVersion(c.app, c.demanded), c.older);
  }
}

TEST(AppVersion, TheReplySwitchesToReviewOnlyWhenAsked) {
  // The endpoints are static and ApplyVersionsReply overwrites them. They are put back at the end,
  // since the Endpoints test expects the release addresses; a failing EXPECT does not leave the
  // test, so the restoring lines still run.
  const std::string url = CVal::URL, resource = CVal::URL_RESOURCE, base = CVal::URL_BASE_URL;
  cSystem::ApplicationVersion = "1.3.0";

  cSystem::m_DomainDone = false;
  cSystem::ApplyVersionsReply(std::nullopt, std::nullopt);  // no Android entry: nothing switches
  EXPECT_TRUE(cSystem::m_DomainDone);
  EXPECT_FALSE(cSystem::m_b審査環境);

  // The base address is taken over although the version part has no effect: 1.3.0 against 1.4
  // compares as 103 < 104, so the app counts as older and the environment stays.
  cSystem::ApplyVersionsReply("https://cdn.example.test", cSystem::sVersionDemand{"1.4", 1});  // app too old
  EXPECT_EQ(CVal::URL_BASE_URL, "https://cdn.example.test");
  EXPECT_FALSE(cSystem::m_b審査環境);

  // 1.3.0 against 1.3 is 103 on both sides. The app is not older, so with this demand URL and
  // URL_RESOURCE change to their RVW values.
  cSystem::ApplyVersionsReply(std::nullopt, cSystem::sVersionDemand{"1.3", 1});
  EXPECT_TRUE(cSystem::m_b審査環境);
  EXPECT_EQ(CVal::URL, CVal::URL_RVW);
  EXPECT_EQ(CVal::URL_RESOURCE, CVal::URL_RVW_RESOURCE);

  CVal::URL = url;
  CVal::URL_RESOURCE = resource;
  CVal::URL_BASE_URL = base;
  cSystem::m_b審査環境 = false;
}

TEST(Endpoints, ReleaseByDefaultAndEnvironmentSwitch) {
  EXPECT_EQ(CVal::URL, CVal::URL_REL);
  EXPECT_EQ(CVal::WV_BASE_URL, CVal::URL_REL + "/webview/");
  EXPECT_EQ(CVal::ResourceDomain(), CVal::URL_REL_RESOURCE);
  CVal::SwitchEnvironment(CVal::eEnvironment::Development);
  EXPECT_EQ(CVal::WV_BASE_URL, CVal::URL_DEV + "/webview/");
  CVal::SwitchEnvironment(CVal::eEnvironment::Release);
  EXPECT_EQ(CVal::URL, CVal::URL_REL);
  // rfind with position 0 tests for a prefix. No address may end in a slash, because "/webview/"
  // is appended directly and would give a double slash.
  for (const std::string& base : {CVal::URL_DEV, CVal::URL_STG, CVal::URL_EXM, CVal::URL_REL, CVal::URL_RVW}) {
    EXPECT_EQ(base.rfind("https://", 0), 0u);
    EXPECT_NE(base.back(), '/');
  }

  EXPECT_EQ(ToVal::OS("Android"), AVal::OS::Android);
  EXPECT_EQ(ToVal::OS("iOS"), AVal::OS::iOS);
  EXPECT_EQ(ToVal::OS("Switch"), AVal::OS::Switch);
  EXPECT_EQ(ToVal::OS("android"), AVal::OS::None);
  EXPECT_EQ(ToVal::OS(static_cast<const char*>(nullptr)), AVal::OS::None);
}

}  // namespace
