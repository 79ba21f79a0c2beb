/*
 * Turns a request for an API call into a child item that carries it out, and brings the outcome
 * back to the component that asked. m_SendItem links each item to its requester from the start of
 * the call; the item reports to Notify. Finished calls move on to m_NotifyItem, from which OnFrame
 * delivers at most one a frame, while failures, server errors and update notices go out at once
 * through Forward. A failed transfer pauses the queue until its item, remembered in
 * m_LastConnectItem, is retried or dropped. OnCreate must have loaded the settings, or no call
 * starts.
 */
#include "app/server/cServerConnectManager.h"

#include <charconv>
#include <limits>

#include "app/frame/CVal.h"
#include "app/frame/Debug.h"
#include "app/frame/cRealTime.h"
#include "app/frame/cSystem.h"
#include "app/frame/cThreadManager.h"
#include "app/server/cVersionCheck.h"
#include "base/NumberFormat.h"
#include "engine/core/Asset.h"
#include "engine/core/DataNode.h"
#include "engine/core/Transform.h"
#include "engine/net/Network.h"

using Library::Common::qbzDefine;
using eSendType = qbzDefine::eSendType;

ZEFRA_TYPE(cServerConnectManager, cBehaviourEx) {
  type.Field("IsInitDomain", &cServerConnectManager::IsInitDomain)
      .Field("IsPermissionNotify", &cServerConnectManager::IsPermissionNotify)
      .Field("IsManualNotify", &cServerConnectManager::IsManualNotify)
      .Operation("ClearRequest", [](cServerConnectManager& self) { self.ClearRequest(); })
      .Operation("RetryLastConnect", [](cServerConnectManager& self) { self.RetryLastConnect(); })
      .Operation("RequestCount", &cServerConnectManager::RequestCount)
      .Operation("NotifyCount", &cServerConnectManager::NotifyCount)
      .Operation("Connect_GlobalDomain", [](cServerConnectManager& self) { self.Connect_GlobalDomain(); });
}

// ---- Settings asset ---------------------------------------------------------------------------------

const cServerConnectManager::cServerConnectSetting::cInfo* cServerConnectManager::cServerConnectSetting::GetInfo(
    eConnectType kind) const {
  // The pointer leads into m_Info, so it is good only until that list changes. A kind without a
  // line gives null.
  for (const auto& info : m_Info)
    if (info.m_Type == kind) return &info;
  return nullptr;
}

bool cServerConnectManager::cServerConnectSetting::IsPermissionConnect(eConnectType kind) const {
  // A kind missing from the settings counts as switched off: its call still runs through an item,
  // which ends at once with an empty record and no error.
  if (const cInfo* info = GetInfo(kind)) return info->m_Connect;
  Debug::LogWarning("[NETWORK] cServerConnectSetting.IsPermissionConnect ⇒ 通信タイプが存在しません。(" +
                    std::string(ConnectTypeName(kind)) + ")");
  return false;
}

std::optional<std::string> cServerConnectManager::cServerConnectSetting::GetAPI(eConnectType kind) const {
  if (const cInfo* info = GetInfo(kind)) return info->m_Api;
  Debug::LogWarning("[NETWORK] cServerConnectSetting.GetAPI ⇒ 通信タイプが存在しません。(" +
                    std::string(ConnectTypeName(kind)) + ")");
  return std::nullopt;
}

