#pragma once
// The key-value preference store: integers, floats and strings by key, kept in the data folder.
// Writes are buffered and saved atomically by Save() and on quit.
#include <string>
#include <string_view>

namespace engine {

struct Prefs {
  static int GetInt(std::string_view key, int fallback = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float fallback = 0);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key, std::string_view fallback = {});
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Save();
};

}  // namespace engine
