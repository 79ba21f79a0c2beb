#pragma once
// Components that look after the materials of renderers:
// - cAutoDestroyMaterials frees the material instances that the renderers of a tree own when their
//   objects are destroyed (the root one marks every active renderer of its tree before its first frame);
// - cMaterialTextures switches materials between numbered texture-and-shader variants;
// - ChangeRenderTexture cycles a list of textures on a private material shared by mesh renderers.
#include <memory>
#include <string>
#include <vector>

#include "base/Record.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

class cAutoDestroyMaterials : public engine::Behaviour {
  ZEFRA_OBJECT(cAutoDestroyMaterials)
  bool IsRoot = true;

 protected:
  void OnFirstFrame() override;
  void OnDestroy() override;
};

class cMaterialTextures : public engine::Behaviour {
  ZEFRA_OBJECT(cMaterialTextures)
  struct cMaterial {
    std::shared_ptr<engine::Material> m_material;
    std::vector<std::shared_ptr<engine::Texture>> m_textures;
    std::vector<std::string> m_shaders;  // shader names, as materials name them
    ZEFRA_RECORD(cMaterial, m_material, m_textures, m_shaders)
  };
  int m_default_texture_num = 0;
  std::vector<cMaterial> m_materials;

  // Every entry shows variant `index`; an entry without that variant (or without a material) is left
  // as it is.
  void SetTexture(int index);

 protected:
  void OnFirstFrame() override { SetTexture(m_default_texture_num); }
};

class ChangeRenderTexture : public engine::Behaviour {
  ZEFRA_OBJECT(ChangeRenderTexture)
  static constexpr std::string_view textureName = "_MainTex";
  std::vector<engine::Ref<engine::RendererComponent>> targetMeshList;
  std::vector<std::shared_ptr<engine::Texture>> loopTextureList;
  std::shared_ptr<engine::Material> Material;  // template; null: the first renderer's material
  float spanSecond = 1;                        // seconds a frame, scaled time
  std::shared_ptr<engine::Material> material;  // the private copy
  float second = 0;
  int textureIndex = 0;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
};
