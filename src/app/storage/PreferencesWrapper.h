#pragma once
// A static facade over the engine's key-value preference store. The app reads one key of it, "uuid"
// (the old account-transfer request); its own state is in the save file. Main thread.
#include <map>
#include <string>

struct PreferencesWrapper {
  static inline bool s_Initialized = false;
  static inline bool s_Loaded = false;

  // A record of named values that nothing uses.
  struct SaveData {
    std::map<std::string, int> IntMap;
    std::map<std::string, float> FloatMap;
    std::map<std::string, std::string> StringMap;
  };

  static bool HasKey(const std::string& key);
  static int GetInt(const std::string& key, int defaultValue);
  static float GetFloat(const std::string& key, float defaultValue);
  static std::string GetString(const std::string& key, const std::string& defaultValue);
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static void Save();
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static void Unmount() {}
  static void CheckInit();
  static void Init() { s_Initialized = true; }
  static bool LoadData();
};
