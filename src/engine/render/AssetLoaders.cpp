// Loaders for pictures and materials: ".png" as a Texture or a Sprite (with the optional
// "NAME.sprite.yaml" beside it), ".mat.yaml" as a Material.
#include <optional>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/DataNode.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/SpriteSheet.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Registers three loaders with Resources during static initialization, each turning a resource
// path and a file's bytes into an asset. A picture goes through DecodePicture and ReadSheet into
// SpriteSheet::Build, which changes the texture's settings and cuts sprites that share it; a
// material goes through LoadMaterial, which loads its textures through Resources in turn. Bytes
// that do not decode as a picture give null, while a wrong value in a YAML file ends in Fail on
// the node that holds it. ReadColor has no return after its last Fail, so the code counts on Fail
// not coming back.
std::string_view LastComponent(std::string_view path) {
  const auto slash = path.rfind('/');
  // "UI/Icons/star" gives "star". The result is a view into the argument, so callers copy it into
  // a string before they keep it.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Refuses keys outside the list, so a misspelt optional key is reported instead of silently
// leaving its default in place. A new key has to be added to the caller's list as well as read.
void CheckKeys(const DataNode& map, std::initializer_list<std::string_view> known) {
  if (!map.IsMap()) map.Fail("expected a map");
  for (const auto& entry : map.entries) {
    bool found = false;
    for (auto k : known) found = found || entry.key == k;
    if (!found) entry.value.Fail("unknown key '" + entry.key + "'");
  }
}

Vector2 ReadVector2(const DataNode& node) {
  const auto v = node.AsFloats();
  if (v.size() != 2) node.Fail("expected [x, y]");
  return {v[0], v[1]};
}

Vector4 ReadBorder(const DataNode& node) {
  const auto v = node.AsFloats();
  if (v.size() != 4) node.Fail("expected [left, bottom, right, top]");
  for (float f : v)
    if (f < 0) node.Fail("a border is never negative");
  return {v[0], v[1], v[2], v[3]};
}

Rect ReadRect(const DataNode& node) {
  const auto v = node.AsFloats();
  if (v.size() != 4) node.Fail("expected [x, y, width, height]");
  return {v[0], v[1], v[2], v[3]};
}

void CheckSprite(const DataNode& where, const Texture& texture, const Rect& rect, const Vector4& border) {
  // Touching the picture's edge is allowed: in a picture 64 wide, x 32 with width 32 ends at 64
  // and passes, while x 33 with the same width fails. An empty rectangle fails too.
  if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.xMax() > texture.width ||
      rect.yMax() > texture.height) {
    where.Fail("the sprite's rectangle lies outside the " + std::to_string(texture.width) + " x " +
               std::to_string(texture.height) + " picture");
  }
  // x and z are the left and right borders, y and w the bottom and top. Borders may use up the
  // whole sprite: 16 + 16 passes on a width of 32, 16 + 17 does not.
  if (border.x + border.z > rect.width || border.y + border.w > rect.height)
    where.Fail("the border is wider than its sprite");
}

// The sprite description beside a picture, when there is one.
std::optional<DataNode> ReadSheet(std::string_view resourcePath) {
  // Resource paths carry no extension, so "UI/star" looks up "UI/star.sprite"; ".yaml" is added
  // below only for the file name given to the parser.
  const std::string path = std::string(resourcePath) + ".sprite";
  if (!Resources::Exists(path)) return std::nullopt;
  auto text = Resources::Load<TextAsset>(path);
  if (!text) return std::nullopt;
  return ParseYaml(text->Text(), path + ".yaml");
}

std::shared_ptr<Texture> DecodePicture(std::string_view resourcePath, std::span<const std::uint8_t> bytes) {
  auto texture = Texture::FromPng(bytes.data(), bytes.size());
  if (texture) {
    texture->name = std::string(LastComponent(resourcePath));
    texture->keepPixels = false;
  }
  return texture;
}

