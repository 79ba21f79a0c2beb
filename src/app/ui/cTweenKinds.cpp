/*
 * Connects the tween kinds to the properties they animate: Write puts a value on a graphic, image,
 * material, renderer or transform, and Read takes the present one back. The shared template calls
 * Write with interpolated values during a run and Read when the current value becomes a start or
 * an end. The registrations expose fields and operations by name, which preset runs need for their
 * callbacks. The Begin functions here fill in the range first and then call Finish, which jumps to
 * the end when the duration is not positive.
 */
#include "app/ui/cTweenKinds.h"

#include <algorithm>
#include <cmath>

#include "app/frame/Debug.h"
#include "app/ui/cMaterialST.h"

using Library::UI::cMaterialST;
using Library::UI::detail::Cached;

namespace {

// What every kind registers besides its own fields: the package callbacks and its value by name
// ("value" reads, "SetValue" writes; a second name when the kind has one).
template <class T>
void DescribeKind(engine::TypeBuilder<T>& type, std::string_view secondName = {}) {
  using V = typename T::ValueType;
  // ResetToBeginning passes the strings "OnUpdateTween" and "OnCompleteTween" to the tween
  // package, so these two names must match it exactly, or a preset run loses its callbacks.
  type.Operation("OnUpdateTween", [](T& t, V v) { t.OnUpdateTween(v); })
      .Operation("OnCompleteTween", [](T& t) { t.OnCompleteTween(); })
      .Operation("value", [](T& t) { return t.Read(); })
      .Operation("SetValue", [](T& t, V v) { t.Write(v); });
  // The second name is an alias for reading only; writing by name goes through "SetValue" for
  // every kind.
  if (!secondName.empty()) type.Operation(secondName, [](T& t) { return t.Read(); });
}

}  // namespace

