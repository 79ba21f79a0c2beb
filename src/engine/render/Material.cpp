/*
 * Looks up and stores shader properties by name, with a separate table for each value type, so one
 * name may exist in several tables at once. A lookup that misses returns a fallback and adds
 * nothing. Each setter raises version_ even when the value is the same, while a direct write to
 * the public maps or fields leaves it alone.
 */
#include "engine/render/Material.h"

namespace engine {

ZEFRA_TYPE(Material, Asset) { type.Field("shader", &Material::shader).Field("renderQueue", &Material::renderQueue); }

Color Material::GetColor(std::string_view name) const {
  auto it = colors.find(name);
  return it == colors.end() ? Color::White() : it->second;
}

void Material::SetColor(std::string_view name, Color c) {
  colors.insert_or_assign(std::string(name), c);
  ++version_;
}

float Material::GetFloat(std::string_view name) const {
  auto it = floats.find(name);
  return it == floats.end() ? 0.0f : it->second;
}

void Material::SetFloat(std::string_view name, float v) {
  floats.insert_or_assign(std::string(name), v);
  ++version_;
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  auto it = textures.find(name);
  return it == textures.end() ? nullptr : it->second;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
  textures.insert_or_assign(std::string(name), std::move(t));
  ++version_;
}

bool Material::HasProperty(std::string_view name) const {
  return colors.contains(name) || floats.contains(name) || textures.contains(name);
}

// The texture pointers are copied, not the textures, so both materials share the same images.
// version_ is not carried over: the copy starts again at 1.
std::shared_ptr<Material> Material::Clone() const {
  auto copy = std::make_shared<Material>();
  copy->name = name;
  copy->shader = shader;
  copy->colors = colors;
  copy->floats = floats;
  copy->textures = textures;
  copy->renderQueue = renderQueue;
  return copy;
}

}  // namespace engine
