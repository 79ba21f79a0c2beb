#pragma once
// The API client: the one place through which the app talks to its back-end server.
//
//   cSystem::ServerMgr->Connect_GetInfo(Self(), uuid);   // later, in Notify of the requester:
//   ConnectFinished [kind, result, connected]  result: std::shared_ptr<cReceiveGetInfo>, or the
//       std::string "serror_<resultCode>" / "serror_99", or an empty std::any (kind switched off)
//   ConnectError / ConnectSystemError / ConnectTimeOut [kind, URL, localised popup body]
//   ServerError [kind, message, request number, code]    MasterUpdate / AppUpdate [kind, false]
//
// A request operation builds its record (new-style kinds at call time, the others when sent),
// waits until both domains are set, writes it as JSON and hands it to a call item, which reserves a
// transfer in the transfer queue and converts the reply. Every call ends in exactly one of the
// results above for its requester; finished replies are delivered at most one a frame, oldest
// first; failures at once. A multi-access server error is not forwarded: the call is retried after
// SERVER_ACCESS_TIMER seconds. The user's UUID, "inheritanceCode" and the take-over values are
// masked in every log line. Main thread, except the parts of a call item's jobs named there.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/cSingleton.h"
#include "app/server/ApiRecords.h"
#include "app/server/cConnectionManager.h"
#include "base/Json.h"
#include "engine/core/Task.h"

class cServerConnectItem;

