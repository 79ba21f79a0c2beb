// The request operations: each names its kind, how its body is built and what its URL carries, and
// hands both to the one road (Issue). New-style bodies (and kinds 38, 43, 44) are built when the
// operation is called, so that their requestDate is the last response date known then; the other
// bodies and the URL values from the saved user data are built when the call is sent.
#include "app/frame/CVal.h"
#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/server/ApiKinds.h"
#include "app/server/cServerConnectManager.h"
#include "base/Url.h"

using eConnectType = cServerConnectManager::eConnectType;
using Req = cServerConnectManager::Req;
using Body = std::function<std::optional<std::string>()>;

namespace {

// A body built now.
template <class T>
Body Now(const T& record) {
  // The record becomes text here, outside the lambda, so whatever changes while the call waits no
  // longer reaches the body.
  std::string json = cServerConnectManager::WriteRecord(record);
  return [json] { return std::optional<std::string>(json); };
}
// A body built when sent.
template <class F>
Body Later(F build) {
  // build runs each time the body is asked for, which Issue does just before it hands the request
  // on. It must therefore own what it uses: the callers capture by value, since their parameters
  // are gone by then.
  return [build] { return std::optional<std::string>(cServerConnectManager::WriteRecord(build())); };
}
// Stands for no body at all, which is different from an empty text or an empty record.
const Body kGet = [] { return std::optional<std::string>(); };

// Fixes the suffix when the operation is called. An operation whose suffix depends on the saved
// user passes its own lambda to Issue instead.
std::function<std::string()> Append(std::string text) {
  return [text] { return text; };
}
// A text from outside (a user id as text, a postal code, a city) appended to a URL as one path
// segment: encoded, so that it cannot reach another resource or add a query.
std::function<std::string()> AppendSegment(const std::string& text) {
  // A text such as "a/b?c" becomes "a%2Fb%3Fc" and so stays one segment.
  return Append(base::PercentEncodePathSegment(text));
}

// Has to be read as an argument of Now to give the date known at the call; inside a Later lambda
// it would be read at sending.
std::optional<std::string> RequestDate() { return cSystem::m_nowtime; }

}  // namespace

// Nothing is put together here: the lambda handed to Action_WaitDomainSetting works out the URL,
// the suffix and the body when it is run. It captures everything by value because Issue has
// returned by then. An empty suffix adds nothing to the URL, and an empty body function counts as
// no body.
void cServerConnectManager::Issue(Req requester, eConnectType kind, Body body, std::function<std::string()> suffix) {
  engine::Ref<cServerConnectManager> self(this);
  StartRoutine(Action_WaitDomainSetting(kind, [self, requester, kind, body, suffix] {
    // The manager may be gone when the wait ends. The request is then dropped, and the requester
    // is not told.
    if (!self) return;
    const ApiKind& info = ApiKindOf(kind);
    // The catalogue is the one kind that does not use GetConnectURL: its address is m_UrlResource,
    // the platform name and "/manifest.bytes". No slash is put between the first two, so
    // m_UrlResource has to end with one. A suffix given for this kind is ignored.
    std::string url = kind == eConnectType::GlobalDownloadList
                          ? cSystem::m_UrlResource + std::string(APPLICATION::platform()) + "/manifest.bytes"
                          : self->GetConnectURL(kind) + (suffix ? suffix() : std::string());
    // suffix and body are called in this lambda, so Later bodies see the saved user data as it is
    // now, not as it was when the operation was called. The interrupt and timeout settings come
    // from the kind's table entry, so no operation sets them itself.
    self->RequestConnectJson(requester, kind, url, body ? body() : std::nullopt, info.interrupt, info.noTimeout,
                             info.timeout);
  }));
}

// ---- Old style ----

void cServerConnectManager::Connect_GlobalAppVersion(Req r) {
  Issue(r, eConnectType::GlobalAppVersion, kGet, Append("0"));
}

void cServerConnectManager::Connect_GlobalMasterList(Req r) {
  // A lambda and not Append, so that the saved user id is read when the URL is made. An id saved
  // during the wait is the one that gets sent.
  Issue(r, eConnectType::GlobalAppVersion, kGet, [] { return std::to_string(ToInt32(SavedUser().UserId)); });
}

void cServerConnectManager::Connect_UserEntry(Req r, int user_id, std::optional<std::string> nickname, int rout_flag,
                                              int agreement_flag) {
  // The record is filled by position, so the arguments must follow the order of its members.
  // Swapping user_id, rout_flag or agreement_flag would still compile.
  Issue(r, eConnectType::UserEntry, Later([=] { return cSendUserEntry{user_id, nickname, rout_flag, agreement_flag}; }),
        {});
}