Color ReadColor(const DataNode& node, const std::optional<DataNode>& palette) {
  Color c;
  if (node.IsSequence()) {
    const auto v = node.AsFloats();
    if (v.size() != 3 && v.size() != 4) node.Fail("expected [r, g, b] or [r, g, b, a]");
    // Three numbers make an opaque colour: [1, 0.5, 0] becomes (1, 0.5, 0, 1).
    return {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
  }
  const std::string& text = node.AsString();
  // Hex is tried before the palette, so a palette name that also reads as hex is never looked up.
  // A palette entry must itself be hex; a name that points to another name is not followed.
  if (Color::FromHex(text.c_str(), c)) return c;
  if (palette && palette->IsMap())
    if (const DataNode* named = palette->Find(text); named && named->IsScalar())
      if (Color::FromHex(named->scalar.c_str(), c)) return c;
  node.Fail("unknown colour '" + text + "'");
}

std::shared_ptr<Asset> LoadMaterial(std::string_view resourcePath, std::span<const std::uint8_t> bytes) {
  const std::string file = std::string(resourcePath) + ".mat.yaml";
  const DataNode data = ParseYaml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file);
  CheckKeys(data, {"shader", "renderQueue", "colors", "floats", "textures"});
  auto material = std::make_shared<Material>();
  material->name = std::string(LastComponent(resourcePath));
  // Every section is optional, and one left out keeps what a new Material starts with.
  if (const DataNode* shader = data.Find("shader")) {
    if (!Shaders::Exists(shader->AsString())) shader->Fail("unknown shader '" + shader->AsString() + "'");
    material->shader = shader->AsString();
  }
  if (const DataNode* queue = data.Find("renderQueue")) material->renderQueue = static_cast<int>(queue->AsInt());
  if (const DataNode* colors = data.Find("colors")) {
    if (!colors->IsMap()) colors->Fail("expected a map of colours by property name");
    // The palette is read only for a material that has colours. Without one, number lists and hex
    // still work, but a colour name fails.
    std::optional<DataNode> palette;
    if (Resources::Exists("Settings/Colors"))
      if (auto text = Resources::Load<TextAsset>("Settings/Colors"))
        palette = ParseYaml(text->Text(), "Settings/Colors.yaml");
    for (const auto& [name, value] : colors->entries) material->colors[name] = ReadColor(value, palette);
  }
  if (const DataNode* floats = data.Find("floats")) {
    if (!floats->IsMap()) floats->Fail("expected a map of numbers by property name");
    for (const auto& [name, value] : floats->entries) material->floats[name] = static_cast<float>(value.AsDouble());
  }
  if (const DataNode* textures = data.Find("textures")) {
    if (!textures->IsMap()) textures->Fail("expected a map of texture paths by property name");
    for (const auto& [name, value] : textures->entries) {
      // An explicit null stores an entry with no texture, which differs from leaving the property
      // out of the map.
      if (value.IsNull()) {
        material->textures[name] = nullptr;
        continue;
      }
      auto texture = Resources::Load<Texture>(value.AsString());
      if (!texture) value.Fail("no texture '" + value.AsString() + "'");
      material->textures[name] = std::move(texture);
    }
  }
  return material;
}

}  // namespace

// Only the keys present change the texture; the rest of its settings stay. Values are
// case-sensitive.
void SpriteSheet::ApplyTextureSettings(const DataNode& sheet, Texture& texture) {
  if (const DataNode* filter = sheet.Find("filter")) {
    const std::string& f = filter->AsString();
    if (f == "Point")
      texture.filter = FilterMode::Point;
    else if (f == "Bilinear")
      texture.filter = FilterMode::Bilinear;
    else
      filter->Fail("expected Point or Bilinear");
  }
  if (const DataNode* wrap = sheet.Find("wrap")) {
    const std::string& w = wrap->AsString();
    if (w == "Clamp")
      texture.wrap = WrapMode::Clamp;
    else if (w == "Repeat")
      texture.wrap = WrapMode::Repeat;
    else
      wrap->Fail("expected Clamp or Repeat");
  }
  if (const DataNode* mipmaps = sheet.Find("mipmaps")) texture.mipmaps = mipmaps->AsBool();
}

