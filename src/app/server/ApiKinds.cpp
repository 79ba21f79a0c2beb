/*
 * Maps each call kind to a constant row and turns a reply's text into a typed record with a common
 * header. A caller gets the row from ApiKindOf and, where its read pointer is set, passes the
 * reply text to it. That pointer is an instance of ReadReply, which parses the JSON, has
 * BuildHeader pick the status members out by name, and returns both. Old-style and new-style
 * replies thus end in one header form. The table is indexed by the enum's number, so its rows must
 * stand in eConnectType order.
 */
#include "app/server/ApiKinds.h"

#include <array>

using eConnectType = cServerConnectManager::eConnectType;
using S = cServerConnectManager;

namespace {

template <class T>
struct IsVectorOf : std::false_type {};
template <class T>
struct IsVectorOf<std::vector<T>> : std::true_type {};

// The common header from the record's members of the header's names, in the fixed order.
template <class T>
S::cReceiveItem BuildHeader(const T& record) {
  // Starts as a success, so a record without status members, or a JSON array such as DomainRows,
  // keeps Code 1 and Result true.
  S::cReceiveItem h;
  h.Code = 1;
  h.Result = true;
  // Optionals tell a member the record lacks from one that holds 0: a missing `code` leaves Code
  // at 1, a `code` of 0 makes the reply a failure.
  std::optional<std::int32_t> code, result, day, resultCode;
  std::optional<std::int64_t> master;
  const std::optional<std::string>*message = nullptr, *time = nullptr, *responseDate = nullptr;
  const std::optional<api::cAppInfo>* android = nullptr;
  if constexpr (base::Record<T>) {
    base::ForEachMember(record, [&](std::string_view name, const auto& member) {
      using M = std::remove_cvref_t<decltype(member)>;
      // The type must match as well as the name: a member called "code" that is a string or an
      // int64 is passed over.
      if constexpr (std::is_same_v<M, std::int32_t>) {
        if (name == "code")
          code = member;
        else if (name == "result")
          result = member;
        else if (name == "day_type")
          day = member;
        else if (name == "resultCode")
          resultCode = member;
      } else if constexpr (std::is_same_v<M, std::int64_t>) {
        if (name == "master_update") master = member;
      } else if constexpr (std::is_same_v<M, std::optional<std::string>>) {
        if (name == "message")
          message = &member;
        else if (name == "current_time")
          time = &member;
        else if (name == "responseDate")
          responseDate = &member;
      } else if constexpr (std::is_same_v<M, std::optional<api::cAppInfo>>) {
        if (name == "Android") android = &member;
      }
    });
  }
  if (code) {
    h.Code = *code;
    if (*code != 1) h.Result = false;
  }
  // `result` can overrule `code`, so it is applied second. Code 0 with result 1 becomes Code 1 and
  // a success; code 1 with result 3 becomes Code 3 and a failure; code 5 with result 1 stays 5 and
  // fails; 0 with 0 stays 0 and fails.
  if (result) {
    if (*result >= 2)
      h.Code = *result;
    else if (*result == 1 && h.Code == 0)
      h.Code = 1;
    h.Result = h.Code == 1;
  }
  if (message) h.Message = h.DebugMessage = *message;
  if (time) h.Time = *time;
  // -1 marks a record that has no day_type at all, as 0 is a value a reply can hold.
  h.Day = day ? *day : -1;
  if (master) h.Version = *master;
  // The pointer is null when the record type has no such member; the optional is empty when the
  // record holds no entry.
  if (android && *android) {
    h.AppVersion = (*android)->Latest;
    h.ResVersion = (*android)->ResourceVersion;
  }
  // A new-style failure shows in Result alone: resultCode 7 gives Result false while Code stays 1,
  // so test Result, not Code.
  if (resultCode) {
    h.resultCode = *resultCode;
    if (*resultCode != 0) h.Result = false;
  }
  if (responseDate) h.responseDate = *responseDate;
  return h;
}

template <class T>
constexpr ApiKind Kind(const char* name, bool header = true) {
  ApiKind k;
  k.name = name;
  k.read = &ReadReply<T>;
  k.header = header;
  return k;
}
constexpr ApiKind None(const char* name) {
  ApiKind k;
  k.name = name;
  return k;
}
// Works on its own copy of the row and sets all three options at once. The two flags stand side by
// side and both are bool, so a swap would compile.
constexpr ApiKind With(ApiKind k, bool interrupt, bool noTimeout, float timeout) {
  k.interrupt = interrupt;
  k.noTimeout = noTimeout;
  k.timeout = timeout;
  return k;
}

// Reply records whose JSON is a domain array.
using DomainRows = std::vector<S::cReceiveGlobalDomain>;

// The position is the enum value. The rows with an empty name hold places 19 to 21; without one of
// them GetMyPageInfo would move from 22 to 21 and each later kind would use its neighbour's
// reader. A row too few still compiles and leaves a default row at the end.
const std::array<ApiKind, S::CONNECT_TYPE_COUNT> kKinds = {
    Kind<DomainRows>("GlobalDomain"),
    Kind<S::cReceiveVersions>("GlobalAppVersion", false),
    Kind<S::cReceiveUserEntry>("UserEntry"),
    Kind<S::cReceiveUserLogin>("UserLogin"),
    Kind<S::cReceiveUserTimeout>("UserTimeout"),
    Kind<S::cReceiveUserStealth>("UserStealth"),
    Kind<S::cReceiveUserChangeEntry>("UserChangeEntry"),
    Kind<S::cReceiveUserChange>("UserChange"),
    Kind<S::cReceiveGetUserInfo>("GetUserInfo"),
    Kind<S::cReceiveSaveUserInfo>("SaveUserInfo"),
    Kind<S::cReceiveGetTutorialProgress>("GetTutorialProgress"),
    Kind<S::cReceiveSaveTutorialProgress>("SaveTutorialProgress"),
    Kind<S::cReceiveGetLoginBonusInfo>("GetLoginBonusInfo"),
    Kind<S::cReceiveLoginBonusReceive>("LoginBonusReceive"),
    Kind<S::cReceiveGetNewsInfo>("GetNewsInfo"),
    Kind<S::cReceiveSaveNewsInfo>("SaveNewsInfo"),
    Kind<S::cReceiveGetPresentInfo>("GetPresentInfo"),
    Kind<S::cReceivePresentReceive>("PresentReceive"),
    None("GetRankingInfo"),
    None(""),
    None(""),
    None(""),
    Kind<S::cReceiveGetMyPageInfo>("GetMyPageInfo"),
    With(Kind<S::cReceiveGetMasterItemData>("GetMstItems"), true, true, -1),
    None("GetMstInformations"),
    None("GetMstBanners"),
    With(Kind<S::cReceiveGetMasterLoginBonusData>("GetMstLoginBonuses", false), true, true, -1),
    None("GetMstCampaigns"),
    With(Kind<S::cReceiveGetMasterPresentData>("GetMstPresents"), true, true, -1),
    With(Kind<S::cReceiveGetMasterPresentMessageData>("GetMstPresentMessage"), true, true, -1),
    Kind<S::cReceiveGetMasterErrorCodeData>("GetMstErrorCodes"),
    Kind<S::cReceiveGetItem>("GetItem"),
    Kind<S::cReceiveGetContentPackageInfo>("GetContentPackageInfo"),
    Kind<S::cReceivePostal>("GetPostal"),
    With(None("GetWeather"), false, false, -1),
    With(None("GlobalDownloadList"), false, false, -1),  // read by the catalogue link
    None("GetMstCommons"),
    None("BehaviorLog"),
    With(None("SendPresent"), false, false, -1),
    Kind<S::cReceiveGetProfileInfo>("GetProfileInfo"),
    Kind<S::cReceiveProfileUpdate>("ProfileUpdate"),
    Kind<S::cReceiveTutorialSkip>("TutorialSkip"),
    Kind<S::cReceiveEventPresentGet>("EventPresentGet"),
    Kind<S::cReceiveCheckDirectMessage>("CheckDirectMessage"),
    Kind<S::cReceiveOpenDirectMessage>("OpenDirectMessage"),
    Kind<S::cReceiveGetBaseUrl>("getBaseUrl"),
    Kind<S::cReceiveGetInfo>("getInfo"),
    Kind<S::cReceiveDerbyOutline>("derbyOutline"),
    Kind<S::cReceiveDerbyEntryHistory>("derbyEntryHistory"),
    Kind<S::cReceivePutTutorial>("putTutorial"),
    Kind<S::cReceiveGetNews>("getNews"),
    Kind<S::cReceivePutReadNewsUpdate>("putReadNewsUpdate"),
    Kind<S::cReceiveGetNewsDetail>("getNewsDetail"),
    Kind<S::cReceiveGetFundInfoList>("getFundInfoList"),
    Kind<S::cReceiveRegistration>("registration"),
    Kind<S::cReceiveAuthentication>("authentication"),
    Kind<S::cReceiveGetRanking>("getRanking"),
    Kind<S::cReceiveGetHoldFund>("getHoldFund"),
    Kind<S::cReceiveGetRankTrend>("getRankTrend"),
    None("SendOrders"),
    None("changeOrderWithinList"),
    Kind<S::cReceiveUpdateTermsOfService>("updateTermsOfService"),
    With(Kind<S::cReceiveConsecutiveLogin>("consecutiveLogin"), true, false, 3),
};

const ApiKind kUnknown{};

}  // namespace

