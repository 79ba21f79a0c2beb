// The GPU copies of textures: uploaded at first use and after a change (only the changed rows when
// that is all), freed after their texture dies.
#include <cstring>

#include "engine/render/RendererImpl.h"

namespace engine {

using namespace render;

namespace {

// Whether every pixel of these RGBA8 rows has an alpha of 255.
bool AllOpaque(const std::uint8_t* pixels, std::size_t bytes) {
  for (std::size_t i = 3; i < bytes; i += 4)
    if (pixels[i] != 255) return false;
  return true;
}

}  // namespace

bool Renderer::Impl::IsUsable(const Texture& t) {
  return t.width > 0 && t.height > 0 && t.pixels.size() >= static_cast<std::size_t>(t.width) * t.height * 4;
}

// On the GPU at its current version (its pixels may have been freed since).
bool Renderer::Impl::IsUploaded(const Texture& t) const {
  auto it = textures.find(&t);
  return it != textures.end() && it->second.life == t.Life() && it->second.version == t.Version();
}

void Renderer::Impl::ApplySampling(const Texture& t, GpuTexture& gpu) {
  const bool mip = t.mipmaps;
  const GLint mag = t.filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  const GLint min = t.filter == FilterMode::Point ? (mip ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST)
                                                  : (mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  const GLint wrap = t.wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  gpu.filter = t.filter;
  gpu.wrap = t.wrap;
  gpu.mipmaps = mip;
}

// Binds the texture to the active unit, uploading it on first use and after a change.
const GpuTexture& Renderer::Impl::BindTexture(const Texture* texture) {
  if (texture == nullptr || !(IsUsable(*texture) || IsUploaded(*texture))) {
    if (texture != nullptr) ReportOnce("texture '" + texture->name + "' has no pixels of its size; drawing white");
    texture = Texture::White().get();
  }
  auto it = textures.find(texture);
  if (it != textures.end() && it->second.life != texture->Life()) {
    // A dead texture's memory was reused by a new one.
    gl.DeleteTextures(1, &it->second.id);
    textures.erase(it);
    it = textures.end();
  }
  if (it == textures.end()) {
    GpuTexture gpu;
    gpu.life = texture->Life();
    gl.GenTextures(1, &gpu.id);
    it = textures.emplace(texture, std::move(gpu)).first;
  }
  GpuTexture& gpu = it->second;
  gl.BindTexture(GL_TEXTURE_2D, gpu.id);
  if (gpu.version != texture->Version()) {
    // Rows are stored from the top; GL's first row is the bottom, where texture coordinate 0 is.
    const std::size_t row = static_cast<std::size_t>(texture->width) * 4;
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int top = 0, bottom = 0;
    if (gpu.version != 0 && gpu.width == texture->width && gpu.height == texture->height &&
        texture->ChangedRowsSince(gpu.version, top, bottom)) {
      // Only some rows changed (glyphs added to the atlas): those go up, flipped, and nothing else.
      const int count = bottom - top;
      gpu.opaque = gpu.opaque && AllOpaque(&texture->pixels[row * top], row * count);
      if (row * count <= kFlippedUploadBytes) {
        uploadScratch.resize(row * count);
        for (int k = 0; k < count; ++k)
          std::memcpy(&uploadScratch[row * k], &texture->pixels[row * (bottom - 1 - k)], row);
        if (count > 0)
          gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, texture->height - bottom, texture->width, count, GL_RGBA,
                           GL_UNSIGNED_BYTE, uploadScratch.data());
      } else {
        for (int y = top; y < bottom; ++y)
          gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, texture->height - 1 - y, texture->width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                           &texture->pixels[row * y]);
      }
    } else if (row * texture->height <= kFlippedUploadBytes) {
      gpu.opaque = AllOpaque(texture->pixels.data(), row * texture->height);
      uploadScratch.resize(row * texture->height);
      for (int y = 0; y < texture->height; ++y)
        std::memcpy(&uploadScratch[row * y], &texture->pixels[row * (texture->height - 1 - y)], row);
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    uploadScratch.data());
    } else {
      // A large picture goes up a row at a time, so that no flipped copy of it stays behind.
      gpu.opaque = AllOpaque(texture->pixels.data(), row * texture->height);
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      for (int y = 0; y < texture->height; ++y)
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, y, texture->width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         &texture->pixels[row * (texture->height - 1 - y)]);
    }
    if (texture->mipmaps) gl.GenerateMipmap(GL_TEXTURE_2D);
    gpu.version = texture->Version();
    gpu.width = texture->width;
    gpu.height = texture->height;
    ApplySampling(*texture, gpu);
    if (freeUploadedPixels && !texture->keepPixels) {
      // Its only reader was this upload. The texture is the caller's own object (assets are
      // never made const), so the cast is sound.
      auto& pixels = const_cast<Texture*>(texture)->pixels;
      pixels.clear();
      pixels.shrink_to_fit();
    }
  } else if (gpu.filter != texture->filter || gpu.wrap != texture->wrap || gpu.mipmaps != texture->mipmaps) {
    if (texture->mipmaps && !gpu.mipmaps) gl.GenerateMipmap(GL_TEXTURE_2D);
    ApplySampling(*texture, gpu);
  }
  return gpu;
}

void Renderer::Impl::FreeDeadTextures() {
  for (auto it = textures.begin(); it != textures.end();) {
    if (!it->second.life->alive.load(std::memory_order_acquire)) {
      gl.DeleteTextures(1, &it->second.id);
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
