// One API call: reserving the transfer, the reply's pre-checks and conversion, the version checks.
#include <charconv>

#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/server/ApiKinds.h"
#include "app/server/cServerConnectManager.h"
#include "app/server/cVersionCheck.h"
#include "engine/core/Application.h"
#include "engine/net/WebRequest.h"

using Library::Common::qbzDefine;
using eSendType = qbzDefine::eSendType;
using eConnectType = cServerConnectManager::eConnectType;

ZEFRA_TYPE(cServerConnectItem, cBehaviourEx) {
  type.Field("m_Url", &cServerConnectItem::m_Url)
      .Field("m_ConnectionFinished", &cServerConnectItem::m_ConnectionFinished)
      .Field("m_FailedConnect", &cServerConnectItem::m_FailedConnect)
      .Operation("RetryConnect", [](cServerConnectItem& self) { self.RetryConnect(); });
}

// ---- Hooks of the client ------------------------------------------------------------------------

std::optional<std::vector<std::any>> cServerConnectManager::CheckServerError(const base::JsonValue& json) {
  // Only a non-zero integer counts as an error; a missing, zero or non-integer resultCode gives
  // nullopt and the reply goes on to conversion. A resultCode of 5 returns three texts ending in
  // "5", and Action_Convert reads the one at index 2 to report "serror_5", so the order of the
  // three is fixed.
  base::JsonValue code;
  if (!json.Find("resultCode", code)) return std::nullopt;
  std::string text;
  if (code.GetKind() == base::JsonValue::Kind::Integer) {
    if (code.AsInteger() == 0) return std::nullopt;
    text = std::to_string(code.AsInteger());
  } else if (code.GetKind() == base::JsonValue::Kind::Unsigned) {
    if (code.AsUnsigned() == 0) return std::nullopt;
    text = std::to_string(code.AsUnsigned());
  } else {
    return std::nullopt;  // not an integer: the conversion decides
  }
  Debug::Log("m エラー d 通信エラー r " + text);
  return std::vector<std::any>{std::any(std::string("エラー")), std::any(std::string("通信エラー")), std::any(text)};
}

bool cServerConnectManager::CheckMasterUpdate(const base::JsonValue& json) {
  base::JsonValue version;
  (void)json.Find("Version", version);
  return false;
}

bool cServerConnectManager::SetServerDate(const base::JsonValue& json) {
  base::JsonValue time;
  if (!json.Find("current_time", time)) return false;
  // The exception is caught in Action_Convert, which then skips the conversion and drops the
  // reply, so the call ends as "serror_99". A reply without current_time only answers false and is
  // converted as usual.
  if (time.GetKind() != base::JsonValue::Kind::String) throw cServerTimeFormatError("current_time is not a text");
  cSystem::SetServerTime(time.AsString());
  return true;
}

cServerConnectManager::cConverted cServerConnectManager::ConvertByJson(eConnectType kind, const std::string* text,
                                                                       const std::vector<std::uint8_t>* bytes) {
  // An empty result is how a failed conversion is told: having neither header nor record, it makes
  // Finish report "serror_99".
  if (!text && !bytes) return {};
  const ApiKind& info = ApiKindOf(kind);
  std::string error;
  cConverted out;
  // The catalogue is read from the raw bytes and has no reply header of its own. A header with
  // Code 1 and Result true is made up for it, because Finish delivers a GlobalDownloadList record
  // only through its Code 1 branch.
  if (kind == eConnectType::GlobalDownloadList) {
    if (!bytes || !Links.ReadCatalogue) return {};
    out.record = Links.ReadCatalogue(*bytes, error);
    if (!out.record.has_value()) {
      Debug::LogWarning("[WARNING] " + error);
      return {};
    }
    out.header = cReceiveItem{};
    out.header->Code = 1;
    out.header->Result = true;
    return out;
  }
  if (!info.read || !text) return {};
  const std::string prepared = kind == eConnectType::GlobalDomain ? *text : Decrypt(*text);
  out = info.read(prepared, error);
  // The error text decides, not the content of `out`: a record that was filled in part before the
  // reader failed is thrown away.
  if (!error.empty()) {
    Debug::LogWarning("[WARNING] " + RecordName(cReceive, kind) + ": " + error);
    Debug::LogWarning("JsonMapperエラー " + error);
    return {};
  }
  if (!info.header) out.header.reset();
  return out;
}

