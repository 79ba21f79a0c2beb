#pragma once
// The event system: an engine system that runs in the input phase of every frame and turns the
// frame's touches (the mouse is finger 0), keys and scrolls into interface events.
//
// Per frame: UpdateSelected to the selected object; unless that used the event, Move (arrow keys) and
// Submit (Enter) to it; Cancel (Back) to it, while the Back key stays visible to the app through Input;
// then every touch, fingers in the order Input lists them:
//   press   -> raycast, enter/exit, PointerDown up the hierarchy (else the click handler takes the
//              press), InitializePotentialDrag on the drag handler; the selection is cleared when the
//              pressed object has no select handler
//   move    -> enter/exit follow the finger; BeginDrag once the finger is dragThreshold pixels from
//              where it went down, then Drag; a drag that is not the pressed object's cancels the click
//   release -> PointerUp; PointerClick only when released over the object that took the press and no
//              drag took it away; else Drop on the object under the finger after a drag; EndDrag; exits
// Touches that the overlay (Overlay.h) takes never reach the interface.
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Events.h"

namespace engine {

class BaseRaycaster;

class EventSystem : public EngineSystem {
 public:
  // The current runtime's event system; null without a runtime.
  static EventSystem* Current();

  float dragThreshold = 10;     // pixels
  float multiClickTime = 0.3f;  // seconds between clicks that count as one multi-click
  bool sendNavigationEvents = true;

  SceneObject* CurrentSelectedGameObject() const { return selected_.get(); }
  // Sends Deselect to the old and Select to the new object. Ignored (with a warning) when called from
  // inside a Select or Deselect handler.
  void SetSelectedGameObject(SceneObject* object);
  bool AlreadySelecting() const { return selecting_; }

  // Every registered raycaster's hits, front to back: higher render-order priority (overlay canvases),
  // then higher sorting order, then higher depth, then nearer, then raycast order.
  void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results);
  void AddRaycaster(BaseRaycaster* raycaster);
  void RemoveRaycaster(BaseRaycaster* raycaster);
  std::vector<BaseRaycaster*> Raycasters() const;

  // A scroll (mouse wheel: lines; positive y is away from the user) at a screen point, sent in the next
  // input phase to the scroll handler under it.
  void QueueScroll(Vector2 position, Vector2 delta);
  // The state of a finger's pointer; null when it never touched.
  const PointerEventData* Pointer(int fingerId) const;

  void Frame(FramePhase phase) override;
  void Shutdown() override;

 private:
  void ProcessTouch(const Touch& touch);
  void Press(PointerEventData& data);
  void Release(PointerEventData& data, bool canceled);
  void ProcessDrag(PointerEventData& data);
  void HandleEnterExit(PointerEventData& data, SceneObject* newEnter);
  void Raycast(PointerEventData& data);
  void ProcessKeys();

  std::map<int, std::unique_ptr<PointerEventData>> pointers_;
  std::vector<Ref<BaseRaycaster>> raycasters_;
  Ref<SceneObject> selected_;
  bool selecting_ = false;
  struct PendingScroll {
    Vector2 position, delta;
  };
  std::vector<PendingScroll> scrolls_;
};

}  // namespace engine
