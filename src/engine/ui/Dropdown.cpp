/*
 * Keeps one chosen option, shows it in the caption, and builds a pop-up list from a template each
 * time it opens. The setters and SelectItem change value through Set, which clamps, stores,
 * refreshes the caption and then notifies. Show creates a full-screen blocker and the list, and
 * binds their clicks back to Hide and SelectItem by operation name. The handles list_ and blocker_
 * are the open state; Hide destroys both objects and clears both handles. OnCreate prepares for
 * this by hiding the template and bringing the stored value into range.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine {

// Show binds clicks to "Hide" and "SelectItem" as strings, so these two names must stay registered
// exactly as spelled there.
ZEFRA_TYPE(Dropdown, Selectable) {
  type.Field("template", &Dropdown::listTemplate)
      .Field("captionText", &Dropdown::captionText)
      .Field("captionImage", &Dropdown::captionImage)
      .Field("itemText", &Dropdown::itemText)
      .Field("itemImage", &Dropdown::itemImage)
      .Field("options", &Dropdown::options)
      .Field("value", &Dropdown::value)
      .Field("onValueChanged", &Dropdown::onValueChanged)
      .Operation("SetValue", &Dropdown::SetValue)
      .Operation("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
      .Operation("Show", &Dropdown::Show)
      .Operation("Hide", &Dropdown::Hide)
      .Operation("SelectItem", &Dropdown::SelectItem);
}

namespace {

// The blocker sorts one lower, at 29999, so an app canvas has to stay below that to be covered by
// it.
constexpr int kListOrder = 30000;  // above every canvas the app uses

// The path from `ancestor` down to `descendant` ("Item Label"), or empty when it is not below it.
std::string RelativePath(const Transform& ancestor, const Transform& descendant) {
  // Built from the leaf upwards and without the ancestor's own name, so a path taken in the
  // template still fits a copy whose root was renamed.
  std::string path;
  for (const Transform* t = &descendant; t && t != &ancestor; t = t->Parent()) {
    if (!t->Parent()) return {};
    path = path.empty() ? t->sceneObject().name : t->sceneObject().name + "/" + path;
  }
  return path;
}

// Maps a component of the original tree to the one at the same name path in a copy. Null when
// original is null or lies outside originalRoot, or when the copy has no such object or component,
// so callers test the result.
template <class T>
T* Counterpart(const Transform& originalRoot, const Transform& copyRoot, T* original) {
  if (!original) return nullptr;
  if (&original->transform() == &originalRoot) return copyRoot.sceneObject().GetComponent<T>().get();
  std::string path = RelativePath(originalRoot, original->transform());
  if (path.empty()) return nullptr;
  Transform* t = copyRoot.Find(path);
  return t ? t->sceneObject().GetComponent<T>().get() : nullptr;
}

// Canvas::Graphics leaves out what is under a nested canvas, so an object that sorts on its own
// also needs its own raycaster to receive touches. A Canvas or raycaster already on the object is
// reused.
void DrawOnTop(SceneObject& object, int order) {
  auto canvas = object.GetComponent<Canvas>();
  if (!canvas) canvas = object.AddComponent<Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = order;
  if (!object.GetComponent<GraphicRaycaster>()) object.AddComponent<GraphicRaycaster>();
}

}  // namespace

void Dropdown::OnCreate() {
  Selectable::OnCreate();
  if (listTemplate) listTemplate->sceneObject().SetActive(false);
  value = options.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options.size()) - 1);
  RefreshShownValue();
}

// The blocker hangs from the root canvas, not from this object, so it would stay and catch taps if
// the list were not closed here.
void Dropdown::OnDeactivate() {
  Hide();
  Selectable::OnDeactivate();
}

void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

// The caption is refreshed even when the value stays the same, so edited option text shows up, but
// listeners hear only real changes. With three options a v of 7 becomes 2 and -1 becomes 0;
// without options the value is 0.
void Dropdown::Set(int v, bool notify) {
  int next = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
  bool changed = next != value;
  value = next;
  RefreshShownValue();
  if (notify && changed) onValueChanged.Invoke(Value(value));
}

void Dropdown::RefreshShownValue() {
  // value and options are public and can be set apart from each other, so the index is checked
  // here; out of range empties the caption and turns the image off.
  const OptionData* option = value >= 0 && value < static_cast<int>(options.size()) ? &options[value] : nullptr;
  if (Text* caption = captionText.get()) caption->SetText(option ? option->text : std::string());
  if (Graphic* image = captionImage.get()) {
    SetGraphicSprite(*image, option ? option->image : nullptr);
    image->SetEnabled(option && option->image);
  }
}

void Dropdown::OnPointerClick(PointerEventData&) { Show(); }
void Dropdown::OnSubmit(EventData&) { Show(); }
void Dropdown::OnCancel(EventData&) { Hide(); }

void Dropdown::Show() {
  if (list_ || !IsActiveAndEnabled() || !IsInteractable() || !listTemplate) return;
  SceneObject& templateObject = listTemplate->sceneObject();
  auto templateItem = templateObject.GetComponentInChildren<Toggle>(true);
  if (!templateItem) return;
  Canvas* root = sceneObject().GetComponentInParent<Canvas>().get();
  if (root) root = root->RootCanvas();

  // A full-screen catcher under the list: a tap outside the list closes it.
  if (root) {
    auto blocker = SceneObject::Create("Blocker", &root->transform());
    blocker->layer = sceneObject().layer;
    auto rect = blocker->AddComponent<RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
    DrawOnTop(*blocker, kListOrder - 1);
    auto catcher = blocker->AddComponent<Graphic>();
    catcher->color = Color::Clear();
    auto button = blocker->AddComponent<Button>();
    button->transition = Transition::None;
    button->onClick.entries.push_back({Ref<Object>(this), "Hide", Value()});
    blocker_ = blocker;
  }

  auto list = SceneObject::Instantiate(templateObject, listTemplate->Parent(), false);
  list->name = "Dropdown List";
  DrawOnTop(*list, kListOrder);
  Toggle* item = Counterpart(listTemplate->transform(), list->transform(), templateItem.get());
  if (!item) {
    // list_ is not set yet, so this copy is destroyed by hand; Hide then removes the blocker,
    // which is already stored.
    Object::Destroy(list);
    Hide();
    return;
  }
  auto* content = dynamic_cast<RectTransform*>(item->transform().Parent());
  auto* itemRect = dynamic_cast<RectTransform*>(&item->transform());
  float itemHeight = itemRect ? itemRect->GetRect().height : 0;
  Text* textOriginal = itemText.get();
  Graphic* imageOriginal = itemImage.get();
  for (int i = 0; i < static_cast<int>(options.size()); ++i) {
    auto copy = SceneObject::Instantiate(item->sceneObject(), item->transform().Parent(), false);
    copy->name = "Item " + std::to_string(i) + ": " + options[i].text;
    copy->SetActive(true);
    auto toggle = copy->GetComponent<Toggle>();
    // Each row drops the group and the call entries it got from the template; its one new entry
    // passes the option index i to SelectItem.
    toggle->group = nullptr;
    toggle->SetIsOnWithoutNotify(i == value);
    toggle->onValueChanged.entries.clear();
    toggle->onValueChanged.entries.push_back({Ref<Object>(this), "SelectItem", Value(i)});
    if (Text* t = Counterpart(templateItem->transform(), copy->transform(), textOriginal)) t->SetText(options[i].text);
    if (Graphic* g = Counterpart(templateItem->transform(), copy->transform(), imageOriginal)) {
      SetGraphicSprite(*g, options[i].image);
      g->SetEnabled(static_cast<bool>(options[i].image));
    }
    if (auto* r = dynamic_cast<RectTransform*>(&copy->transform())) {
      Vector2 p = itemRect ? itemRect->AnchoredPosition() : Vector2{};
      // With an item 40 high at y -20, rows land at -20, -60 and -100, and the content below is
      // set to 120 for three options.
      r->SetAnchoredPosition({p.x, p.y - itemHeight * static_cast<float>(i)});
    }
  }
  // This item only served as the pattern for the rows; left active it would show in the first
  // row's place as well.
  item->sceneObject().SetActive(false);
  if (content) {
    Vector2 size = content->SizeDelta();
    content->SetSizeDelta({size.x, itemHeight * static_cast<float>(options.size())});
  }
  list->SetActive(true);
  list_ = list;
}

// With both handles empty this does nothing, so it can be called for a closed list, as
// OnDeactivate does.
void Dropdown::Hide() {
  if (list_) Object::Destroy(list_);
  if (blocker_) Object::Destroy(blocker_);
  bool wasOpen = list_ || blocker_;
  list_ = nullptr;
  blocker_ = nullptr;
  if (wasOpen && IsActiveAndEnabled()) Select();
}

void Dropdown::SelectItem(int index) {
  if (!list_) return;
  // Listeners run while the list is still open. Choosing the current option again calls no
  // listener but still closes the list.
  SetValue(index);
  Hide();
}

}  // namespace engine
