#pragma once
// Automatic layout. Layout groups place (and optionally size) their active children; children tell
// their sizes through their content (text, image) and a LayoutElement; fitters size their own
// rectangle. Everything runs in FramePhase::Layout, only under rectangles whose inputs changed:
// first the horizontal sizes bottom-up and placement top-down, then the vertical ones (so wrapped
// text knows its width before its height is asked).
#include <vector>

#include "base/Record.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
  ZEFRA_RECORD(RectOffset, left, right, top, bottom)
  float Horizontal() const { return left + right; }
  float Vertical() const { return top + bottom; }
};

// Sizes an element asks for along one axis (canvas units). Flexible is a share of the space left
// over once every element has its preferred size; 0 takes none.
struct LayoutSizes {
  float min = 0, preferred = 0, flexible = 0;
};

class LayoutElement : public Behaviour {
  ZEFRA_OBJECT(LayoutElement)
  bool ignoreLayout = false;  // the parent's group leaves this child alone
  // Below 0: not set here (the content's own size is used).
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
  // Call after changing a field directly.
  void MarkLayoutDirty();

 protected:
  void OnActivate() override { MarkLayoutDirty(); }
  void OnDeactivate() override { MarkLayoutDirty(); }
};

class LayoutGroup : public Behaviour {
  ZEFRA_OBJECT(LayoutGroup)
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  void MarkLayoutDirty();

  // What this group asks of its own parent, from its children (valid after a layout pass).
  LayoutSizes Sizes(int axis) const { return totals_[axis & 1]; }

 protected:
  friend class LayoutSystem;
  void OnActivate() override { MarkLayoutDirty(); }
  void OnDeactivate() override { MarkLayoutDirty(); }
  virtual void CalculateInput(int axis, const std::vector<RectTransform*>& children) = 0;
  virtual void SetLayout(int axis, const std::vector<RectTransform*>& children) = 0;
  // Offset of content `required` units long (padding excluded) along an axis, by childAlignment.
  float StartOffset(int axis, float required) const;
  // Places a child with its anchors at the top left: pos from the left or top edge, size along axis.
  static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
  RectTransform* OwnRect() const { return dynamic_cast<RectTransform*>(&transform()); }
  LayoutSizes totals_[2];
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  ZEFRA_OBJECT(HorizontalOrVerticalLayoutGroup)
  float spacing = 0;
  bool childControlWidth = false, childControlHeight = false;
  bool childForceExpandWidth = true, childForceExpandHeight = true;

 protected:
  virtual bool IsVertical() const = 0;
  void CalculateInput(int axis, const std::vector<RectTransform*>& children) override;
  void SetLayout(int axis, const std::vector<RectTransform*>& children) override;
  LayoutSizes ChildSizes(RectTransform& child, int axis) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  ZEFRA_OBJECT(HorizontalLayoutGroup)

 protected:
  bool IsVertical() const override { return false; }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  ZEFRA_OBJECT(VerticalLayoutGroup)

 protected:
  bool IsVertical() const override { return true; }
};

class GridLayoutGroup : public LayoutGroup {
  ZEFRA_OBJECT(GridLayoutGroup)
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  Vector2 cellSize{100, 100};
  Vector2 spacing;
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;  // fill rows first (Horizontal) or columns first
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

 protected:
  void CalculateInput(int axis, const std::vector<RectTransform*>& children) override;
  void SetLayout(int axis, const std::vector<RectTransform*>& children) override;
};

class ContentSizeFitter : public Behaviour {
  ZEFRA_OBJECT(ContentSizeFitter)
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  void MarkLayoutDirty();

 protected:
  void OnActivate() override { MarkLayoutDirty(); }
  void OnDeactivate() override { MarkLayoutDirty(); }
};

class AspectRatioFitter : public Behaviour {
  ZEFRA_OBJECT(AspectRatioFitter)
  enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };
  AspectMode aspectMode = AspectMode::None;
  float aspectRatio = 1;  // width / height
  void MarkLayoutDirty();

 protected:
  void OnActivate() override { MarkLayoutDirty(); }
  void OnDeactivate() override { MarkLayoutDirty(); }
};

// Runs the queued layouts; owned by the interface system.
class LayoutSystem {
 public:
  void MarkDirty(RectTransform* rect);
  // Returns the number of layout roots run.
  int Run();
  bool Pending() const { return !queue_.empty(); }

  // The sizes an element asks of its parent's group along an axis (0 horizontal, 1 vertical).
  static LayoutSizes ElementSizes(RectTransform& rect, int axis);
  // The children a group arranges: active, and not ignoring layout.
  static void LayoutChildren(RectTransform& rect, std::vector<RectTransform*>& out);

 private:
  std::vector<Ref<RectTransform>> queue_, running_;
  std::vector<RectTransform*> roots_;
  std::vector<RectTransform*> children_;
  void RunRoot(RectTransform& root);
  void Calculate(RectTransform& node, int axis);
  void Apply(RectTransform& node, int axis);
};

template <>
struct EnumNames<GridLayoutGroup::Corner> {
  static constexpr EnumName list[] = {{"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2}, {"LowerRight", 3}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<GridLayoutGroup::Axis> {
  static constexpr EnumName list[] = {{"Horizontal", 0}, {"Vertical", 1}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<GridLayoutGroup::Constraint> {
  static constexpr EnumName list[] = {{"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<ContentSizeFitter::FitMode> {
  static constexpr EnumName list[] = {{"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<AspectRatioFitter::AspectMode> {
  static constexpr EnumName list[] = {
      {"None", 0}, {"WidthControlsHeight", 1}, {"HeightControlsWidth", 2}, {"FitInParent", 3}, {"EnvelopeParent", 4}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
