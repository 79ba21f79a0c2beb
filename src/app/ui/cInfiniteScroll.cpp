/*
 * Shows a long list with a few item copies that change places as the content moves. Activation
 * builds the copies and calls the set-up components around that work; each frame then compares the
 * content's position with m_DiffPreFramePosition, rotates m_ItemList by whole pitches and reports
 * the moved copies through m_OnUpdateItem. m_CurrentItemNo is the logical index of the front copy,
 * so it must change together with the list order and the stored position. The tips panel moves the
 * content itself, after the recycling step.
 */
#include "app/ui/cInfiniteScroll.h"

#include <cmath>
#include <limits>
#include <string>

#include "app/frame/SceneObjectExt.h"
#include "app/frame/cExtensions.h"
#include "app/ui/cMaterialUtilities.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"

ZEFRA_TYPE(cInfiniteScroll, engine::Behaviour) {
  type.Field("m_ItemBase", &cInfiniteScroll::m_ItemBase)
      .Field("m_InstantateItemCount", &cInfiniteScroll::m_InstantateItemCount)
      .Field("m_Direction", &cInfiniteScroll::m_Direction)
      .Field("m_OnUpdateItem", &cInfiniteScroll::m_OnUpdateItem)
      .Field("m_Spacing", &cInfiniteScroll::m_Spacing)
      .Field("m_ReverseInstall", &cInfiniteScroll::m_ReverseInstall)
      .Field("m_OnCenterChangeItem", &cInfiniteScroll::m_OnCenterChangeItem)
      .Field("IsCreateMulti", &cInfiniteScroll::IsCreateMulti)
      .Field("IsCheckCenter", &cInfiniteScroll::IsCheckCenter)
      .Operation("Index", &cInfiniteScroll::Index)
      .Operation("ItemScale", &cInfiniteScroll::ItemScale)
      .Operation("GetItem", [](cInfiniteScroll& s, int i) { return engine::Ref<engine::Object>(s.GetItem(i)); });
}
ZEFRA_TYPE(cItemControllerLimited, engine::Behaviour) {
  type.Field("m_Max", &cItemControllerLimited::m_Max)
      .Field("m_OverflowCount", &cItemControllerLimited::m_OverflowCount)
      .Field("m_ScaleValue", &cItemControllerLimited::m_ScaleValue)
      .Operation("LimitCount", &cItemControllerLimited::LimitCount);
}
ZEFRA_TYPE(cTipsScroll, cInfiniteScroll) {
  type.Field("time", &cTipsScroll::time)
      .Operation("PushRight", &cTipsScroll::PushRight)
      .Operation("PushLeft", &cTipsScroll::PushLeft);
}

engine::RectTransform* cInfiniteScroll::Content() {
  if (!m_RectTransform)
    m_RectTransform = engine::RefCast<engine::RectTransform>(engine::Ref<engine::Transform>(&transform()));
  return m_RectTransform.get();
}

// The pitch is worked out once and kept, so later changes to m_Spacing or the template's size have
// no effect. A template 100 units long with spacing 10 gives 110. Without a template the -1 stays,
// and the s > 0 test in OnFrame then skips recycling.
float cInfiniteScroll::ItemScale() {
  if (m_ItemScale == -1 && m_ItemBase) {
    const engine::Vector2 size = m_ItemBase->SizeDelta();
    m_ItemScale = (m_Direction == eDirection::Horizontal ? size.x : size.y) + m_Spacing;
  }
  return m_ItemScale;
}

float cInfiniteScroll::AnchoredPosition() {
  auto* content = Content();
  if (!content) return 0;
  const engine::Vector2 a = content->AnchoredPosition();
  return m_Direction == eDirection::Horizontal ? a.x : -a.y;
}

// idx is a place in the present list order, not a logical index: once the first copy has gone to
// the back, GetItem(0) gives the copy for index 1.
engine::Ref<engine::RectTransform> cInfiniteScroll::GetItem(int idx) const {
  if (idx < 0 || idx >= static_cast<int>(m_ItemList.size())) return nullptr;
  return m_ItemList[static_cast<std::size_t>(idx)];
}

