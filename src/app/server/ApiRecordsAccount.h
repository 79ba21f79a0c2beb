/*
 * Declares the JSON forms of the account calls as plain value records, with no logic of their own.
 * New-style replies wrap a body type in cNewStyleReply, while old-style replies derive from a
 * shared header and add their own members. The reply types are named in the table of call kinds,
 * whose reader fills them and takes the call's status from their members by name. Member names and
 * types are therefore a contract both with the server and with that reader. The macro at the end
 * of a record lists what travels, so a member missing from it is not read or written.
 */
#pragma once
// API records of the account: registration, authentication, server information, resource base,
// terms, tutorial end and consecutive login (new style: "uuid" first, "requestDate" last; replies
// "resultData" and "resultCode"), and the old-style login, entry, take-over and user information.
#include "app/server/ApiRecordsHeader.h"

namespace api {

// ---- New style ----

struct cSendRequestDate {
  // An unset date goes out as null, so the sender must fill it in.
  Str requestDate;
  ZEFRA_RECORD(cSendRequestDate, requestDate)
};

struct cSendAuthentication {
  Str uuid;
  Str requestDate;
  ZEFRA_RECORD(cSendAuthentication, uuid, requestDate)
};

struct cSendUpdateTermsOfService {
  Str uuid;
  std::int32_t termsOfService = 0;
  Str requestDate;
  ZEFRA_RECORD(cSendUpdateTermsOfService, uuid, termsOfService, requestDate)
};

struct cSendPutTutorial {
  Str uuid;
  Str userName;
  // Plain numbers have no absent form: an age or gender that was never set goes out as 0, not as
  // null. Note the order too, age before gender here but gender before age in cAuthenticationData;
  // both are int32, so a mix-up compiles.
  std::int32_t age = 0;
  std::int32_t gender = 0;
  Str requestDate;
  ZEFRA_RECORD(cSendPutTutorial, uuid, userName, age, gender, requestDate)
};

// A new-style reply: its body and the result code (0 = success).
template <class Body>
struct cNewStyleReply {
  using cResultData = Body;
  // Independent of resultCode, so test it before use even when the code is 0.
  Opt<Body> resultData;
  // BuildHeader finds this member by its name and its int32 type. A value of 5 turns the common
  // header's Result to false; under another name or type it would be passed over and each reply
  // would count as a success.
  std::int32_t resultCode = 0;
  ZEFRA_RECORD(cNewStyleReply, resultData, resultCode)
};

struct cRegistrationData {
  std::int32_t userId = 0;
  Str uuid;
  std::int32_t userStatus = 0;
  Str responseDate;
  ZEFRA_RECORD(cRegistrationData, userId, uuid, userStatus, responseDate)
};
using cReceiveRegistration = cNewStyleReply<cRegistrationData>;

// Arrives only inside cNewStyleReply, so its values are reached through resultData, and each
// string has to be tested on its own as well.
struct cAuthenticationData {
  Str userName;
  std::int32_t gender = 0;
  std::int32_t age = 0;
  std::int32_t userStatus = 0;
  Str contactId;
  Str inheritanceCode;  // take-over code: masked in logs
  Str responseDate;
  ZEFRA_RECORD(cAuthenticationData, userName, gender, age, userStatus, contactId, inheritanceCode, responseDate)
};
using cReceiveAuthentication = cNewStyleReply<cAuthenticationData>;

struct cGetBaseUrlData {
  Str baseUrl;
  Str responseDate;
  ZEFRA_RECORD(cGetBaseUrlData, baseUrl, responseDate)
};
using cReceiveGetBaseUrl = cNewStyleReply<cGetBaseUrlData>;

struct cGetInfoData {
  std::int32_t maintenanceStatus = 0;
  Str appVersion;
  // Text here, whereas cAppInfo::ResourceVersion is an int64, so one must be converted before the
  // two are compared.
  Str resourceVersion;
  std::int32_t termsOfService = 0;
  Str nowDateTime;
  Str userName;
  std::int32_t totalLogin = 0;
  std::int32_t zefraPoint = 0;
  std::int32_t newArrivalNews = 0;
  Str maintenanceTime;
  Str responseDate;
  ZEFRA_RECORD(cGetInfoData, maintenanceStatus, appVersion, resourceVersion, termsOfService, nowDateTime, userName,
               totalLogin, zefraPoint, newArrivalNews, maintenanceTime, responseDate)
};
using cReceiveGetInfo = cNewStyleReply<cGetInfoData>;

// The body of replies that carry only the response date.
struct cResponseDateData {
  Str responseDate;
  ZEFRA_RECORD(cResponseDateData, responseDate)
};
// Distinct types, so that a requester can tell the replies apart by type.
struct cUpdateTermsOfServiceData : cResponseDateData {};
// Has no record macro of its own and travels through the one it inherits. A member added here
// would need its own derived record macro to be read.
struct cPutTutorialData : cResponseDateData {};
using cReceiveUpdateTermsOfService = cNewStyleReply<cUpdateTermsOfServiceData>;
using cReceivePutTutorial = cNewStyleReply<cPutTutorialData>;

struct cConsecutiveLoginData {
  Str getPresent;
  std::int32_t consecutiveLogin = 0;
  std::int32_t todayLoginFlag = 0;
  // Absent and empty are two states: test the optional first, then the size, before indexing by a
  // day count.
  Arr<std::int32_t> consecutiveLoginPointList;
  Str responseDate;
  ZEFRA_RECORD(cConsecutiveLoginData, getPresent, consecutiveLogin, todayLoginFlag, consecutiveLoginPointList,
               responseDate)
};
using cReceiveConsecutiveLogin = cNewStyleReply<cConsecutiveLoginData>;

// ---- Old style (platform codes of AVal::OS) ----

struct cSendUserLogin {
  Str uuid;
  std::int32_t os_type = 0;
  ZEFRA_RECORD(cSendUserLogin, uuid, os_type)
};
// The inherited `code` and `result` start at 0, which BuildHeader reads as a failure. A reply
// built by hand, for a test say, needs code = 1 to count as a success.
struct cReceiveUserLogin : cOldHeader {
  std::int32_t user_id = 0, user_state = 0, read_flag = 0, progress_num = 0, notice_id = 0;
  Str notice;
  Str env;
  ZEFRA_RECORD_DERIVED(cReceiveUserLogin, cOldHeader, user_id, user_state, read_flag, progress_num, notice_id, notice,
                       env)
};

struct cSendUserEntry {
  std::int32_t user_id = 0;
  Str nickname;
  std::int32_t rout_flag = 0;  // 2 on iOS, 1 elsewhere
  std::int32_t agreement_flag = 0;
  ZEFRA_RECORD(cSendUserEntry, user_id, nickname, rout_flag, agreement_flag)
};
struct cReceiveUserEntry : cOldHeader {
  Str nickname;
  std::int32_t avatar_head = 0, avatar_face = 0;
  ZEFRA_RECORD_DERIVED(cReceiveUserEntry, cOldHeader, nickname, avatar_head, avatar_face)
};

struct cSendUserTimeout {
  // Text here and in cSendUserStealth, but a number in the other requests of this file: user 42
  // travels as "42" here and as 42 in cSendUserEntry.
  Str user_id;
  ZEFRA_RECORD(cSendUserTimeout, user_id)
};
// Adds nothing to the header, yet is a type of its own, so the reader's template and its callers
// can tell it from other header-only replies.
struct cReceiveUserTimeout : cOldHeader {};

struct cSendUserStealth {
  Str user_id;
  Str uuid;
  ZEFRA_RECORD(cSendUserStealth, user_id, uuid)
};
struct cReceiveUserStealth : cOldHeader {
  std::int32_t user_state = 0, read_flag = 0;
  ZEFRA_RECORD_DERIVED(cReceiveUserStealth, cOldHeader, user_state, read_flag)
};

struct cSendUserChangeEntry {
  std::int32_t user_id = 0;
  Str uuid;
  Str takeover_password;
  std::int32_t os_type = 0;
  ZEFRA_RECORD(cSendUserChangeEntry, user_id, uuid, takeover_password, os_type)
};
struct cReceiveUserChangeEntry : cOldHeader {
  // Comes back for the password sent in cSendUserChangeEntry; cSendUserChange has fields for both.
  // The expiry is kept as the server's text and is not parsed here.
  Str takeover_code;
  Str expiration_date;
  ZEFRA_RECORD_DERIVED(cReceiveUserChangeEntry, cOldHeader, takeover_code, expiration_date)
};

struct cSendUserChange {
  std::int32_t user_id = 0;
  Str takeover_code;
  Str takeover_password;
  Str term_id;
  Str uuid;
  std::int32_t os_type = 0;
  ZEFRA_RECORD(cSendUserChange, user_id, takeover_code, takeover_password, term_id, uuid, os_type)
};
struct cReceiveUserChange : cOldHeader {
  std::int32_t user_id = 0;
  ZEFRA_RECORD_DERIVED(cReceiveUserChange, cOldHeader, user_id)
};

// The user as the server reports it. cUserUpdateInfo is close but not the same: it lacks user_id,
// takeover_code, storage_max, rank_type and friend_point and adds three mileage values, so copy
// between them member by member.
struct cUserInfo {
  std::int32_t user_id = 0;
  Str nickname;
  std::int32_t user_rank = 0, avatar_head = 0, avatar_face = 0, stamina = 0, stamina_max = 0;
  Str stamina_end_time;
  std::int32_t deck_id = 0, friend_num = 0, friend_max_num = 0, coin = 0, rout_flag = 0;
  Str term_id;
  std::int32_t os_type = 0;
  Str takeover_code;
  std::int32_t storage_max = 0, master_title_id = 0, agreement_flag = 0, rank_type = 0, friend_point = 0,
               resource_force_repair = 0;
  // A new member has to be declared above and also listed here, at its place in the wire order.
  ZEFRA_RECORD(cUserInfo, user_id, nickname, user_rank, avatar_head, avatar_face, stamina, stamina_max,
               stamina_end_time, deck_id, friend_num, friend_max_num, coin, rout_flag, term_id, os_type, takeover_code,
               storage_max, master_title_id, agreement_flag, rank_type, friend_point, resource_force_repair)
};
struct cReceiveGetUserInfo : cOldHeader {
  Opt<cUserInfo> user_data;
  ZEFRA_RECORD_DERIVED(cReceiveGetUserInfo, cOldHeader, user_data)
};

struct cUserUpdateInfo {
  Str nickname;
  // A number left unset is sent as 0 and looks just like a real 0, so fill in stamina, coin and
  // the rest from known data before sending.
  std::int32_t user_rank = 0, avatar_head = 0, avatar_face = 0, mileage = 0, next_mileage = 0, prev_mileage = 0,
               stamina = 0, stamina_max = 0;
  Str stamina_end_time;
  std::int32_t deck_id = 0, friend_num = 0, friend_max_num = 0, coin = 0, rout_flag = 0;
  Str term_id;
  std::int32_t os_type = 0, master_title_id = 0, agreement_flag = 0, resource_force_repair = 0;
  ZEFRA_RECORD(cUserUpdateInfo, nickname, user_rank, avatar_head, avatar_face, mileage, next_mileage, prev_mileage,
               stamina, stamina_max, stamina_end_time, deck_id, friend_num, friend_max_num, coin, rout_flag, term_id,
               os_type, master_title_id, agreement_flag, resource_force_repair)
};
struct cSendSaveUserInfo {
  // The user is named here, outside the nested record, because cUserUpdateInfo has no id.
  std::int32_t user_id = 0;
  Opt<cUserUpdateInfo> user_data;
  ZEFRA_RECORD(cSendSaveUserInfo, user_id, user_data)
};
// Built on the shorter header, without current_time and day_type, so BuildHeader leaves Time unset
// and sets Day to -1 for this reply.
struct cReceiveSaveUserInfo : cOldHeaderToMessage {};

}  // namespace api
