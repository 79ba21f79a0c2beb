// Server replies: the first byte picks the call kind, the rest is the reply as the transfer hands it
// over (text and bytes). The reply goes through the call item's pre-checks and the client's
// conversion in the item's order, exceptions caught as the item catches them; MessagePack bodies
// take the catalogue road, both as raw bytes and framed and enciphered as the server sends them.
// Whatever the reply, the conversion ends in one outcome (server error, master update, or a
// converted result): a record never comes without its header, nor a header without its record.
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "app/server/ApiKinds.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cIOManager.h"
#include "fuzz/FuzzHost.h"

using S = cServerConnectManager;

namespace {

void Convert(S::eConnectType kind, const std::string& text, const std::vector<std::uint8_t>& bytes) {
  std::optional<base::JsonDocument> json;
  if (!text.empty() && text.front() == '{' && text.back() == '}') {
    auto parsed = base::JsonDocument::Parse(text, base::JsonReadOptions{});
    if (parsed && parsed->Root().GetKind() == base::JsonValue::Kind::Object) {
      json.emplace(std::move(*parsed));
      if (auto error = S::CheckServerError(json->Root())) {
        if (error->size() < 3 || !std::any_cast<std::string>(&(*error)[2])) std::abort();
        return;
      }
      if (S::CheckMasterUpdate(json->Root())) return;
    }
  }
  S::cConverted converted;
  try {
    if (json) (void)S::SetServerDate(json->Root());
    converted = S::ConvertByJson(kind, &text, &bytes);
  } catch (const std::exception&) {
    return;
  }
  const bool headerless = kind == S::eConnectType::GlobalAppVersion || kind == S::eConnectType::GetMstLoginBonuses;
  if (converted.header && !converted.record.has_value()) std::abort();
  if (!headerless && converted.record.has_value() && !converted.header) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Host();
  S::Links.ReadCatalogue = &cDatabaseManager::ReadCatalogue;
  if (size == 0) return 0;
  const auto kind = static_cast<S::eConnectType>(data[0] % S::CONNECT_TYPE_COUNT);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  Convert(kind, text, bytes);
  (void)S::MaskSecrets(text);
  if (kind == S::eConnectType::GlobalDownloadList) {
    (void)S::ConvertByMessagePack(kind, &bytes);
    const auto sealed = cIOManager::Frame(cIOManager::Encrypt(bytes));
    const auto converted = S::ConvertByJson(kind, &text, &sealed);
    if (converted.record.has_value() != converted.header.has_value()) std::abort();
  }
  return 0;
}
