#pragma once
// Billboards and a visibility watcher.
//
// cSimpleBillboard takes the rotation of each camera just before that camera draws the object.
// cBillboard copies a target's facing after every frame's hooks; in the vertical-axis-only mode it
// turns about the world y axis alone, so that its back faces the target. cBecameCameraCallBack tells
// its observers BecameVisible (40) and BecameInvisible (41) when its object starts or stops being
// drawn by the camera of one object name; each message comes one frame after the change was drawn.
// Only drawn frames count: logic frames between two drawings change nothing.
// Main thread only.
#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "engine/core/Transform.h"

namespace engine {
class Camera;
class RendererComponent;
}  // namespace engine

// Hears every renderer of its object that a camera is about to draw. Registered while the behaviour
// is active; renderers added to the object later are picked up at the next activation.
class cWillRenderHooks {
 public:
  void Attach(engine::SceneObject& object, std::function<void(const engine::Camera&)> listener);
  void Detach();

 private:
  std::vector<std::pair<engine::Ref<engine::RendererComponent>, int>> m_Hooks;
};

class cSimpleBillboard : public engine::Behaviour {
  ZEFRA_OBJECT(cSimpleBillboard)

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
  void OnDestroy() override;

 private:
  cWillRenderHooks m_Hooks;
};

class cBillboard : public engine::Behaviour {
  ZEFRA_OBJECT(cBillboard)

  engine::Ref<engine::Transform> m_Target;  // the object whose facing is copied
  bool m_AxisOnlyY = false;                 // turn about the world y axis alone
  bool m_DisableRotateZ = false;            // false: the own roll is restored after facing

  void SetTarget(const engine::Ref<engine::Transform>& target) { m_Target = target; }
  void SetIsAxisOnlyY(bool value) { m_AxisOnlyY = value; }
  void SetIsDisableRotateZ(bool value) { m_DisableRotateZ = value; }

 protected:
  void OnLateFrame() override;
};

class cBecameCameraCallBack : public cBehaviourEx {
  ZEFRA_OBJECT(cBecameCameraCallBack)

  enum class eRenderModeType { Now = 0, Old = 1 };

  class cConfigInfo {
   public:
    using Arguments = std::shared_ptr<Library::DesignPattern::cSubjectData::ObjectArray>;
    cConfigInfo() = default;
    cConfigInfo(Arguments visible, Arguments invisible)
        : VisibleArgument(std::move(visible)), InvisibleArgument(std::move(invisible)) {}
    Arguments VisibleArgument;
    Arguments InvisibleArgument;
  };

  std::string m_TargetCameraName;                  // the camera object's name whose drawing counts
  std::array<bool, 2> m_IsRendered{false, false};  // by eRenderModeType
  std::optional<cConfigInfo> m_ConfigData;         // none: the messages carry no argument array

  void SetEvent(const engine::Camera& camera, std::optional<cConfigInfo> configuration);
  void SetEvent(std::string cameraName, std::optional<cConfigInfo> configuration);

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFrame() override;
  void OnRemove() override;

 private:
  cWillRenderHooks m_Hooks;
  std::uint64_t m_DrawnFrames = 0;  // the drawing the last judgement was made after
};
