// Settings look-ups, the catalogue store's name rules, catalogue-name safety, localisation and the
// key/value table.
#include <gtest/gtest.h>

#include "app/frame/cThreadManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cStringSetting.h"
#include "app/storage/cTemplateFactory.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "support/TestHost.h"

namespace {

using Entry = std::shared_ptr<cContentPackageDataInfo>;

std::shared_ptr<cContentPackageManifestInfo> Catalogue(std::vector<std::string> names, std::uint64_t version) {
  cContentPackageManifestInfo::DataList data;
  for (auto& name : names) data.push_back(std::make_shared<cContentPackageDataInfo>(engine::Hash128{{static_cast<std::uint32_t>(version), 0, 0, 0}}, 0, name, 1));
  return std::make_shared<cContentPackageManifestInfo>(data, version, std::vector<std::string>{}, cContentPackageManifestInfo::SceneList{});
}

TEST(Settings, LookUpsAreExactFirstMatchesAndListsCacheOnlyHits) {
  cStringSetting setting;
  setting.m_Define = std::vector<cStringSetting::cDefine>{{"PERCENT", "100"}, {"PERCENT", "50"}, {"7", "seven"}};
  EXPECT_EQ(setting.GetValue("PERCENT"), "100");
  EXPECT_FALSE(setting.GetValue("percent"));
  EXPECT_EQ(setting.GetValue(7), "seven");
  EXPECT_FALSE(cStringSetting().GetValue("PERCENT"));

  auto list = cStringListSetting::FromYaml("Data: [a, b]\n", "list.yaml");
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->IsContains("c"));
  EXPECT_TRUE(list->m_Loaded.empty());
  EXPECT_TRUE(list->IsContains("b"));
  EXPECT_EQ(list->m_Loaded, std::vector<std::string>{"b"});

  auto keyed = cStringKeyListSetting::FromYaml("Data:\n  - {Key: k, Value: [x, y]}\n", "keyed.yaml");
  ASSERT_TRUE(keyed);
  EXPECT_EQ((*keyed)[-1], nullptr);
  EXPECT_EQ((*keyed)[keyed->KeyCount()], nullptr);
  EXPECT_TRUE(keyed->IsContain("k", "y"));
  EXPECT_FALSE(keyed->IsContain("k", "z"));
  EXPECT_FALSE(keyed->IsContainKey("other"));

  auto files = cExcelData_MasterFileName::FromYaml("param:\n  - {property: a, file_name: f}\n", "m.yaml");
  ASSERT_TRUE(files);
  EXPECT_EQ(files->file("a"), "f");
  EXPECT_EQ(files->file("b"), "");
  std::string error;
  EXPECT_FALSE(cExcelData_Localize::FromYaml("param:\n  - {property: a, fr: x}\n", "l.yaml", &error));
  EXPECT_NE(error.find("fr"), std::string::npos);
}

TEST(Settings, TheShippedAssetsHoldEveryKeyAndBothLanguages) {
  test::TestHost host;
  host.Start();
  auto global = cStringSetting::Load("Settings/GlobalSetting");
  ASSERT_TRUE(global);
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
  EXPECT_EQ(db->GetContentPackageManifestVersion(), 0u);
  db->SetContentPackageInfo(Catalogue({"scene/s_l_init", "chara\\nuvia", "Upper/case", "only/a"}, 1));
  auto b = Catalogue({"scene/s_l_init"}, 2);
  b->SceneInfo->push_back(std::make_shared<cContentPackageManifestInfo::cSceneInfo>(
      "scene/s_l_init", std::vector<std::string>{"Main", "Home"}));
  b->SceneInfo->push_back(std::make_shared<cContentPackageManifestInfo::cSceneInfo>(
      "not/listed", std::vector<std::string>{"Home"}));
  db->SetContentPackageInfo(b);
  EXPECT_EQ(db->GetContentPackageManifestVersion(), 2u);
  ASSERT_TRUE(db->GetContentPackageInfo("Scene\\S_L_Init"));
  EXPECT_EQ(db->GetContentPackageInfo("Scene\\S_L_Init")->Hash.m_u32_0, 2u);  // the later catalogue's
  EXPECT_TRUE(db->GetContentPackageInfo("chara/nuvia"));                      // stored with "\\"
  EXPECT_TRUE(db->GetContentPackageInfo("only/a"));                           // only in the earlier one
  EXPECT_FALSE(db->GetContentPackageInfo("Upper/case"));                      // stored upper case: never
  EXPECT_FALSE(db->GetContentPackageInfo(""));
  EXPECT_FALSE(db->GetDefaultReadContentPackageInfo(""));
  EXPECT_TRUE(db->GetDefaultReadContentPackageInfo("Title")->empty());
  auto home = db->GetDefaultReadContentPackageInfo("Home");
  ASSERT_EQ(home->size(), 1u);
  EXPECT_EQ(*(*home)[0]->FileName, "scene/s_l_init");
  // A deep copy.
  auto copy = b->Clone();
  (*copy->Data)[0]->CRC = 99;
  EXPECT_EQ((*b->Data)[0]->CRC, 0u);
}

