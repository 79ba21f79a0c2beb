#pragma once
// Settings assets read by key, and the tables imported from spreadsheets. Each is authored as a YAML
// file under assets/ and loaded by resource path; after loading nothing writes them except the hit
// caches of the two list settings (main thread only). cStringSetting is read from worker threads
// too (the cipher key and vector), which is safe because it never changes after loading.
//
//   Settings/GlobalSetting.yaml       KEY: value lines, in order (cStringSetting)
//   a list setting                    Data: [a, b]                  (cStringListSetting)
//   a keyed list setting              Data: [{Key: k, Value: [a]}]  (cStringKeyListSetting)
//   Settings/Localize.yaml            param: [{property: p, jp: t, us: t}]  (cExcelData_Localize)
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class cStringSetting {
 public:
  class cDefine {
   public:
    std::string m_Key;
    std::string m_Value;
    const std::string& Key() const { return m_Key; }
    const std::string& Value() const { return m_Value; }
  };

  // In authored order; absent for an asset without entries.
  std::optional<std::vector<cDefine>> m_Define;

  // The value of the first entry whose key equals `key` exactly; nothing when none matches.
  std::optional<std::string> GetValue(std::string_view key) const;
  // GetValue of the key's decimal text.
  std::optional<std::string> GetValue(int key) const;

  // "KEY: value" lines. Null (with the reason in `error`) when the text is not such lines.
  static std::shared_ptr<cStringSetting> FromYaml(std::string_view text, const std::string& fileName,
                                                  std::string* error = nullptr);
  // The built-in resource at the path; null when missing or malformed (the reason is logged).
  static std::shared_ptr<cStringSetting> Load(std::string_view resourcePath);
};

class cStringListSetting {
 public:
  std::optional<std::vector<std::string>> m_Data;
  std::vector<std::string> m_Loaded;  // values already found

  const std::optional<std::vector<std::string>>& Data() const { return m_Data; }
  // Found in the cache, or in the authored list (then cached). Misses are never cached.
  bool IsContains(const std::string& value);

  static std::shared_ptr<cStringListSetting> FromYaml(std::string_view text, const std::string& fileName,
                                                      std::string* error = nullptr);
};

class cStringKeyListSetting {
 public:
  class cInfo {
   public:
    std::string m_Key;
    std::vector<std::string> m_Value;
    const std::string& Key() const { return m_Key; }
    const std::vector<std::string>& Value() const { return m_Value; }
    bool IsContain(const std::string& value) const;
  };

  std::vector<cInfo> m_Data;
  std::map<std::string, std::vector<std::string>> m_Loaded;  // entries already found, by key

  // The entry at the position; null outside 0..KeyCount()-1.
  const cInfo* operator[](int index) const;
  int KeyCount() const { return static_cast<int>(m_Data.size()); }
  bool IsContainKey(const std::string& key);
  bool IsContain(const std::string& key, const std::string& value);

  static std::shared_ptr<cStringKeyListSetting> FromYaml(std::string_view text, const std::string& fileName,
                                                         std::string* error = nullptr);
};

// ---- Imported tables: `param`, a list of rows of strings ----

class cExcelData_Localize {
 public:
  struct Param {
    std::string property;
    std::string jp;
    std::string us;
  };
  std::vector<Param> param;
  static std::shared_ptr<cExcelData_Localize> FromYaml(std::string_view text, const std::string& fileName,
                                                       std::string* error = nullptr);
  static std::shared_ptr<cExcelData_Localize> Load(std::string_view resourcePath);
};

class cExcelData_Tips {
 public:
  struct Param {
    std::string tips;
  };
  std::vector<Param> param;
  static std::shared_ptr<cExcelData_Tips> FromYaml(std::string_view text, const std::string& fileName,
                                                   std::string* error = nullptr);
};

class cExcelData_EmojiCode {
 public:
  struct Param {
    std::string unicode;
    std::string utf8;
    std::string utf16;
  };
  std::vector<Param> param;
  static std::shared_ptr<cExcelData_EmojiCode> FromYaml(std::string_view text, const std::string& fileName,
                                                        std::string* error = nullptr);
};

class cExcelData_MasterFileName {
 public:
  struct Param {
    std::string property;
    std::string file_name;
  };
  std::vector<Param> param;
  // The file name of the first row with the property; "" when none.
  std::string file(const std::string& key) const;
  static std::shared_ptr<cExcelData_MasterFileName> FromYaml(std::string_view text, const std::string& fileName,
                                                             std::string* error = nullptr);
};