class cServerConnectManager : public Library::DesignPattern::cSingleton<cServerConnectManager>,
                              public cServerConnectRecords {
  ZEFRA_OBJECT(cServerConnectManager)
 public:
  using cServerConnectItem = ::cServerConnectItem;

  // The 63 call kinds; 19 to 21 are reserved and carry no name.
  enum class eConnectType : std::int32_t {
    GlobalDomain = 0,
    GlobalAppVersion = 1,
    UserEntry = 2,
    UserLogin = 3,
    UserTimeout = 4,
    UserStealth = 5,
    UserChangeEntry = 6,
    UserChange = 7,
    GetUserInfo = 8,
    SaveUserInfo = 9,
    GetTutorialProgress = 10,
    SaveTutorialProgress = 11,
    GetLoginBonusInfo = 12,
    LoginBonusReceive = 13,
    GetNewsInfo = 14,
    SaveNewsInfo = 15,
    GetPresentInfo = 16,
    PresentReceive = 17,
    GetRankingInfo = 18,
    GetMyPageInfo = 22,
    GetMstItems = 23,
    GetMstInformations = 24,
    GetMstBanners = 25,
    GetMstLoginBonuses = 26,
    GetMstCampaigns = 27,
    GetMstPresents = 28,
    GetMstPresentMessage = 29,
    GetMstErrorCodes = 30,
    GetItem = 31,
    GetContentPackageInfo = 32,
    GetPostal = 33,
    GetWeather = 34,
    GlobalDownloadList = 35,
    GetMstCommons = 36,
    BehaviorLog = 37,
    SendPresent = 38,
    GetProfileInfo = 39,
    ProfileUpdate = 40,
    TutorialSkip = 41,
    EventPresentGet = 42,
    CheckDirectMessage = 43,
    OpenDirectMessage = 44,
    getBaseUrl = 45,
    getInfo = 46,
    derbyOutline = 47,
    derbyEntryHistory = 48,
    putTutorial = 49,
    getNews = 50,
    putReadNewsUpdate = 51,
    getNewsDetail = 52,
    getFundInfoList = 53,
    registration = 54,
    authentication = 55,
    getRanking = 56,
    getHoldFund = 57,
    getRankTrend = 58,
    SendOrders = 59,
    changeOrderWithinList = 60,
    updateTermsOfService = 61,
    consecutiveLogin = 62,
  };
  static constexpr int CONNECT_TYPE_COUNT = 63;
  // The kind's name ("getInfo"); "" for a reserved or unknown number.
  static std::string_view ConnectTypeName(eConnectType kind);

  enum class eUrlType : std::int32_t { Domain = 0, Resource = 1 };

  // The common reply header.
  struct cReceiveItem {
    bool Result = false;
    int Code = 0;  // 1 = success
    int Request = 0;
    std::optional<std::string> Message;
    std::optional<std::string> DebugMessage;
    std::int64_t Version = 0;
    std::optional<std::string> Time;
    int Day = -1;
    std::optional<std::string> AppVersion;
    std::int64_t ResVersion = 0;
    int resultCode = 0;
    std::optional<std::string> responseDate;
  };

  // The settings asset "Settings/ServerConnectSetting": per kind its API path and enable flag.
  class cServerConnectSetting {
   public:
    struct cInfo {
      eConnectType m_Type{};
      bool m_Connect = true;
      std::string m_Api;
      eConnectType Type() const { return m_Type; }
      bool IsPermissionConnect() const { return m_Connect; }
      const std::string& API() const { return m_Api; }
    };
    std::vector<cInfo> m_Info;
    const cInfo* GetInfo(eConnectType kind) const;
    bool IsPermissionConnect(eConnectType kind) const;           // false (and a warning) without an entry
    std::optional<std::string> GetAPI(eConnectType kind) const;  // nothing (and a warning) without one
    // Reads the asset; nothing when it is missing or malformed (logged).
    static std::optional<cServerConnectSetting> Load(std::string_view path = "Settings/ServerConnectSetting");
    // The asset's text form: lines KIND: path, or KIND: off path for a kind switched off.
    static std::optional<cServerConnectSetting> Parse(std::string_view yaml, const std::string& fileName);
  };

  struct cSendInfo {
    eConnectType Type{};
    engine::Ref<cBehaviourEx> Observer;
    engine::Ref<cServerConnectItem> Behaviour;
  };
  struct cNotifyInfo {
    cNotifyInfo(engine::Ref<cBehaviourEx> observer, Library::Common::qbzDefine::eSendType command, eConnectType type,
                std::any argument, bool isConnect)
        : Observer(std::move(observer)),
          Command(command),
          Type(type),
          Argument(std::move(argument)),
          IsConnect(isConnect) {}
    engine::Ref<cBehaviourEx> Observer;
    Library::Common::qbzDefine::eSendType Command;
    eConnectType Type;
    std::any Argument;
    bool IsConnect;
  };

  // What the client reads from the components of later folders (save data, localisation, scenes,
  // content packages, catalogue). Each is set by that component's start-up; an unset one answers
  // the neutral value named.
  struct cSavedUser {
    std::string UserId = "0";  // decimal text of the login user's id
    int OsType = 0;
    std::optional<std::string> TermId;
    std::string PreferenceUuid;  // the preference "uuid"
    int LoginUserId = 0;         // the login information's user id
  };
  enum class eSceneKind { None, Transition, Title, Other };
  struct cLinks {
    std::function<std::string(std::string_view key)> Localize;  // unset: the key
    std::function<std::int64_t()> SavedMasterVersion;           // unset: 0
    std::function<std::int64_t()> CatalogueVersion;             // unset: 0
    std::function<void(std::int64_t)> SetResourceVersion;
    std::function<void(const std::string&)> SetContentBaseURL;
    std::function<eSceneKind()> CurrentScene;                    // unset: None
    std::function<std::vector<std::string>()> LocalDirectories;  // cache and built-in folders
    // The catalogue reply (kind 35): the record in an any, or an empty any with `error` set.
    std::function<std::any(std::span<const std::uint8_t> bytes, std::string& error)> ReadCatalogue;
    std::function<cSavedUser()> SavedUser;  // unset: defaults
  };
  static inline cLinks Links;

  static constexpr float MULTI_ACCESS_TIMER_NONE = -1;
  std::optional<cServerConnectSetting> m_Setting;
  std::string m_DomainURL[2];
  std::vector<cSendInfo> m_SendItem;
  std::vector<cNotifyInfo> m_NotifyItem;
  engine::Ref<cServerConnectItem> m_LastConnectItem;
  std::uint32_t m_MultiAccessErrorCode = 0;
  float m_MultiAccessTimer = 0;
  float m_CurMultiAccessTimer = MULTI_ACCESS_TIMER_NONE;
  float m_TimeoutTime = -1;
  bool IsInitDomain = false;
  bool IsPermissionNotify = false;
  bool IsManualNotify = false;

  // ---- The road of every call ----
  void RequestConnectJson(engine::Ref<cBehaviourEx> requester, eConnectType kind, const std::string& url,
                          std::optional<std::string> json, bool interrupt, bool noTimeout, float timeout = -1);
  // The same without a body, converting the reply from MessagePack (no caller in the app).
  void RequestConnectMessagePack(engine::Ref<cBehaviourEx> requester, eConnectType kind, const std::string& url,
                                 bool interrupt, float timeout = -1);
  engine::Routine Action_WaitDomainSetting(eConnectType kind, std::function<void()> send);
  std::string GetConnectURL(eConnectType kind) const;
  void SetDomain(eUrlType slot, const std::string& url);
  const std::string& GetDomain(eUrlType slot) const { return m_DomainURL[static_cast<int>(slot)]; }
  std::optional<std::string> GetAPI(eConnectType kind) const;
  void ClearRequest();
  void RetryLastConnect();
  // Ends every failed call whose requesters are all gone (their scene was left): nobody is left to
  // show its retry popup, so it must not keep the transfer queue paused or count as in flight.
  // True when one was ended; the queue is then resumed unless a failed call with a live requester
  // remains.
  bool DropOrphanedFailures();
  bool HasLiveRequester(const cServerConnectItem* item) const;
  bool IsExceptionErrorCode(int code) const;
  int RequestCount() const;
  int NotifyCount() const { return static_cast<int>(m_NotifyItem.size()); }

  // ---- Conversion hooks handed to every call item ----
  static std::optional<std::vector<std::any>> CheckServerError(const base::JsonValue& json);
  static bool CheckMasterUpdate(const base::JsonValue& json);
  static bool SetServerDate(const base::JsonValue& json);
  // [record, header]: both empty when nothing could be read; header empty for kinds 1 and 26.
  struct cConverted {
    std::any record;
    std::optional<cReceiveItem> header;
  };
  static cConverted ConvertByJson(eConnectType kind, const std::string* text, const std::vector<std::uint8_t>* bytes);
  static cConverted ConvertByMessagePack(eConnectType kind, const std::vector<std::uint8_t>* bytes);
  // [Body, header] of a MessagePack-header record (members Result, Code, Request, Message,
  // DebugMessage, Version, Time and Body; Day when it has one, else -1). The body is a
  // std::shared_ptr of the record's body type, empty when the record has none.
  template <class T>
  static cConverted CheckServerErrorByMessagePack(const T& record);
  // Registers the JSON forms of engine value types (vectors, quaternions, colours, rectangles,
  // bounds, dates, types, engine objects as null); run once at creation.
  static void JsonMapperInitialize();
  // A value in its registered JSON form; "null" for an empty any; nothing for an unregistered type.
  static std::optional<std::string> WriteJsonValue(const std::any& value);
  // The record names of a kind: "cSend" or "cReceive" and the kind's name with its first letter
  // upper-cased ("cReceiveGetInfo"); used to name the record in conversion warnings.
  static constexpr std::string_view cSend = "cSend";
  static constexpr std::string_view cReceive = "cReceive";
  static std::string RecordName(std::string_view prefix, eConnectType kind);
  // Logs the text (secrets masked) and answers it unchanged: the wire carries plain JSON.
  static std::string Encrypt(const std::string& text);
  // Logs the reply (secrets masked) and answers it unchanged. The null-as-zero rule is applied by the
  // reader to JSON null values only, never to the letters inside strings and keys.
  static std::string Decrypt(const std::string& text);
  static std::vector<std::uint8_t> Decrypt(const std::vector<std::uint8_t>& bytes);
  static std::vector<std::uint8_t> DecryptOffline(const std::vector<std::uint8_t>& bytes) { return bytes; }
  // The text with the string values of the UUID, take-over and inheritance members masked.
  static std::string MaskSecrets(std::string_view text);
  // A known secret value masked wherever it occurs in a log line (a URL path, for example).
  static std::string MaskValue(std::string_view text, std::string_view secret);

  // ---- Domains ----
  void Connect_GlobalDomain();

  // ---- Request operations (the requester first; results arrive by Notify) ----
  using Req = engine::Ref<cBehaviourEx>;
  void Connect_GlobalAppVersion(Req requester);
  void Connect_GlobalMasterList(Req requester);
  void Connect_UserEntry(Req requester, int user_id, std::optional<std::string> nickname, int rout_flag,
                         int agreement_flag);
  void Connect_UserLogin(Req requester, std::optional<std::string> uuid);
  void Connect_UserTimeout(Req requester);
  void Connect_UserStealth(Req requester);
  void Connect_UserChangeEntry(Req requester, std::optional<std::string> id, std::optional<std::string> password);
  void Connect_UserChange(Req requester, std::optional<std::string> id, std::optional<std::string> code,
                          std::optional<std::string> pass);
  void Connect_GetUserInfo(Req requester, const std::string& user_id);
  void Connect_GetUserInfo(Req requester, int user_id);
  // From the login user's basic information: any type with the members UserId (decimal text), Name,
  // Rank, Stamina, StaminaMax, StaminaEndTime, Coin, RoutFlag, TermId, OsType, AgreementFlag and
  // ResourceForceRepair. Read when the call is sent.
  template <class UserInfo>
  void Connect_SaveUserInfo(Req requester, std::shared_ptr<const UserInfo> info);
  void Connect_SaveUserInfo(Req requester, int id, const cUserUpdateInfo& data);
  void Connect_GetTutorialProgress(Req requester, int id);
  void Connect_SaveTutorialProgress(Req requester, int id, int progress);
  void Connect_GetLoginBonusInfo(Req requester, int id);
  void Connect_LoginBonusReceive(Req requester, int id, int bonus_id, int bonus_type);
  void Connect_GetNewsInfo(Req requester, int id, int os);
  void Connect_SendSaveNewsInfo(Req requester, int id, std::vector<std::int32_t> news_ids);
  void Connect_GetPresentInfo(Req requester, int id, int receive_flag);
  void Connect_PresentReceive(Req requester, int id, std::vector<std::int32_t> present_ids);
  void Connect_GetMstItems(Req requester);
  void Connect_GetMstLoginBonuses(Req requester);
  void Connect_GetMstPresents(Req requester);
  void Connect_GetMstPresentMessage(Req requester);
  void Connect_GetUserItem(Req requester, int id);
  void Connect_GetContentPackageInfo(Req requester, int id);
  void Connect_GetPostal(Req requester, const std::string& zipcode);
  void Connect_GetWeather(Req requester, const std::string& city);
  void Connect_GetContentPackageDownload(Req requester);
  void Connect_SetBehaviorLog(Req requester, int user_id, std::vector<cSendGetBehaviorLog> list);
  void Connect_SendPresent(Req requester, int present_group_id, int present_message_id);
  void Connect_GetProfileInfo(Req requester, int id);
  void Connect_ProfileUpdate(Req requester, int id, std::optional<std::string> name, int avatar_head, int avatar_face,
                             int gender, int age, int location, std::optional<std::string> profile_comment);
  void Connect_TutorialSkip(Req requester, int id);
  void Connect_CheckDirectMessage(Req requester, int user_id);
  void Connect_OpenDirectMessage(Req requester, int user_id, int dm_id);
  void Connect_GetBaseUrl(Req requester);
  void Connect_GetInfo(Req requester, const std::string& uuid);
  void Connect_DerbyOutline(Req requester, const std::string& uuid);
  void Connect_DerbyEntryHistory(Req requester, const std::string& uuid, int userId);
  void Connect_PutTutorial(Req requester, const std::string& uuid, std::optional<std::string> user_name, int age,
                           int gender);
  void Connect_GetNews(Req requester, const std::string& uuid);
  void Connect_GetNewsDetail(Req requester, const std::string& uuid, int newsId);
  void Connect_GetFundInfoList(Req requester, const std::string& uuid);
  void Connect_Registration(Req requester);
  void Connect_Authentication(Req requester, const std::string& uuid);
  void Connect_GetRanking(Req requester, const std::string& uuid, std::int64_t derbyId, int page);
  void Connect_GetHoldFund(Req requester, const std::string& uuid);
  void Connect_GetRankTrend(Req requester, const std::string& uuid, int userId, std::int64_t derbyId, int page);
  void Connect_UpdateTermsOfService(Req requester, const std::string& uuid, int TermsOfService);
  void Connect_ConsecutiveLogin(Req requester, const std::string& uuid);

  bool Notify(engine::Ref<cBehaviourEx> subject) override;

  // Writes a request record as the wire's JSON.
  template <class T>
  static std::string WriteRecord(const T& record) {
    return base::ToJson(record);
  }

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  // The one road of every request operation: `body` gives the JSON text (nothing: GET) and
  // `suffix` the values appended to the kind's URL, both evaluated when the call is sent.
  void Issue(Req requester, eConnectType kind, std::function<std::optional<std::string>()> body,
             std::function<std::string()> suffix);
  static cSavedUser SavedUser();

 public:
  // Decimal text as an int32; 0 for absent or malformed text, clamped at the int32 limits.
  static std::int32_t ToInt32(const std::optional<std::string>& text);

 private:
  static std::string Localize(std::string_view key);
  void Forward(engine::Ref<cServerConnectItem> item, Library::Common::qbzDefine::eSendType command,
               std::shared_ptr<std::vector<std::any>> arguments);
};