std::optional<cServerConnectManager::cServerConnectSetting> cServerConnectManager::cServerConnectSetting::Parse(
    std::string_view yaml, const std::string& fileName) {
  try {
    engine::DataNode root = engine::ParseYaml(yaml, fileName, /*keepRepeatedKeys=*/true);
    cServerConnectSetting setting;
    // An empty file is a valid setting without entries, so every kind is off but calls still
    // report an end. Broken YAML or a root that is not a map gives nullopt instead, and then calls
    // do not start at all.
    if (root.IsNull()) return setting;
    if (!root.IsMap()) root.Fail("expected KIND: path lines");
    // A bad line is reported and passed over: its kind has no entry (so it stays off), and every
    // other kind keeps its own.
    auto report = [](const engine::DataNode& at, const std::string& message) {
      Debug::LogError("[ERROR] " + at.where.ToString() + ": " + message);
    };
    for (const auto& entry : root.entries) {
      const auto& item = entry.value;
      if (!item.IsScalar() && !item.IsNull()) {
        report(item, "expected a path, or off and a path, for \"" + entry.key + "\"");
        continue;
      }
      cInfo info;
      bool found = false;
      for (int k = 0; k < CONNECT_TYPE_COUNT && !found; ++k) {
        const auto kind = static_cast<eConnectType>(k);
        // Kinds without a name are passed over, otherwise an empty key in the file would match the
        // first of them.
        if (!ConnectTypeName(kind).empty() && ConnectTypeName(kind) == entry.key) {
          info.m_Type = kind;
          found = true;
        }
      }
      if (!found) {
        report(item, "unknown call kind \"" + entry.key + "\"");
        continue;
      }
      // GetInfo takes the first entry of a kind.
      if (const engine::DataNode* first = root.Find(entry.key); first != &item)
        Debug::LogWarning("[WARNING] " + item.where.ToString() + ": the call kind \"" + entry.key +
                          "\" is repeated; the line " + std::to_string(first->where.line) + " is used");
      std::string_view value = item.IsNull() ? std::string_view() : std::string_view(item.scalar);
      // "off" must stand alone or be followed by a space: "off user/get" gives the path "user/get"
      // switched off, while "offer/list" stays an enabled path. For a bare "off" only 3 characters
      // are there to remove, hence the min, as remove_prefix may not go past the end.
      if (value == "off" || value.starts_with("off ")) {
        info.m_Connect = false;
        value.remove_prefix(std::min<std::size_t>(value.size(), 4));
      }
      info.m_Api = std::string(value);
      setting.m_Info.push_back(std::move(info));
    }
    return setting;
  } catch (const engine::DataError& e) {
    Debug::LogError(std::string("[ERROR] ") + e.what());
    return std::nullopt;
  }
}

std::optional<cServerConnectManager::cServerConnectSetting> cServerConnectManager::cServerConnectSetting::Load(
    std::string_view path) {
  if (!engine::Resources::Exists(path)) return std::nullopt;
  auto asset = engine::Resources::Load<engine::TextAsset>(path);
  if (!asset) return std::nullopt;
  // The name with ".yaml" serves only as the file name in the messages about bad lines.
  return Parse(asset->Text(), std::string(path) + ".yaml");
}

// ---- Links to later components ----------------------------------------------------------------------

cServerConnectManager::cSavedUser cServerConnectManager::SavedUser() {
  return Links.SavedUser ? Links.SavedUser() : cSavedUser{};
}

std::string cServerConnectManager::Localize(std::string_view key) {
  // Without a Localize link the key itself is returned, so a popup shows the key and not an empty
  // text.
  return Links.Localize ? Links.Localize(key) : std::string(key);
}