cServerConnectManager::cConverted cServerConnectManager::ConvertByMessagePack(eConnectType kind,
                                                                              const std::vector<std::uint8_t>* bytes) {
  if (!bytes) return {};
  if (kind != eConnectType::GlobalDownloadList || !Links.ReadCatalogue) return {};
  std::string error;
  cConverted out;
  out.record = Links.ReadCatalogue(*bytes, error);
  if (!out.record.has_value()) {
    std::string hex;
    static constexpr char digits[] = "0123456789ABCDEF";
    // The dump leaves out the first four bytes, and the count matches it: a reply of 6 bytes
    // prints the last 2 and says 2. The size test keeps the unsigned subtraction from wrapping, so
    // a reply of 3 bytes prints nothing and says 0.
    for (std::size_t i = 4; i < bytes->size(); ++i) {
      hex += digits[(*bytes)[i] >> 4];
      hex += digits[(*bytes)[i] & 15];
      hex += ' ';
    }
    Debug::LogError("[ERROR] " + error + "(" + std::string(ConnectTypeName(kind)) + ")\n" + hex + "(" +
                    std::to_string(bytes->size() > 4 ? bytes->size() - 4 : 0) + " byte)");
  }
  return out;
}

// ---- The call item ----------------------------------------------------------------------------------

engine::Task cServerConnectItem::Action_Connect(engine::Ref<cServerConnectItem> self,
                                                engine::Ref<cBehaviourEx> observer, eConnectType kind,
                                                std::optional<std::vector<std::uint8_t>> body, std::string url,
                                                float timeout, cHooks hooks, bool isConnect, bool interrupt) {
  // The item may be destroyed before the task reaches the main thread, so `self` is tested only
  // after the switch. The parameters are taken by value because the coroutine outlives the call
  // that started it.
  co_await engine::ToMainThread{};
  if (!self) co_return;
  self->m_Url = std::move(url);
  self->m_CheckServerError = std::move(hooks.CheckServerError);
  self->m_CheckMasterUpdate = std::move(hooks.CheckMasterUpdate);
  self->m_SetServerDate = std::move(hooks.SetServerDate);
  self->m_Convert = std::move(hooks.Convert);
  self->m_Type = kind;
  self->m_SendData = std::move(body);
  self->m_Timeout = timeout;
  self->IsConnect = isConnect;
  self->m_Interrupt = interrupt;
  // The observer must be attached before Connect: for a kind that is switched off, Connect reports
  // its result at once, and nobody would hear it.
  if (observer) self->AttachObserver(observer);
  self->Connect(interrupt);
  co_await engine::ToWorker{};
}

void cServerConnectItem::Connect(bool interrupt) {
  if (IsConnect) {
    cConnectionManager::tagConnectConfig config;
    config.IsInterruptRequest = interrupt;
    config.TimeoutTime = m_Timeout;
    config.ConnectInfo = std::string(cServerConnectManager::ConnectTypeName(m_Type));
    config.CacheOrDownload = false;
    cConnectionManager::Instance()->ReserveRequest(engine::Ref<cBehaviourEx>(this), config);
    return;
  }
  // A kind that is switched off reserves no transfer. It ends at once as finished with an empty
  // argument, and the client passes IsConnect on as false so that the requester can tell.
  m_ConnectionFinished = true;
  Report(eSendType::ConnectFinished, {std::any()});
}

void cServerConnectItem::RetryConnect() {
  // Works only after a failure. The retry is reserved as interrupting, so it goes ahead of the
  // transfers that have not started, and lifting PauseNetwork undoes the pause the client set when
  // the failure was reported.
  if (!m_FailedConnect) return;
  Connect(true);
  if (auto queue = cConnectionManager::Instance()) queue->PauseNetwork = false;
}

void cServerConnectItem::Report(eSendType command, std::vector<std::any> arguments) {
  SubjectData().Add(command, std::make_shared<std::vector<std::any>>(std::move(arguments)));
  SendSubject();
}