// One API call: a component on a child object "ConnectItem" of the client.
class cServerConnectItem : public cBehaviourEx {
  ZEFRA_OBJECT(cServerConnectItem)
 public:
  using eConnectType = cServerConnectManager::eConnectType;
  using Converter = std::function<cServerConnectManager::cConverted(eConnectType, const std::string*,
                                                                    const std::vector<std::uint8_t>*)>;
  // The pre-checks on the parsed reply: an error answer stops the call as "serror_" + its third
  // element; a master-update answer stops it as MasterUpdate; the date hook takes the server time.
  using ErrorCheck = std::function<std::optional<std::vector<std::any>>(const base::JsonValue&)>;
  using JsonCheck = std::function<bool(const base::JsonValue&)>;
  struct cHooks {
    ErrorCheck CheckServerError;
    JsonCheck CheckMasterUpdate;
    JsonCheck SetServerDate;
    Converter Convert;
  };
  std::string m_Url;
  ErrorCheck m_CheckServerError;
  JsonCheck m_CheckMasterUpdate;
  JsonCheck m_SetServerDate;
  Converter m_Convert;
  eConnectType m_Type{};
  std::optional<std::vector<std::uint8_t>> m_SendData;  // nothing: GET
  bool m_ConnectionFinished = false;
  bool m_FailedConnect = false;
  float m_Timeout = -1;
  bool IsConnect = false;
  bool m_Interrupt = true;
  const std::string& URL() const { return m_Url; }