std::int32_t cServerConnectManager::ToInt32(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  long long value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  auto [at, error] = std::from_chars(begin, end, value);
  // Numbers too large even for long long are clamped by their sign, before the test for trailing
  // characters. "3000000000" fits long long and is clamped below to 2147483647; "12a", " 5" and
  // "+5" give 0, since from_chars skips no blanks and takes no plus sign.
  if (error == std::errc::result_out_of_range)
    return begin[0] == '-' ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
  if (error != std::errc() || at != end) return 0;
  return static_cast<std::int32_t>(
      std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// ---- Masking ----------------------------------------------------------------------------------------

namespace {
constexpr std::string_view kSecretKeys[] = {"uuid", "inheritanceCode", "takeover_code", "takeover_password"};
}

std::string cServerConnectManager::MaskSecrets(std::string_view text) {
  // Masks the string value after each secret key: "key" then blanks, ":", blanks and a quoted string.
  std::string out(text);
  for (std::string_view key : kSecretKeys) {
    // The quotes are part of the search, so "uuid" does not match inside a longer key such as
    // "my_uuid".
    const std::string quoted = "\"" + std::string(key) + "\"";
    std::size_t at = 0;
    while ((at = out.find(quoted, at)) != std::string::npos) {
      std::size_t i = at + quoted.size();
      while (i < out.size() && (out[i] == ' ' || out[i] == '\t' || out[i] == '\n' || out[i] == '\r')) ++i;
      // Without a colon the text found is not a key but perhaps a value, so the search goes on
      // behind it.
      if (i >= out.size() || out[i] != ':') {
        at += quoted.size();
        continue;
      }
      ++i;
      while (i < out.size() && (out[i] == ' ' || out[i] == '\t' || out[i] == '\n' || out[i] == '\r')) ++i;
      if (i < out.size() && out[i] == '"') {
        // A backslash skips two characters, so an escaped quote does not end the value. That step
        // can pass the end of a text that is cut off, which is why j is brought back to the size;
        // such a value is masked to the end.
        std::size_t j = i + 1;
        while (j < out.size() && out[j] != '"') j += out[j] == '\\' ? 2 : 1;
        j = std::min(j, out.size());
        // "uuid":"ab12" becomes "uuid":"***", while an empty value stays empty, so the log still
        // shows that nothing was sent. The search resumes inside the mask, which holds no quote
        // and cannot match again.
        out.replace(i + 1, j - (i + 1), j > i + 1 ? "***" : "");
        at = i + 1;
      } else {
        at = i;
      }
    }
  }
  return out;
}

std::string cServerConnectManager::MaskValue(std::string_view text, std::string_view secret) {
  std::string out(text);
  // An empty secret is found at every position and the loop would never end. Stepping 3 characters
  // past each mask serves the same end: for the secret "*", "a*b" becomes "a***b" and the new
  // stars are not searched again.
  if (secret.empty()) return out;
  for (std::size_t at = 0; (at = out.find(secret, at)) != std::string::npos; at += 3)
    out.replace(at, secret.size(), "***");
  return out;
}

std::string cServerConnectManager::Encrypt(const std::string& text) {
  // Only the log line is masked; the text itself is returned unchanged.
  Debug::Log("Encrypt From : " + MaskSecrets(text));
  return text;
}

std::string cServerConnectManager::Decrypt(const std::string& text) {
  Debug::Log("Decrypt From : " + MaskSecrets(text));
  return text;
}

std::vector<std::uint8_t> cServerConnectManager::Decrypt(const std::vector<std::uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  std::string masked = MaskSecrets(text);
  // The quotes may go only after the masking, because MaskSecrets finds keys and values by them.
  std::erase(masked, '"');
  Debug::Log("Decrypt(b) From : " + masked);
  return bytes;
}

// ---- Creation, domains, URLs ------------------------------------------------------------------------

void cServerConnectManager::OnCreate() {
  m_Setting = cServerConnectSetting::Load();
  // Each global value is optional: when it is absent, or the code does not parse as an unsigned
  // number, the member keeps the value it had.
  if (auto v = cSystem::GlobalNumber("SERVER_ACCESS_TIMER")) m_MultiAccessTimer = static_cast<float>(*v);
  if (auto v = cSystem::GlobalValue("SERVER_MULTI_ACCESS_CODE"))
    if (auto code = base::ParseInteger<std::uint32_t>(*v)) m_MultiAccessErrorCode = *code;
  if (auto v = cSystem::GlobalNumber("SERVER_TIME_OUT_TIME")) m_TimeoutTime = static_cast<float>(*v);
  JsonMapperInitialize();
}

void cServerConnectManager::Connect_GlobalDomain() {
  // The version is set before the domains, because the second SetDomain makes IsInitDomain true
  // and so releases the calls held in Action_WaitDomainSetting, whose replies are compared with
  // it.
  cSystem::ApplicationVersion = cVersionCheck::GetAppShortVersion();
  SetDomain(eUrlType::Domain, CVal::URL);
  const std::string resource = CVal::ResourceDomain();
  SetDomain(eUrlType::Resource, resource);
  if (Links.SetContentBaseURL) Links.SetContentBaseURL(resource);
}

void cServerConnectManager::SetDomain(eUrlType slot, const std::string& url) {
  m_DomainURL[static_cast<int>(slot)] = url;
  // The engine judges reachability against the API server (one on this machine needs no network).
  if (slot == eUrlType::Domain) engine::Network::SetServerUrl(url);
  // Worked out anew on each call, so setting either address to an empty text makes later calls
  // wait again.
  IsInitDomain = !m_DomainURL[0].empty() && !m_DomainURL[1].empty();
  Debug::Log(std::string("[SetDomain] =") + (IsInitDomain ? "True" : "False"));
}

std::optional<std::string> cServerConnectManager::GetAPI(eConnectType kind) const {
  if (!m_Setting) return std::nullopt;
  return m_Setting->GetAPI(kind);
}

std::string cServerConnectManager::GetConnectURL(eConnectType kind) const {
  const std::string api = GetAPI(kind).value_or("");
  switch (kind) {
    case eConnectType::GlobalDownloadList:
      // No slash is added between the resource address and the platform name, nor between domain
      // and path below, so the parts themselves must bring it.
      return cSystem::m_UrlResource + std::string(APPLICATION::platform()) + "/" + api;
    case eConnectType::GetPostal:
    case eConnectType::GetWeather:
      // Outside lookups: their settings path is a whole URL of its own.
      return api;
    default:
      return GetDomain(eUrlType::Domain) + api;
  }
}

// GlobalDomain is sent without waiting, the other kinds once both domains are set. When they are
// set already, `send` runs without waiting for a frame.
engine::Routine cServerConnectManager::Action_WaitDomainSetting(eConnectType kind, std::function<void()> send) {
  while (kind != eConnectType::GlobalDomain && !IsInitDomain) co_await engine::NextFrame{};
  send();
}

int cServerConnectManager::RequestCount() const {
  // An item that has finished still counts until its object is destroyed.
  int count = 0;
  for (engine::Transform* child : transform().Children())
    if (child->sceneObject().GetComponent<cServerConnectItem>()) ++count;
  return count;
}

bool cServerConnectManager::IsExceptionErrorCode(int code) const {
  // The sign is tested before the cast, since -1 would turn into 4294967295 and could match a
  // configured code of that value.
  return code >= 0 && static_cast<std::uint32_t>(code) == m_MultiAccessErrorCode;
}

void cServerConnectManager::ClearRequest() {
  // Only the item component is destroyed. Its child object stays behind, and RequestConnectJson
  // puts a new item on it. A conversion still running for the old item finds its `self` gone and
  // ends.
  auto& children = transform().Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (auto item = (*it)->sceneObject().GetComponent<cServerConnectItem>()) engine::Object::DestroyNow(item.get());
}

bool cServerConnectManager::HasLiveRequester(const cServerConnectItem* item) const {
  for (const auto& send : m_SendItem)
    if (send.Behaviour.get() == item && send.Observer) return true;
  return false;
}

bool cServerConnectManager::DropOrphanedFailures() {
  bool dropped = false, failedLeft = false;
  auto& children = transform().Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto item = (*it)->sceneObject().GetComponent<cServerConnectItem>();
    // A call that failed but has not finished is one waiting for a retry; the others are left
    // alone.
    if (!item || !item->m_FailedConnect || item->m_ConnectionFinished) continue;
    if (HasLiveRequester(item.get())) {
      failedLeft = true;
      continue;
    }
    Debug::LogWarning("[NETWORK] a failed call whose requester is gone is dropped (" + item->m_Url + ")");
    // Done while the item is still alive, because the entries are matched by its pointer.
    std::erase_if(m_SendItem, [&](const cSendInfo& send) { return send.Behaviour.get() == item.get(); });
    if (m_LastConnectItem.get() == item.get()) m_LastConnectItem = nullptr;
    engine::Object::DestroyNow(item.get());
    dropped = true;
  }
  // While a failed call with a live requester remains, the pause has to stay, as that call is
  // still to be retried.
  if (dropped && !failedLeft)
    if (auto queueManager = cConnectionManager::Instance()) queueManager->PauseNetwork = false;
  return dropped;
}

void cServerConnectManager::RetryLastConnect() {
  if (m_LastConnectItem) m_LastConnectItem->RetryConnect();
}

// ---- Starting a call --------------------------------------------------------------------------------

namespace {
// The client's pre-check hooks with the given conversion.
cServerConnectItem::cHooks JsonHooks(cServerConnectItem::Converter convert) {
  return {&cServerConnectManager::CheckServerError, &cServerConnectManager::CheckMasterUpdate,
          &cServerConnectManager::SetServerDate, std::move(convert)};
}
}  // namespace

void cServerConnectManager::RequestConnectJson(engine::Ref<cBehaviourEx> requester, eConnectType kind,
                                               const std::string& url, std::optional<std::string> json, bool interrupt,
                                               bool noTimeout, float timeout) {
  if (!m_Setting) return;  // without the settings nothing is sent and nothing reported
  engine::Ref<cServerConnectItem> item;
  for (engine::Transform* child : transform().Children()) {
    auto& object = child->sceneObject();
    // A child without an item, as ClearRequest leaves it, is used again; one that is no longer
    // alive is passed over.
    if (!object.IsAlive() || object.GetComponent<cServerConnectItem>()) continue;
    item = object.AddComponent<cServerConnectItem>();
    break;
  }
  if (!item) {
    auto object = engine::SceneObject::Create("ConnectItem", &transform());
    item = object->AddComponent<cServerConnectItem>();
  }
  // The entry must exist before the task starts, since Notify and Forward find the requester only
  // through it.
  m_SendItem.push_back({kind, requester, item});
  std::optional<std::vector<std::uint8_t>> body;
  // A missing or empty text leaves the body unset, which makes the item send a GET instead of a
  // POST.
  if (json && !json->empty()) {
    const std::string text = Encrypt(*json);
    body.emplace(text.begin(), text.end());
  }
  // As an argument -1 asks for the default, but in the result it means no time limit. With
  // m_TimeoutTime at 30, a timeout of 5 gives 5, -1 gives 30, and noTimeout gives -1 whatever the
  // timeout says.
  const float t = noTimeout ? -1.0f : (timeout == -1 ? m_TimeoutTime : timeout);
  const bool isConnect = m_Setting->IsPermissionConnect(kind);
  // The item's observer is this client, not the requester, so every outcome passes through Notify
  // first.
  cSystem::ThreadMgr->Play(
      cServerConnectItem::Action_Connect(item, engine::Ref<cBehaviourEx>(this), kind, std::move(body), url, t,
                                         JsonHooks(&ConvertByJson), isConnect, interrupt),
      nullptr, false, "cServerConnectItem.Action_Connect");
}

void cServerConnectManager::RequestConnectMessagePack(engine::Ref<cBehaviourEx> requester, eConnectType kind,
                                                      const std::string& url, bool interrupt, float timeout) {
  if (!m_Setting) return;
  auto object = engine::SceneObject::Create("ConnectItem", &transform());
  engine::Ref<cServerConnectItem> item = object->AddComponent<cServerConnectItem>();
  m_SendItem.push_back({kind, requester, item});
  const float t = timeout == -1 ? m_TimeoutTime : timeout;
  // Fits ConvertByMessagePack to the converter's three parameters; the reply's text is not used.
  auto convert = [](eConnectType k, const std::string*, const std::vector<std::uint8_t>* bytes) {
    return ConvertByMessagePack(k, bytes);
  };
  cSystem::ThreadMgr->Play(
      cServerConnectItem::Action_Connect(item, engine::Ref<cBehaviourEx>(this), kind, std::nullopt, url, t,
                                         JsonHooks(convert), m_Setting->IsPermissionConnect(kind), interrupt),
      nullptr, false, "cServerConnectItem.Action_Connect");
}

// ---- Delivery ---------------------------------------------------------------------------------------

void cServerConnectManager::OnFrame() {
  // The countdown starts at 0 when a multiple-access error arrives. With a wait of 3 seconds and
  // frames of 0.5, the call is sent again in the sixth frame. It runs even while manual delivery
  // is held back below.
  if (m_CurMultiAccessTimer != MULTI_ACCESS_TIMER_NONE) {
    m_CurMultiAccessTimer += cRealTime::DeltaTime();
    if (m_CurMultiAccessTimer >= m_MultiAccessTimer) {
      m_CurMultiAccessTimer = MULTI_ACCESS_TIMER_NONE;
      RetryLastConnect();
    }
  }
  if (IsManualNotify && !IsPermissionNotify) return;
  while (!m_NotifyItem.empty()) {
    // The entry is taken off the list before anyone is notified, so nothing an observer does to
    // the list can disturb it.
    cNotifyInfo head = std::move(m_NotifyItem.front());
    m_NotifyItem.erase(m_NotifyItem.begin());
    if (!head.Observer) continue;  // the requester is gone: the entry is dropped
    // In manual mode one permission covers one delivery. It is used up only here, after the test
    // above, so entries whose requester is gone do not cost it.
    IsPermissionNotify = false;
    ClearObserver();
    AttachObserver(head.Observer);
    // The requester gets kind, record and IsConnect; false in the last means the kind is switched
    // off and the record is empty for that reason.
    SubjectData().Add(head.Command, {std::any(head.Type), head.Argument, std::any(head.IsConnect)});
    SendSubject();
    break;  // at most one a frame
  }
}

void cServerConnectManager::Forward(engine::Ref<cServerConnectItem> item, eSendType command,
                                    std::shared_ptr<std::vector<std::any>> arguments) {
  // The observers of the previous message are removed first, or they would also receive this one.
  // The entries stay in m_SendItem, so a call that is retried still finds its requester.
  ClearObserver();
  for (auto it = m_SendItem.rbegin(); it != m_SendItem.rend(); ++it)
    if (it->Behaviour.get() == item.get()) AttachObserver(it->Observer);
  SubjectData().Add(command, std::move(arguments));
  SendSubject();
}

bool cServerConnectManager::Notify(engine::Ref<cBehaviourEx> subject) {
  engine::Ref<cServerConnectItem> item(dynamic_cast<cServerConnectItem*>(subject.get()));
  if (!item) return cBehaviourEx::Notify(subject);
  // While a countdown runs, reports of other calls must not replace the item that is to be sent
  // again at its end.
  if (m_CurMultiAccessTimer == MULTI_ACCESS_TIMER_NONE) m_LastConnectItem = item;
  auto& queue = item->SubjectData();
  // A copy: forwarding may queue and send on this client, never on the item.
  std::vector<Library::DesignPattern::cSubjectData::cData> messages(queue.m_pData.begin(), queue.m_pData.end());
  for (const auto& message : messages) {
    // Null when the first argument is not a kind, as in ConnectFinished, where it is the record;
    // only the failure cases use it.
    const auto kind = message.Get<eConnectType>(0);
    switch (message.Command) {
      case eSendType::ConnectError:
      case eSendType::ConnectSystemError:
      case eSendType::ConnectTimeOut: {
        const auto* url = message.Get<std::string>(1);
        const std::string body = Localize(message.Command == eSendType::ConnectTimeOut ? "popup_network_timeout_body"
                                                                                       : "popup_network_error_body");
        Forward(
            item, message.Command,
            std::make_shared<std::vector<std::any>>(std::vector<std::any>{
                kind ? std::any(*kind) : std::any(), url ? std::any(*url) : std::any(std::string()), std::any(body)}));
        // A failure nobody can see (its scene was left while it ran) ends here: with no retry
        // popup, a paused queue would stop every later transfer.
        if (!HasLiveRequester(item.get())) {
          Debug::LogWarning("[NETWORK] a failed call whose requester is gone is dropped (" + item->m_Url + ")");
          std::erase_if(m_SendItem, [&](const cSendInfo& send) { return send.Behaviour.get() == item.get(); });
          if (m_LastConnectItem.get() == item.get()) m_LastConnectItem = nullptr;
          item->m_ConnectionFinished = true;  // it destroys itself in its next frame
          break;
        }
        // Holds back the transfers behind this one until RetryConnect, or DropOrphanedFailures,
        // lifts the pause.
        if (auto queueManager = cConnectionManager::Instance()) queueManager->PauseNetwork = true;
        break;
      }
      case eSendType::ConnectFinished: {
        for (auto it = m_SendItem.rbegin(); it != m_SendItem.rend();) {
          if (it->Behaviour.get() == item.get()) {
            // The argument is the record, empty for a kind that is off, or a text such as
            // "serror_99" when the reply could not be used, so requesters must look at its type.
            m_NotifyItem.emplace_back(it->Observer, eSendType::ConnectFinished, it->Type,
                                      message.ArgumentCount() > 0 ? message.Item(0) : std::any(), item->IsConnect);
            // std::next(it).base() is the forward position of the entry `it` stands on. With A, B,
            // C and `it` on B, erase returns the position of C, and turned back into a reverse
            // iterator that stands on A, so no entry is skipped.
            it = decltype(it)(m_SendItem.erase(std::next(it).base()));
          } else {
            ++it;
          }
        }
        break;
      }
      case eSendType::ServerError: {
        const int code = message.Get<int>(4) ? *message.Get<int>(4) : 0;
        // Nothing is forwarded for this code: the requester hears of the call only after it has
        // been sent again. m_LastConnectItem is set here as well, because the assignment at the
        // top is skipped when a countdown is already running.
        if (IsExceptionErrorCode(code)) {
          Debug::LogWarning("[WARNING] cServerConnectManager => 多重アクセスを検知した為、「" +
                            Debug::Text(m_MultiAccessTimer) + "」秒後に再通信を試みます。");
          m_CurMultiAccessTimer = 0;
          m_LastConnectItem = item;
          break;
        }
        Forward(item, eSendType::ServerError,
                std::make_shared<std::vector<std::any>>(
                    std::vector<std::any>{message.ArgumentCount() > 0 ? message.Item(0) : std::any(),
                                          message.ArgumentCount() > 1 ? message.Item(1) : std::any(),
                                          message.ArgumentCount() > 3 ? message.Item(3) : std::any(), std::any(code)}));
        break;
      }
      case eSendType::MasterUpdate:
      case eSendType::AppUpdate:
        // The second argument sent by the item is not passed on; the requester receives false in
        // either case.
        Forward(item, message.Command,
                std::make_shared<std::vector<std::any>>(std::vector<std::any>{
                    message.ArgumentCount() > 0 ? message.Item(0) : std::any(), std::any(false)}));
        break;
      default:
        break;
    }
  }
  return true;
}
