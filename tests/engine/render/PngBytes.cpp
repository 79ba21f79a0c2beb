/*
 * Compiles a file-local copy of the stb PNG writer, without its stdio part, and gathers what it
 * writes in a byte vector.
 */
#include "PngBytes.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace test {

// `rgba` must hold width * height * 4 bytes without padding, as the row stride passed is width *
// 4.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::uint8_t* rgba) {
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, width, height, 4, rgba, width * 4);
  return out;
}

}  // namespace test