ZEFRA_TYPE(cTweenAlpha, cTweener) {
  type.Field("m_fFrom", &cTweenAlpha::m_fFrom).Field("m_fTo", &cTweenAlpha::m_fTo);
  DescribeKind(type, "alpha");
}
ZEFRA_TYPE(cTweenAnime, cTweener) {
  type.Field("m_pSprite", &cTweenAnime::m_pSprite)
      .Field("m_bSpriteFoldout", &cTweenAnime::m_bSpriteFoldout)
      .Field("m_nFrom", &cTweenAnime::m_nFrom)
      .Field("m_nTo", &cTweenAnime::m_nTo);
  DescribeKind(type, "sprites");
}
ZEFRA_TYPE(cTweenAnimeUV, cTweener) {
  // m_nTo is left out, since both the curve and the preset run take their end from the number of
  // cells.
  type.Field("m_Partition", &cTweenAnimeUV::m_Partition)
      .Field("m_ReverseReferenceX", &cTweenAnimeUV::m_ReverseReferenceX)
      .Field("m_ReverseReferenceY", &cTweenAnimeUV::m_ReverseReferenceY)
      .Field("m_nFrom", &cTweenAnimeUV::m_nFrom)
      .Operation("OnValidate", &cTweenAnimeUV::OnValidate);
  DescribeKind(type, "alpha");
}
ZEFRA_TYPE(cTweenColor, cTweener) {
  type.Field("m_pFrom", &cTweenColor::m_pFrom).Field("m_pTo", &cTweenColor::m_pTo);
  DescribeKind(type, "alpha");
}
ZEFRA_TYPE(cTweenFOV, cTweener) {
  // m_fFrom is declared in the shared camera base, so its plain member pointer has the base's
  // type. The cast turns it into a pointer to a member of the registered class; the size kinds
  // below need the same.
  type.Field("m_fFrom", static_cast<float cTweenFOV::*>(&cTweenFOV::m_fFrom))
      .Field("m_fTo", static_cast<float cTweenFOV::*>(&cTweenFOV::m_fTo));
  DescribeKind(type, "fov");
}
ZEFRA_TYPE(cTweenOrthoSize, cTweener) {
  type.Field("m_fFrom", static_cast<float cTweenOrthoSize::*>(&cTweenOrthoSize::m_fFrom))
      .Field("m_fTo", static_cast<float cTweenOrthoSize::*>(&cTweenOrthoSize::m_fTo));
  DescribeKind(type, "fov");
}
ZEFRA_TYPE(cTweenFilled, cTweener) {
  type.Field("m_fFrom", &cTweenFilled::m_fFrom)
      .Field("m_fTo", &cTweenFilled::m_fTo)
      .Operation("OnValidate", &cTweenFilled::OnValidate);
  DescribeKind(type, "width");
}
ZEFRA_TYPE(cTweenHeight, cTweener) {
  type.Field("m_fFrom", static_cast<float cTweenHeight::*>(&cTweenHeight::m_fFrom))
      .Field("m_fTo", static_cast<float cTweenHeight::*>(&cTweenHeight::m_fTo));
  DescribeKind(type);
}
ZEFRA_TYPE(cTweenWidth, cTweener) {
  type.Field("m_fFrom", static_cast<float cTweenWidth::*>(&cTweenWidth::m_fFrom))
      .Field("m_fTo", static_cast<float cTweenWidth::*>(&cTweenWidth::m_fTo));
  DescribeKind(type);
}
ZEFRA_TYPE(cTweenPosition, cTweener) {
  type.Field("m_vFrom", &cTweenPosition::m_vFrom).Field("m_vTo", &cTweenPosition::m_vTo);
  DescribeKind(type, "position");
}
ZEFRA_TYPE(cTweenRotation, cTweener) {
  type.Field("m_vFrom", &cTweenRotation::m_vFrom).Field("m_vTo", &cTweenRotation::m_vTo);
  DescribeKind(type, "angle");
}
ZEFRA_TYPE(cTweenScale, cTweener) {
  type.Field("m_vFrom", &cTweenScale::m_vFrom).Field("m_vTo", &cTweenScale::m_vTo);
  DescribeKind(type);
}
ZEFRA_TYPE(cTweenScrollUV, cTweener) {
  type.Field("m_Direction", &cTweenScrollUV::m_Direction)
      .Field("m_From", &cTweenScrollUV::m_From)
      .Field("m_To", &cTweenScrollUV::m_To)
      .Operation("SetDirection", &cTweenScrollUV::SetDirection);
  DescribeKind(type, "vec");
}

// ---- Alpha ----
float cTweenAlpha::Read() const {
  if (auto* g = Cached(m_pGraphic, *this)) return g->color.a;
  // The canvas group is looked up on each call, unlike the graphic, and counts only when the
  // object has no graphic.
  if (auto group = sceneObject().GetComponent<engine::CanvasGroup>()) return group->Alpha();
  return 0;
}
void cTweenAlpha::Write(float alpha) {
  if (auto* g = Cached(m_pGraphic, *this)) {
    // The colour is copied and only its alpha changed, so the graphic keeps its red, green and
    // blue.
    engine::Color c = g->color;
    c.a = alpha;
    g->SetColor(c);
  } else if (auto group = sceneObject().GetComponent<engine::CanvasGroup>()) {
    group->SetAlpha(alpha);
  }
}

// ---- Sprite list ----
void cTweenAnime::OnCreateTween() {
  // Called from OnCreate, this sets the range to the whole list, whatever the two fields held
  // before.
  m_nFrom = 0;
  m_nTo = LastIndex();
}
int cTweenAnime::Read() const {
  auto* image = Cached(m_pImage, *this);
  if (!image) return 0;
  // Sprites are compared by pointer, not by name, and a sprite listed twice gives its first index.
  auto it = std::find(m_pSprite.begin(), m_pSprite.end(), image->sprite);
  return it == m_pSprite.end() ? 0 : static_cast<int>(it - m_pSprite.begin());
}
void cTweenAnime::Write(int index) {
  auto* image = Cached(m_pImage, *this);
  // The empty check is needed because LastIndex returns 0 for an empty list too, and the clamp
  // would then lead to a missing element.
  if (!image || m_pSprite.empty()) return;
  image->SetSprite(m_pSprite[static_cast<std::size_t>(std::clamp(index, 0, LastIndex()))]);
}
engine::Ref<cTweenAnime> cTweenAnime::Begin(engine::SceneObject& go, float duration, int index) {
  auto tween = cTweener::Begin<cTweenAnime>(go, duration, engine::LoopType::None);
  tween->m_nFrom = 0;
  // An index outside the list means the last sprite, on both sides: with five sprites 2 stays 2,
  // while -1 and 9 become 4. Write differs, as it clamps -1 to 0.
  tween->m_nTo = index >= 0 && index <= tween->LastIndex() ? index : tween->LastIndex();
  Finish(*tween, duration);
  return tween;
}