// Returns the sprite of the whole picture and appends the named ones to subAssets in the sheet's
// order. The texture must not be null, and a sheet changes it for every sprite that shares it.
// Without a sheet, the sprite keeps the defaults from Sprite::Create.
std::shared_ptr<Sprite> SpriteSheet::Build(const std::shared_ptr<Texture>& texture, const DataNode* sheet,
                                           std::string_view name, std::vector<std::shared_ptr<Asset>>& subAssets) {
  const Rect whole{0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
  auto sprite = Sprite::Create(texture, whole);
  sprite->name = std::string(name);
  if (sheet == nullptr) return sprite;
  CheckKeys(*sheet, {"filter", "wrap", "mipmaps", "pixelsPerUnit", "pivot", "border", "sprites"});
  ApplyTextureSettings(*sheet, *texture);
  float pixelsPerUnit = 100;
  if (const DataNode* ppu = sheet->Find("pixelsPerUnit")) {
    pixelsPerUnit = static_cast<float>(ppu->AsDouble());
    // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
    if (!(pixelsPerUnit > 0)) ppu->Fail("pixelsPerUnit must be above zero");
  }
  sprite->pixelsPerUnit = pixelsPerUnit;
  if (const DataNode* pivot = sheet->Find("pivot")) sprite->pivot = ReadVector2(*pivot);
  if (const DataNode* border = sheet->Find("border")) {
    sprite->border = ReadBorder(*border);
    // The whole rectangle comes from the texture's own size, so for a picture that is not empty
    // this tests just the border.
    CheckSprite(*border, *texture, whole, sprite->border);
  }
  if (const DataNode* sprites = sheet->Find("sprites")) {
    if (!sprites->IsMap()) sprites->Fail("expected a map of sprites by name");
    for (const auto& [spriteName, entry] : sprites->entries) {
      CheckKeys(entry, {"rect", "pivot", "border"});
      // The rectangle is the one value of a named sprite without a default here.
      const Rect rect = ReadRect(entry.At("rect"));
      // A named sprite does not inherit the sheet's top-level pivot or border: without its own it
      // gets the centre and no border. It does share pixelsPerUnit.
      const Vector2 pivot = entry.Find("pivot") ? ReadVector2(*entry.Find("pivot")) : Vector2{0.5f, 0.5f};
      const Vector4 border = entry.Find("border") ? ReadBorder(*entry.Find("border")) : Vector4{};
      CheckSprite(entry, *texture, rect, border);
      auto part = Sprite::Create(texture, rect, pivot, border);
      part->name = spriteName;
      part->pixelsPerUnit = pixelsPerUnit;
      subAssets.push_back(std::move(part));
    }
  }
  return sprite;
}

namespace {

// Nothing reads the value; initializing it runs the registrations.
[[maybe_unused]] const bool registered = [] {
  // As a texture (and as any asset, which is how "path#name" is looked up) the picture carries its
  // sprites: the named ones of an atlas, else the whole picture's.
  Resources::RegisterLoader({&Texture::StaticType(),
                             {".png"},
                             [](std::string_view path, std::span<const std::uint8_t> bytes,
                                std::vector<std::shared_ptr<Asset>>& subAssets) -> std::shared_ptr<Asset> {
                               auto texture = DecodePicture(path, bytes);
                               if (!texture) return nullptr;
                               auto sheet = ReadSheet(path);
                               // Build gets a pointer into the local optional, which therefore has
                               // to live until the call returns.
                               auto whole =
                                   SpriteSheet::Build(texture, sheet ? &*sheet : nullptr, texture->name, subAssets);
                               // Build has already added an atlas's named sprites, in which case
                               // the whole sprite is dropped. A missing or empty "sprites" map
                               // leaves the list empty, and the whole one goes in.
                               if (subAssets.empty()) subAssets.push_back(std::move(whole));
                               return texture;
                             }});
  Resources::RegisterLoader({&Sprite::StaticType(),
                             {".png"},
                             [](std::string_view path, std::span<const std::uint8_t> bytes,
                                std::vector<std::shared_ptr<Asset>>& subAssets) -> std::shared_ptr<Asset> {
                               // Decodes the bytes itself, so these sprites hold a different
                               // Texture object from the one the loader above creates.
                               auto texture = DecodePicture(path, bytes);
                               if (!texture) return nullptr;
                               auto sheet = ReadSheet(path);
                               // The whole picture's sprite is the result even for an atlas, whose
                               // named sprites go to subAssets.
                               return SpriteSheet::Build(texture, sheet ? &*sheet : nullptr, texture->name, subAssets);
                             }});
  Resources::RegisterLoader({&Material::StaticType(),
                             {".mat.yaml"},
                             [](std::string_view path, std::span<const std::uint8_t> bytes,
                                std::vector<std::shared_ptr<Asset>>&) { return LoadMaterial(path, bytes); }});
  return true;
}();

}  // namespace

}  // namespace engine
