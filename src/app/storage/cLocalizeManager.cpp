/*
 * Finds the text or package name for a key in the current language and delivers it to items in the
 * scene. An item calls the manager's Localize with itself and its key; the manager puts the result
 * in its own subject queue and calls the item's Notify before returning. A text item writes the
 * result to its label, while a graphic item passes it on to the binder beside it. Results are
 * cached by key together with observing items, and Reflesh sends them out again from a job. The
 * queue is shared by all deliveries, so they belong on the main thread.
 */
#include "app/storage/cLocalizeManager.h"

#include "app/frame/cThreadManager.h"
#include "app/server/cServerConnectManager.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

using Library::Common::qbzDefine;

ZEFRA_TYPE(cLocalizeManager, cBehaviourEx) {
  type.Operation("Reflesh", [](cLocalizeManager& self) { self.Reflesh(); });
}
ZEFRA_TYPE(cLocalizeItem, cBehaviourEx) {
  type.Operation("Localize", [](cLocalizeItem& self) { self.Localize(); });
}
ZEFRA_TYPE(cLocalizeItemText, cLocalizeItem) { type.Field("m_Property", &cLocalizeItemText::m_Property); }
ZEFRA_TYPE(cLocalizeItemGraphicBinder, cLocalizeItem) {}

namespace {
// Kept as int because the inner maps of m_DefineData are keyed by int. The conversion below fills
// these two languages only.
constexpr int kJapanese = static_cast<int>(eSystemLanguage::Japanese);
constexpr int kEnglish = static_cast<int>(eSystemLanguage::English);
// The graphic binder of the interface toolkit, found by its registered name and read through its
// reflected field, so that this layer needs nothing of the toolkit.
constexpr std::string_view kGraphicBinderType = "cGraphicAutoBind";
constexpr std::string_view kPackageNameField = "ContentPackageName";
}  // namespace

void cLocalizeManager::OnCreate() {
  cBehaviourEx::OnCreate();
  Language = DeviceLanguage();
  // The API client's popup bodies; a key the table lacks stays the key, so the popup is never blank.
  cServerConnectManager::Links.Localize = [](std::string_view key) {
    // Looked up at each call, so without a manager the popup shows the key.
    auto manager = m_pInstance;
    std::string text = manager ? manager->Localize(std::string(key)) : std::string();
    return text.empty() ? std::string(key) : text;
  };
}

void cLocalizeManager::OnRemove() {
  cServerConnectManager::Links.Localize = nullptr;
  cBehaviourEx::OnRemove();
}

// The conversion runs at once on the calling thread. Without a thread manager nothing is converted
// and the table is not marked as done, so a later call can still fill it.
void cLocalizeManager::InitDefineData(const std::shared_ptr<cExcelData_Localize>& table) {
  if (!cThreadManager::m_pInstance) return;
  Action_ConvertDefineData(table);
}

// Takes effect once. Even a null table sets the flag, after which later tables are ignored. When a
// property appears in several rows, try_emplace keeps the first.
void cLocalizeManager::Action_ConvertDefineData(const std::shared_ptr<cExcelData_Localize>& table) {
  if (m_IsDefineInit) return;
  if (table)
    for (const auto& row : table->param)
      m_DefineData.try_emplace(row.property, std::map<int, std::string>{{kJapanese, row.jp}, {kEnglish, row.us}});
  m_IsDefineInit = true;
}

// A plain lookup that neither caches nor registers anything. An unknown key gives an empty string,
// unlike the item form below, which falls back to the key.
std::string cLocalizeManager::Localize(const std::string& property) const {
  if (auto cached = m_LocalizedCache.find(property); cached != m_LocalizedCache.end())
    return cached->second.LocalizedData;
  auto row = m_DefineData.find(property);
  if (row == m_DefineData.end()) return {};
  auto text = row->second.find(static_cast<int>(Language));
  return text == row->second.end() ? std::string() : text->second;
}

void cLocalizeManager::RegisterObserver(const engine::Ref<cLocalizeItem>& item, const std::string& property,
                                        const std::string& value) {
  // Creates the entry on first use; for an existing key the text is replaced and the observers
  // stay.
  cLocalizeCacheInfo& entry = m_LocalizedCache[property];
  entry.LocalizedData = value;
  // Observers are compared by object, so an item registering twice for one key is listed once.
  for (const auto& observer : entry.Observers)
    if (observer.get() == item.get()) return;
  entry.Observers.push_back(item);
}

void cLocalizeManager::Localize(const engine::Ref<cLocalizeItem>& item, const std::string& property) {
  if (!item) return;
  std::string value;
  if (auto cached = m_LocalizedCache.find(property); cached != m_LocalizedCache.end()) {
    value = cached->second.LocalizedData;
  } else if (dynamic_cast<cLocalizeItemGraphicBinder*>(item.get())) {
    // A graphic's key is its package name and needs no table row: in Japanese it is used
    // unchanged, in any other language ENGLISH_FOOTER is appended.
    value = Language == eSystemLanguage::Japanese ? property : property + std::string(ENGLISH_FOOTER);
    RegisterObserver(item, property, value);
  } else {
    // The key itself is shown when no text is found. That fallback is not cached, so a later call
    // can still find the text once the table has been converted.
    value = property;
    if (auto row = m_DefineData.find(property); row != m_DefineData.end())
      if (auto text = row->second.find(static_cast<int>(Language)); text != row->second.end()) {
        value = text->second;
        RegisterObserver(item, property, value);
      }
  }
  // Cleared first, because the item goes through the whole queue in Notify and would otherwise
  // apply older messages again. Notify is called on this item alone, so other observers do not see
  // the message.
  SubjectData().Clear();
  SubjectData().Add(qbzDefine::eSendType::Success, {std::any(value)});
  item->Notify(engine::Ref<cBehaviourEx>(this));
}

