#pragma once
// Hashes: HMAC-SHA256 (the save data's integrity hash), SHA-256, MD5 and CRC-32 (package files and
// the catalogue). Digests are raw bytes; ToHex writes them as text.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace base {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Md5Digest = std::array<std::uint8_t, 16>;

Sha256Digest HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
// HMAC-SHA256 as 64 upper-case hexadecimal digits.
std::string HmacSha256Hex(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
Sha256Digest Sha256(std::span<const std::uint8_t> data);
Md5Digest Md5(std::span<const std::uint8_t> data);
// CRC-32 as in ZIP and PNG (reflected polynomial 0xEDB88320, initial and final XOR 0xFFFFFFFF).
// Pass the previous result as `crc` to continue over several pieces.
std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

// Two digits per byte, no separators.
std::string ToHex(std::span<const std::uint8_t> bytes, bool upperCase = true);

}  // namespace base
