/*
 * Encodes RGBA pixels as a PNG without a compression library. WritePng puts a filter byte before
 * each row, wraps the rows in uncompressed deflate blocks inside a zlib stream, and has PutChunk
 * frame the header, data and end chunks. The whole file is built in memory before the path is
 * opened.
 */
#include "support/Png.h"

#include <algorithm>
#include <fstream>

namespace test {
namespace {

std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    // The subtraction turns the low bit into a mask: 1 gives all ones and applies the polynomial,
    // 0 gives zero and leaves only the shift.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, while the checksum covers the type and the data.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBigEndian(out, Crc32(typed));
}

}  // namespace

// A short buffer is refused before the file is touched; extra bytes at its end are ignored.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return false;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> scanlines;
  for (int y = 0; y < height; ++y) {
    scanlines.push_back(0);  // no filter
    const auto begin = rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y));
    scanlines.insert(scanlines.end(), begin, begin + static_cast<std::ptrdiff_t>(row));
  }
  std::vector<std::uint8_t> zlib{0x78, 0x01};
  // A stored block holds at most 65535 bytes, as its length has 16 bits. A 200x100 picture gives
  // 80100 bytes, so blocks of 65535 and 14565, and only the second carries the final flag.
  for (std::size_t at = 0; at < scanlines.size();) {
    const std::size_t n = std::min<std::size_t>(65535, scanlines.size() - at);
    zlib.push_back(at + n == scanlines.size() ? 1 : 0);
    zlib.push_back(static_cast<std::uint8_t>(n)), zlib.push_back(static_cast<std::uint8_t>(n >> 8));
    zlib.push_back(static_cast<std::uint8_t>(~n)), zlib.push_back(static_cast<std::uint8_t>(~n >> 8));
    zlib.insert(zlib.end(), scanlines.begin() + static_cast<std::ptrdiff_t>(at),
                scanlines.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  std::uint32_t a = 1, b = 0;
  // Adler-32 over the uncompressed bytes, filter bytes included; b must add the a just updated.
  for (std::uint8_t v : scanlines) a = (a + v) % 65521, b = (b + a) % 65521;
  PutBigEndian(zlib, (b << 16) | a);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(file);
}

}  // namespace test
