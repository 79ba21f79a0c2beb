#pragma once
// The preference and crash-report stores' files in the data folder. Not for app code.
#include <string>
#include <string_view>

namespace engine::internal {

// Points both stores at a data folder and reads their files again, as at a start of the app. Until
// it is called, and after it is called with "", they use the current runtime's data folder; with
// none they keep their values in memory only.
void OpenDataStores(const std::string& dataDirectory);

// Each store drops what it holds and reads its file again (DataStores.cpp calls these).
void ReopenPrefs();
void ReopenCrashReports();

// The folder the stores use now ("" for none).
std::string DataStoreDirectory();

// Writes a whole file so that a crash leaves either the old or the new contents: a temporary file
// beside it, synced, then renamed over it. False (errno kept) when any step fails.
bool WriteFileAtomically(const std::string& path, std::string_view contents);

// One line of a store file: fields separated by tabs; tab, newline and backslash escaped.
std::string EscapeField(std::string_view text);
std::string UnescapeField(std::string_view text);

}  // namespace engine::internal
