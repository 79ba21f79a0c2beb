// API records on the wire: request bodies byte for byte, replies read the server's way, and the
// common header and version checks.
#include <gtest/gtest.h>

#include "app/server/ApiKinds.h"
#include "app/server/cServerConnectManager.h"
#include "app/server/cVersionCheck.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "support/TestHost.h"

using S = cServerConnectManager;

// Whole strings are compared, so key order, the absence of spaces and the treatment of unset
// values are all part of what must not change. An unset optional such as page is still written, as
// null, and is not left out of the body.
TEST(ApiRecords, RequestBodiesAreTheExactWireBytes) {
  struct Case {
    std::string written, expected;
  };
  S::cUserUpdateInfo user;
  user.nickname = "ゼフラ";
  user.resource_force_repair = 1;
  // A list that is present but empty is written as [], which the reader can tell from null.
  S::cSendBehaviorLog log{7, std::vector<S::cSendGetBehaviorLog>{}};
  // 5000000000 does not fit in 32 bits, so the derbyId row fails if the id is narrowed on its way
  // out. The userName row shows that quotes, newlines and backslashes are escaped while "/" stays
  // as it is.
  const Case cases[] = {
      {S::WriteRecord(S::cSendAuthentication{"", ""}), R"({"uuid":"","requestDate":""})"},
      {S::WriteRecord(S::cSendRequestDate{"20240101000000"}), R"({"requestDate":"20240101000000"})"},
      {S::WriteRecord(S::cSendGetRanking{"u-1", 5000000000LL, std::nullopt, "d"}),
       R"({"uuid":"u-1","derbyId":5000000000,"page":null,"requestDate":"d"})"},
      {S::WriteRecord(S::cSendPutTutorial{"u", "名前\"\n\\/", 0, 0, ""}),
       R"({"uuid":"u","userName":"\u540D\u524D\"\n\\/","age":0,"gender":0,"requestDate":""})"},
      {S::WriteRecord(S::cSendUserTimeout{}), R"({"user_id":null})"},
      {S::WriteRecord(S::cSendUserStealth{}), R"({"user_id":null,"uuid":null})"},
      {S::WriteRecord(S::cSendLoginBonusReceive{0, 3, 2}), R"({"user_id":0,"login_bonus_id":3,"login_bonus_type":2})"},
      {S::WriteRecord(S::cSendSaveUserInfo{-12, user}),
       R"({"user_id":-12,"user_data":{"nickname":"\u30BC\u30D5\u30E9","user_rank":0,"avatar_head":0,"avatar_face":0,)"
       R"("mileage":0,"next_mileage":0,"prev_mileage":0,"stamina":0,"stamina_max":0,"stamina_end_time":null,)"
       R"("deck_id":0,"friend_num":0,"friend_max_num":0,"coin":0,"rout_flag":0,"term_id":null,"os_type":0,)"
       R"("master_title_id":0,"agreement_flag":0,"resource_force_repair":1}})"},
      {S::WriteRecord(log), R"({"user_id":7,"action_log_list":[]})"},
      {S::WriteRecord(S::cSendUserChange{1, "c", "p", std::nullopt, "", 1}),
       R"({"user_id":1,"takeover_code":"c","takeover_password":"p","term_id":null,"uuid":"","os_type":1})"},
      {S::WriteRecord(S::cSendSaveNewsInfo{2, 2, std::vector<std::int32_t>{4, 5}}),
       R"({"user_id":2,"news_num":2,"news_ids":[4,5]})"},
      {S::WriteRecord(S::cSendUpdateTermsOfService{"u", 1, "r"}),
       R"({"uuid":"u","termsOfService":1,"requestDate":"r"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(ApiRecords, RepliesReadTheServersWay) {
  std::string error;
  // "null" letters inside strings and keys stay; a null number reads 0; extra keys are skipped.
  auto info = ReadReply<S::cReceiveGetInfo>(
      R"({"resultData":{"userName":"nullpo","maintenanceTime":"/null/x","totalLogin":null,"extra":{"a":[1]},)"
      R"("responseDate":"20240102030405"},"resultCode":0,"null":1})",
      error);
  // An empty error text means success. The test stops here otherwise, because the any_cast below
  // throws when the reply holds no record of that type.
  ASSERT_EQ(error, "");
  auto rec = std::any_cast<std::shared_ptr<S::cReceiveGetInfo>>(info.record);
  ASSERT_TRUE(rec->resultData);
  EXPECT_EQ(rec->resultData->userName, "nullpo");
  EXPECT_EQ(rec->resultData->maintenanceTime, "/null/x");
  EXPECT_EQ(rec->resultData->totalLogin, 0);
  ASSERT_TRUE(info.header);
  // The reply says resultCode 0, yet the common header gives Code 1: success has one value there,
  // whichever style the reply used.
  EXPECT_EQ(info.header->Code, 1);
  EXPECT_TRUE(info.header->Result);

  // A null string, record or array fails the reply, as do wrong types and bad text.
  const char* failing[] = {
      R"({"resultData":null,"resultCode":0})",
      R"({"resultData":{"userName":null},"resultCode":0})",
      R"({"resultData":{"totalLogin":1.0},"resultCode":0})",
      R"({"resultData":{"totalLogin":4294967296},"resultCode":0})",
      R"({"resultData":{"userName":3},"resultCode":0})",
      R"({"resultData":{"userName":"ab)",
      "{\"resultData\":{\"userName\":\"\xff\"}}",
      R"([1,2])",
  };
  // 4294967296 is 2^32, whose low 32 bits are all zero: a read that merely cut it down would give
  // a plausible 0 instead of failing. The byte 0xFF can never occur in UTF-8.
  for (const char* text : failing) {
    // A fresh string for each text, so that the message of an earlier failure cannot satisfy the
    // check below.
    std::string e;
    auto out = ReadReply<S::cReceiveGetInfo>(text, e);
    EXPECT_FALSE(out.header) << text;
    EXPECT_NE(e, "") << text;
  }
  // The value of an unknown key has to be parsed before it can be skipped. 200 unclosed brackets
  // there must end as a failed reply without a header.
  std::string deep(200, '[');
  std::string e;
  EXPECT_FALSE(ReadReply<S::cReceiveGetInfo>("{\"x\":" + deep + "}", e).header);

  // int64 beyond 32 bits reads in the outline, fails as the ranking's int32.
  e.clear();
  EXPECT_TRUE(ReadReply<S::cReceiveDerbyOutline>(R"({"resultData":{"derbyId":5000000000},"resultCode":0})", e).header);
  EXPECT_FALSE(ReadReply<S::cReceiveGetRanking>(R"({"resultData":{"derbyId":5000000000},"resultCode":0})", e).header);
  // The attached items' name starts empty; the misspelt key is the server's.
  e.clear();
  auto dm = ReadReply<S::cReceiveOpenDirectMessage>(R"({"item_dta":[{}],"item_data":[{"item_id":1}]})", e);
  auto dmRec = std::any_cast<std::shared_ptr<S::cReceiveOpenDirectMessage>>(dm.record);
  ASSERT_TRUE(dmRec->item_dta);
  EXPECT_EQ((*dmRec->item_dta)[0].item_name, "");
}

