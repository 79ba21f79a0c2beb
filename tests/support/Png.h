#pragma once
// Writes RGBA pixels (rows from the top, 8 bits a channel) as a PNG file with uncompressed deflate
// blocks: for tests that leave a picture to look at. False when the file cannot be written.
#include <cstdint>
#include <string>
#include <vector>

namespace test {
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);
}