void cServerConnectManager::Connect_UserLogin(Req r, std::optional<std::string> uuid) {
  Issue(r, eConnectType::UserLogin,
        Later([=] { return cSendUserLogin{uuid, static_cast<std::int32_t>(ToVal::OS(APPLICATION::platform()))}; }), {});
}

void cServerConnectManager::Connect_UserTimeout(Req r) {
  // A record with nothing filled in is still written and sent as a body, unlike kGet.
  Issue(r, eConnectType::UserTimeout, Later([] { return cSendUserTimeout{}; }), {});
}

void cServerConnectManager::Connect_UserStealth(Req r) {
  Issue(r, eConnectType::UserStealth, Later([] { return cSendUserStealth{}; }), {});
}

void cServerConnectManager::Connect_UserChangeEntry(Req r, std::optional<std::string> id,
                                                    std::optional<std::string> password) {
  // The user id and OS type come from the saved data at sending, the id and password from the
  // caller. SavedUser is read once, so both saved values belong to the same state.
  Issue(r, eConnectType::UserChangeEntry, Later([=] {
          const cSavedUser saved = SavedUser();
          return cSendUserChangeEntry{ToInt32(saved.UserId), id, password, saved.OsType};
        }),
        {});
}

void cServerConnectManager::Connect_UserChange(Req r, std::optional<std::string>, std::optional<std::string> code,
                                               std::optional<std::string> pass) {
  // One copy of the saved user supplies four of the fields; only code and pass come from the
  // caller.
  Issue(r, eConnectType::UserChange, Later([=] {
          const cSavedUser saved = SavedUser();
          return cSendUserChange{ToInt32(saved.UserId), code, pass, saved.TermId, saved.PreferenceUuid, saved.OsType};
        }),
        {});
}

void cServerConnectManager::Connect_GetUserInfo(Req r, const std::string& user_id) {
  Issue(r, eConnectType::GetUserInfo, kGet, AppendSegment(user_id));
}
// The decimal text of an int holds only digits and perhaps a minus sign, so unlike the text form
// above it needs no encoding.
void cServerConnectManager::Connect_GetUserInfo(Req r, int user_id) {
  Issue(r, eConnectType::GetUserInfo, kGet, Append(std::to_string(user_id)));
}

void cServerConnectManager::Connect_SaveUserInfo(Req r, int id, const cUserUpdateInfo& data) {
  // data arrives by reference, but [=] copies the object itself, so the caller may change or
  // destroy its own once this returns.
  Issue(r, eConnectType::SaveUserInfo, Later([=] { return cSendSaveUserInfo{id, data}; }), {});
}

void cServerConnectManager::Connect_GetTutorialProgress(Req r, int id) {
  Issue(r, eConnectType::GetTutorialProgress, kGet, Append(std::to_string(id)));
}

void cServerConnectManager::Connect_SaveTutorialProgress(Req r, int id, int progress) {
  Issue(r, eConnectType::SaveTutorialProgress, Later([=] { return cSendSaveTutorialProgress{id, progress}; }), {});
}

void cServerConnectManager::Connect_GetLoginBonusInfo(Req r, int id) {
  Issue(r, eConnectType::GetLoginBonusInfo, kGet, Append(std::to_string(id)));
}

void cServerConnectManager::Connect_LoginBonusReceive(Req r, int id, int bonus_id, int bonus_type) {
  Issue(r, eConnectType::LoginBonusReceive, Later([=] { return cSendLoginBonusReceive{id, bonus_id, bonus_type}; }),
        {});
}

void cServerConnectManager::Connect_GetNewsInfo(Req r, int id, int) {
  Issue(r, eConnectType::GetNewsInfo, kGet, Append(std::to_string(id)));
}

void cServerConnectManager::Connect_SendSaveNewsInfo(Req r, int id, std::vector<std::int32_t> ids) {
  // The count is taken from the lambda's own copy of the list, so the two agree: three ids are
  // sent with a count of 3, an empty list with 0.
  Issue(r, eConnectType::SaveNewsInfo,
        Later([=] { return cSendSaveNewsInfo{id, static_cast<std::int32_t>(ids.size()), ids}; }), {});
}