// When a reply has "result", that number becomes Code and "code" is ignored: result 3 with code 1
// gives 3. Without it "code" is taken. Result is true in the rows whose Code comes out as 1.
TEST(ApiRecords, CommonHeaderFromOldAndNewStyle) {
  struct Case {
    const char* text;
    int code;
    bool result;
    int day;
  };
  const Case cases[] = {
      {R"({"result":1,"code":0})", 1, true, 0},
      {R"({"result":0,"code":0})", 0, false, 0},
      {R"({"result":3,"code":1,"day_type":2})", 3, false, 2},
      {R"({"code":1,"message":"m","current_time":"20240101000000","Android":{"Latest":"1.2","ResourceVersion":9}})", 1,
       true, 0},
  };
  for (const auto& c : cases) {
    std::string e;
    auto out = ReadReply<S::cReceiveUserEntry>(c.text, e);
    ASSERT_TRUE(out.header) << c.text << e;
    EXPECT_EQ(out.header->Code, c.code) << c.text;
    EXPECT_EQ(out.header->Result, c.result) << c.text;
    // This record type has a day type, so a reply that leaves it out reads 0, unlike the -1
    // further down.
    EXPECT_EQ(out.header->Day, c.day) << c.text;
  }
  std::string e;
  EXPECT_EQ(ReadReply<S::cReceiveSaveUserInfo>(R"({"code":1})", e).header->Day, -1);  // the record has no day type
  // Row 3 is picked by its index since it carries the message and the Android block; a row
  // inserted before it shifts the index.
  auto last = ReadReply<S::cReceiveUserEntry>(cases[3].text, e);
  EXPECT_EQ(last.header->AppVersion, "1.2");
  EXPECT_EQ(last.header->ResVersion, 9);
  EXPECT_EQ(last.header->Message, "m");
}