// ---- Sprite-sheet cell ----
int cTweenAnimeUV::Read() const {
  const int columns = Columns(), rows = Rows();
  if (auto* mesh = Cached(m_pMesh, *this)) {
    auto material = mesh->SharedMaterial();
    if (!material) return 0;
    // The offset is scaled back to a column and a row. With 4 columns and 2 rows, an offset of
    // (0.25, 0.5) gives 1 + 1 * 4, cell 5.
    const engine::Vector2 o = cMaterialST::Offset(*material);
    return static_cast<int>(std::floor(o.x * columns)) + static_cast<int>(std::floor(o.y * rows)) * columns;
  }
  if (auto* raw = Cached(m_pImage, *this)) {
    // The cell that Write puts into the UV rectangle, read back the same way.
    const float u = m_ReverseReferenceX ? 1 - raw->uvRect.x : raw->uvRect.x;
    const float v = m_ReverseReferenceY ? raw->uvRect.y : 1 - raw->uvRect.y;
    // Rounding absorbs the float error of the subtractions above: a column that comes back as
    // 0.9999 must count as 1, which truncation would turn into 0.
    return static_cast<int>(std::lround(u * columns)) + static_cast<int>(std::lround(v * rows)) * columns;
  }
  return 0;
}
void cTweenAnimeUV::Write(int cell) {
  const int columns = Columns(), rows = Rows();
  // Cells run row by row: with 4 columns and 2 rows, cell 6 is column 2 of row 1, so u and v are
  // both 0.5. Columns and Rows return at least 1, which keeps the divisions valid even before
  // OnValidate has run.
  const float u = static_cast<float>(cell % columns) / static_cast<float>(columns);
  const float v = static_cast<float>(cell / columns) / static_cast<float>(rows);
  if (auto* mesh = Cached(m_pMesh, *this)) {
    // All materials of the renderer are moved together, whereas Read looks only at the shared one.
    for (const auto& m : mesh->Materials()) {
      if (!m) continue;
      cMaterialST::SetOffset(*m, {u, v});
      // The scale shrinks the texture to one cell; with the offset alone the whole sheet would
      // still be mapped.
      cMaterialST::SetScale(*m, {1.0f / static_cast<float>(columns), 1.0f / static_cast<float>(rows)});
    }
  } else if (auto* raw = Cached(m_pImage, *this)) {
    // The two flags work in opposite senses: u is mirrored when its flag is set, v when its flag
    // is not set. Read must undo exactly this, so change both together.
    raw->SetUvRect({m_ReverseReferenceX ? 1 - u : u, m_ReverseReferenceY ? v : 1 - v,
                    1.0f / static_cast<float>(columns), 1.0f / static_cast<float>(rows)});
  }
}
void cTweenAnimeUV::OnValidate() {
  m_Partition.m_X = std::max(m_Partition.m_X, 1);
  m_Partition.m_Y = std::max(m_Partition.m_Y, 1);
}
// The last argument is ignored. The start is the cell shown at the time of the call.
engine::Ref<cTweenAnimeUV> cTweenAnimeUV::Begin(engine::SceneObject& go, float duration, int) {
  auto tween = cTweener::Begin<cTweenAnimeUV>(go, duration, engine::LoopType::None);
  tween->m_nFrom = tween->Read();
  Finish(*tween, duration);
  return tween;
}

