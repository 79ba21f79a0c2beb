#pragma once
// The app's file layer: its four directories, whole-file reads and writes, record files (a 4-byte
// little-endian length, then an enciphered MessagePack body) and the record integrity hash.
//
//   cIOManager::Write(path, record, true);                    // MessagePack, enciphered, framed
//   std::optional<T> back = cIOManager::Read<T>(path, true);  // nothing when the body is nil
//
// Every failure throws cIOError (a missing file or folder, a short or hostile length prefix, cipher
// text that does not decipher, a body that is not the record). Writes replace the file as one step
// (temporary file, flushed, renamed), so a failure leaves the old content. The cipher key and vector
// are the settings "CRYPTOGRAPHY_KEY" and "CRYPTOGRAPHY_IV" (32 bytes each), read at every call and
// never logged. Any thread, except GetDirectory and GetCacheDirectory (main thread).
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/cUtility.h"
#include "base/MsgPack.h"

struct cIOError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct cIOManager {
  using Bytes = std::vector<std::uint8_t>;
  static constexpr int AES_BIT = 256;  // the cipher's key and block size in bits
  enum class eDirectory : std::int32_t { Data = 0, Persitent = 1, Cache = 2, StreamingAssets = 3 };

  // The directory followed by "/"; "/" for any other value.
  static std::string GetDirectory(eDirectory type);
  // The temporary cache directory without the final "/".
  static std::string GetCacheDirectory();

  template <class T>
  static void Write(const std::string& filename, const T& data, bool is_encrypt) {
    WriteBytes(filename, base::ToMsgPack(data), is_encrypt, true);
  }
  // Nothing when the body is nil.
  template <class T>
  static std::optional<T> Read(const std::string& filename, bool is_decrypt) {
    return Unpack<T>(ReadBytes(filename, is_decrypt, true), filename);
  }
  // One record from the start of a body (what follows is ignored); nothing for nil.
  template <class T>
  static std::optional<T> Unpack(std::span<const std::uint8_t> body, std::string_view where) {
    auto result = base::FromMsgPack<std::optional<T>>(body);
    if (!result) throw cIOError(std::string(where) + ": " + result.error());
    return std::move(*result);
  }

  static void WriteBytes(const std::string& filename, const Bytes& bytes, bool is_encrypt, bool is_write_header);
  static Bytes ReadBytes(const std::string& filename, bool is_decrypt, bool is_read_header);
  // ReadBytes over bytes in memory (the served catalogue).
  static Bytes AnalyzeBytes(std::span<const std::uint8_t> data, bool is_decrypt, bool is_read_header);
  // The cipher text of the bytes: 32 * (L / 32 + 1) bytes.
  static Bytes Encrypt(std::span<const std::uint8_t> bytes);
  // As long as the cipher text: the plain text, then zeros where the padding was.
  static Bytes Decrypt(std::span<const std::uint8_t> bytes);

  // HMAC-SHA256 of the record's MessagePack bytes under the integrity key, 64 upper-case hex digits.
  template <class T>
  static std::string GetHash(const T& data) {
    return Library::Common::cUtility::GetHashSHA256(base::ToMsgPack(data));
  }

  // Twins kept for callers of the other name; they behave the same (WriteBytesOffline always
  // writes the header).
  template <class T>
  static void WriteOffline(const std::string& filename, const T& data, bool is_encrypt) {
    Write(filename, data, is_encrypt);
  }
  template <class T>
  static std::optional<T> ReadOffline(const std::string& filename, bool is_decrypt) {
    return Read<T>(filename, is_decrypt);
  }
  static void WriteBytesOffline(const std::string& filename, const Bytes& bytes, bool is_encrypt) {
    WriteBytes(filename, bytes, is_encrypt, true);
  }
  static Bytes ReadBytesOffline(const std::string& filename, bool is_decrypt, bool is_read_header) {
    return ReadBytes(filename, is_decrypt, is_read_header);
  }
  static Bytes EncryptOffline(std::span<const std::uint8_t> bytes) { return Encrypt(bytes); }
  static Bytes DecryptOffline(std::span<const std::uint8_t> bytes) { return Decrypt(bytes); }

  // With a key and vector given (zefra-pack, which has no running app). Both 32 bytes.
  static Bytes Encrypt(std::span<const std::uint8_t> bytes, std::string_view key, std::string_view iv);
  static Bytes Decrypt(std::span<const std::uint8_t> bytes, std::string_view key, std::string_view iv);
  // The 4-byte little-endian length and the body.
  static Bytes Frame(const Bytes& body);
};
