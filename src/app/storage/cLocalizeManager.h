#pragma once
// Built-in texts in Japanese or English by property key, from the table "Settings/Localize". The
// language is the device's (its locale) from creation, so that texts shown before the save has
// loaded (an early error popup) are never blank; the root object then gives the save record's.
//
//   cSystem::LocalizeMgr->Localize("button_retry")   // "再試行" or "Retry"; "" when unknown
//
// Items on the screen localise themselves: a text item shows its key's text, a graphic item hands
// its binder's package name (with "_en" outside Japanese) to the binder. Values given to items are
// cached per key with the items that received them; a re-localisation sends them again. Main thread,
// except the re-localisation job's walk.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/cSingleton.h"
#include "app/storage/cSaveDataInfo.h"
#include "app/storage/cStringSetting.h"

namespace engine {
class Text;
}
class cLocalizeItem;

class cLocalizeManager : public Library::DesignPattern::cSingleton<cLocalizeManager> {
  ZEFRA_OBJECT(cLocalizeManager)
 public:
  static constexpr std::string_view ENGLISH_FOOTER = "_en";

  class cLocalizeCacheInfo {
   public:
    std::string LocalizedData;
    std::vector<engine::Ref<cLocalizeItem>> Observers;  // each once, in first-received order
  };
  class cLocalizeDataInfo {
   public:
    std::string Japanese;
    std::string English;
  };

  std::map<std::string, std::map<int, std::string>> m_DefineData;  // key -> language code -> text
  std::map<std::string, cLocalizeCacheInfo> m_LocalizedCache;
  int m_ThreadHandle = -1;
  bool m_IsDefineInit = false;
  eSystemLanguage Language{};  // the device's from OnCreate; the save's once it has loaded

  void InitDefineData(const std::shared_ptr<cExcelData_Localize>& table);
  // Once: every row becomes {Japanese: jp, English: us} under its property (a repeated property
  // keeps its first row).
  void Action_ConvertDefineData(const std::shared_ptr<cExcelData_Localize>& table);
  // The cached value, else the table's text for the current language, else "".
  std::string Localize(const std::string& property) const;
  // Gives a value to an item: a Success (0) message with the value, straight to its Notify.
  void Localize(const engine::Ref<cLocalizeItem>& item, const std::string& property);
  void RegisterObserver(const engine::Ref<cLocalizeItem>& item, const std::string& property, const std::string& value);
  // Sends every cached value to its items again, from a job.
  void Reflesh();

 protected:
  void OnCreate() override;
  void OnRemove() override;
};

class cLocalizeItem : public cBehaviourEx {
  ZEFRA_OBJECT(cLocalizeItem)
 public:
  virtual void Localize() {}
};

class cLocalizeItemText : public cLocalizeItem {
  ZEFRA_OBJECT(cLocalizeItemText)
 public:
  std::string m_Property;
  engine::Ref<engine::Text> m_LocalizeTarget;
  std::string m_Temporary;  // the label's authored text, kept at the first localisation

  void Localize() override;
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 private:
  engine::Ref<engine::Text> Target();
};

// Hands the package name of the graphic binder on the same object on to that binder.
class cLocalizeItemGraphicBinder : public cLocalizeItem {
  ZEFRA_OBJECT(cLocalizeItemGraphicBinder)
 public:
  engine::Ref<cBehaviourEx> m_LocalizeTarget;

  void Localize() override;
  bool Notify(engine::Ref<cBehaviourEx> subject) override;

 private:
  engine::Ref<cBehaviourEx> Target();
};
