/*
 * Turns YAML text into settings and table objects, and answers look-ups on them by key, value or
 * index. Each FromYaml hands Parse a small reader that walks the node tree into a new object, with
 * Text, Texts and ReadRows as shared building blocks. A wrong shape is reported through Fail, and
 * the lines after such a check count on it having passed. Load puts LoadResource in front of the
 * same path and logs the error text. Some look-ups remember their hits in m_Loaded, so even asking
 * a question can change the object.
 */
#include "app/storage/cStringSetting.h"

#include <algorithm>
#include <functional>

#include "app/frame/Debug.h"
#include "engine/core/Asset.h"
#include "engine/core/DataNode.h"

namespace {

using engine::DataNode;

// Runs `read` over the parsed text; a DataError becomes a null result with its text in `error`.
template <class T>
std::shared_ptr<T> Parse(std::string_view text, const std::string& fileName, std::string* error,
                         const std::function<void(const DataNode&, T&)>& read, bool keepRepeatedKeys = false) {
  // Only DataError is turned into a null result here; an exception of another type goes on to the
  // caller.
  try {
    DataNode root = engine::ParseYaml(text, fileName, keepRepeatedKeys);
    auto out = std::make_shared<T>();
    // The reader fills an object nobody else holds yet, so a failure halfway through drops it and
    // no caller sees a partly filled setting.
    read(root, *out);
    return out;
  } catch (const engine::DataError& e) {
    // The caller may pass null when it doesn't want the text. On success the string is left as it
    // was, so the returned pointer is what tells the outcome.
    if (error) *error = e.what();
    return nullptr;
  }
}

// A key with nothing after it counts as an empty text, while a list or a map in its place is an
// error.
std::string Text(const DataNode& node) {
  if (node.IsNull()) return {};
  if (!node.IsScalar()) node.Fail("expected one text");
  return node.scalar;
}

std::vector<std::string> Texts(const DataNode& node) {
  std::vector<std::string> out;
  if (node.IsNull()) return out;
  if (!node.IsSequence()) node.Fail("expected a list of texts");
  // An empty item becomes "" and keeps its place, so a list of a, nothing, b gives three texts.
  for (const auto& item : node.items) out.push_back(Text(item));
  return out;
}

// The rows of `param`: each a map of the named columns (a column left out is "").
template <class Row>
void ReadRows(const DataNode& root, std::vector<Row>& rows,
              const std::vector<std::pair<std::string_view, std::string Row::*>>& columns) {
  if (root.IsNull()) return;
  if (!root.IsMap()) root.Fail("expected `param:` with a list of rows");
  const DataNode* param = root.Find("param");
  // This runs before the test for a missing `param`, so a misspelled key is reported instead of
  // passing as an empty table.
  for (const auto& entry : root.entries)
    if (entry.key != "param") entry.value.Fail("unknown key \"" + entry.key + "\"");
  if (!param || param->IsNull()) return;
  if (!param->IsSequence()) param->Fail("`param` must be a list of rows");
  for (const auto& item : param->items) {
    if (!item.IsMap()) item.Fail("a row is a map of its columns");
    Row row;
    for (const auto& cell : item.entries) {
      auto column = std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.first == cell.key; });
      // Fail has to leave the function here, because the next line dereferences `column`, which
      // would be the end iterator.
      if (column == columns.end()) cell.value.Fail("unknown column \"" + cell.key + "\"");
      // The column table pairs a name with a member pointer: for {"jp", &Param::jp}, a cell named
      // jp is written to row.jp.
      row.*(column->second) = Text(cell.value);
    }
    rows.push_back(std::move(row));
  }
}

template <class T>
std::shared_ptr<T> LoadResource(std::string_view resourcePath,
                                std::shared_ptr<T> (*parse)(std::string_view, const std::string&, std::string*)) {
  // An absent resource gives null without a log line, whereas text that fails to parse gives null
  // and an error in the log.
  if (!engine::Resources::Exists(resourcePath)) return nullptr;
  auto asset = engine::Resources::Load<engine::TextAsset>(resourcePath);
  if (!asset) return nullptr;
  std::string error;
  // The resource is looked up without an extension; ".yaml" is added just for the file name given
  // to the parser.
  auto out = parse(asset->Text(), std::string(resourcePath) + ".yaml", &error);
  if (!out) Debug::LogError("[ERROR] " + error);
  return out;
}

}  // namespace