void cServerConnectManager::Connect_GetPresentInfo(Req r, int id, int receive_flag) {
  // For user 12, flag 0 gives "12/0", flag 1 gives "12/1" and flag 2 gives "12" with no second
  // segment.
  std::string suffix = std::to_string(id);
  if (receive_flag == 0 || receive_flag == 1)
    suffix += "/" + std::to_string(receive_flag);
  else if (receive_flag != 2)
    return;  // any other flag sends nothing and reports nothing
  Issue(r, eConnectType::GetPresentInfo, kGet, Append(suffix));
}

void cServerConnectManager::Connect_PresentReceive(Req r, int id, std::vector<std::int32_t> ids) {
  // Count and list are paired as in Connect_SendSaveNewsInfo; keep the count derived from ids and
  // not passed in separately.
  Issue(r, eConnectType::PresentReceive,
        Later([=] { return cSendPresentReceive{id, static_cast<std::int32_t>(ids.size()), ids}; }), {});
}

// The four master-data requests pass neither a suffix nor a body, so their URL is just what
// GetConnectURL gives for the kind.
void cServerConnectManager::Connect_GetMstItems(Req r) { Issue(r, eConnectType::GetMstItems, kGet, {}); }
void cServerConnectManager::Connect_GetMstLoginBonuses(Req r) { Issue(r, eConnectType::GetMstLoginBonuses, kGet, {}); }
void cServerConnectManager::Connect_GetMstPresents(Req r) { Issue(r, eConnectType::GetMstPresents, kGet, {}); }
void cServerConnectManager::Connect_GetMstPresentMessage(Req r) {
  Issue(r, eConnectType::GetMstPresentMessage, kGet, {});
}

void cServerConnectManager::Connect_GetUserItem(Req r, int id) {
  Issue(r, eConnectType::GetItem, kGet, Append(std::to_string(id)));
}

void cServerConnectManager::Connect_GetContentPackageInfo(Req r, int id) {
  // The user id is fixed at the call, the OS type is read at sending. The record only holds the
  // two values for the URL and is not written as a body: user 12 with OS type 2 gives "12/2".
  Issue(r, eConnectType::GetContentPackageInfo, kGet, [id] {
    const cSendGetContentPackageInfo values{id, SavedUser().OsType};
    return std::to_string(values.user_id) + "/" + std::to_string(values.os_type);
  });
}

void cServerConnectManager::Connect_GetPostal(Req r, const std::string& zipcode) {
  // The postal code travels twice, as it came in the record and encoded in the path. Only the path
  // needs the encoding; the record writer deals with the body.
  Issue(r, eConnectType::GetPostal, Later([=] { return cSendPostal{zipcode}; }), AppendSegment(zipcode));
  // Logged as soon as Issue returns, so it does not show that an answer has come.
  Debug::Log("通信した");
}

void cServerConnectManager::Connect_GetWeather(Req r, const std::string& city) {
  // As with the postal code, the body holds the plain city and the path the encoded one.
  Issue(r, eConnectType::GetWeather, Later([=] { return cSendWeather{city}; }), AppendSegment(city));
}

void cServerConnectManager::Connect_GetContentPackageDownload(Req r) {
  // This kind takes the catalogue branch in Issue.
  Issue(r, eConnectType::GlobalDownloadList, kGet, {});
}

void cServerConnectManager::Connect_SetBehaviorLog(Req r, int user_id, std::vector<cSendGetBehaviorLog> list) {
  Issue(r, eConnectType::BehaviorLog, Later([=] { return cSendBehaviorLog{user_id, list}; }), {});
}

void cServerConnectManager::Connect_SendPresent(Req r, int present_group_id, int present_message_id) {
  // Now reads LoginUserId at the call, so the present goes out under the user logged in at that
  // moment even if the saved data changes during the wait.
  Issue(r, eConnectType::SendPresent,
        Now(cSendPresentInfo{SavedUser().LoginUserId, present_group_id, present_message_id}), {});
}

void cServerConnectManager::Connect_GetProfileInfo(Req r, int id) {
  Issue(r, eConnectType::GetProfileInfo, kGet, Append(std::to_string(id)));
}

void cServerConnectManager::Connect_ProfileUpdate(Req r, int id, std::optional<std::string> name, int avatar_head,
                                                  int avatar_face, int gender, int age, int location,
                                                  std::optional<std::string> profile_comment) {
  // Five ints stand in a row here, from avatar_head to location, and the record takes them by
  // position. A changed order compiles without an error and sends values under the wrong names.
  Issue(r, eConnectType::ProfileUpdate, Later([=] {
          return cSendProfileUpdate{id, name, avatar_head, avatar_face, gender, age, location, profile_comment};
        }),
        {});
}

