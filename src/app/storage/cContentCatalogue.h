#pragma once
// The content catalogue record: what "manifest.bytes" holds (an enciphered record file). It lists
// every package file with its 128-bit hash, CRC-32 and size, the catalogue version, the files a
// content update downloads, and which scenes preload which package. The member names and order are
// the file format.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Record.h"
#include "engine/assets/Package.h"

// A package version as stored: the four words of the 128-bit hash.
struct cHash128 {
  std::uint32_t m_u32_0 = 0;
  std::uint32_t m_u32_1 = 0;
  std::uint32_t m_u32_2 = 0;
  std::uint32_t m_u32_3 = 0;
  ZEFRA_RECORD(cHash128, m_u32_0, m_u32_1, m_u32_2, m_u32_3)

  engine::Hash128 ToHash() const { return engine::Hash128{{m_u32_0, m_u32_1, m_u32_2, m_u32_3}}; }
  static cHash128 From(const engine::Hash128& hash) {
    return {hash.words[0], hash.words[1], hash.words[2], hash.words[3]};
  }
};

class cContentPackageDataInfo {
 public:
  cContentPackageDataInfo() = default;
  cContentPackageDataInfo(const engine::Hash128& hash, std::uint32_t crc, std::string fileName, std::int64_t size)
      : FileName(std::move(fileName)), Hash(cHash128::From(hash)), CRC(crc), FileSize(size) {}
  virtual ~cContentPackageDataInfo() = default;
  cContentPackageDataInfo(const cContentPackageDataInfo&) = default;
  cContentPackageDataInfo& operator=(const cContentPackageDataInfo&) = default;

  std::optional<std::string> FileName;  // "scene/s_l_init": a relative path under the platform folder
  cHash128 Hash;
  std::uint32_t CRC = 0;
  std::int64_t FileSize = 0;
  ZEFRA_RECORD(cContentPackageDataInfo, FileName, Hash, CRC, FileSize)

  virtual std::shared_ptr<cContentPackageDataInfo> Clone() const {
    return std::make_shared<cContentPackageDataInfo>(*this);
  }
};

class cContentPackageManifestInfo {
 public:
  class cSceneInfo {
   public:
    cSceneInfo() = default;
    cSceneInfo(std::string packageName, std::vector<std::string> sceneNames)
        : ContentPackageName(std::move(packageName)), SceneName(std::move(sceneNames)) {}
    virtual ~cSceneInfo() = default;
    cSceneInfo(const cSceneInfo&) = default;
    cSceneInfo& operator=(const cSceneInfo&) = default;

    std::optional<std::string> ContentPackageName;
    std::optional<std::vector<std::string>> SceneName;
    ZEFRA_RECORD(cSceneInfo, ContentPackageName, SceneName)

    // Exact, case-sensitive.
    bool IsContain(const std::string& scene) const;
    virtual std::shared_ptr<cSceneInfo> Clone() const { return std::make_shared<cSceneInfo>(*this); }
  };

  using DataList = std::vector<std::shared_ptr<cContentPackageDataInfo>>;
  using SceneList = std::vector<std::shared_ptr<cSceneInfo>>;

  cContentPackageManifestInfo() = default;
  cContentPackageManifestInfo(std::optional<DataList> data, std::uint64_t version,
                              std::optional<std::vector<std::string>> downloadList,
                              std::optional<SceneList> sceneInfo) {
    Initialize(std::move(data), version, std::move(downloadList), std::move(sceneInfo));
  }
  virtual ~cContentPackageManifestInfo() = default;
  cContentPackageManifestInfo(const cContentPackageManifestInfo&) = default;
  cContentPackageManifestInfo& operator=(const cContentPackageManifestInfo&) = default;

  std::optional<DataList> Data;
  std::uint64_t Version = 0;
  std::optional<std::vector<std::string>> DownloadList;
  std::optional<SceneList> SceneInfo;
  ZEFRA_RECORD(cContentPackageManifestInfo, Data, Version, DownloadList, SceneInfo)

  void Initialize(std::optional<DataList> data, std::uint64_t version,
                  std::optional<std::vector<std::string>> downloadList, std::optional<SceneList> sceneInfo) {
    Data = std::move(data);
    Version = version;
    DownloadList = std::move(downloadList);
    SceneInfo = std::move(sceneInfo);
  }
  // Deep: every entry is cloned. Throws std::logic_error when an array is missing.
  virtual std::shared_ptr<cContentPackageManifestInfo> Clone() const;
};

// A name from a catalogue, safe to use under the cache folder: relative, no "." or ".." segment, no
// empty segment, no colon or control character ("\\" counts as "/"). Everything that turns a
// catalogue name into a path checks this before any read, write or delete.
bool IsSafeCacheName(std::string_view name);