void cInfiniteScroll::OnActivate() {
  // Without IsCreateMulti the set-up runs on the first activation only; with it, OnDeactivate
  // throws the copies away and sets the flag again so that the next activation rebuilds them.
  if (!IsCreateMulti && !m_FirstEnable) return;
  m_FirstEnable = false;
  std::vector<Library::Common::IInfiniteScrollSetup*> setups;
  for (const auto& c : sceneObject().Components())
    if (auto* s = dynamic_cast<Library::Common::IInfiniteScrollSetup*>(c.get()); s && c->IsAlive()) setups.push_back(s);
  if (auto scroll = sceneObject().GetComponentInParent<engine::ScrollRect>()) {
    scroll->horizontal = m_Direction == eDirection::Horizontal;
    scroll->vertical = m_Direction == eDirection::Vertical;
    scroll->content = engine::Ref<engine::RectTransform>(Content());
  }
  for (auto* s : setups) s->OnForwardSetupItems();
  if (m_ItemBase) {
    m_ItemBase->sceneObject().SetActive(false);
    const float pitch = ItemScale();
    for (int i = 0; i < m_InstantateItemCount; ++i) {
      auto copy = engine::SceneObject::Instantiate(m_ItemBase->sceneObject(), &transform(), false);
      if (!copy) continue;
      copy->AddComponent<cAutoDestroyMaterials>();
      copy->name = std::to_string(i);
      auto rect = engine::RefCast<engine::RectTransform>(engine::Ref<engine::Transform>(&copy->transform()));
      if (rect)
        rect->SetAnchoredPosition(m_Direction == eDirection::Horizontal
                                      ? engine::Vector2{pitch * static_cast<float>(i), 0}
                                      : engine::Vector2{0, -pitch * static_cast<float>(i)});
      m_ItemList.push_back(rect);
      copy->SetActive(true);
      OnItemMade(i, *copy);
      for (auto* s : setups) s->OnUpdateItem(i, copy);
    }
  }
  if (OnCreatedItems) OnCreatedItems(m_ItemList);
  for (auto* s : setups) s->OnPostSetupItems();
  m_Limited = static_cast<bool>(sceneObject().GetComponent<cItemControllerLimited>());
  if (auto* parent = transform().Parent()) {
    const engine::Vector3 p = parent->Position();
    m_DefaultCenterPosition = {p.x, p.y};
  }
}

void cInfiniteScroll::OnDeactivate() {
  if (!IsCreateMulti) return;
  m_FirstEnable = true;
  const auto& children = transform().Children();
  // Goes from last to first so that a removal cannot shift the children still to be visited; the
  // template stays for the next set-up.
  for (int i = static_cast<int>(children.size()) - 1; i >= 0; --i) {
    engine::Transform* child = children[static_cast<std::size_t>(i)];
    if (m_ItemBase && child == m_ItemBase.get()) continue;
    engine::Object::Destroy(&child->sceneObject());
  }
  m_ItemList.clear();
}

void cInfiniteScroll::OnFrame() {
  if (!m_ItemList.empty()) {
    const float s = ItemScale();
    const float p = AnchoredPosition();
    const int n = m_InstantateItemCount;
    const bool horizontal = m_Direction == eDirection::Horizontal;
    float left = 0, top = 0;
    if (auto group = sceneObject().GetComponent<engine::LayoutGroup>()) {
      left = group->padding.left;
      top = group->padding.top;
    }
    if (s > 0) {
      // Forward step, with one spare pitch kept. With pitch 100, 9 copies and both counters at 0,
      // position -200 meets the test: the stored position becomes -100, the front copy goes to 100
      // * 9 + 100 * 0 = 900 as index 9, and the front index becomes 1. The difference is now -100,
      // so the loop ends; a fast scroll takes several turns in one frame.
      while (p - m_DiffPreFramePosition <= -2 * s) {
        m_DiffPreFramePosition -= s;
        auto item = m_ItemList.front();
        m_ItemList.erase(m_ItemList.begin());
        m_ItemList.push_back(item);
        const float at = s * static_cast<float>(n) + s * static_cast<float>(m_CurrentItemNo);
        if (item) {
          const engine::Vector2 a = item->AnchoredPosition();
          item->SetAnchoredPosition(horizontal ? engine::Vector2{at + left, a.y} : engine::Vector2{a.x, top - at});
          m_OnUpdateItem.Invoke(m_CurrentItemNo + n, engine::Ref<engine::SceneObject>(&item->sceneObject()));
        }
        ++m_CurrentItemNo;
      }
      // Backward step. From stored position -100 and front index 1, position -50 gives a
      // difference of 50: the stored position returns to 0 and the last copy goes to place 0 as
      // index 0. The index is lowered before use, as the copy becomes the new front. A limited
      // list stops at index 0.
      while (p - m_DiffPreFramePosition > 0 && !(m_Limited && m_CurrentItemNo <= 0)) {
        m_DiffPreFramePosition += s;
        // Fewer copies than m_InstantateItemCount exist when an instantiation failed, so the place
        // is capped at the last entry.
        auto item = m_ItemList[static_cast<std::size_t>(
            n - 1 < static_cast<int>(m_ItemList.size()) ? n - 1 : static_cast<int>(m_ItemList.size()) - 1)];
        std::erase(m_ItemList, item);
        m_ItemList.insert(m_ItemList.begin(), item);
        --m_CurrentItemNo;
        const float at = s * static_cast<float>(m_CurrentItemNo);
        if (item) {
          const engine::Vector2 a = item->AnchoredPosition();
          item->SetAnchoredPosition(horizontal ? engine::Vector2{at + left, a.y} : engine::Vector2{a.x, top - at});
          m_OnUpdateItem.Invoke(m_CurrentItemNo, engine::Ref<engine::SceneObject>(&item->sceneObject()));
        }
      }
    }
    if (IsCheckCenter) {
      engine::Ref<engine::RectTransform> best;
      float bestDistance = std::numeric_limits<float>::max();
      for (auto& item : m_ItemList) {
        if (!item) continue;
        const engine::Vector3 w = item->Position();
        const float dx = w.x - m_DefaultCenterPosition.x, dy = -w.y - m_DefaultCenterPosition.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d <= bestDistance) {
          bestDistance = d;
          best = item;
        }
      }
      if (best && best != m_CenterItem) {
        m_CenterItem = best;
        m_OnCenterChangeItem.Invoke(engine::Ref<engine::SceneObject>(&best->sceneObject()));
      }
    }
  }
  AfterFrame();
}

