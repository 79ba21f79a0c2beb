/*
 * Keeps typed settings in memory, backed by a small text file in the data folder. Every access
 * takes the same mutex and calls LoadLocked, which reads the file on first use or when the folder
 * has changed. Setters and deletions change only the map and mark it dirty; nothing reaches the
 * disk until Save, which rewrites the whole file.
 */
#include "engine/core/Prefs.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <variant>

#include "engine/core/DataStores.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// The file "preferences" in the data folder: one "kind<TAB>key<TAB>value" line per key, kind i, f or s.
constexpr const char* kFileName = "/preferences";

using PrefValue = std::variant<int, float, std::string>;

struct PrefStore {
  std::mutex mutex;
  // Also true when there was no folder or file to read, so a missing file is not tried again on
  // each call.
  bool loaded = false;
  std::string folder;  // where the values were read from
  // The map holds changes that have not been written.
  bool dirty = false;
  // std::less<> allows lookup by string_view without building a string. The ordering also means
  // Save writes the keys sorted.
  std::map<std::string, PrefValue, std::less<>> values;
};

// Built on first use, so it is ready even for calls made during static initialization.
PrefStore& Store() {
  static PrefStore store;
  return store;
}

// Keeps empty fields: n tabs always give n + 1 fields. The views point into line and are valid
// only while it is unchanged.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

// The caller must hold store.mutex. A changed folder replaces the values in memory with those read
// from the new one.
void LoadLocked(PrefStore& store) {
  std::string folder = internal::DataStoreDirectory();
  if (store.loaded && folder == store.folder) return;
  store.loaded = true;
  store.folder = folder;
  store.dirty = false;
  store.values.clear();
  // Without a folder the store works from memory alone, and Save writes nothing.
  if (folder.empty()) return;
  std::ifstream in(folder + kFileName, std::ios::binary);
  if (!in) return;  // first start
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty()) continue;
    auto fields = SplitTabs(line);
    bool good = fields.size() == 3 && fields[0].size() == 1;
    if (good) {
      // Unescaped only after the split, mirroring Save, which escapes each field before adding the
      // tabs.
      std::string key = internal::UnescapeField(fields[1]);
      std::string_view text = fields[2];
      switch (fields[0][0]) {
        case 'i': {
          int v = 0;
          auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
          // The whole field must be used up: "12x" parses as 12 but stops early, so the line is
          // rejected.
          good = error == std::errc() && end == text.data() + text.size();
          if (good) store.values[key] = v;
          break;
        }
        case 'f': {
          float v = 0;
          auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
          good = error == std::errc() && end == text.data() + text.size();
          if (good) store.values[key] = v;
          break;
        }
        case 's':
          store.values[key] = internal::UnescapeField(text);
          break;
        default:
          good = false;
      }
    }
    if (!good) Log::Warning("preferences line " + std::to_string(lineNumber) + " is unreadable and was skipped");
  }
}

template <class T>
T Get(std::string_view key, T fallback) {
  PrefStore& store = Store();
  std::lock_guard lock(store.mutex);
  LoadLocked(store);
  auto it = store.values.find(key);
  if (it == store.values.end()) return fallback;
  // Kinds are not converted: a key stored with SetInt returns the fallback from GetFloat.
  if (auto* v = std::get_if<T>(&it->second)) return *v;
  return fallback;  // stored as another kind
}

void Put(std::string_view key, PrefValue value) {
  PrefStore& store = Store();
  std::lock_guard lock(store.mutex);
  LoadLocked(store);
  // Replaces the kind as well as the value when the key already exists.
  store.values.insert_or_assign(std::string(key), std::move(value));
  store.dirty = true;
}

}  // namespace

void internal::ReopenPrefs() {
  PrefStore& store = Store();
  std::lock_guard lock(store.mutex);
  // Forces a fresh read even when the folder is the same.
  store.loaded = false;
  LoadLocked(store);
}

int Prefs::GetInt(std::string_view key, int fallback) { return Get<int>(key, fallback); }
void Prefs::SetInt(std::string_view key, int value) { Put(key, value); }
float Prefs::GetFloat(std::string_view key, float fallback) { return Get<float>(key, fallback); }
void Prefs::SetFloat(std::string_view key, float value) { Put(key, value); }
std::string Prefs::GetString(std::string_view key, std::string_view fallback) {
  return Get<std::string>(key, std::string(fallback));
}
void Prefs::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

bool Prefs::HasKey(std::string_view key) {
  PrefStore& store = Store();
  std::lock_guard lock(store.mutex);
  LoadLocked(store);
  return store.values.contains(key);
}

void Prefs::DeleteKey(std::string_view key) {
  PrefStore& store = Store();
  std::lock_guard lock(store.mutex);
  LoadLocked(store);
  if (auto it = store.values.find(key); it != store.values.end()) {
    store.values.erase(it);
    // Set only when something was removed, so deleting an unknown key does not cause a write.
    store.dirty = true;
  }
}

void Prefs::DeleteAll() {
  PrefStore& store = Store();
  std::lock_guard lock(store.mutex);
  LoadLocked(store);
  store.values.clear();
  store.dirty = true;
}

void Prefs::Save() {
  PrefStore& store = Store();
  std::lock_guard lock(store.mutex);
  LoadLocked(store);
  // Skips the write when nothing has changed.
  if (!store.dirty || store.folder.empty()) return;
  std::string text;
  for (const auto& [key, value] : store.values) {
    std::string kind, written;
    if (auto* t = std::get_if<std::string>(&value)) {
      kind = "s";
      written = internal::EscapeField(*t);
    } else {
      char buffer[32];
      auto [end, error] = std::holds_alternative<int>(value)
                              ? std::to_chars(buffer, buffer + sizeof buffer, std::get<int>(value))
                              : std::to_chars(buffer, buffer + sizeof buffer, std::get<float>(value));  // exact
      kind = std::holds_alternative<int>(value) ? "i" : "f";
      // to_chars writes no terminating zero, so the length comes from end.
      written.assign(buffer, end);
    }
    text += kind + "\t" + internal::EscapeField(key) + "\t" + written + "\n";
  }
  if (!internal::WriteFileAtomically(store.folder + kFileName, text)) {
    Log::Error("could not save the preferences in " + store.folder + ": " + std::strerror(errno));
    // dirty stays set, so the next Save tries again.
    return;
  }
  store.dirty = false;
}

}  // namespace engine
