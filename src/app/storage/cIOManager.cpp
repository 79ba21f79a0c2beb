/*
 * Reads and writes whole files, optionally enciphered and preceded by a length. Writing enciphers
 * first and frames second; reading undoes this in reverse, so the length counts cipher text and
 * can be read without the key. ReadBytes hands loaded bytes to AnalyzeBytes, which also serves
 * data already in memory. Errors returned by the base layer are turned into cIOError here.
 */
#include "app/storage/cIOManager.h"

#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "base/Cipher.h"
#include "base/Files.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Application.h"

namespace {

std::string Setting(std::string_view key) {
  auto value = cSystem::GlobalValue(key);
  // The key's name only: the value is secret.
  if (!value) throw cIOError("the setting " + std::string(key) + " is missing");
  return *value;
}

// Splits at "/" only: "a/b.bytes" gives "a". Both "b.bytes" and "/b.bytes" give an empty string,
// for which WriteBytes skips its folder check.
std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string cIOManager::GetDirectory(eDirectory type) {
  Debug::Log("GetDirectoryType:" + std::to_string(static_cast<int>(type)));
  switch (type) {
    case eDirectory::Data: {
      auto folders = engine::internal::AssetDirectories();
      return (folders.empty() ? std::string() : folders.front()) + "/";
    }
    case eDirectory::Persitent:
      return engine::Application::PersistentDataPath() + "/";
    case eDirectory::Cache:
      return engine::Application::TemporaryCachePath() + "/";
    case eDirectory::StreamingAssets: {
      auto folders = engine::internal::AssetDirectories();
      return "jar:file://" + (folders.empty() ? std::string() : folders.front()) + "!/assets/";
    }
  }
  return "/";
}

std::string cIOManager::GetCacheDirectory() { return engine::Application::TemporaryCachePath(); }

cIOManager::Bytes cIOManager::Frame(const Bytes& body) {
  // The limit is the largest signed 32-bit value, because AnalyzeBytes reads the length as signed
  // and rejects negative ones.
  if (body.size() > 0x7fffffffu) throw cIOError("a record body of " + std::to_string(body.size()) + " bytes");
  Bytes out;
  out.reserve(body.size() + 4);
  const auto n = static_cast<std::uint32_t>(body.size());
  // Lowest byte first: a body of 300 bytes (0x12C) gets the prefix 2C 01 00 00 and makes 304 bytes
  // in all.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void cIOManager::WriteBytes(const std::string& filename, const Bytes& bytes, bool is_encrypt, bool is_write_header) {
  // Enciphering has to come before framing. 50 plain bytes become 64 of cipher text, and the
  // prefix then says 64 in a file of 68 bytes.
  Bytes body = is_encrypt ? Encrypt(bytes) : bytes;
  if (is_write_header) body = Frame(body);
  const std::string folder = ParentOf(filename);
  // A missing folder is an error and is not created, so callers must make it beforehand.
  if (!folder.empty() && !base::DirectoryExists(folder)) throw cIOError(filename + ": the folder does not exist");
  if (auto status = base::WriteFileAtomic(filename, body); !status) throw cIOError(status.error());
}

cIOManager::Bytes cIOManager::ReadBytes(const std::string& filename, bool is_decrypt, bool is_read_header) {
  auto file = base::ReadFile(filename);
  if (!file) throw cIOError(file.error());
  // With nothing to strip or decipher, the loaded buffer is moved out instead of being copied.
  if (!is_read_header && !is_decrypt) return std::move(*file);
  return AnalyzeBytes(*file, is_decrypt, is_read_header);
}

cIOManager::Bytes cIOManager::AnalyzeBytes(std::span<const std::uint8_t> data, bool is_decrypt, bool is_read_header) {
  std::span<const std::uint8_t> body = data;
  if (is_read_header) {
    if (data.size() < 4) throw cIOError("a record file of " + std::to_string(data.size()) + " bytes has no length");
    std::uint32_t raw = 0;
    for (int i = 0; i < 4; ++i) raw |= static_cast<std::uint32_t>(data[static_cast<std::size_t>(i)]) << (8 * i);
    // Bytes FF FF FF FF become -1 here and are refused below.
    const auto n = static_cast<std::int32_t>(raw);
    Debug::Log("AnalyzeBytes len=" + std::to_string(n) + " s.Length=" + std::to_string(data.size()));
    if (n < 0) throw cIOError("a record file's length is negative (" + std::to_string(n) + ")");
    // A length beyond the bytes present gives what is there; nothing is allocated from the prefix.
    body = data.subspan(4, std::min<std::size_t>(static_cast<std::size_t>(n), data.size() - 4));
  }
  // With a prefix of 64 in a 68-byte file, `body` is the 64 bytes after the prefix; a prefix of
  // 100 gives the same 64.
  if (is_decrypt) return Decrypt(body);
  return Bytes(body.begin(), body.end());
}

cIOManager::Bytes cIOManager::Encrypt(std::span<const std::uint8_t> bytes) {
  return Encrypt(bytes, Setting("CRYPTOGRAPHY_KEY"), Setting("CRYPTOGRAPHY_IV"));
}

cIOManager::Bytes cIOManager::Decrypt(std::span<const std::uint8_t> bytes) {
  return Decrypt(bytes, Setting("CRYPTOGRAPHY_KEY"), Setting("CRYPTOGRAPHY_IV"));
}

cIOManager::Bytes cIOManager::Encrypt(std::span<const std::uint8_t> bytes, std::string_view key, std::string_view iv) {
  auto out = base::EncryptCbc(base::AsBytes(key), base::AsBytes(iv), bytes);
  if (!out) throw cIOError("enciphering failed: " + out.error());
  return std::move(*out);
}

cIOManager::Bytes cIOManager::Decrypt(std::span<const std::uint8_t> bytes, std::string_view key, std::string_view iv) {
  auto out = base::DecryptCbc(base::AsBytes(key), base::AsBytes(iv), bytes);
  if (!out) throw cIOError("deciphering failed: " + out.error());
  Bytes plain = std::move(*out);
  // 50 plain bytes enciphered to 64 come back as those 50 and 14 zeros. The original length is
  // lost, so the content must mark its own end, as a MessagePack record does.
  plain.resize(bytes.size(), 0);  // zeros in place of the padding
  return plain;
}
