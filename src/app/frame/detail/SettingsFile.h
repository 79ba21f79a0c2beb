#pragma once
// Reads one key of a built-in "KEY: value" settings asset (main thread: it goes through Resources).
#include <optional>
#include <string>
#include <string_view>

namespace frame_detail {

// The key's text, or nullopt when the asset or the key is missing or the file is malformed.
std::optional<std::string> ReadSettingValue(std::string_view assetPath, std::string_view key);

}  // namespace frame_detail