// `error` is written only when parsing fails, so pass it in empty. On failure the result has no
// record and its header is untouched.
template <class T>
cServerConnectManager::cConverted ReadReply(const std::string& text, std::string& error) {
  cServerConnectManager::cConverted out;
  if (text.empty()) return out;  // no record, no error: the call ends as "serror_99"
  base::JsonReadOptions options;
  options.nullAsZero = true;
  auto record = base::FromJson<T>(text, options);
  if (!record) {
    error = record.error();
    return out;
  }
  // Must come before the move below, which takes the strings out of *record.
  out.header = BuildHeader(*record);
  out.record = std::make_shared<T>(std::move(*record));
  return out;
}

// A value below 0 or from CONNECT_TYPE_COUNT up gets kUnknown, with an empty name and no reader,
// so the reference is valid for any argument.
const ApiKind& ApiKindOf(eConnectType kind) {
  const auto i = static_cast<std::int32_t>(kind);
  return i >= 0 && i < S::CONNECT_TYPE_COUNT ? kKinds[static_cast<std::size_t>(i)] : kUnknown;
}

std::string_view cServerConnectManager::ConnectTypeName(eConnectType kind) { return ApiKindOf(kind).name; }

// Upper-cases the first letter if it is a to z: prefix "cReceive" and the name "getInfo" give
// "cReceiveGetInfo". A kind without a name gives the prefix alone.
std::string cServerConnectManager::RecordName(std::string_view prefix, eConnectType kind) {
  std::string name(ConnectTypeName(kind));
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return std::string(prefix) + name;
}