void cServerConnectItem::OnFrame() {
  // Reports only set the flag and the object is destroyed here, so the item and its message queue
  // outlive the notification that is still reading them.
  if (m_ConnectionFinished) engine::Object::Destroy(&sceneObject());
}

bool cServerConnectItem::Notify(engine::Ref<cBehaviourEx> subject) {
  auto* transfer = dynamic_cast<cConnectionItem*>(subject.get());
  if (!transfer) return cBehaviourEx::Notify(subject);
  bool answer = true;
  for (const auto& message : transfer->SubjectData().m_pData) {
    switch (message.Command) {
      case eSendType::ConnectValidate: {
        // Without a network the transfer is refused, unless the URL contains one of the local
        // directories. Empty directory names are skipped, because an empty text is found in every
        // URL and would let them all through.
        if (cSystem::GetInternetRechability() != 0) break;
        bool local = false;
        if (cServerConnectManager::Links.LocalDirectories)
          for (const auto& dir : cServerConnectManager::Links.LocalDirectories())
            if (!dir.empty() && m_Url.find(dir) != std::string::npos) local = true;
        if (!local) answer = false;
        break;
      }
      case eSendType::ConnectBegin:
        // A null body makes this a GET, bytes make it a POST. The body is kept in m_SendData and
        // not moved out, since ConnectBegin comes again for each retry.
        transfer->CreateWebRequest(m_Url, m_SendData ? &*m_SendData : nullptr, {{"Content-Type", "application/json"}});
        break;
      case eSendType::ConnectError:
      case eSendType::ConnectSystemError:
      case eSendType::ConnectTimeOut:
        // m_ConnectionFinished stays false here, so the item lives on with its URL and body and
        // RetryConnect can send it again.
        m_FailedConnect = true;
        Report(message.Command, {std::any(m_Type), std::any(m_Url)});
        break;
      case eSendType::ConnectFinished: {
        std::string text;
        std::vector<std::uint8_t> bytes;
        // Text and bytes are copied out now because the conversion task runs on after this
        // notification, while the request belongs to the transfer and ends with it.
        if (auto* request = transfer->pWebRequest()) {
          text = request->Text();
          bytes = request->Bytes();
        }
        cSystem::ThreadMgr->Play(
            Action_Convert(engine::Ref<cServerConnectItem>(this), m_Type, std::move(text), std::move(bytes),
                           m_CheckServerError, m_CheckMasterUpdate, m_SetServerDate),
            nullptr, false, "cServerConnectItem.Action_Convert");
        break;
      }
      default:
        break;
    }
  }
  return answer;
}

engine::Task cServerConnectItem::Action_Convert(engine::Ref<cServerConnectItem> self, eConnectType kind,
                                                std::string text, std::vector<std::uint8_t> bytes,
                                                ErrorCheck checkServerError, JsonCheck checkMasterUpdate,
                                                JsonCheck setServerDate) {
  // Worker: the shape test and the JSON pre-checks on the raw text.
  std::optional<base::JsonDocument> json;
  std::optional<std::vector<std::any>> serverError;
  bool masterUpdate = false;
  // The empty test must come first, since front() and back() are undefined on an empty string. A
  // reply with anything after the closing brace, even a line break, skips the pre-checks but is
  // still converted below.
  if (!text.empty() && text.front() == '{' && text.back() == '}') {
    base::JsonReadOptions options;
    auto parsed = base::JsonDocument::Parse(text, options);
    if (parsed && parsed->Root().GetKind() == base::JsonValue::Kind::Object) {
      // The document is kept beyond this block because setServerDate reads its root later, on the
      // main thread.
      json.emplace(std::move(*parsed));
      if (checkServerError) serverError = checkServerError(json->Root());
      if (!serverError && checkMasterUpdate) masterUpdate = checkMasterUpdate(json->Root());
    }
  }
  co_await engine::ToMainThread{};
  if (!self) co_return;  // cleared meanwhile: nothing is delivered
  if (serverError) {
    self->m_ConnectionFinished = true;
    self->Report(eSendType::ConnectFinished, {std::any("serror_" + std::any_cast<std::string>((*serverError)[2]))});
    co_return;
  }
  if (masterUpdate) {
    self->m_ConnectionFinished = true;
    self->Report(eSendType::MasterUpdate, {std::any(kind), std::any(true)});
    co_return;
  }
  cServerConnectManager::cConverted converted;
  // The date in the JSON is set first and a time in the converted header then replaces it.
  // Whatever throws here leaves an empty result, which Finish reports as "serror_99", so the
  // requester still gets an answer.
  try {
    if (json && setServerDate) setServerDate(json->Root());
    converted = self->m_Convert ? self->m_Convert(kind, &text, &bytes) : cServerConnectManager::cConverted{};
    if (converted.header && converted.header->Time && !converted.header->Time->empty())
      cSystem::SetServerTime(*converted.header->Time);
  } catch (const std::exception& e) {
    Debug::LogWarning(std::string("[WARNING] ") + e.what());
    converted = {};
  }
  self->Finish(converted);
}

