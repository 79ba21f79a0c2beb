/*
 * Declares plain data records for a handful of server calls: a struct holds the fields of one
 * request, reply or nested row, and its record macro lists them by name. The requests are flat,
 * while several replies nest rows in arrays and optional bodies. Nested types come before the
 * members that hold them. A field missing from its macro list stays out of the record, so a new
 * member needs an entry in both places.
 */
#pragma once
// The remaining API records: old-style content-package list, postal-code lookup, weather, a request
// template and the two capitalised-header records of the MessagePack replies.
#include "app/server/ApiRecordsHeader.h"

namespace api {

struct cSendGetContentPackageInfo {
  std::int32_t user_id = 0, os_type = 0;
  ZEFRA_RECORD(cSendGetContentPackageInfo, user_id, os_type)
};
struct cReceiveGetContentPackageInfo : cOldHeaderToMessage {
  struct cContentPackageInfo {
    // The version is text here, while cConnectionItem's version-keyed cache load takes an unsigned
    // number, so it needs converting before it can serve there.
    Str url, version;
    ZEFRA_RECORD(cContentPackageInfo, url, version)
  };
  Arr<cContentPackageInfo> content_package_data;
  ZEFRA_RECORD_DERIVED(cReceiveGetContentPackageInfo, cOldHeaderToMessage, content_package_data)
};

struct cSendPostal {
  // Capitalised in the request but lower-case in the result rows; the member name is the key, so
  // the two are not interchangeable.
  Str Zipcode;
  ZEFRA_RECORD(cSendPostal, Zipcode)
};
struct cReceivePostal {
  struct cresults {
    Str address1, address2, address3, kana1, kana2, kana3, prefcode, zipcode;
    ZEFRA_RECORD(cresults, address1, address2, address3, kana1, kana2, kana3, prefcode, zipcode)
  };
  Str message;
  Arr<cresults> results;
  std::int32_t status = 0;
  ZEFRA_RECORD(cReceivePostal, message, results, status)
};

struct cSendWeather {
  Str City;
  ZEFRA_RECORD(cSendWeather, City)
};
struct cReceiveWeather {
  struct cPinpointLocation {
    Str Name, Link1;
    ZEFRA_RECORD(cPinpointLocation, Name, Link1)
  };
  struct cForecasts {
    struct cImage {
      Str Title, Link, Url;
      std::uint64_t Width = 0, Height = 0;
      ZEFRA_RECORD(cImage, Title, Link, Url, Width, Height)
    };
    struct cTemperature {
      Str Celsius, Fahrenheit;
      ZEFRA_RECORD(cTemperature, Celsius, Fahrenheit)
    };
    Str Date, DateLevel, Telop;
    ZEFRA_RECORD(cForecasts, Date, DateLevel, Telop)
  };
  Str Link2;
  ZEFRA_RECORD(cReceiveWeather, Link2)
};

struct cSendSkeyTemplate {
  Str Skey;
  ZEFRA_RECORD(cSendSkeyTemplate, Skey)
};

struct cReceiveUserGetData {
  struct cBodyInfo {
    struct cUserInfo {
      Str UserName;
      std::uint32_t Coin = 0, RANK = 0;
      std::int32_t GoldStone = 0;
      // Sixteen bits wide: the range ends at 65535, and adding one to that in this field wraps to
      // 0.
      std::uint16_t FreeStone = 0;
      std::uint32_t PlayQuestId = 0;
      std::int32_t EXP = 0, DeckID = 0, Tutorial = 0, MaxEquipItem = 0;
      Str Birthday;
      ZEFRA_RECORD(cUserInfo, UserName, Coin, RANK, GoldStone, FreeStone, PlayQuestId, EXP, DeckID, Tutorial,
                   MaxEquipItem, Birthday)
    };
    struct cStaminaInfo {
      std::uint32_t stamina = 0;
      Str consume_stamina_at;
      std::uint32_t recovery_stamina = 0;
      ZEFRA_RECORD(cStaminaInfo, stamina, consume_stamina_at, recovery_stamina)
    };
    struct cItemListInfo {
      std::uint32_t MasterID = 0;
      std::int32_t Count = 0;
      ZEFRA_RECORD(cItemListInfo, MasterID, Count)
    };
    bool LoginBonus = false;
    std::int32_t LoginBonusDay = 0;
    // May be absent, as may Body around it, so a reader tests Body first and then this. An
    // ItemList without rows is simply an empty array.
    Opt<cUserInfo> Userdata;
    Arr<cItemListInfo> ItemList;
    std::uint64_t NoticeNo = 0;
    Str MigrateID, MigrateKey, IncentiveCode;
    // The member names double as keys, so correcting a spelling here would change the key.
    std::int32_t NewMessageCount = 0, TurorialEnchance = 0, TutorialEleboard = 0;
    Opt<cStaminaInfo> Stamina;
    ZEFRA_RECORD(cBodyInfo, LoginBonus, LoginBonusDay, Userdata, ItemList, NoticeNo, MigrateID, MigrateKey,
                 IncentiveCode, NewMessageCount, TurorialEnchance, TutorialEleboard, Stamina)
  };
  bool Result = false;
  // Holds 0 to 65535, whereas cReceiveHelperInfo keeps its Code in a signed 32-bit field; code
  // handling both needs the wider type.
  std::uint16_t Code = 0;
  std::int32_t Request = 0;
  Str Message, DebugMessage;
  std::uint64_t Version = 0;
  Str Time;
  Opt<cBodyInfo> Body;
  ZEFRA_RECORD(cReceiveUserGetData, Result, Code, Request, Message, DebugMessage, Version, Time, Body)
};

struct cReceiveHelperInfo {
  struct cBodyInfo {
    struct cUserInfo {
      std::uint64_t UniqueID = 0;
      std::int32_t RANK = 0;
      Str UserName, loginTime;
      ZEFRA_RECORD(cUserInfo, UniqueID, RANK, UserName, loginTime)
    };
    // Spelt with a capital D, unlike Userdata in cReceiveUserGetData, and its cUserInfo is a
    // separate type.
    Opt<cUserInfo> UserData;
    ZEFRA_RECORD(cBodyInfo, UserData)
  };
  bool Result = false;
  std::int32_t Code = 0;
  std::int32_t Request = 0;
  Str Message, DebugMessage;
  std::uint64_t Version = 0;
  Str Time;
  Opt<cBodyInfo> Body;
  ZEFRA_RECORD(cReceiveHelperInfo, Result, Code, Request, Message, DebugMessage, Version, Time, Body)
};

}  // namespace api