// ---- Limited ----
engine::Ref<cInfiniteScroll> cItemControllerLimited::InfiniteScroll() {
  if (!m_InfiniteScroll) m_InfiniteScroll = sceneObject().GetComponent<cInfiniteScroll>();
  return m_InfiniteScroll;
}

void cItemControllerLimited::OnPostSetupItems() {
  if (!m_ScrollRect) m_ScrollRect = sceneObject().GetComponentInParent<engine::ScrollRect>();
  auto list = InfiniteScroll();
  // A list with IsCreateMulti runs the set-up on every activation; the flag keeps the listener
  // from being added twice.
  if (!IsSetup) {
    if (list)
      list->m_OnUpdateItem.AddListener(
          this, [self = engine::Ref<cItemControllerLimited>(this)](int index, engine::Ref<engine::SceneObject> obj) {
            // Recycled copies arrive here; those made at set-up are passed to OnUpdateItem
            // directly by cInfiniteScroll::OnActivate.
            if (self) self->OnUpdateItem(index, obj);
          });
    if (m_ScrollRect) m_ScrollRect->movementType = engine::ScrollRect::MovementType::Elastic;
  }
  const bool horizontal = list && list->Direction() == cInfiniteScroll::eDirection::Horizontal;
  if (auto fitter = sceneObject().GetComponent<engine::ContentSizeFitter>()) {
    (horizontal ? fitter->horizontalFit : fitter->verticalFit) = engine::ContentSizeFitter::FitMode::Unconstrained;
    fitter->MarkLayoutDirty();
  }
  if (list) {
    auto* rect = dynamic_cast<engine::RectTransform*>(&transform());
    auto* parent = rect ? dynamic_cast<engine::RectTransform*>(rect->Parent()) : nullptr;
    if (rect && parent) {
      // With pitch 110 and m_Max 30 the length is 3300; when the parent is taller than that, the
      // size delta becomes 0.
      const float length = list->ItemScale() * static_cast<float>(m_Max);
      const float height = length < std::fabs(parent->GetRect().height) ? 0.0f : length;
      rect->SetSizeDelta({rect->SizeDelta().x, height});
    }
  }
  IsSetup = true;
}

// With m_Max 30, index 29 is shown and index 30 hidden. A hidden copy stays in the rotation and
// reappears with an index in range.
void cItemControllerLimited::OnUpdateItem(int itemCount, const engine::Ref<engine::SceneObject>& obj) {
  cExtensions::SafeSetActivate(obj, itemCount >= 0 && itemCount < m_Max);
}

// ---- Tips ----
void cTipsScroll::OnItemMade(int index, engine::SceneObject& copy) {
  auto tip = TransformExt::GetComponentInChild<engine::Image>(engine::Ref<engine::Transform>(&copy.transform()), "Tip");
  // The sprite names count from 1. The sprite is set once per copy, and with three copies index 3
  // falls to the copy that showed index 0, so the pages repeat.
  if (tip) tip->SetSprite(engine::Resources::Load<engine::Sprite>("Texture/Tips/tips_" + std::to_string(index + 1)));
}

void cTipsScroll::AfterFrame() {
  auto* content = Content();
  if (!content) return;
  if (move) {
    const float e = static_cast<float>(engine::Time::TimeSinceSceneLoad()) - startTime;
    engine::Vector3 p = content->LocalPosition();
    // Linear slide: with time 1 and a move from 0 to -1000, 0.25 s gives -250. The last step sets
    // end_x itself, so the slide ends exactly on the page.
    if (e > time) {
      move = false;
      p.x = end_x;
    } else {
      p.x = start_x + (end_x - start_x) * (e / time);
    }
    content->SetLocalPosition(p);
    return;
  }
  // Counts only while at rest, since the slide returns above; Push sets it back to 0, so a manual
  // push also restarts the wait.
  AutoTime += engine::Time::DeltaTime();
  if (AutoTime > AUTO_SECONDS) PushRight();
}

void cTipsScroll::Push(float distance) {
  // A push during a slide is dropped; starting from a half-way position would leave the content
  // between two pages.
  if (move) return;
  auto* content = Content();
  if (!content) return;
  AutoTime = 0;
  move = true;
  startTime = static_cast<float>(engine::Time::TimeSinceSceneLoad());
  start_x = content->LocalPosition().x;
  end_x = start_x + distance;
}
