#pragma once
// Rijndael with a 256-bit key and a 256-bit block (not AES, whose block is 128 bits), in CBC mode
// with PKCS#7 padding of 1 to 32 bytes. The cipher text of L plain bytes is 32 * (L / 32 + 1) bytes.
// Every failure (wrong key or IV size, cipher text not whole blocks, bad padding) is an error
// result; nothing reads past the input.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace base {

using Bytes = std::vector<std::uint8_t>;

class Rijndael256 {
 public:
  static constexpr std::size_t kBlockSize = 32;
  static constexpr std::size_t kKeySize = 32;
  using Block = std::array<std::uint8_t, kBlockSize>;

  explicit Rijndael256(std::span<const std::uint8_t, kKeySize> key);
  void EncryptBlock(Block& block) const;
  void DecryptBlock(Block& block) const;

 private:
  static constexpr int kRounds = 14;
  std::array<Block, kRounds + 1> roundKeys_{};
};

// key and iv must be 32 bytes each.
Result<Bytes> EncryptCbc(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                         std::span<const std::uint8_t> plain);
// The plain text with its padding removed.
Result<Bytes> DecryptCbc(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                         std::span<const std::uint8_t> cipher);

// The bytes of a text, for keys and IVs given as text.
inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace base
