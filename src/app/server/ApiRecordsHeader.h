#pragma once
// API records, the shared part: value forms, the old-style reply header with its per-platform app
// information, the versions record and the domain rows.
//
// A record lists its members in wire order (base/Record.h); base/Json.h writes and reads them. Every
// member starts at zero: numbers 0, strings and nested records absent (null on the wire), arrays
// absent. `Str`, `Opt` and `Arr` are the absent-able forms. Replies are read with nulls taken as the
// number 0, so a null string, record or array fails the reply while a null number reads as 0.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Record.h"

namespace api {

using Str = std::optional<std::string>;
template <class T>
using Opt = std::optional<T>;  // a nested record, absent = null
template <class T>
using Arr = std::optional<std::vector<T>>;

// The app information of one platform.
struct cAppInfo {
  std::int64_t ResourceVersion = 0;
  Str Latest;  // newest app version, dotted
  Str Store;
  Str Demand;  // app version under store review
  std::int32_t Apply_Demand = 0;
  ZEFRA_RECORD(cAppInfo, ResourceVersion, Latest, Store, Demand, Apply_Demand)
  cAppInfo Clone() const { return *this; }
};

// The old-style reply header up to "message".
struct cOldHeaderToMessage {
  Opt<cAppInfo> Android;
  Opt<cAppInfo> iOS;
  Opt<cAppInfo> Switch;
  std::int64_t master_update = 0;
  std::int32_t result = 0;
  std::int32_t code = 0;  // 1 = success
  Str message;
  ZEFRA_RECORD(cOldHeaderToMessage, Android, iOS, Switch, master_update, result, code, message)
};

// The whole old-style reply header.
struct cOldHeader {
  Opt<cAppInfo> Android;
  Opt<cAppInfo> iOS;
  Opt<cAppInfo> Switch;
  std::int64_t master_update = 0;
  std::int32_t result = 0;
  std::int32_t code = 0;
  Str message;
  Str current_time;  // "yyyyMMddHHmmss"
  std::int32_t day_type = 0;
  ZEFRA_RECORD(cOldHeader, Android, iOS, Switch, master_update, result, code, message, current_time, day_type)
};

// The old-style header without the console platform's entry.
struct cOldHeaderNoSwitch {
  Opt<cAppInfo> Android;
  Opt<cAppInfo> iOS;
  std::int64_t master_update = 0;
  std::int32_t result = 0;
  std::int32_t code = 0;
  Str message;
  Str current_time;
  std::int32_t day_type = 0;
  ZEFRA_RECORD(cOldHeaderNoSwitch, Android, iOS, master_update, result, code, message, current_time, day_type)
};

// Reply of GlobalAppVersion (1); also kept in the save record. No common header.
struct cReceiveVersions {
  struct cMasterInfo {
    std::int64_t Banners = 0, ErrorCodes = 0, Informations = 0, Items = 0, LoginBonuses = 0, Objects = 0,
                 PresentMessages = 0, Presents = 0;
    ZEFRA_RECORD(cMasterInfo, Banners, ErrorCodes, Informations, Items, LoginBonuses, Objects, PresentMessages,
                 Presents)
    cMasterInfo Clone() const { return *this; }
  };
  struct cContentPackagesInfo {
    Str BaseURL;
    ZEFRA_RECORD(cContentPackagesInfo, BaseURL)
    cContentPackagesInfo Clone() const { return *this; }
  };

  Opt<cAppInfo> Android;
  Opt<cAppInfo> iOS;
  Opt<cAppInfo> Switch;
  Opt<cMasterInfo> Master;
  Opt<cContentPackagesInfo> ContentPackages;
  ZEFRA_RECORD(cReceiveVersions, Android, iOS, Switch, Master, ContentPackages)

  // The highest of the eight master versions (0 without "Master"); a result above 0 is kept and
  // answered again without looking at "Master". Not on the wire.
  std::int64_t LatestMasterVersion() const {
    if (m_LatestMasterVersion > 0) return m_LatestMasterVersion;
    if (!Master) return 0;
    const auto& m = *Master;
    const std::int64_t latest = std::max(
        {m.Banners, m.ErrorCodes, m.Informations, m.Items, m.LoginBonuses, m.Objects, m.PresentMessages, m.Presents});
    if (latest > 0) m_LatestMasterVersion = latest;
    return latest;
  }
  // A deep copy (nested records are values here), the kept latest version included.
  cReceiveVersions Clone() const { return *this; }

 private:
  mutable std::int64_t m_LatestMasterVersion = 0;
};

// One row of the domain reply (GlobalDomain 0, read as an array).
struct cReceiveGlobalDomain {
  Str Version;
  bool IsOpen = false;
  Str Domain;
  Str ResourceDomain;
  ZEFRA_RECORD(cReceiveGlobalDomain, Version, IsOpen, Domain, ResourceDomain)
};

struct cReceiveErrorCode : cOldHeaderToMessage {};

}  // namespace api
