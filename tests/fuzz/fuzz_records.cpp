// Record files: the save data and the content catalogue. The first byte picks the record and the
// road; the rest is either a MessagePack body, which is enciphered and framed as a file holds it and
// then read back the way the app reads the file, or the whole file as stored (length prefix and
// cipher text), hostile prefixes included. A read either fails with cIOError or gives a record that
// packs and reads back to the same bytes.
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "app/server/ApiRecordsHeader.h"
#include "app/storage/cContentCatalogue.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cIOManager.h"
#include "app/storage/cSaveDataInfo.h"
#include "fuzz/FuzzHost.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

template <class T>
void ReadBack(std::span<const std::uint8_t> body) {
  std::optional<T> record;
  try {
    record = cIOManager::Unpack<T>(body, "fuzz");
  } catch (const cIOError&) {
    return;
  }
  if (!record) return;
  const Bytes packed = base::ToMsgPack(*record);
  const auto again = cIOManager::Unpack<T>(packed, "fuzz again");
  if (!again || base::ToMsgPack(*again) != packed) std::abort();
}

template <class T>
void Read(std::span<const std::uint8_t> input, int road) {
  try {
    switch (road) {
      case 0: {  // a body, stored as the app stores it
        const Bytes file = cIOManager::Frame(cIOManager::Encrypt(input));
        ReadBack<T>(cIOManager::AnalyzeBytes(file, true, true));
        break;
      }
      case 1:  // a whole file as found on disk
        ReadBack<T>(cIOManager::AnalyzeBytes(input, true, true));
        break;
      case 2:  // a framed body without the cipher
        ReadBack<T>(cIOManager::AnalyzeBytes(input, false, true));
        break;
      default:  // a bare body
        ReadBack<T>(input);
        break;
    }
  } catch (const cIOError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Host();
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  const int road = data[0] & 3;
  if (data[0] & 4) {
    Read<cContentPackageManifestInfo>(input, road);
    // The catalogue as the server's reply hands it over.
    std::string error;
    const auto record = cDatabaseManager::ReadCatalogue(input, error);
    if (record.has_value() == !error.empty()) std::abort();
    if (auto* manifest = std::any_cast<std::shared_ptr<cContentPackageManifestInfo>>(&record)) {
      try {
        (void)(*manifest)->Clone();
      } catch (const std::logic_error&) {
      }
      if ((*manifest)->Data)
        for (const auto& entry : *(*manifest)->Data)
          if (entry && entry->FileName) (void)IsSafeCacheName(*entry->FileName);
    }
  } else {
    Read<cSaveDataInfo>(input, road);
  }
  return 0;
}