// ---- cStringSetting ---------------------------------------------------------------------------------

std::optional<std::string> cStringSetting::GetValue(std::string_view key) const {
  // No match gives nullopt, but a key written without a value gives "", so callers can tell the
  // two apart.
  if (!m_Define) return std::nullopt;
  for (const auto& define : *m_Define)
    if (define.m_Key == key) return define.m_Value;
  return std::nullopt;
}

// The number is matched by its plain decimal text: 7 finds the key "7" but not "007".
std::optional<std::string> cStringSetting::GetValue(int key) const { return GetValue(std::to_string(key)); }

std::shared_ptr<cStringSetting> cStringSetting::FromYaml(std::string_view text, const std::string& fileName,
                                                         std::string* error) {
  return Parse<cStringSetting>(
      text, fileName, error,
      [](const DataNode& root, cStringSetting& out) {
        if (root.IsNull()) return;
        if (!root.IsMap()) root.Fail("expected KEY: value lines");
        // An empty document has already returned with m_Define untouched; a map without entries
        // gets a list of length zero. GetValue finds nothing in either case.
        out.m_Define.emplace();
        for (const auto& entry : root.entries) {
          // Look-ups take the first occurrence, so a repeat changes nothing; it is kept as authored
          // and pointed out, being most likely a value someone meant to change.
          if (const DataNode* first = root.Find(entry.key); first != &entry.value)
            Debug::LogWarning("[WARNING] " + entry.value.where.ToString() + ": the key \"" + entry.key +
                              "\" is repeated; the value on line " + std::to_string(first->where.line) + " is used");
          // For A: 1, B: 2, A: 3 the list holds three entries in that order, one warning is logged
          // for the last, and GetValue("A") gives "1".
          out.m_Define->push_back({entry.key, Text(entry.value)});
        }
      },
      /*keepRepeatedKeys=*/true);
}

std::shared_ptr<cStringSetting> cStringSetting::Load(std::string_view resourcePath) {
  return LoadResource<cStringSetting>(resourcePath, &cStringSetting::FromYaml);
}

// ---- cStringListSetting -----------------------------------------------------------------------------

bool cStringListSetting::IsContains(const std::string& value) {
  // Values found earlier are answered from m_Loaded without consulting m_Data, so a later change
  // to m_Data doesn't withdraw them.
  if (std::find(m_Loaded.begin(), m_Loaded.end(), value) != m_Loaded.end()) return true;
  if (!m_Data || m_Data->empty()) return false;
  if (std::find(m_Data->begin(), m_Data->end(), value) == m_Data->end()) return false;
  // Reached only when the first search missed, which keeps m_Loaded free of duplicates. Misses
  // aren't remembered and are searched again on every call.
  m_Loaded.push_back(value);
  return true;
}

std::shared_ptr<cStringListSetting> cStringListSetting::FromYaml(std::string_view text, const std::string& fileName,
                                                                 std::string* error) {
  return Parse<cStringListSetting>(text, fileName, error, [](const DataNode& root, cStringListSetting& out) {
    if (root.IsNull()) return;
    if (!root.IsMap()) root.Fail("expected `Data:` with a list of texts");
    // Keys other than `Data` are ignored here, unlike in ReadRows, where an unknown key is an
    // error.
    if (const DataNode* data = root.Find("Data"); data && !data->IsNull()) out.m_Data = Texts(*data);
  });
}

// ---- cStringKeyListSetting --------------------------------------------------------------------------

bool cStringKeyListSetting::cInfo::IsContain(const std::string& value) const {
  return std::find(m_Value.begin(), m_Value.end(), value) != m_Value.end();
}

const cStringKeyListSetting::cInfo* cStringKeyListSetting::operator[](int index) const {
  // The negative test must come before the cast, since -1 as a size_t would be a huge index. The
  // returned pointer refers into m_Data and is valid only while that vector isn't changed.
  if (index < 0 || index >= KeyCount()) return nullptr;
  return &m_Data[static_cast<std::size_t>(index)];
}

bool cStringKeyListSetting::IsContainKey(const std::string& key) {
  if (m_Loaded.count(key)) return true;
  for (const auto& info : m_Data)
    if (info.m_Key == key) {
      // Copies the entry's whole value list, which IsContain then uses for this key in place of
      // m_Data.
      m_Loaded[key] = info.m_Value;
      return true;
    }
  return false;
}