TEST(ApiRecords, MasksSecretsInLogLines) {
  // The escaped quote in p\"q does not end the value, so nothing after it leaks into the log.
  // Spaces around the colon are kept, and "uuid" as a value, not a key, masks nothing.
  EXPECT_EQ(S::MaskSecrets(R"({"uuid":"abc-null","inheritanceCode" : "X1","takeover_password":"p\"q","name":"uuid"})"),
            R"({"uuid":"***","inheritanceCode" : "***","takeover_password":"***","name":"uuid"})");
  // An empty value stays empty, so the log still shows that nothing was sent.
  EXPECT_EQ(S::MaskSecrets(R"({"uuid":"","requestDate":""})"), R"({"uuid":"","requestDate":""})");
}

// The result is 1 when the checked version is newer, -1 when it is older and 0 when they tie or
// there is nothing to compare. Parts missing on one side are not compared: 1.2.3 against 1.2 gives
// 0.
TEST(VersionCheck, ComparesPartsAsIntegersWithoutOverflow) {
  struct Case {
    std::optional<std::string> base, checked;
    int expected;
  };
  // As integers 10 is above 3, where text order would put it below. A part that is no int32 counts
  // as 0: "3a" loses to 2, and the twenty nines tie with 0.
  const Case cases[] = {
      {"1.2.3", "1.2.10", 1},
      {"1.2.3", "1.2", 0},
      {"2.0.0", "1.9.9", -1},
      {"1.2.3", "", 0},
      {"1.2.3", std::nullopt, 0},
      {"1.3a", "1.2", 1},
      {"1.99999999999999999999", "1.0", 0},
      {"1.9.3", "1.10.0", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cVersionCheck::CheckVersionTarget(c.base, c.checked), c.expected)
        << c.base.value_or("-") << " " << c.checked.value_or("-");
  // Called directly, the conversion stops at the largest int32 instead of giving 0. Trailing
  // letters spoil the whole number, so "12x" is 0 and not 12.
  EXPECT_EQ(S::ToInt32("99999999999999999999"), 2147483647);
  EXPECT_EQ(S::ToInt32("12x"), 0);
}

TEST(ApiKinds, EveryKindHasItsNameAndOptions) {
  EXPECT_EQ(S::ConnectTypeName(S::eConnectType::getInfo), "getInfo");
  // A number that belongs to no kind gives an empty name.
  EXPECT_EQ(S::ConnectTypeName(static_cast<S::eConnectType>(20)), "");
  // The record name is the direction followed by the kind with its first letter in upper case:
  // getInfo becomes GetInfo, UserLogin stays.
  EXPECT_EQ(S::RecordName(S::cReceive, S::eConnectType::getInfo), "cReceiveGetInfo");
  EXPECT_EQ(S::RecordName(S::cSend, S::eConnectType::UserLogin), "cSendUserLogin");
  EXPECT_EQ(ApiKindOf(S::eConnectType::consecutiveLogin).timeout, 3);
  EXPECT_TRUE(ApiKindOf(S::eConnectType::GetMstItems).noTimeout);
  EXPECT_FALSE(ApiKindOf(S::eConnectType::GlobalDownloadList).interrupt);
  EXPECT_FALSE(ApiKindOf(S::eConnectType::GlobalAppVersion).header);
  auto setting = S::cServerConnectSetting::Load();
  ASSERT_TRUE(setting);
  // The count follows the table, so adding or removing a kind there means changing it here.
  EXPECT_EQ(setting->m_Info.size(), 60u);
  EXPECT_EQ(setting->GetAPI(S::eConnectType::GetNewsInfo), "/api/GetNewsInfo/");
}

// One bad line of the call-kind table is reported with its file and line and passed over: every
// other kind keeps its path and its switch.
TEST(ApiKinds, ABadLineOfTheTableLeavesTheOtherKindsAsWritten) {
  test::TestHost host;
  host.Start();
  std::string warnings;
  const int listener = engine::Log::AddListener([&](engine::LogLevel level, std::string_view line) {
    if (level == engine::LogLevel::Warning) warnings += std::string(line) + "\n";
  });
  host.ExpectErrors(2);
  auto setting = S::cServerConnectSetting::Parse(
      "getInfo: /api/getInfo\ngetInfos: /api/typo\nauthentication: off /api/authentication\n"
      "registration: {path: /api/registration}\ngetInfo: /api/second\n",
      "Settings/ServerConnectSetting.yaml");
  // The listener writes into the local string warnings, so it is removed before the first ASSERT,
  // which could leave the test early.
  engine::Log::RemoveListener(listener);
  ASSERT_TRUE(setting);
  EXPECT_TRUE(setting->IsPermissionConnect(S::eConnectType::getInfo));
  EXPECT_EQ(setting->GetAPI(S::eConnectType::getInfo), "/api/getInfo");
  // "off" before the path switches the kind off but keeps its path readable.
  EXPECT_FALSE(setting->IsPermissionConnect(S::eConnectType::authentication));
  EXPECT_EQ(setting->GetAPI(S::eConnectType::authentication), "/api/authentication");
  EXPECT_FALSE(setting->GetInfo(S::eConnectType::registration));
  // Checked with ASSERT because the lines are indexed next.
  ASSERT_EQ(host.ErrorLines().size(), 2u);
  EXPECT_NE(host.ErrorLines()[0].find("Settings/ServerConnectSetting.yaml:2: unknown call kind \"getInfos\""),
            std::string::npos)
      << host.ErrorLines()[0];
  EXPECT_NE(host.ErrorLines()[1].find("Settings/ServerConnectSetting.yaml:4:"), std::string::npos)
      << host.ErrorLines()[1];
  EXPECT_NE(warnings.find("Settings/ServerConnectSetting.yaml:5: the call kind \"getInfo\" is repeated"),
            std::string::npos)
      << warnings;
}

TEST(ApiRecords, MessagePackHeaderRecordsAndEngineValuesConvert) {
  S::cReceiveHelperInfo helper;
  helper.Code = 3;
  helper.Request = 12;
  helper.Message = "busy";
  helper.Version = 7;
  helper.Time = "20240101000000";
  auto converted = S::CheckServerErrorByMessagePack(helper);
  ASSERT_TRUE(converted.header);
  EXPECT_FALSE(converted.header->Result);
  EXPECT_EQ(converted.header->Code, 3);
  EXPECT_EQ(converted.header->Request, 12);
  EXPECT_EQ(converted.header->Version, 7);
  // -1 marks a record type without a day type, as for the JSON replies.
  EXPECT_EQ(converted.header->Day, -1);
  EXPECT_FALSE(converted.record.has_value());  // no body
  helper.Code = 1;
  helper.Body.emplace();
  converted = S::CheckServerErrorByMessagePack(helper);
  EXPECT_TRUE(converted.header->Result);
  EXPECT_TRUE(std::any_cast<std::shared_ptr<S::cReceiveHelperInfo::cBodyInfo>>(converted.record));

  S::JsonMapperInitialize();
  // Floats keep a decimal part even when whole, so 1 is written 1.0, while the colour's integer
  // channels are written bare.
  EXPECT_EQ(S::WriteJsonValue(engine::Vector3{1, 2.5f, 0}), R"({"x":1.0,"y":2.5,"z":0.0})");
  EXPECT_EQ(S::WriteJsonValue(engine::Color32{255, 0, 1, 2}), R"({"r":255,"g":0,"b":1,"a":2})");
  EXPECT_EQ(S::WriteJsonValue(engine::Rect{0, 1, 2, 3}), R"({"x":0.0,"y":1.0,"width":2.0,"height":3.0})");
  // An empty value is valid and writes null; a type the writer does not handle gives no text at
  // all.
  EXPECT_EQ(S::WriteJsonValue(std::any()), "null");
  EXPECT_FALSE(S::WriteJsonValue(std::string("not a value type")));
}
