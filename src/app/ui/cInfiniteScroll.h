#pragma once
// An endless list on the content of a scroll view: a fixed number of copies of one item template,
// recycled as the content moves. A copy that leaves the view by two item pitches at one end moves
// to the other end and is told its new logical index, so a frame costs the same at any index.
// Components on the same object that implement IInfiniteScrollSetup take part in the set-up;
// cItemControllerLimited caps the list at m_Max items. cTipsScroll is the tips panel: three pages
// showing "Texture/Tips/tips_1".."3", slid one page at a time by PushRight / PushLeft and every
// 5 seconds by itself. Positions are canvas units.
#include <functional>
#include <vector>

#include "app/ui/cUiEvent.h"
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace Library::Common {
class IInfiniteScrollSetup {
 public:
  virtual ~IInfiniteScrollSetup() = default;
  virtual void OnForwardSetupItems() = 0;
  virtual void OnPostSetupItems() = 0;
  virtual void OnUpdateItem(int itemCount, const engine::Ref<engine::SceneObject>& obj) = 0;
  virtual void OnCenterChanged(const engine::Ref<engine::SceneObject>& obj) = 0;
};
}  // namespace Library::Common

class cInfiniteScroll : public engine::Behaviour {
  ZEFRA_OBJECT(cInfiniteScroll)
  enum class eDirection { Vertical = 0, Horizontal = 1 };
  using UpdateItemEvent = Library::UI::cEventOf<int, engine::Ref<engine::SceneObject>>;
  using CenterChangeEvent = Library::UI::cEventOf<engine::Ref<engine::SceneObject>>;

  engine::Ref<engine::RectTransform> m_ItemBase;
  int m_InstantateItemCount = 9;
  eDirection m_Direction = eDirection::Vertical;
  UpdateItemEvent m_OnUpdateItem;
  float m_Spacing = 0;
  bool m_ReverseInstall = false;
  std::vector<engine::Ref<engine::RectTransform>> m_ItemList;
  float m_DiffPreFramePosition = 0;
  int m_CurrentItemNo = 0;
  engine::Ref<engine::RectTransform> m_RectTransform;
  float m_ItemScale = -1;
  bool m_Limited = false;
  bool m_FirstEnable = true;
  engine::Ref<engine::RectTransform> m_CenterItem;
  CenterChangeEvent m_OnCenterChangeItem;
  engine::Vector2 m_DefaultCenterPosition;
  std::function<void(const std::vector<engine::Ref<engine::RectTransform>>&)> OnCreatedItems;
  bool IsCreateMulti = false;
  bool IsCheckCenter = false;

  int InstantateItemCount() const { return m_InstantateItemCount; }
  eDirection Direction() const { return m_Direction; }
  int Index() const { return m_CurrentItemNo; }
  // Raised with (logical index, copy) when a copy is recycled.
  UpdateItemEvent& OnUpdateItem() { return m_OnUpdateItem; }
  // Raised with the copy that has become the centred one (centre tracking, IsCheckCenter).
  CenterChangeEvent& OnCenterChangeItem() { return m_OnCenterChangeItem; }
  // The item pitch: the template's size along the direction plus the spacing; -1 without a template.
  float ItemScale();
  // Anchored x when horizontal, minus anchored y when vertical: falls as higher indexes come into view.
  float AnchoredPosition();
  engine::Ref<engine::RectTransform> GetItem(int idx) const;

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFrame() override;
  // A copy was made at set-up (cTipsScroll fills it).
  virtual void OnItemMade(int index, engine::SceneObject& copy) {}
  // Runs after recycling and centre tracking.
  virtual void AfterFrame() {}
  engine::RectTransform* Content();
};

class cItemControllerLimited : public engine::Behaviour, public Library::Common::IInfiniteScrollSetup {
  ZEFRA_OBJECT(cItemControllerLimited)
  int m_Max = 30;
  int m_OverflowCount = 2;
  float m_ScaleValue = 1;
  engine::Ref<cInfiniteScroll> m_InfiniteScroll;
  engine::Ref<engine::ScrollRect> m_ScrollRect;
  bool IsSetup = false;

  int LimitCount() const { return m_Max; }
  engine::Ref<cInfiniteScroll> InfiniteScroll();
  void OnForwardSetupItems() override {}
  void OnPostSetupItems() override;
  void OnUpdateItem(int itemCount, const engine::Ref<engine::SceneObject>& obj) override;
  void OnCenterChanged(const engine::Ref<engine::SceneObject>&) override {}
};

class cTipsScroll : public cInfiniteScroll {
  ZEFRA_OBJECT(cTipsScroll)
  static constexpr float NEXT_IMAGE_POS = 1000.0f;
  static constexpr float AUTO_SECONDS = 5;
  float startTime = 0;  // seconds since the scene loaded
  float time = 1;
  float start_x = 0, end_x = 0;
  bool move = false;
  float AutoTime = 0;

  cTipsScroll() { m_InstantateItemCount = 3; }
  void PushRight() { Push(-NEXT_IMAGE_POS); }
  void PushLeft() { Push(NEXT_IMAGE_POS); }

 protected:
  void OnItemMade(int index, engine::SceneObject& copy) override;
  void AfterFrame() override;

 private:
  void Push(float distance);
};

template <>
struct engine::EnumNames<cInfiniteScroll::eDirection> {
  static constexpr EnumName list[] = {{"Vertical", 0}, {"Horizontal", 1}};
  static constexpr std::span<const EnumName> names{list};
};
