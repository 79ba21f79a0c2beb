// Settings look-ups, the catalogue store's name rules, catalogue-name safety, the master tables,
// the login-user data, localisation and the key/value table.
#include <gtest/gtest.h>

#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/server/ApiRecords.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cIOManager.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cStringSetting.h"
#include "app/storage/cTemplateFactory.h"
#include "app/storage/cUserDataInfo.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "support/TestHost.h"

namespace {

using Entry = std::shared_ptr<cContentPackageDataInfo>;

// Each entry's hash starts with the catalogue's version, so a test that registers several
// catalogues can tell which one an entry came from: version 2 gives m_u32_0 == 2. Names go in
// exactly as given, with no folding of case or separators. The scene list starts empty; a test
// that needs scenes pushes them into SceneInfo itself.
std::shared_ptr<cContentPackageManifestInfo> Catalogue(std::vector<std::string> names, std::uint64_t version) {
  cContentPackageManifestInfo::DataList data;
  for (auto& name : names)
    data.push_back(std::make_shared<cContentPackageDataInfo>(
        engine::Hash128{{static_cast<std::uint32_t>(version), 0, 0, 0}}, 0, name, 1));
  return std::make_shared<cContentPackageManifestInfo>(data, version, std::vector<std::string>{},
                                                       cContentPackageManifestInfo::SceneList{});
}

TEST(Settings, LookUpsAreExactFirstMatchesAndListsCacheOnlyHits) {
  cStringSetting setting;
  // PERCENT appears twice with different values, so the result shows which row a look-up takes.
  // The key "7" is text, yet GetValue(7) below must find it.
  setting.m_Define = std::vector<cStringSetting::cDefine>{{"PERCENT", "100"}, {"PERCENT", "50"}, {"7", "seven"}};
  EXPECT_EQ(setting.GetValue("PERCENT"), "100");
  EXPECT_FALSE(setting.GetValue("percent"));
  EXPECT_EQ(setting.GetValue(7), "seven");
  // A setting whose m_Define was never assigned answers with no value instead of failing.
  EXPECT_FALSE(cStringSetting().GetValue("PERCENT"));

  auto list = cStringListSetting::FromYaml("Data: [a, b]\n", "list.yaml");
  ASSERT_TRUE(list);
  // The miss comes first, because m_Loaded must still be empty after it. The hit on "b" then adds
  // just "b", although "a" stands before it in Data.
  EXPECT_FALSE(list->IsContains("c"));
  EXPECT_TRUE(list->m_Loaded.empty());
  EXPECT_TRUE(list->IsContains("b"));
  EXPECT_EQ(list->m_Loaded, std::vector<std::string>{"b"});

  auto keyed = cStringKeyListSetting::FromYaml("Data:\n  - {Key: k, Value: [x, y]}\n", "keyed.yaml");
  ASSERT_TRUE(keyed);
  // Both ends of the index range are checked: -1 and KeyCount() itself give a null pointer, so
  // callers may probe past the end.
  EXPECT_EQ((*keyed)[-1], nullptr);
  EXPECT_EQ((*keyed)[keyed->KeyCount()], nullptr);
  EXPECT_TRUE(keyed->IsContain("k", "y"));
  EXPECT_FALSE(keyed->IsContain("k", "z"));
  EXPECT_FALSE(keyed->IsContainKey("other"));

  auto files = cExcelData_MasterFileName::FromYaml("param:\n  - {property: a, file_name: f}\n", "m.yaml");
  ASSERT_TRUE(files);
  EXPECT_EQ(files->file("a"), "f");
  // An unknown property gives an empty string here, unlike GetValue, which returns an empty
  // optional.
  EXPECT_EQ(files->file("b"), "");
  std::string error;
  // A column the record does not know rejects the whole table, and the message must name that
  // column so that the bad cell can be found.
  EXPECT_FALSE(cExcelData_Localize::FromYaml("param:\n  - {property: a, fr: x}\n", "l.yaml", &error));
  EXPECT_NE(error.find("fr"), std::string::npos);
}

// One repeated line must not lose the file: the first occurrence wins and the repeat is pointed
// out with its file and line.
TEST(Settings, ARepeatedKeyKeepsTheFileAndTheFirstValueWins) {
  test::TestHost host;
  host.Start();
  std::string warnings;
  // The listener holds a reference to the local string above and keeps warnings alone; other log
  // levels are dropped.
  const int listener = engine::Log::AddListener([&](engine::LogLevel level, std::string_view line) {
    if (level == engine::LogLevel::Warning) warnings += std::string(line) + "\n";
  });
  auto setting = cStringSetting::FromYaml("CRYPTOGRAPHY_KEY: first\nPERCENT: 100\nCRYPTOGRAPHY_KEY: second\n",
                                          "Settings/GlobalSetting.yaml");
  // Removed before the first ASSERT, which returns from the test on failure and would leave the
  // listener writing to a destroyed string.
  engine::Log::RemoveListener(listener);
  ASSERT_TRUE(setting);
  EXPECT_EQ(setting->GetValue("CRYPTOGRAPHY_KEY"), "first");
  EXPECT_EQ(setting->GetValue("PERCENT"), "100");
  // The repeated row stays in m_Define, so the size is 3 and not 2. The first value wins because
  // look-ups stop at the first match, which makes the order of the rows part of the result.
  EXPECT_EQ(setting->m_Define->size(), 3u);
  EXPECT_NE(
      warnings.find("Settings/GlobalSetting.yaml:3: the key \"CRYPTOGRAPHY_KEY\" is repeated; the value on line 1"),
      std::string::npos)
      << warnings;
}

TEST(Settings, TheShippedAssetsHoldEveryKeyAndBothLanguages) {
  test::TestHost host;
  host.Start();
  auto global = cStringSetting::Load("Settings/GlobalSetting");
  ASSERT_TRUE(global);
  // EXPECT with the key in its message lets one run report every missing key, so a new required
  // setting can simply be added to this list.
  for (const char* key : {"GABAGE_COLLECTION_INTERVAL", "TRANSPARENT_TEXTURE_PATH", "NETWORK_HIDE_RETRY_COUNT",
                          "NETWORK_HIDE_RETRY_INTERVAL", "SERVER_TIME_OUT_TIME", "SERVER_ACCESS_TIMER",
                          "SERVER_MULTI_ACCESS_CODE", "MAINTENANCE_SERVER_CODE", "SESSION_ERROR_CODE",
                          "SAVE_DATA_VERSION", "DEFAULT_BGM_VOLUME", "DEFAULT_SE_VOLUME", "DEFAULT_VOICE_VOLUME",
                          "DEFAULT_JINGLE_VOLUME", "CRYPTOGRAPHY_KEY", "CRYPTOGRAPHY_IV", "PERCENT", "SHA256_KEY"})
    EXPECT_TRUE(global->GetValue(key)) << key;
  EXPECT_EQ(global->GetValue("CRYPTOGRAPHY_KEY")->size(), 32u);
  EXPECT_EQ(global->GetValue("CRYPTOGRAPHY_IV")->size(), 32u);
  auto table = cExcelData_Localize::Load("Settings/Localize");
  ASSERT_TRUE(table);
  for (const char* key : {"button_ok", "button_retry", "button_title", "popup_network_error_body",
                          "popup_network_error_caption", "popup_network_new_caption", "popup_network_timeout_body",
                          "popup_network_timeout_caption", "popup_network_update_caption"}) {
    // The row is searched for by property, and the ASSERT below must stay fatal: the two checks
    // after it dereference the iterator, which is not allowed at end().
    auto row = std::find_if(table->param.begin(), table->param.end(), [&](const auto& r) { return r.property == key; });
    ASSERT_NE(row, table->param.end()) << key;
    EXPECT_FALSE(row->jp.empty()) << key;
    EXPECT_FALSE(row->us.empty()) << key;
  }
}

TEST(Catalogue, LookUpsFoldCaseAndSeparatorsAndKeepEarlierCatalogues) {
  test::TestHost host;
  host.Start();
  auto db = cDatabaseManager::Instance();
  // Before any catalogue is set the version reads as 0, so 0 stands for "none yet".
  EXPECT_EQ(db->GetContentPackageManifestVersion(), 0u);
  // The names cover one case each: a name both catalogues list, one stored with a backslash, one
  // stored with a capital, and one that the second catalogue leaves out.
  db->SetContentPackageInfo(Catalogue({"scene/s_l_init", "chara\\nuvia", "Upper/case", "only/a"}, 1));
  auto b = Catalogue({"scene/s_l_init"}, 2);
  // One package can belong to several scenes; this one is listed for both Main and Home.
  b->SceneInfo->push_back(std::make_shared<cContentPackageManifestInfo::cSceneInfo>(
      "scene/s_l_init", std::vector<std::string>{"Main", "Home"}));
  // This package is tied to Home but has no entry in the Data of either catalogue, so it must be
  // left out of Home's list. That is why the list below has one element and not two.
  b->SceneInfo->push_back(
      std::make_shared<cContentPackageManifestInfo::cSceneInfo>("not/listed", std::vector<std::string>{"Home"}));
  db->SetContentPackageInfo(b);
  EXPECT_EQ(db->GetContentPackageManifestVersion(), 2u);
  // The request is folded to "scene/s_l_init" before the search. Stored names get their separators
  // folded but not their case, which is why "Upper/case" can't be found even when asked for in its
  // own spelling.
  ASSERT_TRUE(db->GetContentPackageInfo("Scene\\S_L_Init"));
  EXPECT_EQ(db->GetContentPackageInfo("Scene\\S_L_Init")->Hash.m_u32_0, 2u);  // the later catalogue's
  EXPECT_TRUE(db->GetContentPackageInfo("chara/nuvia"));                      // stored with "\\"
  EXPECT_TRUE(db->GetContentPackageInfo("only/a"));                           // only in the earlier one
  EXPECT_FALSE(db->GetContentPackageInfo("Upper/case"));                      // stored upper case: never
  EXPECT_FALSE(db->GetContentPackageInfo(""));
  EXPECT_FALSE(db->GetDefaultReadContentPackageInfo(""));
  // An unknown scene gives an empty list while an empty scene name gives null, so callers have to
  // tell the two apart.
  EXPECT_TRUE(db->GetDefaultReadContentPackageInfo("Title")->empty());
  auto home = db->GetDefaultReadContentPackageInfo("Home");
  ASSERT_EQ(home->size(), 1u);
  EXPECT_EQ(*(*home)[0]->FileName, "scene/s_l_init");
  // A deep copy.
  auto copy = b->Clone();
  (*copy->Data)[0]->CRC = 99;
  // Data holds shared pointers, so copying the list alone would leave both catalogues with the
  // same entries, and the 99 would show up here.
  EXPECT_EQ((*b->Data)[0]->CRC, 0u);
}

TEST(Catalogue, TheServedFileDecodesIntoTheRecordAndGarbageIsAnError) {
  test::TestHost host;
  host.Start();
  // The global settings hold CRYPTOGRAPHY_KEY and CRYPTOGRAPHY_IV, so they are loaded before
  // anything is encrypted.
  cSystem::LoadGlobalSetting();
  auto catalogue = Catalogue({"scene/s_l_init"}, 5);
  // The file is built from the inside out: MessagePack, then encryption, then the length frame.
  // ReadCatalogue has to undo the layers in the opposite order.
  const auto file = cIOManager::Frame(cIOManager::Encrypt(base::ToMsgPack(*catalogue)));
  std::string error;
  auto read = cDatabaseManager::ReadCatalogue(file, error);
  ASSERT_TRUE(read.has_value()) << error;
  // The any_cast works only if ReadCatalogue stores exactly this shared pointer type; a pointer to
  // const, for example, would throw std::bad_any_cast.
  auto record = std::any_cast<std::shared_ptr<cContentPackageManifestInfo>>(read);
  EXPECT_EQ(record->Version, 5u);
  EXPECT_EQ(*(*record->Data)[0]->FileName, "scene/s_l_init");
  // A length prefix larger than the file, and cipher text that is not a catalogue.
  for (auto bad : {std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0x7f, 1, 2},
                   cIOManager::Frame(cIOManager::Encrypt(base::ToMsgPack(7)))}) {
    // Cleared on each pass so that a message left by the previous input can't satisfy the check.
    // The second input is framed and encrypted correctly but holds the number 7 instead of a
    // record, so it fails only when decoded.
    error.clear();
    EXPECT_FALSE(cDatabaseManager::ReadCatalogue(bad, error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

TEST(Catalogue, NamesThatWouldLeaveTheCacheFolderAreRefused) {
  for (const char* good : {"scene/s_l_init", "a", "chara\\nuvia", "x/y.z"}) EXPECT_TRUE(IsSafeCacheName(good)) << good;
  // Refused are the empty name, a leading separator of either kind, "." or ".." as a segment, an
  // empty segment in the middle or at the end, and a colon. A dot inside a segment, as in "x/y.z",
  // is fine.
  for (const char* bad :
       {"", "/etc/passwd", "\\share", "../save.bytes", "a/../../b", "a\\..\\b", "./a", "a//b", "c:x", "a/"})
    EXPECT_FALSE(IsSafeCacheName(bad)) << bad;
}

struct Localisation : ::testing::Test {
  Localisation() {
    host.Start();
    cThreadManager::Instance();
    manager = cLocalizeManager::Instance();
    manager->InitDefineData(cExcelData_Localize::Load("Settings/Localize"));
  }
  // Declared before the manager, because members are destroyed in reverse order: the manager's
  // reference is released while the host still exists.
  test::TestHost host;
  engine::Ref<cLocalizeManager> manager;
};

TEST_F(Localisation, TextsFollowTheLanguageAndItemsAreCached) {
  manager->Language = eSystemLanguage::English;
  EXPECT_EQ(manager->Localize("button_retry"), "Retry");
  // The same key gives a new text after the switch, so a plain Localize on the manager does not
  // fix the text to the first language used.
  manager->Language = eSystemLanguage::Japanese;
  EXPECT_EQ(manager->Localize("button_retry"), "再試行");
  EXPECT_EQ(manager->Localize("no_such_key"), "");

  auto object = engine::SceneObject::Create("Label");
  auto label = object->AddComponent<engine::Text>();
  label->SetText("authored");
  auto item = object->AddComponent<cLocalizeItemText>();
  item->m_Property = "button_title";
  // The item does more than look up: it keeps the label's authored text in m_Temporary, shows the
  // translation and leaves it in the manager's cache.
  item->Localize();
  EXPECT_EQ(label->text, "タイトルへ");
  EXPECT_EQ(item->m_Temporary, "authored");
  // The cached value stays, whatever the language does later.
  manager->Language = eSystemLanguage::English;
  // The cache is consulted before the language, so a key that an item has shown stays Japanese
  // here even though the language is now English.
  EXPECT_EQ(manager->Localize("button_title"), "タイトルへ");
  // A key the table lacks shows the key itself and is not cached.
  item->m_Property = "missing_key";
  // For a missing key the manager returns "" but the item shows the key.
  item->Localize();
  EXPECT_EQ(label->text, "missing_key");
  EXPECT_FALSE(manager->m_LocalizedCache.count("missing_key"));
  // Converting again changes nothing.
  manager->Action_ConvertDefineData(nullptr);
  EXPECT_TRUE(manager->m_DefineData.count("button_ok"));
}

// Before the save has loaded, texts follow the device's locale: English only on an English device.
TEST(LocalisationStart, TheDeviceLanguageSpeaksBeforeTheSaveHasLoaded) {
  // French has no column of its own and falls back to Japanese, not to English.
  for (auto [locale, expected] : {std::pair{"English", "Retry"}, {"Japanese", "再試行"}, {"French", "再試行"}}) {
    test::TestHost host;
    // Set before Start, and the manager's Language is never assigned here, so the device's
    // language alone decides the text.
    host.runtime().platform().device.language = locale;
    host.Start();
    cThreadManager::Instance();
    auto manager = cLocalizeManager::Instance();
    manager->InitDefineData(cExcelData_Localize::Load("Settings/Localize"));
    EXPECT_EQ(manager->Localize("button_retry"), expected) << locale;
  }
}

TEST(Table, ValuesListsAndReset) {
  Serialize::TableBase<std::string, int> table;
  table.list = {{"a", 1}, {"b", 2}};
  EXPECT_EQ(table.GetValue("b"), 2);
  // A missing key gives the value type's default, 0 for int, so it can't be told from a stored 0.
  EXPECT_EQ(table.GetValue("z"), 0);
  table.SetValue("c", 3);
  // SetValue changes the look-up table only. The list still has its two rows until Apply writes
  // the table back, which makes it three.
  EXPECT_EQ(table.list.size(), 2u);
  table.Apply();
  EXPECT_EQ(table.list.size(), 3u);
  table.Reset();
  EXPECT_TRUE(table.GetTable().empty());
  table.list = {{"a", 1}, {"a", 2}};
  // Dropping the built table makes GetTable build it again from the list. The repeated "a" is
  // found during that build, not when the list is assigned.
  table.table.reset();
  EXPECT_THROW(table.GetTable(), Serialize::cDuplicateKey);
}

}  // namespace

TEST(MasterTables, FillsInABackgroundJobAndLooksUpByIdGroupAndBonus) {
  test::TestHost host;
  host.Start();
  cThreadManager::Instance();
  auto db = cDatabaseManager::Instance();
  auto runner = engine::SceneObject::Create("runner")->AddComponent<cBehaviourEx>();

  auto presents = std::make_shared<api::cReceiveGetMasterPresentData>();
  presents->data.emplace();
  // Ids 1 to 3 are in group 7 and the rest in group 8. The fourth value is the item's id, so
  // present 1 points to item 101, which the item look-up below relies on.
  for (int i = 1; i <= 10; ++i) presents->data->push_back({i, i <= 3 ? 7 : 8, 0, 100 + i, 1, {}, {}});
  presents->data->push_back({2, 9, 0, 0, 0, {}, {}});  // a repeated id keeps the last row
  runner->StartRoutine(db->InitPresent(presents));
  ASSERT_TRUE(host.RunUntil([&] { return engine::Mathf::Approximately(db->InitProgress, 1); }));
  host.Frame(2);
  // Eleven rows went in, but the second row with id 2 replaced the first, leaving ten. It also
  // moved id 2 from group 7 to group 9, so group 7 keeps just 1 and 3.
  EXPECT_EQ(db->m_PresentData.size(), 10u);
  EXPECT_EQ(db->GetPresentInfo(2)->group_id, 9);
  EXPECT_EQ(db->GetPresentGroup(7).id, 1);
  EXPECT_EQ(db->GetPresentGroups(7).size(), 2u);  // ids 1 and 3
  EXPECT_EQ(db->GetPresentGroup(42).id, 0);       // no match: a default record
  EXPECT_TRUE(db->GetPresentGroups(42).empty());
  EXPECT_EQ(db->GetPresentInfo(99), nullptr);

  auto bonuses = std::make_shared<api::cReceiveGetMasterLoginBonusData>();
  bonuses->data.emplace();
  api::cLoginBonusData a, b;
  a.id = 5, a.os_type = 1, a.login_bonus_id = 3, a.login_bonus_type = 2;
  b.id = 6, b.os_type = 2, b.login_bonus_id = 3, b.login_bonus_type = 2;
  bonuses->data->assign({a, b});
  runner->StartRoutine(db->InitLoginBonus(bonuses));
  // InitProgress already reached 1 for the presents, so by itself it can't prove that this fill is
  // done; the row count is awaited as well.
  ASSERT_TRUE(host.RunUntil(
      [&] { return engine::Mathf::Approximately(db->InitProgress, 1) && db->m_LoginBonusData.size() == 2; }));
  // The two rows differ only in id and os_type, and all three values must match together. The next
  // look-up finds nothing because both rows have login_bonus_type 2.
  EXPECT_EQ(db->GetLoginBonus(2, 3, 2)->id, 6);
  EXPECT_EQ(db->GetLoginBonus(1, 3, 1), nullptr);
  EXPECT_EQ(db->GetLoginBonus(5)->os_type, 1);

  // The present record's item lookup reads the item table; an item reply without rows empties it
  // with a warning.
  auto items = std::make_shared<api::cReceiveGetMasterItemData>();
  items->data.emplace();
  items->data->push_back({101, 0, "券", {}, 0, 0, 0, {}, {}});
  runner->StartRoutine(db->InitItemData(items));
  ASSERT_TRUE(host.RunUntil(
      [&] { return engine::Mathf::Approximately(db->InitProgress, 1) && cDatabaseManager::GetItemDataCount() == 1; }));
  ASSERT_NE(db->GetPresentInfo(1)->Item(), nullptr);
  EXPECT_EQ(*db->GetPresentInfo(1)->Item()->item_name, "券");
  // Present 3 points to item 103, which has no row, so the result is null and callers must check
  // it.
  EXPECT_EQ(db->GetPresentInfo(3)->Item(), nullptr);
  runner->StartRoutine(db->InitItemData(std::make_shared<api::cReceiveGetMasterItemData>()));
  ASSERT_TRUE(host.RunUntil(
      [&] { return engine::Mathf::Approximately(db->InitProgress, 1) && cDatabaseManager::GetItemDataCount() == 0; }));
}

TEST(UserData, RepliesFillTheUserAndRowArraysAreSharedNotCopied) {
  cUserDataInfo data;
  EXPECT_EQ(data.Basic->Rank, 1);
  EXPECT_EQ(data.Basic->rank_type, 6);
  EXPECT_EQ(data.Basic->Name, "NO NAME");

  auto registration = std::make_shared<api::cReceiveRegistration>();
  registration->resultData.emplace();
  registration->resultData->userId = 42;
  registration->resultData->uuid = "u-1";
  registration->resultData->userStatus = 1;
  data.InitUserData(registration);
  auto authentication = std::make_shared<api::cReceiveAuthentication>();
  authentication->resultData.emplace();
  authentication->resultData->userName = "ゆうき";
  authentication->resultData->userStatus = 2;
  // Authentication is laid over the registration: it replaces the status 1 with 2 and adds the
  // user name, while the user id and UUID from registration stay.
  data.SetUserData(authentication);
  data.SetUserData(std::make_shared<api::cReceiveAuthentication>());  // no result body: ignored
  data.SetUserData(nullptr);
  EXPECT_EQ(data.Basic->UserId, "42");
  EXPECT_EQ(data.Basic->UUID, "u-1");
  EXPECT_EQ(data.Basic->UserStatus, 2);
  EXPECT_EQ(data.Basic->UserName, "ゆうき");

  auto first = std::make_shared<api::cReceiveGetItem>();
  first->item_data.emplace();
  first->item_data->push_back({0, 7, 1, {}});
  // This reply's only row has item id 7. The second reply replaces the rows instead of adding to
  // them, so 7 must be gone afterwards.
  data.InitUserItem(first);
  auto second = std::make_shared<api::cReceiveGetItem>();
  second->item_num = 2;
  second->item_data.emplace();
  second->item_data->push_back({0, 5, 3, {}});
  second->item_data->push_back({0, 5, 4, {}});
  data.InitUserItem(second);
  EXPECT_EQ(data.GetUserItemInfo(7), nullptr);  // only the second reply's rows
  ASSERT_NE(data.GetUserItemInfo(5), nullptr);
  EXPECT_EQ(data.GetUserItemInfo(5)->item_num, 3);  // the first of two rows of that id
  EXPECT_EQ(data.UserItem->Num, 2);
  EXPECT_EQ(data.UserItem->Data.get(), &*second->item_data);  // the reply's own array
  // The test gives up its own reference here, so the row read next exists only if the user data
  // shares ownership of the reply.
  second.reset();
  EXPECT_EQ(data.GetUserItemInfo(5)->item_num, 3);  // kept alive by the user data

  auto news = std::make_shared<api::cReceiveGetNewsInfo>();
  news->result = 1;
  news->news_num = 1;
  news->news_data.emplace(1);
  data.InitNewsData(news);
  EXPECT_EQ(data.News->NewsDataNum, 1);
  EXPECT_EQ(data.News->NewsData->size(), 1u);
  // Presents arrive as a bare row array without a count or result, so the count of 3 is the
  // array's size and Result stays 0.
  data.InitPresentData(std::make_shared<const std::vector<api::cPresentSaveData>>(3));
  EXPECT_EQ(data.Present->PresentDataNum, 3);
  EXPECT_EQ(data.Present->Result, 0);
  auto login = std::make_shared<api::cReceiveUserLogin>();
  login->user_id = 9;
  login->notice = "n";
  data.InitLoginData(login);
  EXPECT_EQ(data.Login->UserId, 9);
  // The reply's notice field ends up under the name Message.
  EXPECT_EQ(data.Login->Message, "n");
}
