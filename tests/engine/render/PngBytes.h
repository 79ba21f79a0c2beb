#pragma once
// PNG bytes of RGBA pixels (rows from the top), for tests that need a real picture file.
#include <cstdint>
#include <vector>

namespace test {
std::vector<std::uint8_t> EncodePng(int width, int height, const std::uint8_t* rgba);
}