bool cStringKeyListSetting::IsContain(const std::string& key, const std::string& value) {
  // Once a key is remembered, its copy alone settles the answer, even when the value isn't in it.
  if (auto it = m_Loaded.find(key); it != m_Loaded.end())
    return std::find(it->second.begin(), it->second.end(), value) != it->second.end();
  for (const auto& info : m_Data)
    if (info.m_Key == key) {
      // The first entry with the key decides: with K: [a] followed by another K: [b], asking for K
      // and b gives false, both now and from the remembered copy.
      m_Loaded[key] = info.m_Value;
      return info.IsContain(value);
    }
  return false;
}

std::shared_ptr<cStringKeyListSetting> cStringKeyListSetting::FromYaml(std::string_view text,
                                                                       const std::string& fileName,
                                                                       std::string* error) {
  return Parse<cStringKeyListSetting>(text, fileName, error, [](const DataNode& root, cStringKeyListSetting& out) {
    if (root.IsNull()) return;
    if (!root.IsMap()) root.Fail("expected `Data:` with a list of entries");
    const DataNode* data = root.Find("Data");
    if (!data || data->IsNull()) return;
    if (!data->IsSequence()) data->Fail("`Data` must be a list of entries");
    for (const auto& item : data->items) {
      if (!item.IsMap()) item.Fail("an entry is a map with Key and Value");
      cInfo info;
      // Key and Value may each be left out, giving "" or an empty list. The entry is still added,
      // so indexes follow the authored order.
      if (const DataNode* key = item.Find("Key")) info.m_Key = Text(*key);
      if (const DataNode* value = item.Find("Value")) info.m_Value = Texts(*value);
      out.m_Data.push_back(std::move(info));
    }
  });
}

// ---- Imported tables --------------------------------------------------------------------------------

std::shared_ptr<cExcelData_Localize> cExcelData_Localize::FromYaml(std::string_view text, const std::string& fileName,
                                                                   std::string* error) {
  return Parse<cExcelData_Localize>(text, fileName, error, [](const DataNode& root, cExcelData_Localize& out) {
    ReadRows<Param>(root, out.param, {{"property", &Param::property}, {"jp", &Param::jp}, {"us", &Param::us}});
  });
}

std::shared_ptr<cExcelData_Localize> cExcelData_Localize::Load(std::string_view resourcePath) {
  return LoadResource<cExcelData_Localize>(resourcePath, &cExcelData_Localize::FromYaml);
}

std::shared_ptr<cExcelData_Tips> cExcelData_Tips::FromYaml(std::string_view text, const std::string& fileName,
                                                           std::string* error) {
  return Parse<cExcelData_Tips>(text, fileName, error, [](const DataNode& root, cExcelData_Tips& out) {
    ReadRows<Param>(root, out.param, {{"tips", &Param::tips}});
  });
}

std::shared_ptr<cExcelData_EmojiCode> cExcelData_EmojiCode::FromYaml(std::string_view text, const std::string& fileName,
                                                                     std::string* error) {
  return Parse<cExcelData_EmojiCode>(text, fileName, error, [](const DataNode& root, cExcelData_EmojiCode& out) {
    // The three code columns are stored as the texts they were written as; nothing is converted or
    // checked against the others.
    ReadRows<Param>(root, out.param, {{"unicode", &Param::unicode}, {"utf8", &Param::utf8}, {"utf16", &Param::utf16}});
  });
}

// The first row with the property wins. An unknown property and a row whose file_name is empty
// both give "", so the result can't tell them apart.
std::string cExcelData_MasterFileName::file(const std::string& key) const {
  for (const auto& row : param)
    if (row.property == key) return row.file_name;
  return {};
}

std::shared_ptr<cExcelData_MasterFileName> cExcelData_MasterFileName::FromYaml(std::string_view text,
                                                                               const std::string& fileName,
                                                                               std::string* error) {
  return Parse<cExcelData_MasterFileName>(
      text, fileName, error, [](const DataNode& root, cExcelData_MasterFileName& out) {
        ReadRows<Param>(root, out.param, {{"property", &Param::property}, {"file_name", &Param::file_name}});
      });
}
