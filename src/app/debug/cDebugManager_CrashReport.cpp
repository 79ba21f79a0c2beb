// Crash reports of earlier runs: read once at the debug manager's set-up, shown page by page, and
// posted as messages to a chat room when the installation names one.
#include <cstdlib>
#include <fstream>

#include "app/debug/cDebugManager.h"
#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/frame/cUnixTimeUtility.h"
#include "app/server/cVersionCheck.h"
#include "app/storage/cPreferenceManager.h"
#include "base/NumberFormat.h"
#include "base/Text.h"
#include "base/Url.h"
#include "base/Utf.h"
#include "engine/core/Application.h"
#include "engine/core/CrashReports.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/Text.h"

using Library::Common::cUnixTimeUtility;

namespace {

using base::Trim;

// A "KEY: value" value may be quoted.
std::string Unquote(std::string_view value) {
  value = Trim(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

constexpr std::string_view kMask = "********";

// The code of a status line ("HTTP/1.1 429 Too Many Requests", "HTTP/2 200"): any HTTP version.
int StatusCode(std::string_view line) {
  const auto space = line.find(' ');
  if (!line.starts_with("HTTP/") || space == std::string_view::npos) return 0;
  std::string_view rest = line.substr(space + 1);
  const auto end = rest.find(' ');
  return base::ParseInteger<int>(rest.substr(0, end)).value_or(0);
}

}  // namespace

std::string MaskUserIds(std::string text, const std::vector<std::string>& known) {
  for (const auto& id : known) {
    if (id.size() < 4) continue;  // too short to tell from ordinary text
    for (std::size_t at = text.find(id); at != std::string::npos; at = text.find(id, at + kMask.size()))
      text.replace(at, id.size(), kMask);
  }
  return engine::CrashReports::MaskIds(text);
}

// The chat's form rules: "*" stays as it is and "~" is encoded.
std::string FormEncode(std::string_view text) { return base::PercentEncode(text, true, "-._*"); }

// ---- Settings ---------------------------------------------------------------------------------------

void cDebugManager::cCrashReport::LoadChatSettings() {
  std::map<std::string, std::string, std::less<>> values;
  const std::string folder = engine::Application::PersistentDataPath();
  if (!folder.empty()) {
    std::ifstream in(folder + "/" + std::string(CHAT_SETTINGS_FILE));
    std::string line;
    while (std::getline(in, line)) {
      std::string_view view = Trim(line);
      if (view.empty() || view.front() == '#') continue;
      const auto colon = view.find(':');
      if (colon == std::string_view::npos) continue;
      values[std::string(Trim(view.substr(0, colon)))] = Unquote(view.substr(colon + 1));
    }
  }
  for (const char* key : {"CHAT_API_BASE", "CHAT_ROOM_ID", "CHAT_API_VERSION", "CHAT_TOKEN"}) {
    if (const char* env = std::getenv((std::string("ZEFRA_") + key).c_str())) values[key] = env;
  }
  if (auto it = values.find("CHAT_API_BASE"); it != values.end()) m_ChatworkApiBase = it->second;
  if (auto it = values.find("CHAT_ROOM_ID"); it != values.end())
    m_ChatworkRoomID = base::ParseInteger<int>(it->second).value_or(0);
  if (auto it = values.find("CHAT_API_VERSION"); it != values.end())
    m_ChatworkApiVersion = base::ParseInteger<int>(it->second).value_or(1);
  if (auto it = values.find("CHAT_TOKEN"); it != values.end()) m_ChatworkToken = it->second;
}

bool cDebugManager::cCrashReport::CanPost() const {
  // The token travels only over TLS, and only as one header line.
  return !m_ChatworkToken.empty() && m_ChatworkToken.find_first_of("\r\n") == std::string::npos &&
         m_ChatworkApiBase.starts_with("https://") && m_ChatworkRoomID > 0;
}

std::string cDebugManager::cCrashReport::PostUrl() const {
  std::string_view base = m_ChatworkApiBase;
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base) + "/v" + std::to_string(m_ChatworkApiVersion) + "/rooms/" +
         std::to_string(m_ChatworkRoomID) + "/messages";
}

// ---- Reading, showing and posting ---------------------------------------------------------------------

void cDebugManager::cCrashReport::Initialize(const RequestFunction& request) {
  m_ReportIndex = 0;
  IsCrashReport = engine::CrashReports::Exists();
  if (!IsCrashReport) return;
  const auto stored = engine::CrashReports::List();
  if (stored.empty()) return;

  m_OperatingSystem = engine::DeviceInfo::OperatingSystem();
  m_DeviceName = engine::DeviceInfo::Model();
  m_Version = cVersionCheck::GetAppShortVersion();
  std::string buffer;
  if (m_CrashReportSystemInfo) {
    buffer = "世代 : " + m_iPhoneGeneration + "\n" + "OS : " + m_OperatingSystem + "\n" + "Ver : " + m_Version;
    m_CrashReportSystemInfo->SetText(buffer);
  }

  // The ids that name this user or device never leave it.
  std::vector<std::string> known{engine::DeviceInfo::UniqueIdentifier()};
  if (cSystem::PrefMgr && cSystem::PrefMgr->SaveData) known.push_back(cSystem::PrefMgr->SaveData->UUID);
  if (cSystem::PrefMgr && cSystem::PrefMgr->UserData && cSystem::PrefMgr->UserData->Basic &&
      cSystem::PrefMgr->UserData->Basic->UUID)
    known.push_back(*cSystem::PrefMgr->UserData->Basic->UUID);

  const bool post = request && CanPost();
  for (const auto& report : stored) {
    auto time = base::DateTime::ParseExact(report.time, "yyyy/MM/dd HH:mm:ss", base::DateKind::Local);
    if (!time) continue;  // a damaged entry is skipped
    tagCrashReportInfo info{MaskUserIds(base::SanitizeUtf8(report.text), known), *time};
    m_Reports.push_back(info);
    if (!post) continue;
    buffer += "\n";
    buffer += "デバイス名 : " + m_DeviceName + "\n";
    buffer += cUnixTimeUtility::GetString(info.Time) + "\n";
    buffer += info.Text + "\n";
    auto connect = std::make_shared<cConnectInfo>();
    connect->URL = PostUrl();
    connect->Header = std::map<std::string, std::string>{{"X-ChatWorkToken", m_ChatworkToken}};
    const std::string body = "body=" + FormEncode(buffer);
    connect->Body.assign(body.begin(), body.end());
    connect->JudgeSuccessEvent = &cCrashReport::JudgeReportPost;
    connect->StartTime = cUnixTimeUtility::GetDateTimeNow();
    connect->IsConnect = true;
    request(std::move(connect));
  }
  engine::CrashReports::RemoveAll();
  AddReportPage(0);
}

void cDebugManager::cCrashReport::AddReportPage(int step) {
  if (m_Reports.empty()) return;
  const int count = static_cast<int>(m_Reports.size());
  m_ReportIndex = ((m_ReportIndex + step) % count + count) % count;
  const auto& report = m_Reports[static_cast<std::size_t>(m_ReportIndex)];
  if (m_CrashReportPage) m_CrashReportPage->SetText(std::to_string(m_ReportIndex + 1) + " / " + std::to_string(count));
  if (m_CrashReportTime) m_CrashReportTime->SetText(cUnixTimeUtility::GetString(report.Time));
  if (m_CrashReportBody) m_CrashReportBody->SetText(report.Text);
}

bool cDebugManager::cCrashReport::JudgeReportPost(engine::WebRequest* request, cConnectInfo& info) {
  if (!request) return false;
  bool limited = false;
  for (const auto& [name, value] : request->ResponseHeaders()) {
    if (!limited && name == "STATUS") {
      const int code = StatusCode(value);
      if (code == 200) return true;
      if (code == 401) {
        info.Drop = true;  // the token is refused: trying again cannot help
        return false;
      }
      if (code == 429) limited = true;
      continue;
    }
    if (limited && EqualsIgnoringCase(name, "X-RATELIMIT-RESET")) {
      // Unix seconds.
      if (auto seconds = base::ParseDouble(value); seconds && *seconds > 0 && *seconds < 253402300799.0)
        info.StartTime = base::DateTime::FromUnixMilliseconds(static_cast<std::int64_t>(*seconds * 1000)).ToLocal();
    }
  }
  return false;
}