TEST(Catalogue, NamesThatWouldLeaveTheCacheFolderAreRefused) {
  for (const char* good : {"scene/s_l_init", "a", "chara\\nuvia", "x/y.z"}) EXPECT_TRUE(IsSafeCacheName(good)) << good;
  for (const char* bad : {"", "/etc/passwd", "\\share", "../save.bytes", "a/../../b", "a\\..\\b", "./a", "a//b", "c:x",
                          "a/"})
    EXPECT_FALSE(IsSafeCacheName(bad)) << bad;
}

struct Localisation : ::testing::Test {
  Localisation() {
    host.Start();
    cThreadManager::Instance();
    manager = cLocalizeManager::Instance();
    manager->InitDefineData(cExcelData_Localize::Load("Settings/Localize"));
  }
  test::TestHost host;
  engine::Ref<cLocalizeManager> manager;
};

TEST_F(Localisation, TextsFollowTheLanguageAndItemsAreCached) {
  EXPECT_EQ(manager->Localize("button_retry"), "");  // before the save has loaded
  manager->Language = eSystemLanguage::English;
  EXPECT_EQ(manager->Localize("button_retry"), "Retry");
  manager->Language = eSystemLanguage::Japanese;
  EXPECT_EQ(manager->Localize("button_retry"), "再試行");
  EXPECT_EQ(manager->Localize("no_such_key"), "");

  auto object = engine::SceneObject::Create("Label");
  auto label = object->AddComponent<engine::Text>();
  label->SetText("authored");
  auto item = object->AddComponent<cLocalizeItemText>();
  item->m_Property = "button_title";
  item->Localize();
  EXPECT_EQ(label->text, "タイトルへ");
  EXPECT_EQ(item->m_Temporary, "authored");
  // The cached value stays, whatever the language does later.
  manager->Language = eSystemLanguage::English;
  EXPECT_EQ(manager->Localize("button_title"), "タイトルへ");
  // A key the table lacks shows the key itself and is not cached.
  item->m_Property = "missing_key";
  item->Localize();
  EXPECT_EQ(label->text, "missing_key");
  EXPECT_FALSE(manager->m_LocalizedCache.count("missing_key"));
  // Converting again changes nothing.
  manager->Action_ConvertDefineData(nullptr);
  EXPECT_TRUE(manager->m_DefineData.count("button_ok"));
}

TEST(Table, ValuesListsAndReset) {
  Serialize::TableBase<std::string, int> table;
  table.list = {{"a", 1}, {"b", 2}};
  EXPECT_EQ(table.GetValue("b"), 2);
  EXPECT_EQ(table.GetValue("z"), 0);
  table.SetValue("c", 3);
  EXPECT_EQ(table.list.size(), 2u);
  table.Apply();
  EXPECT_EQ(table.list.size(), 3u);
  table.Reset();
  EXPECT_TRUE(table.GetTable().empty());
  table.list = {{"a", 1}, {"a", 2}};
  table.table.reset();
  EXPECT_THROW(table.GetTable(), Serialize::cDuplicateKey);
}

}  // namespace
