/*
 * Manages the lifetime and the look of renderer materials. The first component spreads markers
 * over a tree so that each marked renderer's instances go with its object; the second edits the
 * listed materials themselves, so whatever else uses them changes too; the third edits a copy that
 * it makes on its first frame and hands to its renderers.
 */
#include "app/ui/cMaterialUtilities.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

ZEFRA_TYPE(cAutoDestroyMaterials, engine::Behaviour) { type.Field("IsRoot", &cAutoDestroyMaterials::IsRoot); }
ZEFRA_TYPE(cMaterialTextures, engine::Behaviour) {
  type.Field("m_default_texture_num", &cMaterialTextures::m_default_texture_num)
      .Field("m_materials", &cMaterialTextures::m_materials)
      .Operation("SetTexture", &cMaterialTextures::SetTexture);
}
ZEFRA_TYPE(ChangeRenderTexture, engine::Behaviour) {
  type.Field("targetMeshList", &ChangeRenderTexture::targetMeshList)
      .Field("loopTextureList", &ChangeRenderTexture::loopTextureList)
      .Field("Material", &ChangeRenderTexture::Material)
      .Field("spanSecond", &ChangeRenderTexture::spanSecond);
}

void cAutoDestroyMaterials::OnFirstFrame() {
  if (!IsRoot) return;
  for (auto& renderer : sceneObject().GetComponentsInChildren<engine::RendererComponent>(false)) {
    if (!renderer) continue;
    // The marker's flag is cleared so that its own first frame does not walk the tree again.
    auto marker = renderer->sceneObject().AddComponent<cAutoDestroyMaterials>();
    if (marker) marker->IsRoot = false;
  }
}

void cAutoDestroyMaterials::OnDestroy() {
  auto renderer = sceneObject().GetComponent<engine::RendererComponent>();
  if (!renderer) return;
  // Materials() gives this renderer's own instances; dropping them frees them now.
  renderer->Materials();
  renderer->SetMaterials({});
}

void cMaterialTextures::SetTexture(int index) {
  m_default_texture_num = index;
  // A negative index is stored but changes nothing.
  if (index < 0) return;
  const auto i = static_cast<std::size_t>(index);
  for (auto& entry : m_materials) {
    if (!entry.m_material) continue;
    // Textures and shaders are tested apart: with three textures and one shader, index 2 changes
    // only the texture.
    if (i < entry.m_textures.size()) entry.m_material->SetTexture("_MainTex", entry.m_textures[i]);
    if (i < entry.m_shaders.size()) entry.m_material->shader = entry.m_shaders[i];
  }
}

void ChangeRenderTexture::OnFirstFrame() {
  if (targetMeshList.empty() || loopTextureList.empty()) {
    engine::Object::Destroy(this);
    return;
  }
  std::shared_ptr<engine::Material> source = Material;
  if (!source && targetMeshList[0]) source = targetMeshList[0]->SharedMaterial();
  // Cloned so that the cycling leaves the template, or the first renderer's shared material,
  // unchanged.
  material = source ? source->Clone() : std::make_shared<engine::Material>();
  for (auto& renderer : targetMeshList)
    if (renderer) renderer->SetSharedMaterial(material);
}

void ChangeRenderTexture::OnFrame() {
  if (!material || loopTextureList.empty()) return;
  // second starts at 0, so the first texture appears on the first frame. Each wait restarts at the
  // full spanSecond, and any overrun is dropped.
  second -= engine::Time::DeltaTime();
  if (second > 0) return;
  material->SetTexture(textureName, loopTextureList[static_cast<std::size_t>(textureIndex)]);
  second = spanSecond;
  textureIndex = (textureIndex + 1) % static_cast<int>(loopTextureList.size());
}
