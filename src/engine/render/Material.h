#pragma once
// A shader by name and its properties. Materials are shared assets; a renderer that changes one for
// itself takes a copy first (Renderer::InstanceMaterial semantics live in the 3D components).
#include <map>
#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/render/Texture.h"

namespace engine {

// Draw orders from this one on are see-through: such a material blends over what is behind it.
inline constexpr int kTransparentQueue = 3000;

class Material : public Asset {
  ZEFRA_OBJECT(Material)
  // "UI/Default", "UI/Grayscale", "Toon/Lit", "Sprites/Default", "Unlit/Texture", "Particles/Additive".
  std::string shader = "UI/Default";
  std::map<std::string, Color, std::less<>> colors;                       // "_Color"
  std::map<std::string, float, std::less<>> floats;                       // "_Outline"
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures;  // "_MainTex"
  int renderQueue = -1;                                                   // -1: the shader's own

  Color GetColor(std::string_view name) const;  // white when absent
  void SetColor(std::string_view name, Color c);
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float v);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t);
  bool HasProperty(std::string_view name) const;
  std::shared_ptr<Material> Clone() const;

  std::uint64_t Version() const { return version_; }

 private:
  std::uint64_t version_ = 1;
};

}  // namespace engine
