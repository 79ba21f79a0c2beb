/*
 * Registers the fields of two state actions with the type system and implements both: one copies a
 * template object into the scene, the other stops a particle system. The copying action does its
 * work in one pass on entry, from the clone through parenting and layout to activation, and
 * remembers the copy for the exit. A layout field that is none leaves the copy with the value it
 * took from the template, so a graph fills in just what should differ.
 */
#include "app/actions/SceneActions.h"

#include "app/actions/FsmActionSupport.h"
#include "app/frame/cExtensions.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"

using engine::Ref;
using engine::SceneObject;

ZEFRA_TYPE(VQX_InstantiateSceneObjct, engine::Action) {
  type.Field("sceneObject", &VQX_InstantiateSceneObjct::sceneObject)
      .Field("storeObject", &VQX_InstantiateSceneObjct::storeObject)
      .Field("parent", &VQX_InstantiateSceneObjct::parent)
      .Field("activate", &VQX_InstantiateSceneObjct::activate)
      .Field("recursive", &VQX_InstantiateSceneObjct::recursive)
      .Field("removeOnExit", &VQX_InstantiateSceneObjct::removeOnExit)
      .Field("rotate", &VQX_InstantiateSceneObjct::rotate)
      .Field("scale", &VQX_InstantiateSceneObjct::scale)
      .Field("position", &VQX_InstantiateSceneObjct::position)
      .Field("anchorMin", &VQX_InstantiateSceneObjct::anchorMin)
      .Field("anchorMax", &VQX_InstantiateSceneObjct::anchorMax)
      .Field("anchoredPosition", &VQX_InstantiateSceneObjct::anchoredPosition)
      .Field("sizeDelta", &VQX_InstantiateSceneObjct::sizeDelta);
}
ZEFRA_TYPE(VQX_StopParticleSystem, engine::Action) { type.Field("particle", &VQX_StopParticleSystem::particle); }

// ---- VQX_InstantiateSceneObjct ------------------------------------------------------------------

void VQX_InstantiateSceneObjct::Reset() {
  sceneObject.Clear();
  storeObject.Clear();
  parent = nullptr;
  activate = true;
  recursive = false;
  removeOnExit = false;
  rotate.Clear();
  scale.Clear();
  position.Clear();
  anchorMin.Clear();
  anchorMax.Clear();
  anchoredPosition.Clear();
  sizeDelta.Clear();
}

void VQX_InstantiateSceneObjct::OnEnter() {
  Ref<SceneObject> original = sceneObject.Get();
  if (!original) return;
  Ref<SceneObject> copy = SceneObject::Instantiate(*original);
  if (!copy) return;
  // The interface toolkit's material cleaner, when it is part of the build: materials made for the
  // copy's renderers go with the copy.
  if (const engine::TypeInfo* cleaner = engine::TypeInfo::Find("cAutoDestroyMaterials"))
    if (cleaner->IsA(engine::Component::StaticType()) && cleaner->IsCreatable()) copy->AddComponent(*cleaner);
  // Kept apart from storeObject, since the graph may write something else to that variable before
  // the state is left; the exit has to destroy this very copy.
  m_CopyObject = copy;
  storeObject.Set(copy);

  // The rotation, scale and position written below are local values, so the parent they relate to
  // is set first.
  if (parent) cExtensions::SafeSetParent(copy, parent);
  engine::Transform& t = copy->transform();
  if (!rotate.IsNone()) t.SetLocalEulerAngles(rotate.Get());
  if (!scale.IsNone()) t.SetLocalScale(scale.Get());
  // The template's transform picks the branch: with a rect transform there, a given `position` is
  // not applied, even when anchoredPosition is none.
  if (dynamic_cast<const engine::RectTransform*>(&original->transform())) {
    if (auto* rect = dynamic_cast<engine::RectTransform*>(&t)) {
      if (!anchorMin.IsNone()) rect->SetAnchorMin(anchorMin.Get());
      if (!anchorMax.IsNone()) rect->SetAnchorMax(anchorMax.Get());
      if (!anchoredPosition.IsNone()) rect->SetAnchoredPosition(anchoredPosition.Get());
      if (!sizeDelta.IsNone()) rect->SetSizeDelta(sizeDelta.Get());
    }
  } else if (!position.IsNone()) {
    t.SetLocalPosition(position.Get());
  }

  // Comes last, so that the copy of an inactive template has its parent and layout before it is
  // switched on.
  if (recursive)
    fsm_actions::SetActiveRecursively(*copy, activate);
  else
    cExtensions::SafeSetActivate(copy, activate);
  Finish();
}

void VQX_InstantiateSceneObjct::OnExit() {
  if (removeOnExit && m_CopyObject) engine::Object::Destroy(m_CopyObject);
}

// ---- VQX_StopParticleSystem ---------------------------------------------------------------------

void VQX_StopParticleSystem::Reset() { particle.Clear(); }

void VQX_StopParticleSystem::OnEnter() {
  if (Ref<SceneObject> object = particle.Get())
    if (auto system = object->GetComponent<engine::ParticleSystem>()) system->Stop();
  // Reached in every case, so an empty `particle` does not hold up the state.
  Finish();
}
