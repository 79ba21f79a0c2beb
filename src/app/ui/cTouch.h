#pragma once
// Components that shape how touches reach the interface, and two that switch objects from
// scene-data events:
// - cLongPress: a press held m_Time seconds raises start, update (each frame), complete and release;
//   a drag of 10 or more units from the touch point on either axis (OnDragPos) cancels complete and
//   release until the next press;
// - cDrag: forwards drag and drag-end positions to two callbacks;
// - cIgnoreTouch: the graphics of its object (and below) let touches through;
// - cForceRaycaster: reports a hit on its own object for every pointer event;
// - SetCanvasBounds: stretches a panel over the safe area (the whole screen);
// - ObjectActive / cObjectActive: activate the object exactly when the argument is not 0.
#include <functional>

#include "app/frame/cBehaviourEx.h"
#include "app/ui/cUiEvent.h"
#include "engine/ui/Events.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"

class cLongPress : public cBehaviourEx, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
  ZEFRA_OBJECT(cLongPress)
  enum class eCallBackType { Start = 0, Update = 1, Complete = 2, Release = 3 };
  static constexpr float DRAG_TOLERANCE = 10;  // canvas units from the touch point, either way

  class cCallBackInfo {
   public:
    Library::UI::cEvent m_Event;
    void Invoke() const { m_Event.Invoke(); }
    void Add(Library::UI::cCallback l) { m_Event.AddListener(std::move(l)); }
    void Set(Library::UI::cCallback l) {
      m_Event.RemoveAllListeners();
      m_Event.AddListener(std::move(l));
    }
    void Clear() { m_Event.RemoveAllListeners(); }
    void Remove(const Library::UI::cCallback& l) { m_Event.RemoveListener(l); }
  };

  float m_Time = 1;
  bool m_RealTime = true;
  cCallBackInfo m_OnStart, m_OnUpdate, m_OnComplete, m_OnRelease;
  float m_DurationTime = 0;
  float m_TargetTime = 0;
  bool IsPressed = false;
  bool IsDrag = false;
  engine::Vector2 m_TouchPos;

  // Null for a type outside 0..3; the other operations ignore such a type.
  cCallBackInfo* GetCallBackInfo(eCallBackType type);
  void AddEvent(eCallBackType type, Library::UI::cCallback l) {
    if (auto* i = GetCallBackInfo(type)) i->Add(std::move(l));
  }
  void SetEvent(eCallBackType type, Library::UI::cCallback l) {
    if (auto* i = GetCallBackInfo(type)) i->Set(std::move(l));
  }
  void RemoveEvent(eCallBackType type, const Library::UI::cCallback& l) {
    if (auto* i = GetCallBackInfo(type)) i->Remove(l);
  }
  void ClearEvent(eCallBackType type) {
    if (auto* i = GetCallBackInfo(type)) i->Clear();
  }
  // A drag position (screen pixels): one 10 units or more from the touch point on either axis
  // cancels completion and release of this press.
  void OnDragPos(engine::Vector2 pos);
  void OnValidate() { m_Time = m_Time < 0 ? 0 : m_Time; }

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

 protected:
  void OnFrame() override;

 private:
  float Now() const;
  float Delta() const;
};

class cDrag : public engine::Behaviour, public engine::IDragHandler, public engine::IEndDragHandler {
  ZEFRA_OBJECT(cDrag)
  using Drag = std::function<void(const engine::Ref<engine::SceneObject>& obj, engine::Vector2 position)>;
  Drag CallbackDrag;
  Drag CallbackDragEnd;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
};

class cIgnoreTouch : public cBehaviourEx, public engine::IRaycastLocationFilter {
  ZEFRA_OBJECT(cIgnoreTouch)
  bool IsRaycastLocationValid(engine::Vector2, const engine::Camera*) const override { return false; }
};

class cForceRaycaster : public engine::BaseRaycaster {
  ZEFRA_OBJECT(cForceRaycaster)
  void Raycast(const engine::PointerEventData& eventData, std::vector<engine::RaycastResult>& results) override;
  const engine::Camera* EventCamera() const override { return nullptr; }
};

class SetCanvasBounds : public engine::Behaviour {
  ZEFRA_OBJECT(SetCanvasBounds)
  engine::Ref<engine::RectTransform> canvas;
  engine::Ref<engine::RectTransform> panel;
  bool max_change = true;
  engine::Rect lastSafeArea;

  engine::Rect GetSafeArea() const;
  void ApplySafeArea(engine::Rect area);

 protected:
  void OnFrame() override;
};

class ObjectActive : public engine::Behaviour {
  ZEFRA_OBJECT(ObjectActive)
  void SetObjectActive(int flag);
};

class cObjectActive : public engine::Behaviour {
  ZEFRA_OBJECT(cObjectActive)
  void SetObjectActive(int flag);
};

template <>
struct engine::EnumNames<cLongPress::eCallBackType> {
  static constexpr EnumName list[] = {{"Start", 0}, {"Update", 1}, {"Complete", 2}, {"Release", 3}};
  static constexpr std::span<const EnumName> names{list};
};

template <>
struct engine::FieldTraits<cLongPress::cCallBackInfo> {
  static void Load(cLongPress::cCallBackInfo& field, const DataNode& node, LoadContext& context) {
    FieldTraits<Library::UI::cEvent>::Load(field.m_Event, node, context);
  }
  static void Copy(cLongPress::cCallBackInfo& target, const cLongPress::cCallBackInfo& source, CopyContext& context) {
    FieldTraits<Library::UI::cEvent>::Copy(target.m_Event, source.m_Event, context);
  }
};
