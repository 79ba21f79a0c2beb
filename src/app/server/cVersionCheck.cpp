/*
 * Splits dotted versions into text parts, folds the app's own version into a build number, and
 * compares two versions. CheckVersion passes the app's version as the target to
 * CheckVersionTarget, which uses ConvertCompareInteger to turn away absent or empty texts before
 * comparing.
 */
#include "app/server/cVersionCheck.h"

#include "app/frame/Debug.h"
#include "base/DottedVersion.h"
#include "engine/core/Application.h"

#ifndef ZEFRA_VERSION
#define ZEFRA_VERSION "1.0.0"
#endif

std::string cVersionCheck::GetAppShortVersion() { return engine::Application::Version(); }

std::string cVersionCheck::GetAppVersion() {
  // The build number: the dotted version's parts folded into one number, as a store would count.
  auto parts = ConvertCompareInteger(GetAppShortVersion());
  long long code = 0;
  // "1.2.3" runs through 1 and 102 to 10203; without a version the result is "0".
  if (parts)
    for (const auto& p : *parts) code = code * 100 + PartValue(p) % 100;
  return std::to_string(code);
}

std::optional<std::vector<std::string>> cVersionCheck::ConvertCompareInteger(
    const std::optional<std::string>& version) {
  if (!version || version->empty()) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = version->find('.', start);
    parts.push_back(version->substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    // The last part is stored before the loop ends, so a text with no dot gives one part, and
    // "1..2" gives "1", "" and "2".
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

int cVersionCheck::PartValue(std::string_view part) { return base::VersionPartOrZero(part); }

int cVersionCheck::CheckVersionTarget(const std::optional<std::string>& target,
                                      const std::optional<std::string>& checked) {
  // This test also guards the two dereferences below.
  if (!ConvertCompareInteger(target) || !ConvertCompareInteger(checked)) {
    Debug::LogWarning("[cVersionCheck] バージョン情報の取得に失敗しました。");
    return VERSION_NOW;
  }
  // The part-by-part rule (base/DottedVersion.h): 1 newer, -1 older, 0 equal.
  return base::CompareVersionParts(*target, *checked);
}

int cVersionCheck::CheckVersion(const std::optional<std::string>& checked) {
  return CheckVersionTarget(GetAppShortVersion(), checked);
}
