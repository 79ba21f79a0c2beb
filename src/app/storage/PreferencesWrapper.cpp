/*
 * Passes reads and writes on to the engine's preference store, with a first-use step in front of
 * the reads. HasKey and the getters go through CheckInit, while the setters, Save and the deletes
 * go straight to the engine.
 */
#include "app/storage/PreferencesWrapper.h"

#include "app/frame/Debug.h"
#include "engine/core/Prefs.h"

bool PreferencesWrapper::HasKey(const std::string& key) {
  CheckInit();
  return engine::Prefs::HasKey(key);
}

int PreferencesWrapper::GetInt(const std::string& key, int defaultValue) {
  CheckInit();
  // The key is looked up first, so an absent one gives the caller's default whatever the engine
  // would return; the other getters do the same.
  return engine::Prefs::HasKey(key) ? engine::Prefs::GetInt(key, defaultValue) : defaultValue;
}

float PreferencesWrapper::GetFloat(const std::string& key, float defaultValue) {
  CheckInit();
  return engine::Prefs::HasKey(key) ? engine::Prefs::GetFloat(key, defaultValue) : defaultValue;
}

std::string PreferencesWrapper::GetString(const std::string& key, const std::string& defaultValue) {
  CheckInit();
  return engine::Prefs::HasKey(key) ? engine::Prefs::GetString(key, defaultValue) : defaultValue;
}

// Setting a value does not call Save; that is left to the caller.
void PreferencesWrapper::SetInt(const std::string& key, int value) { engine::Prefs::SetInt(key, value); }
void PreferencesWrapper::SetFloat(const std::string& key, float value) { engine::Prefs::SetFloat(key, value); }
void PreferencesWrapper::SetString(const std::string& key, const std::string& value) {
  engine::Prefs::SetString(key, value);
}

void PreferencesWrapper::Save() {
  Debug::Log("[Prefs] Saving data");
  engine::Prefs::Save();
}

void PreferencesWrapper::DeleteKey(const std::string& key) { engine::Prefs::DeleteKey(key); }
void PreferencesWrapper::DeleteAll() { engine::Prefs::DeleteAll(); }

// Each flag is tested on its own, so each step runs once, and DeleteAll does not reset them.
void PreferencesWrapper::CheckInit() {
  if (!s_Initialized) Init();
  if (!s_Loaded) LoadData();
}

bool PreferencesWrapper::LoadData() {
  Debug::Log("[Prefs] Loading data");
  Debug::Log("[Prefs] Data loaded");
  s_Loaded = true;
  return true;
}
