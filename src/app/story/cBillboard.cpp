/*
 * Turns objects to face a camera or a target, and reports when a named camera starts or stops
 * drawing an object. Two of the components hang listeners on the object's renderers while they are
 * active: one copies the drawing camera's rotation on the spot, the other just raises a flag. The
 * watcher's frame hook later compares that flag with the previous drawing's result and sends a
 * message when they differ. cBillboard needs no listener; it works from its target's transform in
 * the late frame hook.
 */
#include "app/story/cBillboard.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderScene.h"

ZEFRA_TYPE(cSimpleBillboard, engine::Behaviour) {}

ZEFRA_TYPE(cBillboard, engine::Behaviour) {
  type.Field("m_Target", &cBillboard::m_Target)
      .Field("m_AxisOnlyY", &cBillboard::m_AxisOnlyY)
      .Field("m_DisableRotateZ", &cBillboard::m_DisableRotateZ)
      .Operation("SetTarget", &cBillboard::SetTarget)
      .Operation("SetIsAxisOnlyY", &cBillboard::SetIsAxisOnlyY)
      .Operation("SetIsDisableRotateZ", &cBillboard::SetIsDisableRotateZ);
}

ZEFRA_TYPE(cBecameCameraCallBack, cBehaviourEx) {
  type.Field("m_TargetCameraName", &cBecameCameraCallBack::m_TargetCameraName)
      .Operation("SetEvent", [](cBecameCameraCallBack& self, std::string cameraName) {
        self.SetEvent(std::move(cameraName), std::nullopt);
      });
}

// ---- Will-render hooks --------------------------------------------------------------------------

void cWillRenderHooks::Attach(engine::SceneObject& object, std::function<void(const engine::Camera&)> listener) {
  // Dropping the old hooks first keeps a repeated Attach from registering listeners twice.
  Detach();
  for (auto& renderer : object.GetComponents<engine::RendererComponent>())
    m_Hooks.emplace_back(renderer, renderer->AddWillRenderListener(listener));
}

void cWillRenderHooks::Detach() {
  // A renderer may have gone since Attach; its reference then tests false and the stored id is
  // skipped.
  for (auto& [renderer, id] : m_Hooks)
    if (renderer) renderer->RemoveWillRenderListener(id);
  m_Hooks.clear();
}

// ---- cSimpleBillboard ---------------------------------------------------------------------------

void cSimpleBillboard::OnActivate() {
  engine::Ref<cSimpleBillboard> self(this);
  // The listener holds a checked reference instead of a bare this, so a call that arrives after
  // the component is gone does nothing.
  m_Hooks.Attach(sceneObject(), [self](const engine::Camera& camera) {
    if (self && self->IsActiveAndEnabled()) self->transform().SetRotation(camera.transform().Rotation());
  });
}

void cSimpleBillboard::OnDeactivate() { m_Hooks.Detach(); }
void cSimpleBillboard::OnDestroy() { m_Hooks.Detach(); }

// ---- cBillboard ---------------------------------------------------------------------------------

void cBillboard::OnLateFrame() {
  if (!m_Target) return;
  engine::Transform& own = transform();
  // Read before the facing is set, since SetRotation replaces the roll that is put back at the
  // end.
  const float roll = own.LocalEulerAngles().z;
  if (!m_AxisOnlyY) {
    own.SetRotation(engine::Quaternion::LookRotation(m_Target->Forward(), m_Target->Up()));
  } else {
    // Only the yaw changes: the object's back turns toward the target across the ground plane, as
    // a camera-facing target's forward would point. A target straight above or below gives no
    // ground direction, and the facing stays.
    engine::Vector3 away = own.Position() - m_Target->Position();
    away.y = 0;
    // Squared length: the limit matches a ground distance of 0.00001 units.
    if (away.SqrLength() < 1e-10f) return;
    // Yaw is measured from +z toward +x. With the target at the origin and the object at (3, 0,
    // 0), away is (3, 0, 0) and the yaw is 90, so the forward points along +x, away from the
    // target.
    const float yaw = std::atan2(away.x, away.z) * engine::kRadToDeg;
    const engine::Vector3 angles = own.EulerAngles();
    own.SetRotation(engine::Quaternion::Euler(angles.x, yaw, angles.z));
  }
  if (!m_DisableRotateZ) {
    engine::Vector3 local = own.LocalEulerAngles();
    local.z = roll;
    own.SetLocalEulerAngles(local);
  }
}

// ---- cBecameCameraCallBack ----------------------------------------------------------------------

void cBecameCameraCallBack::SetEvent(const engine::Camera& camera, std::optional<cConfigInfo> configuration) {
  SetEvent(camera.sceneObject().name, std::move(configuration));
}

// The flags are kept: an object last seen by the old camera is reported invisible once a drawing
// passes in which the newly named camera does not draw it.
void cBecameCameraCallBack::SetEvent(std::string cameraName, std::optional<cConfigInfo> configuration) {
  m_TargetCameraName = std::move(cameraName);
  m_ConfigData = std::move(configuration);
}

void cBecameCameraCallBack::OnActivate() {
  engine::Ref<cBecameCameraCallBack> self(this);
  // The name is compared at draw time, so SetEvent takes effect without attaching again.
  m_Hooks.Attach(sceneObject(), [self](const engine::Camera& camera) {
    if (self && camera.sceneObject().name == self->m_TargetCameraName)
      self->m_IsRendered[static_cast<std::size_t>(eRenderModeType::Now)] = true;
  });
}

void cBecameCameraCallBack::OnDeactivate() { m_Hooks.Detach(); }

void cBecameCameraCallBack::OnRemove() {
  m_Hooks.Detach();
  cBehaviourEx::OnRemove();
}

void cBecameCameraCallBack::OnFrame() {
  using Library::Common::qbzDefine;
  // Only a drawing tells whether the object was seen: logic frames between two drawings (a loading
  // scene runs faster than the display) keep the state as it is.
  const engine::RenderScene* scene = engine::RenderScene::Current();
  const std::uint64_t drawn = scene ? scene->DrawnFrames() : 0;
  // Tested for inequality, not for growth, so a count that restarts lower also passes as a new
  // drawing.
  if (drawn == m_DrawnFrames) return;
  m_DrawnFrames = drawn;
  bool& now = m_IsRendered[static_cast<std::size_t>(eRenderModeType::Now)];
  bool& old = m_IsRendered[static_cast<std::size_t>(eRenderModeType::Old)];
  if (now && !old) {
    SubjectData().Add(qbzDefine::eSendType::BecameVisible, m_ConfigData ? m_ConfigData->VisibleArgument : nullptr);
    SendSubject();
  } else if (!now && old) {
    SubjectData().Add(qbzDefine::eSendType::BecameInvisible, m_ConfigData ? m_ConfigData->InvisibleArgument : nullptr);
    SendSubject();
  }
  // Now is cleared so that the next drawing has to raise it again. Drawn, drawn, not drawn thus
  // gives one visible message, silence, then one invisible message.
  old = now;
  now = false;
}
