#include "app/server/cVersionCheck.h"

#include <charconv>

#include "app/frame/Debug.h"
#include "engine/core/Application.h"

#ifndef ZEFRA_VERSION
#define ZEFRA_VERSION "1.0.0"
#endif

std::string cVersionCheck::GetAppShortVersion() { return engine::Application::Version(); }

std::string cVersionCheck::GetAppVersion() {
  // The build number: the dotted version's parts folded into one number, as a store would count.
  auto parts = ConvertCompareInteger(GetAppShortVersion());
  long long code = 0;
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
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

int cVersionCheck::PartValue(std::string_view part) {
  int value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || error != std::errc() || end != part.data() + part.size()) return 0;
  return value;
}

int cVersionCheck::CheckVersionTarget(const std::optional<std::string>& target,
                                      const std::optional<std::string>& checked) {
  auto base = ConvertCompareInteger(target);
  auto other = ConvertCompareInteger(checked);
  if (!base || !other) {
    Debug::LogWarning("[cVersionCheck] バージョン情報の取得に失敗しました。");
    return VERSION_NOW;
  }
  const std::size_t n = std::min(base->size(), other->size());
  for (std::size_t i = 0; i < n; ++i) {
    const int a = PartValue((*base)[i]);
    const int b = PartValue((*other)[i]);
    if (a < b) return VERSION_NEW;
    if (a > b) return VERSION_OLD;
  }
  return VERSION_NOW;
}

int cVersionCheck::CheckVersion(const std::optional<std::string>& checked) {
  return CheckVersionTarget(GetAppShortVersion(), checked);
}