  // The sending job (a task of the job scheduler).
  static engine::Task Action_Connect(engine::Ref<cServerConnectItem> self, engine::Ref<cBehaviourEx> observer,
                                     eConnectType kind, std::optional<std::vector<std::uint8_t>> body, std::string url,
                                     float timeout, cHooks hooks, bool isConnect, bool interrupt);
  void Connect(bool interrupt);
  void RetryConnect();
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 protected:
  void OnFrame() override;

 private:
  // The hooks are copies taken on the main thread, so the worker part never reads the item.
  static engine::Task Action_Convert(engine::Ref<cServerConnectItem> self, eConnectType kind, std::string text,
                                     std::vector<std::uint8_t> bytes, ErrorCheck checkServerError,
                                     JsonCheck checkMasterUpdate, JsonCheck setServerDate);
  // Queues `command` with `arguments` and sends it to the client.
  void Report(Library::Common::qbzDefine::eSendType command, std::vector<std::any> arguments);
  void Finish(const cServerConnectManager::cConverted& converted);
};

template <class T>
cServerConnectManager::cConverted cServerConnectManager::CheckServerErrorByMessagePack(const T& record) {
  cConverted out;
  out.header = cReceiveItem{};
  cReceiveItem& h = *out.header;
  h.Code = static_cast<int>(record.Code);
  h.Result = h.Code == 1;
  h.Request = static_cast<int>(record.Request);
  h.Message = record.Message;
  h.DebugMessage = record.DebugMessage;
  h.Version = static_cast<std::int64_t>(record.Version);
  h.Time = record.Time;
  if constexpr (requires { record.Day; }) h.Day = static_cast<int>(record.Day);
  if (record.Body) out.record = std::make_shared<std::remove_cvref_t<decltype(*record.Body)>>(*record.Body);
  return out;
}

template <class UserInfo>
void cServerConnectManager::Connect_SaveUserInfo(Req requester, std::shared_ptr<const UserInfo> info) {
  Issue(std::move(requester), eConnectType::SaveUserInfo,
        [info]() -> std::optional<std::string> {
          cSendSaveUserInfo record;
          cUserUpdateInfo data;
          if (info) {
            record.user_id = ToInt32(info->UserId);
            data.nickname = info->Name;
            data.user_rank = info->Rank;
            data.stamina = info->Stamina;
            data.stamina_max = info->StaminaMax;
            data.stamina_end_time = info->StaminaEndTime;
            data.coin = info->Coin;
            data.rout_flag = info->RoutFlag;
            data.term_id = info->TermId;
            data.os_type = info->OsType;
            data.agreement_flag = info->AgreementFlag;
            data.resource_force_repair = info->ResourceForceRepair;
          }
          record.user_data = data;
          return WriteRecord(record);
        },
        {});
}