void cServerConnectItem::Finish(const cServerConnectManager::cConverted& converted) {
  using Links = cServerConnectManager;
  if (!converted.header) {
    m_ConnectionFinished = true;
    // The version records of kinds 1 and 26 come without a header: they are delivered as they are.
    const bool headerless = m_Type == eConnectType::GlobalAppVersion || m_Type == eConnectType::GetMstLoginBonuses;
    if (headerless && converted.record.has_value())
      Report(eSendType::ConnectFinished, {converted.record});
    else
      Report(eSendType::ConnectFinished, {std::any(std::string("serror_99"))});
    return;
  }
  const auto& h = *converted.header;
  if (h.Result && h.Day >= 0) cSystem::m_DayType = h.Day;
  if (h.ResVersion != 0 && Links::Links.SetResourceVersion) Links::Links.SetResourceVersion(h.ResVersion);
  // Without a CurrentScene link the scene counts as None, so outsideStart is false and none of the
  // update notices below can be sent.
  const auto scene = Links::Links.CurrentScene ? Links::Links.CurrentScene() : Links::eSceneKind::None;
  const bool outsideStart = scene == Links::eSceneKind::Other;
  bool outdated = false;
  if (h.AppVersion && !h.AppVersion->empty() && *h.AppVersion != cSystem::ApplicationVersion && outsideStart) {
    // The server's version is stored whenever it differs from the app's; only a comparison that
    // yields VERSION_NEW makes the app outdated.
    cSystem::m_serverVersion = h.AppVersion;
    outdated =
        cVersionCheck::CheckVersionTarget(cSystem::ApplicationVersion, h.AppVersion) == cVersionCheck::VERSION_NEW;
  }
  if (h.Code == 1) {
    // A version of 0 on either side switches its comparison off. With 12 saved and 13 in the
    // reply, a MasterUpdate goes out instead of the record; with 0 saved, the resource versions
    // are compared next. An outdated app comes before both.
    const std::int64_t saved = Links::Links.SavedMasterVersion ? Links::Links.SavedMasterVersion() : 0;
    const std::int64_t catalogue = Links::Links.CatalogueVersion ? Links::Links.CatalogueVersion() : 0;
    if (outdated)
      Report(eSendType::AppUpdate, {std::any(m_Type), std::any(false)});
    else if (saved != 0 && h.Version != 0 && h.Version != saved && outsideStart)
      Report(eSendType::MasterUpdate, {std::any(m_Type), std::any(false)});
    else if (h.ResVersion != 0 && catalogue != 0 && h.ResVersion != catalogue && outsideStart)
      Report(eSendType::MasterUpdate, {std::any(m_Type), std::any(false)});
    else
      Report(eSendType::ConnectFinished, {converted.record});
    m_ConnectionFinished = true;
    return;
  }
  // m_FailedConnect is set for every other code, as RetryConnect needs it. For the multiple-access
  // code the item is left unfinished, because the client sends this same item again after its
  // waiting time.
  m_FailedConnect = true;
  auto client = cServerConnectManager::Instance();
  if (!client || !client->IsExceptionErrorCode(h.Code)) m_ConnectionFinished = true;
  // The client picks these arguments by position: kind 0, message 1, request 3 and code 4. The
  // debug message at 2 is not passed on to the requester.
  Report(eSendType::ServerError, {std::any(m_Type), std::any(h.Message.value_or("")),
                                  std::any(h.DebugMessage.value_or("")), std::any(h.Request), std::any(h.Code)});
}