namespace {
// Walks a copy of the cache, so that entries added meanwhile do not disturb the walk.
engine::Task RelocalizeJob(engine::Ref<cLocalizeManager> manager,
                           std::vector<std::pair<std::string, std::vector<engine::Ref<cLocalizeItem>>>> entries) {
  for (auto& [key, observers] : entries)
    for (auto& observer : observers) {
      // Localize changes scene objects and the shared queue, so it runs on the main thread. Going
      // back to the worker after each item spreads a long list out instead of holding the main
      // thread for all of it.
      co_await engine::ToMainThread{};
      // Tested only after the switch, since the manager or the item may have gone while the job
      // was waiting.
      if (manager && observer) manager->Localize(observer, key);
      co_await engine::ToWorker{};
    }
}
}  // namespace

void cLocalizeManager::Reflesh() {
  auto threads = cThreadManager::m_pInstance;
  if (!threads) return;
  // Stops the previous run so that two jobs do not deliver side by side; -1 means none was
  // started. The handle is not reset when a job ends, so Stop may also be given a finished one.
  if (m_ThreadHandle != -1) threads->Stop(m_ThreadHandle);
  std::vector<std::pair<std::string, std::vector<engine::Ref<cLocalizeItem>>>> entries;
  for (const auto& [key, entry] : m_LocalizedCache) entries.emplace_back(key, entry.Observers);
  m_ThreadHandle = threads->Play(RelocalizeJob(engine::Ref<cLocalizeManager>(this), std::move(entries)), nullptr, false,
                                 "cLocalizeManager.Reflesh");
}

// ---- Items ------------------------------------------------------------------------------------------

engine::Ref<engine::Text> cLocalizeItemText::Target() {
  // Looked up on first use and then kept; while no text component is found, each call tries again.
  if (!m_LocalizeTarget) m_LocalizeTarget = sceneObject().GetComponent<engine::Text>();
  return m_LocalizeTarget;
}

void cLocalizeItemText::Localize() {
  auto label = Target();
  auto manager = cLocalizeManager::m_pInstance;
  if (!label || !manager) return;
  // Keeps the label's first text for the Failed case in Notify. It has to be taken before the
  // label is blanked on the next line.
  if (m_Temporary.empty()) m_Temporary = label->text;
  // Must come before the manager call, which writes the new text through Notify before it returns;
  // blanking afterwards would erase it.
  label->SetText("");
  manager->Localize(engine::Ref<cLocalizeItem>(this), m_Property);
}

// Only messages from the manager touch the label. Success without a string argument empties it,
// and Failed puts back the text saved by Localize. The base class is notified in either case.
bool cLocalizeItemText::Notify(engine::Ref<cBehaviourEx> subject) {
  if (subject && dynamic_cast<cLocalizeManager*>(subject.get())) {
    auto label = Target();
    const auto& queue = subject->SubjectData();
    for (int i = 0; i < queue.Count() && label; ++i) {
      const auto& message = queue[i];
      if (message.Command == qbzDefine::eSendType::Success) {
        const std::string* text = message.Get<std::string>(0);
        label->SetText(text ? *text : std::string());
      } else if (message.Command == qbzDefine::eSendType::Failed) {
        label->SetText(m_Temporary);
      }
    }
  }
  return cLocalizeItem::Notify(subject);
}

engine::Ref<cBehaviourEx> cLocalizeItemGraphicBinder::Target() {
  if (!m_LocalizeTarget) {
    auto found = sceneObject().GetComponent(kGraphicBinderType);
    if (auto* binder = dynamic_cast<cBehaviourEx*>(found.get())) {
      m_LocalizeTarget = engine::Ref<cBehaviourEx>(binder);
      // Attached once, when the binder is found, so that SendSubject in Notify reaches it.
      AttachObserver(m_LocalizeTarget);
    }
  }
  return m_LocalizeTarget;
}

void cLocalizeItemGraphicBinder::Localize() {
  auto binder = Target();
  auto manager = cLocalizeManager::m_pInstance;
  if (!binder || !manager) return;
  std::string package;
  const engine::TypeInfo& type = binder->Type();
  // The field may be declared in a base of the binder's type, so the object is cast to the field's
  // owner before reading. Without a readable field the package name stays empty and is still
  // passed on.
  if (const engine::FieldInfo* field = type.FindField(kPackageNameField); field && field->get)
    package = field->get(field->owner->Cast(binder.get())).As<std::string>();
  manager->Localize(engine::Ref<cLocalizeItem>(this), package);
}

// Relays the manager's answer as this item's own subject: the same command with one argument, the
// package name, or an empty any if there was none.
bool cLocalizeItemGraphicBinder::Notify(engine::Ref<cBehaviourEx> subject) {
  if (subject && dynamic_cast<cLocalizeManager*>(subject.get()) && Target()) {
    const auto& queue = subject->SubjectData();
    for (int i = 0; i < queue.Count(); ++i) {
      const auto& message = queue[i];
      if (message.Command != qbzDefine::eSendType::Success && message.Command != qbzDefine::eSendType::Failed) continue;
      // Cleared for each relayed message, so every SendSubject carries exactly one.
      SubjectData().Clear();
      SubjectData().Add(message.Command, {message.ArgumentCount() > 0 ? message[0] : std::any()});
      SendSubject();
    }
  }
  return cLocalizeItem::Notify(subject);
}
