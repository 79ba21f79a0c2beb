#pragma once
// A dropdown: shows the chosen option's text and image; a tap opens a list made from a copy of the
// template (its toggle is copied once an option), drawn above everything. Choosing an item sets value
// and closes the list; a tap anywhere outside the list (or Back) closes it unchanged.
#include <memory>
#include <string>
#include <vector>

#include "base/Record.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Text;

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
  ZEFRA_OBJECT(Dropdown)
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
    ZEFRA_RECORD(OptionData, text, image)
  };

  Ref<RectTransform> listTemplate;  // scene data "template"; inactive, holds one item with a Toggle
  Ref<Text> captionText;
  Ref<Graphic> captionImage;
  Ref<Text> itemText;      // inside the template's item
  Ref<Graphic> itemImage;  // inside the template's item
  std::vector<OptionData> options;
  // Stored; SetValue clamps, shows it and calls onValueChanged.
  int value = 0;
  CallList onValueChanged;  // called with the new value (int)

  void SetValue(int v);
  void SetValueWithoutNotify(int v);
  void RefreshShownValue();
  void Show();
  void Hide();
  bool IsExpanded() const { return static_cast<bool>(list_); }
  // The open list's object; empty while closed.
  Ref<SceneObject> List() const { return list_; }

  void OnPointerClick(PointerEventData& eventData) override;
  void OnSubmit(EventData& eventData) override;
  void OnCancel(EventData& eventData) override;

  // An item of the open list was chosen (bound to each item's toggle).
  void SelectItem(int index);

 protected:
  void OnCreate() override;
  void OnDeactivate() override;

 private:
  void Set(int v, bool notify);
  Ref<SceneObject> list_;
  Ref<SceneObject> blocker_;
};

}  // namespace engine