// ---- Colour ----
engine::Color cTweenColor::Read() const {
  // A graphic takes precedence over a sprite renderer, here and in Write, so both act on the same
  // component.
  if (auto* g = Cached(m_pGraphic, *this)) return g->color;
  if (auto* s = Cached(m_pSprite, *this)) return s->color;
  return engine::Color::White();
}
void cTweenColor::Write(engine::Color c) {
  if (auto* g = Cached(m_pGraphic, *this))
    g->SetColor(c);
  else if (auto* s = Cached(m_pSprite, *this))
    s->color = c;
}

// ---- Fill ----
float cTweenFilled::Read() const {
  auto* image = Cached(m_pImage, *this);
  if (!image) return 0;
  if (image->type != engine::Image::ImageType::Filled) {
    // The message says that the image type is not Filled. It is logged on each call, so a running
    // tween on such an image repeats it at every update.
    Debug::LogWarning("画像タイプがFilledではありません。", this);
    return 1;
  }
  return image->fillAmount;
}
void cTweenFilled::Write(float amount) {
  auto* image = Cached(m_pImage, *this);
  if (!image) return;
  if (image->type != engine::Image::ImageType::Filled) {
    Debug::LogWarning("画像タイプがFilledではありません。", this);
    return;
  }
  image->SetFillAmount(amount);
}
void cTweenFilled::OnValidate() {
  m_fFrom = std::clamp(m_fFrom, 0.0f, 1.0f);
  m_fTo = std::clamp(m_fTo, 0.0f, 1.0f);
}

// ---- Position ----
engine::Vector3 cTweenPosition::Read() const {
  if (auto* rt = dynamic_cast<engine::RectTransform*>(&transform())) {
    // The anchored position has only x and y, so z comes from the local position. Write splits the
    // vector the same way.
    const engine::Vector2 a = rt->AnchoredPosition();
    return {a.x, a.y, rt->LocalPosition().z};
  }
  return transform().LocalPosition();
}
void cTweenPosition::Write(engine::Vector3 p) {
  if (auto* rt = dynamic_cast<engine::RectTransform*>(&transform())) {
    rt->SetAnchoredPosition({p.x, p.y});
    // The local position must be read after the anchored one is set. Read earlier, it would hold
    // the old x and y, and writing it back for a new z would undo the move.
    engine::Vector3 local = rt->LocalPosition();
    if (local.z != p.z) {
      local.z = p.z;
      rt->SetLocalPosition(local);
    }
    return;
  }
  transform().SetLocalPosition(p);
}
engine::Ref<cTweenPosition> cTweenPosition::Begin(engine::SceneObject& go, float duration, engine::Vector3 from,
                                                  engine::Vector3 to, engine::LoopType loop) {
  auto tween = cTweener::Begin<cTweenPosition>(go, duration, loop);
  // Both ends come from the caller, so the object's present position is not read. They must be set
  // before Finish, which may apply the end at once.
  tween->m_vFrom = from;
  tween->m_vTo = to;
  Finish(*tween, duration);
  return tween;
}

// ---- Texture scroll ----
engine::Vector2 cTweenScrollUV::Read() const {
  if (auto* mesh = Cached(m_pMesh, *this)) {
    auto material = mesh->SharedMaterial();
    // Only the shared material is read, and a renderer without one gives a zero offset instead of
    // falling through to the raw image.
    return material ? cMaterialST::Offset(*material) : engine::Vector2{};
  }
  if (auto* raw = Cached(m_pImage, *this)) return {raw->uvRect.x, raw->uvRect.y};
  return {};
}
void cTweenScrollUV::Write(engine::Vector2 offset) {
  if (auto* mesh = Cached(m_pMesh, *this)) {
    for (const auto& m : mesh->Materials())
      if (m) cMaterialST::SetOffset(*m, offset);
  } else if (auto* raw = Cached(m_pImage, *this)) {
    // The whole rectangle is copied and only its position replaced, so the width and height, and
    // with them the tiling, stay as they were.
    engine::Rect r = raw->uvRect;
    r.x = offset.x;
    r.y = offset.y;
    raw->SetUvRect(r);
  }
}
