/*
 * Sizes and positions interface rectangles whose layout inputs were marked dirty. Components queue
 * their rectangle through MarkLayoutDirty; LayoutSystem::Run turns the queue into a set of topmost
 * roots and runs them, axis 0 (horizontal) completely before axis 1 (vertical). For an axis,
 * Calculate climbs from the leaves and stores what a group needs in its totals_, then Apply
 * descends, letting fitters size a node before its group places the children. SetLayout and
 * ElementSizes read totals_, so they are only meaningful after Calculate has run for the same
 * axis. Setters are called only when a value differs, which lets a settled layout come to rest.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace engine {

ZEFRA_TYPE(LayoutElement, Behaviour) {
  type.Field("ignoreLayout", &LayoutElement::ignoreLayout)
      .Field("minWidth", &LayoutElement::minWidth)
      .Field("minHeight", &LayoutElement::minHeight)
      .Field("preferredWidth", &LayoutElement::preferredWidth)
      .Field("preferredHeight", &LayoutElement::preferredHeight)
      .Field("flexibleWidth", &LayoutElement::flexibleWidth)
      .Field("flexibleHeight", &LayoutElement::flexibleHeight)
      .Operation("MarkLayoutDirty", &LayoutElement::MarkLayoutDirty);
}

ZEFRA_TYPE(LayoutGroup, Behaviour) {
  type.Field("padding", &LayoutGroup::padding)
      .Field("childAlignment", &LayoutGroup::childAlignment)
      .Operation("MarkLayoutDirty", &LayoutGroup::MarkLayoutDirty);
}

ZEFRA_TYPE(HorizontalOrVerticalLayoutGroup, LayoutGroup) {
  type.Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
      .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
      .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight)
      .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
      .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
}

// Neither class registers fields of its own: they differ only in IsVertical, which tells the
// shared base code which axis the children are lined up along.
ZEFRA_TYPE(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup) {}
ZEFRA_TYPE(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup) {}

ZEFRA_TYPE(GridLayoutGroup, LayoutGroup) {
  type.Field("cellSize", &GridLayoutGroup::cellSize)
      .Field("spacing", &GridLayoutGroup::spacing)
      .Field("startCorner", &GridLayoutGroup::startCorner)
      .Field("startAxis", &GridLayoutGroup::startAxis)
      .Field("constraint", &GridLayoutGroup::constraint)
      .Field("constraintCount", &GridLayoutGroup::constraintCount);
}

ZEFRA_TYPE(ContentSizeFitter, Behaviour) {
  type.Field("horizontalFit", &ContentSizeFitter::horizontalFit)
      .Field("verticalFit", &ContentSizeFitter::verticalFit)
      .Operation("MarkLayoutDirty", &ContentSizeFitter::MarkLayoutDirty);
}

ZEFRA_TYPE(AspectRatioFitter, Behaviour) {
  type.Field("aspectMode", &AspectRatioFitter::aspectMode)
      .Field("aspectRatio", &AspectRatioFitter::aspectRatio)
      .Operation("MarkLayoutDirty", &AspectRatioFitter::MarkLayoutDirty);
}

namespace {

// Does nothing when there is no current interface system or when the component sits on a transform
// that is not a RectTransform.
void MarkOwn(const Component& c) {
  if (auto* ui = UiSystem::Current())
    if (auto* rect = dynamic_cast<RectTransform*>(&c.transform())) ui->LayoutDirty(rect);
}

float Along(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }

// Gives nullptr both for a missing component and for a disabled one, so a disabled group, fitter
// or element counts as absent throughout the pass.
template <class T>
T* Enabled(const SceneObject& object) {
  auto c = object.GetComponent<T>();
  return c && c->Enabled() ? c.get() : nullptr;
}

// LayoutElement is left out on purpose of the rule: it only supplies sizes to a parent's group, so
// a rectangle with nothing else has no layout of its own to run.
bool IsController(const SceneObject& o) {
  return Enabled<LayoutGroup>(o) || Enabled<ContentSizeFitter>(o) || Enabled<AspectRatioFitter>(o);
}

}  // namespace

void LayoutElement::MarkLayoutDirty() { MarkOwn(*this); }
void LayoutGroup::MarkLayoutDirty() { MarkOwn(*this); }
void ContentSizeFitter::MarkLayoutDirty() { MarkOwn(*this); }
void AspectRatioFitter::MarkLayoutDirty() { MarkOwn(*this); }

// ---- Element sizes -------------------------------------------------------------------------------

LayoutSizes LayoutSystem::ElementSizes(RectTransform& rect, int axis) {
  LayoutSizes s;
  const SceneObject& object = rect.sceneObject();
  // The first match wins: on an object with both a group and a text or image, the group's totals
  // count and the content is not asked.
  if (auto* group = Enabled<LayoutGroup>(object)) {
    s = group->Sizes(axis);
  } else if (auto* text = Enabled<Text>(object)) {
    s.preferred = axis == 0 ? text->PreferredWidth() : text->PreferredHeight();
  } else if (auto* image = Enabled<Image>(object)) {
    Vector2 native = image->NativeSize();
    s.preferred = Along(native, axis);
    // Sliced and tiled images ask for at least the room of their two opposite borders: x and z
    // across, y and w down. Other image types keep a minimum of 0.
    if (image->type == Image::ImageType::Sliced || image->type == Image::ImageType::Tiled) {
      Vector4 b = image->Border();
      s.min = axis == 0 ? b.x + b.z : b.y + b.w;
    }
  }
  // Runs after the content so that the element overrides it value by value; a negative value
  // leaves the content's answer in place.
  if (auto* element = Enabled<LayoutElement>(object)) {
    float min = axis == 0 ? element->minWidth : element->minHeight;
    float preferred = axis == 0 ? element->preferredWidth : element->preferredHeight;
    float flexible = axis == 0 ? element->flexibleWidth : element->flexibleHeight;
    if (min >= 0) s.min = min;
    if (preferred >= 0) s.preferred = preferred;
    if (flexible >= 0) s.flexible = flexible;
  }
  // Keeps preferred from falling below min, which the interpolation in SetLayout relies on. A text
  // that prefers 120 with a minWidth of 150 ends up with 150 for both.
  s.preferred = std::max(s.preferred, s.min);
  return s;
}

// Calculate and Apply both take their list from here, so the totals and the placement cover
// children chosen by the same rule and in the same order.
void LayoutSystem::LayoutChildren(RectTransform& rect, std::vector<RectTransform*>& out) {
  out.clear();
  for (Transform* child : rect.Children()) {
    auto* r = dynamic_cast<RectTransform*>(child);
    if (!r || !r->sceneObject().ActiveInHierarchy()) continue;
    // Only an enabled LayoutElement can take its child out of the group.
    if (auto* element = Enabled<LayoutElement>(r->sceneObject()); element && element->ignoreLayout) continue;
    out.push_back(r);
  }
}

// ---- Groups --------------------------------------------------------------------------------------

float LayoutGroup::StartOffset(int axis, float required) const {
  RectTransform* rect = OwnRect();
  float available = rect ? Along(rect->GetRect().size(), axis) : 0;
  float padded = required + (axis == 0 ? padding.Horizontal() : padding.Vertical());
  // Negative when the content is larger than the room. With any alignment but left or top, the
  // content then starts before the padding edge and overflows on both sides or towards the start.
  float surplus = available - padded;
  int index = static_cast<int>(childAlignment);
  // The alignment value is read as a 3 by 3 grid, row by row: value 5 gives column 2 and row 1, so
  // 1.0 across and 0.5 down. With 200 available, padding 10 on both sides and 100 required, the
  // surplus is 80 and an alignment of 0.5 starts the content at 10 + 40 = 50.
  float alignment = axis == 0 ? (index % 3) * 0.5f : (index / 3) * 0.5f;
  return (axis == 0 ? padding.left : padding.top) + surplus * alignment;
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
  // Works on copies and changes only the components of the given axis, so the other axis keeps
  // what its own step set.
  Vector2 anchorMin = child.AnchorMin(), anchorMax = child.AnchorMax();
  Vector2 position = child.AnchoredPosition(), delta = child.SizeDelta();
  Vector2 pivot = child.Pivot();
  if (axis == 0) {
    // With both anchors on the same edge the size delta is the size itself. The position refers to
    // the pivot: pos 10, size 100 and pivot 0.5 give 60.
    anchorMin.x = anchorMax.x = 0;
    position.x = pos + size * pivot.x;
    delta.x = size;
  } else {
    // Anchored to the top edge with y pointing up, so a distance down becomes negative: pos 20,
    // size 40 and pivot 0.5 give -20 - 20 = -40.
    anchorMin.y = anchorMax.y = 1;
    position.y = -pos - size * (1 - pivot.y);
    delta.y = size;
  }
  // The comparisons keep a repeated pass over an unchanged layout from writing anything, which Run
  // needs for its rounds to end.
  if (child.AnchorMin() != anchorMin) child.SetAnchorMin(anchorMin);
  if (child.AnchorMax() != anchorMax) child.SetAnchorMax(anchorMax);
  if (child.SizeDelta() != delta) child.SetSizeDelta(delta);
  if (child.AnchoredPosition() != position) child.SetAnchoredPosition(position);
}

LayoutSizes HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform& child, int axis) const {
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  LayoutSizes s;
  if (control) {
    s = LayoutSystem::ElementSizes(child, axis);
  } else {
    // A child whose size the group does not control asks for its present size as both minimum and
    // preferred, so its slot does not shrink below that.
    s.min = s.preferred = Along(child.GetRect().size(), axis);
  }
  // Forced expansion gives the child at least one share of spare room; a larger share from its
  // LayoutElement is kept.
  if (expand) s.flexible = std::max(s.flexible, 1.0f);
  return s;
}

void HorizontalOrVerticalLayoutGroup::CalculateInput(int axis, const std::vector<RectTransform*>& children) {
  // True when this axis is the one the children are lined up on: vertical for a vertical group,
  // horizontal for a horizontal one.
  bool along = (axis == 1) == IsVertical();
  float pad = axis == 0 ? padding.Horizontal() : padding.Vertical();
  LayoutSizes total;
  for (RectTransform* child : children) {
    LayoutSizes s = ChildSizes(*child, axis);
    // Along the line the sizes add up; across it the largest child decides. Children preferring 50
    // and 70 with spacing 10 and padding 5 + 5 give 140 along, and 80 across.
    if (along) {
      total.min += s.min;
      total.preferred += s.preferred;
      total.flexible += s.flexible;
    } else {
      total.min = std::max(total.min, s.min);
      total.preferred = std::max(total.preferred, s.preferred);
      total.flexible = std::max(total.flexible, s.flexible);
    }
  }
  // The empty check matters because size() is unsigned: 0 - 1 would wrap to a huge number of gaps.
  // An empty group asks for its padding alone.
  if (along && !children.empty()) {
    float gaps = spacing * static_cast<float>(children.size() - 1);
    total.min += gaps;
    total.preferred += gaps;
  }
  total.min += pad;
  total.preferred = std::max(total.preferred + pad, total.min);
  totals_[axis] = total;
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis, const std::vector<RectTransform*>& children) {
  RectTransform* rect = OwnRect();
  if (!rect) return;
  float size = Along(rect->GetRect().size(), axis);
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool along = (axis == 1) == IsVertical();
  float padStart = axis == 0 ? padding.left : padding.top;
  float pad = axis == 0 ? padding.Horizontal() : padding.Vertical();
  int index = static_cast<int>(childAlignment);
  float alignment = axis == 0 ? (index % 3) * 0.5f : (index / 3) * 0.5f;

  if (!along) {
    // Across the line each child is handled by itself and needs no totals.
    float inner = size - pad;
    for (RectTransform* child : children) {
      LayoutSizes s = ChildSizes(*child, axis);
      // A flexible child fills the inner room and others stop at their preferred size: with 180
      // inside and 100 preferred, a flexible child gets 180 and a fixed one 100. The minimum holds
      // even if it overflows the padding.
      float childSize = control ? Mathf::Clamp(inner, s.min, s.flexible > 0 ? size : s.preferred)
                                : Along(child->GetRect().size(), axis);
      SetChildAlongAxis(*child, axis, StartOffset(axis, childSize), childSize);
    }
    return;
  }

  const LayoutSizes& total = totals_[axis];
  float pos = padStart;
  float minMaxLerp = 0;
  // Says how far children grow from minimum to preferred. A minimum of 100, a preferred 200 and a
  // size of 150 give 0.5, so every child gets half of its own range. Below the minimum it stays 0
  // and the content overflows. Equal totals are skipped to avoid dividing by zero.
  if (total.min != total.preferred) minMaxLerp = Mathf::Clamp01((size - total.min) / (total.preferred - total.min));
  float flexibleUnit = 0;
  // Room beyond the preferred total is split by flexible shares: 300 available, 200 preferred and
  // 2 shares make 50 a share.
  if (size > total.preferred && total.flexible > 0) flexibleUnit = (size - total.preferred) / total.flexible;
  // With no child to take the spare room, the whole line moves by the alignment instead. The total
  // already contains the padding and StartOffset adds it again, hence the subtraction.
  if (total.flexible == 0 && total.preferred < size) pos = StartOffset(axis, total.preferred - pad);
  for (RectTransform* child : children) {
    LayoutSizes s = ChildSizes(*child, axis);
    float slot = Mathf::LerpUnclamped(s.min, s.preferred, minMaxLerp) + s.flexible * flexibleUnit;
    if (control) {
      SetChildAlongAxis(*child, axis, pos, slot);
    } else {
      // Not resized: the child sits in its slot by the alignment.
      float own = Along(child->GetRect().size(), axis);
      // A child of 40 in a slot of 100 with alignment 0.5 starts 30 into the slot.
      SetChildAlongAxis(*child, axis, pos + (slot - own) * alignment, own);
    }
    // Advances by the slot and not by the child's own size, so uncontrolled children stay in step
    // with the totals.
    pos += slot + spacing;
  }
}

namespace {

struct GridShape {
  int columns = 1, rows = 1;
};

// Rounds up, so a partly filled line counts as a whole one: 7 cells at 3 a line need 3 lines. A
// divisor of 0 or less returns a unchanged.
int CeilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }

}  // namespace

void GridLayoutGroup::CalculateInput(int axis, const std::vector<RectTransform*>& children) {
  int n = static_cast<int>(children.size());
  LayoutSizes total;
  if (axis == 0) {
    int minColumns = 1, preferredColumns = 1;
    if (constraint == Constraint::FixedColumnCount) {
      minColumns = preferredColumns = std::max(1, constraintCount);
    } else if (constraint == Constraint::FixedRowCount) {
      minColumns = preferredColumns = CeilDiv(n, std::max(1, constraintCount));
    } else {
      // Without a constraint the grid can shrink to one column but prefers a roughly square shape:
      // 7 children give a root of about 2.65, so 3 columns.
      preferredColumns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
    }
    // Every column brings one gap and the last gap is taken off again: 3 columns of 100 with
    // spacing 10 make 330 - 10 = 320, plus padding.
    total.min = padding.Horizontal() + (cellSize.x + spacing.x) * minColumns - spacing.x;
    total.preferred = padding.Horizontal() + (cellSize.x + spacing.x) * preferredColumns - spacing.x;
  } else {
    int rows;
    if (constraint == Constraint::FixedColumnCount) {
      rows = CeilDiv(n, std::max(1, constraintCount));
    } else if (constraint == Constraint::FixedRowCount) {
      rows = std::max(1, constraintCount);
    } else {
      // The number of rows depends on how many columns fit the width, so the horizontal step must
      // have set the width before this runs.
      float width = OwnRect() ? OwnRect()->GetRect().width : 0;
      // Adding one spacing makes up for the last column having no gap: 320 inside with cells of
      // 100 and spacing 10 gives 330 / 110 = 3. The 0.001 keeps rounding error from losing a
      // column that just fits, and the lower bound on the divisor prevents a division by zero.
      int columns = std::max(1, static_cast<int>(std::floor((width - padding.Horizontal() + spacing.x + 0.001f) /
                                                            std::max(1e-3f, cellSize.x + spacing.x))));
      rows = CeilDiv(n, columns);
    }
    total.min = total.preferred = padding.Vertical() + (cellSize.y + spacing.y) * rows - spacing.y;
  }
  total.preferred = std::max(total.preferred, total.min);
  totals_[axis] = total;
}

void GridLayoutGroup::SetLayout(int axis, const std::vector<RectTransform*>& children) {
  RectTransform* rect = OwnRect();
  // The empty case must leave here, since the std::clamp calls below use n as the upper bound and
  // need it to be at least 1.
  if (!rect || children.empty()) return;
  int n = static_cast<int>(children.size());
  Vector2 size = rect->GetRect().size();
  int cellsX, cellsY;
  if (constraint == Constraint::FixedColumnCount) {
    cellsX = std::max(1, constraintCount);
    cellsY = CeilDiv(n, cellsX);
  } else if (constraint == Constraint::FixedRowCount) {
    cellsY = std::max(1, constraintCount);
    cellsX = CeilDiv(n, cellsY);
  } else {
    cellsX = std::max(1, static_cast<int>(std::floor((size.x - padding.Horizontal() + spacing.x + 0.001f) /
                                                     std::max(1e-3f, cellSize.x + spacing.x))));
    cellsY = std::max(1, static_cast<int>(std::floor((size.y - padding.Vertical() + spacing.y + 0.001f) /
                                                     std::max(1e-3f, cellSize.y + spacing.y))));
  }
  // The corner value holds two choices: the remainder is 1 for the right side and the half is 1
  // for the bottom, so LowerRight (3) gives 1 and 1.
  int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
  int perMain, actualX, actualY;
  if (startAxis == Axis::Horizontal) {
    perMain = cellsX;
    // Counts only the cells in use, so that the alignment works on the real block: 2 children in a
    // grid 5 columns wide align as 2 columns.
    actualX = std::clamp(cellsX, 1, n);
    actualY = std::clamp(cellsY, 1, CeilDiv(n, perMain));
  } else {
    perMain = cellsY;
    actualY = std::clamp(cellsY, 1, n);
    actualX = std::clamp(cellsX, 1, CeilDiv(n, perMain));
  }
  Vector2 required{actualX * cellSize.x + (actualX - 1) * spacing.x, actualY * cellSize.y + (actualY - 1) * spacing.y};
  float start = StartOffset(axis, axis == 0 ? required.x : required.y);
  for (int i = 0; i < n; ++i) {
    int x, y;
    // With 3 cells a line, child 5 lands at column 2, row 1 when rows fill first, and at column 1,
    // row 2 when columns fill first.
    if (startAxis == Axis::Horizontal) {
      x = i % perMain;
      y = i / perMain;
    } else {
      x = i / perMain;
      y = i % perMain;
    }
    // Mirrors the index within the used block: with 3 columns, child 0 moves from column 0 to
    // column 2 and filling runs leftwards.
    if (cornerX == 1) x = actualX - 1 - x;
    if (cornerY == 1) y = actualY - 1 - y;
    // Only one axis is written in a call; the pass calls again for the other. Children take the
    // cell size whatever they ask for themselves.
    if (axis == 0)
      SetChildAlongAxis(*children[i], 0, start + (cellSize.x + spacing.x) * x, cellSize.x);
    else
      SetChildAlongAxis(*children[i], 1, start + (cellSize.y + spacing.y) * y, cellSize.y);
  }
}

// ---- The pass ------------------------------------------------------------------------------------

void LayoutSystem::MarkDirty(RectTransform* rect) {
  if (!rect) return;
  // Duplicates are accepted here; Run removes them once they have been turned into roots.
  queue_.emplace_back(rect);
}

int LayoutSystem::Run() {
  int run = 0;
  // A pass may change sizes that other layouts read; those queue again and run in the next round.
  // Stable layouts change nothing the second time, so this ends; the cap guards a layout that
  // oscillates.
  for (int round = 0; round < 4 && !queue_.empty(); ++round) {
    // Swapping leaves queue_ free, so rectangles marked while the roots run are collected for the
    // next round and not mixed into this one.
    running_.swap(queue_);
    queue_.clear();
    roots_.clear();
    for (const Ref<RectTransform>& ref : running_) {
      RectTransform* rect = ref.get();
      if (!rect) continue;
      if (!rect->sceneObject().ActiveInHierarchy()) {
        // A child that has just gone inactive leaves a gap in its parent's group: lay that out again.
        auto* parent = dynamic_cast<RectTransform*>(rect->Parent());
        if (!parent || !parent->sceneObject().ActiveInHierarchy() || !Enabled<LayoutGroup>(parent->sceneObject()))
          continue;
        rect = parent;
      }
      // Climbs as long as the parent has an enabled group, because a changed child can change the
      // totals of that whole chain. A text in a horizontal group inside a vertical group makes the
      // vertical group the root. The first parent without a group ends the climb.
      RectTransform* root = IsController(rect->sceneObject()) ? rect : nullptr;
      // A child whose parent sizes with it: the fitter on its own parent matters too.
      for (Transform* t = rect->Parent(); t; t = t->Parent()) {
        auto* r = dynamic_cast<RectTransform*>(t);
        if (!r || !Enabled<LayoutGroup>(r->sceneObject())) break;
        root = r;
      }
      // Children that take their size from this rectangle.
      for (Transform* child : rect->Children()) {
        auto* r = dynamic_cast<RectTransform*>(child);
        if (!r) continue;
        // These two modes read the parent's size, so they must run when the parent is marked, even
        // if the parent has no layout component. The other modes depend only on their own
        // rectangle.
        if (auto* fitter = Enabled<AspectRatioFitter>(r->sceneObject());
            fitter && (fitter->aspectMode == AspectRatioFitter::AspectMode::FitInParent ||
                       fitter->aspectMode == AspectRatioFitter::AspectMode::EnvelopeParent))
          roots_.push_back(r);
      }
      if (root) roots_.push_back(root);
    }
    running_.clear();
    // Each root once, and none that lies under another.
    std::sort(roots_.begin(), roots_.end());
    // Sorting by address serves only to bring equal pointers together for unique; the order of the
    // roots carries no meaning.
    roots_.erase(std::unique(roots_.begin(), roots_.end()), roots_.end());
    for (RectTransform* root : roots_) {
      bool covered = false;
      // A root's pass also walks down through its descendants, so running a nested root as well
      // would repeat work.
      for (RectTransform* other : roots_)
        if (other != root && root->IsChildOf(other)) covered = true;
      if (covered) continue;
      RunRoot(*root);
      ++run;
    }
  }
  // Drops whatever is still queued after the last round, so a layout that does not settle is not
  // carried over and Pending is false on return.
  queue_.clear();
  return run;
}

void LayoutSystem::RunRoot(RectTransform& root) {
  // The vertical step reads widths set by the horizontal one, as for grid rows and
  // WidthControlsHeight, so the axes cannot be swapped or merged.
  for (int axis = 0; axis < 2; ++axis) {
    Calculate(root, axis);
    Apply(root, axis);
  }
}

// Bottom-up: each group's totals from its children's sizes.
void LayoutSystem::Calculate(RectTransform& node, int axis) {
  // Children go first because a group reads their totals through ElementSizes. Nodes without a
  // group are still walked through, to reach groups further down.
  for (Transform* child : node.Children())
    if (auto* r = dynamic_cast<RectTransform*>(child); r && r->sceneObject().ActiveInHierarchy()) Calculate(*r, axis);
  if (auto* group = Enabled<LayoutGroup>(node.sceneObject())) {
    std::vector<RectTransform*> children;
    LayoutChildren(node, children);
    group->CalculateInput(axis, children);
  }
}

// Top-down: own size from fitters, then the children's places.
void LayoutSystem::Apply(RectTransform& node, int axis) {
  const SceneObject& object = node.sceneObject();
  // Must come before the group below, which divides up the size set here. For a node that is
  // itself a group, the size comes from the totals Calculate has just stored.
  if (auto* fitter = Enabled<ContentSizeFitter>(object)) {
    ContentSizeFitter::FitMode mode = axis == 0 ? fitter->horizontalFit : fitter->verticalFit;
    if (mode != ContentSizeFitter::FitMode::Unconstrained) {
      LayoutSizes s = ElementSizes(node, axis);
      float size = mode == ContentSizeFitter::FitMode::MinSize ? s.min : s.preferred;
      auto a = axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical;
      if (Along(node.GetRect().size(), axis) != size) node.SetSizeWithCurrentAnchors(a, size);
    }
  }
  // Waits for the vertical step, when the width from the horizontal step is in place. A ratio of 0
  // or less is ignored, as the ratio is used as a divisor.
  if (auto* fitter = Enabled<AspectRatioFitter>(object); fitter && axis == 1 && fitter->aspectRatio > 0) {
    Rect r = node.GetRect();
    float ratio = fitter->aspectRatio;
    switch (fitter->aspectMode) {
      case AspectRatioFitter::AspectMode::WidthControlsHeight:
        if (r.height != r.width / ratio) node.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, r.width / ratio);
        break;
      case AspectRatioFitter::AspectMode::HeightControlsWidth:
        if (r.width != r.height * ratio)
          node.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, r.height * ratio);
        break;
      case AspectRatioFitter::AspectMode::FitInParent:
      case AspectRatioFitter::AspectMode::EnvelopeParent: {
        Vector2 parent = node.ParentSize();
        // An empty parent gives no usable ratio, so the node keeps its present size and anchors.
        if (parent.x <= 0 || parent.y <= 0) break;
        bool wider = parent.x / parent.y > ratio;
        bool fit = fitter->aspectMode == AspectRatioFitter::AspectMode::FitInParent;
        // One test serves both modes. For a 400 by 200 parent and ratio 1 the parent is wider:
        // FitInParent takes the height and gives 200 by 200, EnvelopeParent takes the width and
        // gives 400 by 400.
        Vector2 size = (wider == fit) ? Vector2{parent.y * ratio, parent.y} : Vector2{parent.x, parent.x / ratio};
        if (node.AnchorMin() != Vector2{0, 0}) node.SetAnchorMin({0, 0});
        if (node.AnchorMax() != Vector2{1, 1}) node.SetAnchorMax({1, 1});
        if (node.AnchoredPosition() != Vector2{0, 0}) node.SetAnchoredPosition({0, 0});
        // With the anchors stretched over the parent, the size delta is the difference from the
        // parent's size: -200 by 0 for the fitted case above, 0 by 200 for the enveloping one.
        Vector2 delta = size - parent;
        if (node.SizeDelta() != delta) node.SetSizeDelta(delta);
        break;
      }
      case AspectRatioFitter::AspectMode::None:
        break;
    }
  }
  if (auto* group = Enabled<LayoutGroup>(object)) {
    std::vector<RectTransform*> children;
    LayoutChildren(node, children);
    group->SetLayout(axis, children);
  }
  // Comes last because the group has just set the children's sizes, which their own fitters and
  // groups start from.
  for (Transform* child : node.Children())
    if (auto* r = dynamic_cast<RectTransform*>(child); r && r->sceneObject().ActiveInHierarchy()) Apply(*r, axis);
}

}  // namespace engine
