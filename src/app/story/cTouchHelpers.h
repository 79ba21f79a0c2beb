#pragma once
// Touch and contact helpers that scene data puts on objects.
//
// cColliderMask: a UI image takes touches only inside the 2D collider on its object.
// cCollisionEventTrigger: the engine's contact callbacks, forwarded to listeners per contact kind.
// cObjCtrl: one finger turns an object, two fingers scale it.
// cObjectRotate: dragging around an object spins it about the screen's axis.
// cPinchScalingManager: two fingers zoom a scroll view's content; after the pinch the zoom eases
// back into a permitted range.
//
// Finger positions are screen pixels from the bottom left. Degenerate input (fingers on one spot,
// a screen of no size, a zero duration) never puts a value that is not a number into a transform.
// Main thread only.
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "base/Record.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Events.h"

namespace engine {
class Collider2D;
class Image;
class RectTransform;
}  // namespace engine

class cColliderMask : public engine::Behaviour, public engine::IRaycastLocationFilter {
  ZEFRA_OBJECT(cColliderMask)

  engine::Ref<engine::Image> m_Image;
  engine::Ref<engine::Collider2D> m_Collider;

  // True when the point, projected onto the image's plane, lies inside the collider.
  bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const override;

 protected:
  void OnCreate() override;
};

class cCollisionEventTrigger : public cBehaviourEx {
  ZEFRA_OBJECT(cCollisionEventTrigger)

  enum class eType : std::uint8_t {
    TriggerEnter = 0,
    TriggerStay = 1,
    TriggerExit = 2,
    CollisionEnter = 3,
    CollisionStay = 4,
    CollisionExit = 5,
  };
  static constexpr std::size_t TYPE_COUNT = 6;

  using Callback = std::function<void(const engine::Contact2D&)>;

  struct cEventInfo {
    // Listeners of one contact kind: calls set in the scene data (given the other collider) and
    // callbacks added by code (given the contact).
    struct EventInfo {
      engine::CallList m_PersistentCalls;
      ZEFRA_RECORD(EventInfo, m_PersistentCalls)
      std::vector<std::pair<int, Callback>> m_Listeners;
      int m_NextId = 0;
    };
    EventInfo m_Event;
    bool m_Foldout = false;
    ZEFRA_RECORD(cEventInfo, m_Event, m_Foldout)

    // Drops the code's listeners, then adds the callback; answers its id.
    int Set(Callback callback);
    int Add(Callback callback);  // answers the id for Remove; -1 for an empty callback
    void Remove(int id);
    int GetCount() const { return static_cast<int>(m_Event.m_PersistentCalls.entries.size()); }
    void Clear() { m_Event.m_Listeners.clear(); }
    void Invoke(const engine::Contact2D& argument) const;
  };

  // One entry per eType, in order (scene data may list them).
  std::vector<cEventInfo> m_pEvent = std::vector<cEventInfo>(TYPE_COUNT);

  int Set(eType type, Callback callback);
  int Add(eType type, Callback callback);
  void Remove(eType type, int id);
  int GetCount(eType type) const;
  void Clear(eType type);
  void Invoke(eType type, const engine::Contact2D& argument);

 protected:
  void OnCreate() override;
  void OnContactEnter(const engine::Contact2D& contact) override;
  void OnContactStay(const engine::Contact2D& contact) override;
  void OnContactExit(const engine::Contact2D& contact) override;

 private:
  void Init();
  cEventInfo* Entry(eType type);
  const cEventInfo* Entry(eType type) const;
};

class cObjCtrl : public cBehaviourEx {
  ZEFRA_OBJECT(cObjCtrl)

  engine::Ref<engine::SceneObject> obj;  // turned and scaled
  engine::Vector2 sPos;                  // where the one-finger touch began
  engine::Quaternion sRot{0, 0, 0, 0};   // the object's rotation when it began
  float wid = 0, hei = 0, diag = 0;      // screen size in pixels
  float tx = 0, ty = 0;                  // drag as fractions of the screen
  float vMin = 0.5f, vMax = 2;           // bounds of the scale factor
  float sDist = 0;                       // finger distance at the previous two-finger step
  engine::Vector3 initScale;             // the object's local scale at the start
  float v = 1;                           // current scale factor

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
};

class cObjectRotate : public cBehaviourEx {
  ZEFRA_OBJECT(cObjectRotate)

  engine::Ref<engine::SceneObject> obj;  // the object that spins
  float speed = 0.05f;                   // with the default one pixel turns half a degree

 protected:
  void OnFrame() override;
};

class cPinchScalingManager : public engine::Behaviour {
  ZEFRA_OBJECT(cPinchScalingManager)

  struct RangeClass {
    float min = 0;
    float max = 0;
    ZEFRA_RECORD(RangeClass, min, max)
  };

  engine::Ref<engine::Transform> content;          // the zoomed scroll content
  engine::Ref<engine::RectTransform> contentRect;  // taken at the start
  float scale = 1;                                 // current zoom; the data's value is the initial one
  RangeClass RangeScale{0.5f, 3};                  // while pinching
  RangeClass RangeLimitedScale{1, 2};              // returned into after the pinch
  float TweenSecond = 0.5f;                        // duration of the return
  bool isPinch = false;
  float max_distance = 0;     // finger distance for zoom 1
  float m_fDefaultScale = 1;  // zoom at the start

  void SetScrollReset();
  void UpdateScaling();
  void SetNewScale(float value);
  void StartTweenRoutine();
  engine::Routine TweenLimitedScale(float target);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void MobileControl();
};
