/*
 * Builds the vertices for sprite images and raw textures: a plain quad, a nine-slice, a tiling, a
 * bar or a pie. For a sprite image, PopulateMesh reads the rectangle, the texture coordinates and
 * the border, then hands over to one builder chosen by the image type. Positions and texture
 * coordinates are worked out together, so a cut tile or a partial fill shows a cut picture, not a
 * squeezed one. The setters compare first, then store and mark the mesh dirty; those that swap the
 * picture also rerun layouts.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/RawImage.h"

namespace engine {

// The quoted names are keys in scene data, so renaming one loses stored values. Inside this body
// type is the registration object, not the Image field of that name.
ZEFRA_TYPE(Image, Graphic) {
  type.Field("sprite", &Image::sprite)
      .Field("type", &Image::type)
      // A component's own key "type" names its class in scene data, so the data writes this one.
      .Field("imageType", &Image::type)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("fillCenter", &Image::fillCenter)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillAmount", &Image::fillAmount)
      .Field("fillClockwise", &Image::fillClockwise)
      .Field("fillOrigin", &Image::fillOrigin)
      .Operation("SetSprite", &Image::SetSprite)
      .Operation("SetFillAmount", &Image::SetFillAmount)
      .Operation("FillAmount", &Image::FillAmount)
      .Operation("SetNativeSize", &Image::SetNativeSize);
}

ZEFRA_TYPE(RawImage, Graphic) {
  type.Field("texture", &RawImage::texture)
      .Field("uvRect", &RawImage::uvRect)
      .Operation("SetTexture", &RawImage::SetTexture)
      .Operation("SetUvRect", &RawImage::SetUvRect)
      .Operation("SetNativeSize", &RawImage::SetNativeSize);
}

namespace {

UIVertex V(float x, float y, Color32 c, float u, float v) { return {{x, y, 0}, c, {u, v}}; }

// Canvas units per sprite pixel.
float UnitsPerPixel(const Sprite& s) { return s.pixelsPerUnit > 0 ? 100 / s.pixelsPerUnit : 1; }

// The sprite's rectangle in texture coordinates; the whole 0..1 square without a texture.
Rect OuterUv(const Sprite* s) {
  if (!s || !s->texture || s->texture->width <= 0 || s->texture->height <= 0) return {0, 0, 1, 1};
  float w = static_cast<float>(s->texture->width), h = static_cast<float>(s->texture->height);
  // A 64 by 32 sprite at (128, 0) in a 256 by 128 texture gives x 0.5, y 0, width 0.25 and height
  // 0.25.
  return {s->rect.x / w, s->rect.y / h, s->rect.width / w, s->rect.height / h};
}

// One span of an axis: positions p0..p1 drawn with texture coordinates t0..t1.
struct Span {
  float p0, p1, t0, t1;
  // True for middle spans; fillCenter off leaves out the quads whose two spans both have it set.
  bool centre;
};

// Splits an axis into border, middle and border spans; the middle either stretched or repeated in
// tiles of `tile` units (the last one cut, with its coordinates cut to match).
void AxisSpans(float lo, float hi, float borderLo, float borderHi, float uvLo, float uvInLo, float uvInHi, float uvHi,
               bool tiled, float tile, std::vector<Span>& out) {
  float size = hi - lo;
  // Borders too wide for the rectangle shrink in proportion instead of overlapping. With size 30
  // and borders 20 and 40, k is 0.5, so they become 10 and 20 and no middle is left.
  if (borderLo + borderHi > size && borderLo + borderHi > 0) {
    float k = size / (borderLo + borderHi);
    borderLo *= k;
    borderHi *= k;
  }
  if (borderLo > 0) out.push_back({lo, lo + borderLo, uvLo, uvInLo, false});
  float m0 = lo + borderLo, m1 = hi - borderHi;
  if (m1 > m0) {
    // The tile size is zero or less without a sprite, or when the borders use up the whole sprite;
    // the middle is then one stretched span.
    if (!tiled || tile <= 0) {
      out.push_back({m0, m1, uvInLo, uvInHi, true});
    } else {
      // A cap keeps a degenerate tile size from producing millions of quads.
      float step = std::max(tile, (m1 - m0) / 4096);
      // From 0 to 250 with a tile of 100, the spans are 0..100, 100..200 and 200..250; the last
      // has fraction 0.5 and stops halfway through the middle's coordinates. The small margin
      // keeps rounding in p from adding a sliver at the end.
      for (float p = m0; p < m1 - 1e-4f; p += step) {
        float end = std::min(p + step, m1);
        float fraction = (end - p) / step;
        out.push_back({p, end, uvInLo, uvInLo + (uvInHi - uvInLo) * fraction, true});
      }
    }
  }
  if (borderHi > 0) out.push_back({hi - borderHi, hi, uvInHi, uvHi, false});
}

}  // namespace

void Image::SetSprite(std::shared_ptr<Sprite> s) {
  // This compares pointers, so passing the same sprite after changing its contents rebuilds
  // nothing.
  if (s == sprite) return;
  sprite = std::move(s);
  SetDirty();
  SetLayoutDirty();
}

void Image::SetFillAmount(float amount) {
  // Clamping before the comparison means a change from 1 to 1.5 costs no rebuild.
  amount = Mathf::Clamp01(amount);
  if (amount == fillAmount) return;
  fillAmount = amount;
  SetDirty();
}

Vector2 Image::NativeSize() const {
  if (!sprite) return {};
  float k = UnitsPerPixel(*sprite);
  return {sprite->rect.width * k, sprite->rect.height * k};
}

Vector4 Image::Border() const {
  if (!sprite) return {};
  float k = UnitsPerPixel(*sprite);
  return {sprite->border.x * k, sprite->border.y * k, sprite->border.z * k, sprite->border.w * k};
}

void Image::SetNativeSize() {
  RectTransform* rect = rectTransform();
  if (!rect || !sprite) return;
  rect->SetAnchorMax(rect->AnchorMin());
  rect->SetSizeDelta(NativeSize());
}

const Texture* Image::MainTexture() const { return sprite ? sprite->texture.get() : nullptr; }

// Shrinks one side of r to the sprite's proportions and shares out the freed space by the pivot. A
// square sprite in a 200 by 100 rectangle gets a width of 100, and a pivot x of 0.5 moves its left
// edge by 50. Sizes that are not positive return r unchanged, which also guards the divisions.
Rect Image::PreserveAspect(Rect r) const {
  Vector2 size = NativeSize();
  if (!preserveAspect || size.x <= 0 || size.y <= 0 || r.width <= 0 || r.height <= 0) return r;
  float spriteAspect = size.x / size.y, rectAspect = r.width / r.height;
  Vector2 pivot = rectTransform() ? rectTransform()->Pivot() : Vector2{0.5f, 0.5f};
  if (spriteAspect > rectAspect) {
    float h = r.width / spriteAspect;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  } else {
    float w = r.height * spriteAspect;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  }
  return r;
}

void Image::PopulateMesh(VertexList& out) {
  RectTransform* rect = rectTransform();
  if (!rect) return;
  Rect r = rect->GetRect();
  Rect uv = OuterUv(sprite.get());
  Vector4 border = Border();
  bool hasBorder = border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0;
  switch (type) {
    case ImageType::Simple:
      Simple(out, PreserveAspect(r), uv);
      break;
    case ImageType::Sliced:
      if (hasBorder)
        SlicedOrTiled(out, r, false);
      else
        Simple(out, r, uv);
      break;
    case ImageType::Tiled:
      // Without a border the whole sprite is the middle, so it repeats as a whole.
      SlicedOrTiled(out, r, true);
      break;
    case ImageType::Filled:
      Filled(out, PreserveAspect(r), uv);
      break;
  }
}

void Image::Simple(VertexList& out, Rect r, Rect uv) const {
  Color32 c = Color32::From(color);
  AddUiQuad(out, V(r.xMin(), r.yMin(), c, uv.xMin(), uv.yMin()), V(r.xMin(), r.yMax(), c, uv.xMin(), uv.yMax()),
            V(r.xMax(), r.yMax(), c, uv.xMax(), uv.yMax()), V(r.xMax(), r.yMin(), c, uv.xMax(), uv.yMin()));
}

// Splits each axis on its own, then adds one quad for each pair of spans. Borders on all four
// sides around a stretched middle give 3 by 3 spans, so nine quads; tiling adds more middle spans.
void Image::SlicedOrTiled(VertexList& out, Rect r, bool tiled) const {
  Rect uv = OuterUv(sprite.get());
  Vector4 border = Border();
  Vector2 native = NativeSize();
  // The border as texture coordinates.
  Rect inner = uv;
  if (sprite && native.x > 0 && native.y > 0) {
    // Texture coordinates per canvas unit. If a sprite 100 units wide covers 0.5 of the texture, a
    // left border of 20 puts the inner edge 0.1 further in.
    float ux = uv.width / native.x, uy = uv.height / native.y;
    inner = Rect::MinMax(uv.xMin() + border.x * ux, uv.yMin() + border.y * uy, uv.xMax() - border.z * ux,
                         uv.yMax() - border.w * uy);
  }
  float tileW = tiled ? native.x - border.x - border.z : 0, tileH = tiled ? native.y - border.y - border.w : 0;
  std::vector<Span> xs, ys;
  AxisSpans(r.xMin(), r.xMax(), border.x, border.z, uv.xMin(), inner.xMin(), inner.xMax(), uv.xMax(), tiled, tileW, xs);
  AxisSpans(r.yMin(), r.yMax(), border.y, border.w, uv.yMin(), inner.yMin(), inner.yMax(), uv.yMax(), tiled, tileH, ys);
  Color32 c = Color32::From(color);
  for (const Span& y : ys)
    for (const Span& x : xs) {
      if (x.centre && y.centre && !fillCenter) continue;
      AddUiQuad(out, V(x.p0, y.p0, c, x.t0, y.t0), V(x.p0, y.p1, c, x.t0, y.t1), V(x.p1, y.p1, c, x.t1, y.t1),
                V(x.p1, y.p0, c, x.t1, y.t0));
    }
}

void Image::Filled(VertexList& out, Rect r, Rect uv) const {
  float amount = Mathf::Clamp01(fillAmount);
  if (amount <= 0) return;
  Color32 c = Color32::From(color);
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    // The filled part in unit coordinates of the rectangle.
    float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    bool fromFar = fillOrigin == 1;
    if (fillMethod == FillMethod::Horizontal) {
      if (fromFar)
        x0 = 1 - amount;
      else
        x1 = amount;
    } else {
      if (fromFar)
        y0 = 1 - amount;
      else
        y1 = amount;
    }
    // Position and texture coordinate share the same t. A horizontal fill of 0.3 from the right
    // has x0 = 0.7 and shows the right 30 percent of the sprite.
    auto px = [&](float t) { return r.x + r.width * t; };
    auto py = [&](float t) { return r.y + r.height * t; };
    auto ux = [&](float t) { return uv.x + uv.width * t; };
    auto uy = [&](float t) { return uv.y + uv.height * t; };
    AddUiQuad(out, V(px(x0), py(y0), c, ux(x0), uy(y0)), V(px(x0), py(y1), c, ux(x0), uy(y1)),
              V(px(x1), py(y1), c, ux(x1), uy(y1)), V(px(x1), py(y0), c, ux(x1), uy(y0)));
    return;
  }

  // Radial fills: a fan from the centre over the part of the rectangle's outline swept from the
  // origin's start angle. Angles are taken in the rectangle's unit square, so a quarter of a full
  // circle reaches a corner whatever the rectangle's shape.
  int origin = ((fillOrigin % 4) + 4) % 4;
  Vector2 centre;
  float clockwiseStart, sweep;
  switch (fillMethod) {
    // The pie's centre is a corner, and starts holds the angle where a clockwise sweep begins, in
    // degrees counter-clockwise from the right. From the bottom left it runs from 90, straight up,
    // down to 0.
    case FillMethod::Radial90: {
      static constexpr Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      static constexpr float starts[4] = {90, 0, -90, -180};
      centre = corners[origin];
      clockwiseStart = starts[origin];
      sweep = 90;
      break;
    }
    case FillMethod::Radial180: {
      static constexpr Vector2 edges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
      static constexpr float starts[4] = {180, 90, 0, -90};
      centre = edges[origin];
      clockwiseStart = starts[origin];
      sweep = 180;
      break;
    }
    default: {
      static constexpr float starts[4] = {-90, 0, 90, 180};
      centre = {0.5f, 0.5f};
      clockwiseStart = starts[origin];
      sweep = 360;
      break;
    }
  }
  float direction = fillClockwise ? -1.0f : 1.0f;
  // The counter-clockwise fill of a partial sweep starts at the clockwise one's far end.
  float start = fillClockwise || sweep == 360 ? clockwiseStart : clockwiseStart - sweep;
  float swept = sweep * amount;

  // Follows a ray from the centre to the edge of the unit square; t is the nearest distance at
  // which it meets a side. Components near zero are skipped, because the computed cosine or sine
  // of a right angle may not be exactly zero.
  auto onOutline = [&](float degrees) {
    float a = degrees * kDegToRad;
    Vector2 d{std::cos(a), std::sin(a)};
    float t = 1e9f;
    if (d.x > 1e-6f) t = std::min(t, (1 - centre.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -centre.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1 - centre.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -centre.y / d.y);
    return Vector2{Mathf::Clamp01(centre.x + d.x * t), Mathf::Clamp01(centre.y + d.y * t)};
  };

  std::array<std::pair<float, Vector2>, 4> between{};
  int count = 0;
  for (Vector2 corner : {Vector2{0, 0}, Vector2{0, 1}, Vector2{1, 1}, Vector2{1, 0}}) {
    Vector2 d = corner - centre;
    if (d.Length() < 1e-6f) continue;
    float angle = std::atan2(d.y, d.x) * kRadToDeg;
    // How far along the sweep the corner lies, brought into 0..360. For a clockwise full circle
    // from the bottom at amount 0.25, start is -90 and swept is 90: the bottom left corner at -135
    // gives 45 and is kept, the top left at 135 gives 135 and is dropped.
    float relative = std::fmod(direction * (angle - start), 360.0f);
    if (relative < 0) relative += 360;
    if (relative > 1e-4f && relative < swept - 1e-4f) between[count++] = {relative, corner};
  }
  // The fan needs its corners in sweep order, or its triangles would overlap.
  std::sort(between.begin(), between.begin() + count, [](const auto& a, const auto& b) { return a.first < b.first; });

  Vector2 outline[6];
  int n = 0;
  outline[n++] = onOutline(start);
  for (int i = 0; i < count; ++i) outline[n++] = between[i].second;
  outline[n++] = onOutline(start + direction * swept);

  auto vertex = [&](Vector2 t) {
    return V(r.x + r.width * t.x, r.y + r.height * t.y, c, uv.x + uv.width * t.x, uv.y + uv.height * t.y);
  };
  auto base = static_cast<std::uint32_t>(out.vertices.size());
  out.vertices.push_back(vertex(centre));
  for (int i = 0; i < n; ++i) out.vertices.push_back(vertex(outline[i]));
  // Each neighbouring pair of outline points makes one triangle with the centre. The quarter above
  // has bottom middle, bottom left and left middle, so two triangles.
  for (int i = 0; i + 1 < n; ++i) {
    std::uint32_t a = base + 1 + i, b = base + 2 + i;
    // Counter-clockwise triangles: a clockwise sweep walks the outline the other way.
    if (fillClockwise) std::swap(a, b);
    out.indices.insert(out.indices.end(), {base, a, b});
  }
}

// ---- RawImage ------------------------------------------------------------------------------------

void RawImage::SetTexture(std::shared_ptr<Texture> t) {
  if (t == texture) return;
  texture = std::move(t);
  SetDirty();
  SetLayoutDirty();
}

void RawImage::SetUvRect(Rect r) {
  if (r == uvRect) return;
  uvRect = r;
  SetDirty();
}

void RawImage::SetNativeSize() {
  RectTransform* rect = rectTransform();
  if (!rect || !texture) return;
  rect->SetAnchorMax(rect->AnchorMin());
  // Texture pixels count as canvas units here. A texture 100 pixels wide with a uvRect width of 2
  // becomes 200 units wide.
  rect->SetSizeDelta({texture->width * uvRect.width, texture->height * uvRect.height});
}

void RawImage::PopulateMesh(VertexList& out) {
  RectTransform* rect = rectTransform();
  if (!rect) return;
  Rect r = rect->GetRect();
  Color32 c = Color32::From(color);
  // The coordinates are not limited to 0..1; what shows beyond that range depends on the texture's
  // wrap mode.
  const Rect& uv = uvRect;
  AddUiQuad(out, V(r.xMin(), r.yMin(), c, uv.xMin(), uv.yMin()), V(r.xMin(), r.yMax(), c, uv.xMin(), uv.yMax()),
            V(r.xMax(), r.yMax(), c, uv.xMax(), uv.yMax()), V(r.xMax(), r.yMin(), c, uv.xMax(), uv.yMin()));
}

}  // namespace engine
