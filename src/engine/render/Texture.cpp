/*
 * Keeps RGBA8 pictures in memory, decodes them from PNG, and records which rows changed so that a
 * GPU copy can be brought up to date piecemeal. Every marked change raises a version number. An
 * uploader remembers the version it last sent and asks ChangedRowsSince for the span of rows to
 * send again, or sends everything when that answers false. Sprites and quad lists for drawing are
 * built here too.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cstring>

#include "engine/render/DrawList.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// The decoder's own limit, equal to kMaxTextureSide below. Raising one alone leaves the other in
// force.
#define STBI_MAX_DIMENSIONS 16384
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace engine {

namespace {
// Larger pictures are refused rather than allocated: no texture of ours comes near this.
constexpr int kMaxTextureSide = 16384;

// Needs size > 0, which GetPixel checks first. In C++ the remainder takes the sign of v, so with
// size 4 a v of -1 gives -1, and adding the size makes it 3; Clamp turns the same -1 into 0.
int WrapCoordinate(int v, int size, WrapMode wrap) {
  if (wrap == WrapMode::Repeat) {
    int r = v % size;
    return r < 0 ? r + size : r;
  }
  return std::clamp(v, 0, size - 1);
}
}  // namespace

ZEFRA_TYPE(Texture, Asset) {
  type.Field("width", &Texture::width).Field("height", &Texture::height).Field("mipmaps", &Texture::mipmaps);
}

ZEFRA_TYPE(Sprite, Asset) {
  type.Field("texture", &Sprite::texture)
      .Field("rect", &Sprite::rect)
      .Field("border", &Sprite::border)
      .Field("pivot", &Sprite::pivot)
      .Field("pixelsPerUnit", &Sprite::pixelsPerUnit);
}

Color Texture::GetPixel(int x, int y) const {
  // Also covers a texture whose pixels were freed after upload: it reads as clear. The cast comes
  // before the multiplication so that the product is not computed in int.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height * 4) return Color::Clear();
  x = WrapCoordinate(x, width, wrap);
  y = WrapCoordinate(y, height, wrap);
  const std::size_t row = static_cast<std::size_t>(height - 1 - y);  // rows are stored from the top
  const std::uint8_t* p = &pixels[(row * width + x) * 4];
  return Color32{p[0], p[1], p[2], p[3]}.ToColor();
}

// The version rises first, so the record sits in the slot of the new version: version 12 goes to
// slot 12 % 8 = 4, over version 4. wholeVersion_ stays as it is, which is how ChangedRowsSince
// tells this from a whole change. A range outside the picture is clamped to an empty one but still
// recorded.
void Texture::MarkRowsChanged(int top, int count) {
  ++version_;
  const int bottom = std::clamp(top + count, 0, height);
  top = std::clamp(top, 0, height);
  rowChanges_[version_ % kRowChanges] = {version_, top, std::max(top, bottom)};
}

// Unites the recorded ranges of all versions after the given one. From 10 to 12 it reads slots 3
// and 4; rows [2, 5) and [9, 10) give [2, 10), including the unchanged rows between. A caller
// already at the current version also gets false, so versions are to be compared first, as
// BindTexture does.
bool Texture::ChangedRowsSince(std::uint64_t version, int& top, int& bottom) const {
  // Every version after `version` must be a row change still on record.
  if (version < wholeVersion_ || version >= version_ || version_ - version > kRowChanges) return false;
  top = height;
  bottom = 0;
  for (std::uint64_t v = version + 1; v <= version_; ++v) {
    const RowChange& change = rowChanges_[v % kRowChanges];
    if (change.version != v) return false;
    if (change.bottom <= change.top) continue;
    top = std::min(top, change.top);
    bottom = std::max(bottom, change.bottom);
  }
  // All changes were empty: the answer is still true, with no rows to send.
  if (bottom <= top) top = bottom = 0;
  return true;
}

std::shared_ptr<Texture> Texture::Create(int width, int height, Color fill) {
  // Zero sides are accepted and give a texture without pixels.
  if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide) return nullptr;
  auto texture = std::make_shared<Texture>();
  texture->width = width;
  texture->height = height;
  const Color32 c = Color32::From(fill);
  texture->pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < texture->pixels.size(); i += 4) {
    texture->pixels[i] = c.r;
    texture->pixels[i + 1] = c.g;
    texture->pixels[i + 2] = c.b;
    texture->pixels[i + 3] = c.a;
  }
  return texture;
}

std::shared_ptr<Texture> Texture::FromPng(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (data == nullptr || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
    return nullptr;
  }
  // The decoder takes its length as an int.
  if (size > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  const int length = static_cast<int>(size);
  int w = 0, h = 0, channels = 0;
  // The header is checked first so that a forged size never reaches the allocation.
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return nullptr;
  if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) return nullptr;
  // The 4 asks for RGBA whatever the file holds; channels receives the file's own count and is not
  // used.
  stbi_uc* decoded = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (decoded == nullptr) return nullptr;
  auto texture = std::make_shared<Texture>();
  texture->width = w;
  texture->height = h;
  texture->pixels.assign(decoded, decoded + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(decoded);
  return texture;
}

std::shared_ptr<Texture> Texture::White() {
  // Never destroyed: it may be used by anything up to the process's exit.
  static auto* white = new std::shared_ptr<Texture>([] {
    auto t = Create(1, 1, Color::White());
    t->name = "White";
    t->filter = FilterMode::Point;
    return t;
  }());
  return *white;
}

// A null texture is accepted and leaves the name unset. pixelsPerUnit keeps its default.
std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, Vector4 border) {
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = std::move(texture);
  sprite->rect = rect;
  sprite->pivot = pivot;
  sprite->border = border;
  if (sprite->texture) sprite->name = sprite->texture->name;
  return sprite;
}

void VertexList::AddQuad(const UIVertex& bottomLeft, const UIVertex& topLeft, const UIVertex& topRight,
                         const UIVertex& bottomRight) {
  // Indices count from the vertices already in the list: a second quad starts at 4 and adds 4, 6,
  // 5, 4, 7, 6.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.push_back(bottomLeft);
  vertices.push_back(topLeft);
  vertices.push_back(topRight);
  vertices.push_back(bottomRight);
  // Counter-clockwise with y up: bottom left, top right, top left; bottom left, bottom right, top right.
  for (std::uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) indices.push_back(base + i);
}

}  // namespace engine