void cServerConnectManager::Connect_TutorialSkip(Req r, int id) {
  Issue(r, eConnectType::TutorialSkip, Later([=] { return cSendTutorialSkip{id}; }), {});
}

void cServerConnectManager::Connect_CheckDirectMessage(Req r, int user_id) {
  Issue(r, eConnectType::CheckDirectMessage, Now(cSendCheckDirectMessage{user_id}), {});
}

void cServerConnectManager::Connect_OpenDirectMessage(Req r, int user_id, int dm_id) {
  Issue(r, eConnectType::OpenDirectMessage, Now(cSendOpenDirectMessage{user_id, dm_id}), {});
}

// ---- New style ----

void cServerConnectManager::Connect_GetBaseUrl(Req r) { Issue(r, eConnectType::getBaseUrl, kGet, {}); }

void cServerConnectManager::Connect_GetInfo(Req r, const std::string& uuid) {
  // cSendAuthentication serves each new-style operation that sends only a uuid and the date, among
  // them getNews, getHoldFund and consecutiveLogin. A member added to it would appear in all of
  // those bodies.
  Issue(r, eConnectType::getInfo, Now(cSendAuthentication{uuid, RequestDate()}), {});
}
void cServerConnectManager::Connect_DerbyOutline(Req r, const std::string& uuid) {
  Issue(r, eConnectType::derbyOutline, Now(cSendAuthentication{uuid, RequestDate()}), {});
}
void cServerConnectManager::Connect_DerbyEntryHistory(Req r, const std::string& uuid, int userId) {
  Issue(r, eConnectType::derbyEntryHistory, Now(cSendDerbyEntryHistory{uuid, userId, RequestDate()}), {});
}
void cServerConnectManager::Connect_PutTutorial(Req r, const std::string& uuid, std::optional<std::string> user_name,
                                                int age, int gender) {
  Issue(r, eConnectType::putTutorial, Now(cSendPutTutorial{uuid, user_name, age, gender, RequestDate()}), {});
}
void cServerConnectManager::Connect_GetNews(Req r, const std::string& uuid) {
  Issue(r, eConnectType::getNews, Now(cSendAuthentication{uuid, RequestDate()}), {});
}
void cServerConnectManager::Connect_GetNewsDetail(Req r, const std::string& uuid, int newsId) {
  Issue(r, eConnectType::getNewsDetail, Now(cSendGetNewsDetail{uuid, newsId, RequestDate()}), {});
}
void cServerConnectManager::Connect_GetFundInfoList(Req r, const std::string& uuid) {
  Issue(r, eConnectType::getFundInfoList, Now(cSendAuthentication{uuid, RequestDate()}), {});
}
void cServerConnectManager::Connect_Registration(Req r) {
  // The one new-style body that carries no uuid, just the date.
  Issue(r, eConnectType::registration, Now(cSendRequestDate{RequestDate()}), {});
}
void cServerConnectManager::Connect_Authentication(Req r, const std::string& uuid) {
  Issue(r, eConnectType::authentication, Now(cSendAuthentication{uuid, RequestDate()}), {});
}
void cServerConnectManager::Connect_GetRanking(Req r, const std::string& uuid, std::int64_t derbyId, int) {
  // The nullopt holds the third member's place, so that the date lands in the fourth.
  Issue(r, eConnectType::getRanking, Now(cSendGetRanking{uuid, derbyId, std::nullopt, RequestDate()}), {});
}
void cServerConnectManager::Connect_GetHoldFund(Req r, const std::string& uuid) {
  Issue(r, eConnectType::getHoldFund, Now(cSendAuthentication{uuid, RequestDate()}), {});
}
void cServerConnectManager::Connect_GetRankTrend(Req r, const std::string& uuid, int userId, std::int64_t derbyId,
                                                 int page) {
  // The user id goes into the URL, while the derby id and page go into the body. Both parts are
  // fixed at the call.
  Issue(r, eConnectType::getRankTrend, Now(cSendGetRankTrend{uuid, derbyId, page, RequestDate()}),
        Append(std::to_string(userId)));
}
void cServerConnectManager::Connect_UpdateTermsOfService(Req r, const std::string& uuid, int terms) {
  Issue(r, eConnectType::updateTermsOfService, Now(cSendUpdateTermsOfService{uuid, terms, RequestDate()}), {});
}
void cServerConnectManager::Connect_ConsecutiveLogin(Req r, const std::string& uuid) {
  Issue(r, eConnectType::consecutiveLogin, Now(cSendAuthentication{uuid, RequestDate()}), {});
}
