/*
 * Changes a graphic's mesh by way of a flat triangle list: ModifyMesh has the indices unpacked,
 * ModifyVertices edits the vertices, and the result goes back with indices 0, 1, 2 and so on. The
 * outline adds vertices, while the gradient and the blend only recolour red, green and blue and
 * keep each vertex's alpha. A disabled effect returns before the unpacking and leaves the mesh as
 * it came. Reflesh marks the graphic on the same object dirty.
 */
#include "app/ui/cMeshEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"

ZEFRA_TYPE(cOutline, engine::Outline) {
  type.Field("m_Quality", &cOutline::m_Quality)
      .Operation("Reflesh", &cOutline::Reflesh)
      .Operation("OnValidate", &cOutline::OnValidate);
}
ZEFRA_TYPE(cGradient, engine::MeshEffect) {
  type.Field("m_From", &cGradient::m_From)
      .Field("m_To", &cGradient::m_To)
      .Field("m_Direction", &cGradient::m_Direction)
      .Operation("From", &cGradient::SetFrom)
      .Operation("To", &cGradient::SetTo)
      .Operation("Direction", [](cGradient& g, int d) { g.SetDirection(static_cast<cGradient::eDirectionType>(d)); })
      .Operation("Reflesh", &cGradient::Reflesh);
}
ZEFRA_TYPE(cColorBlend, engine::MeshEffect) {
  type.Field("m_BlendOption", &cColorBlend::m_BlendOption)
      .Field("m_Color", &cColorBlend::m_Color)
      .Operation("BlendColor", &cColorBlend::SetBlendColor)
      .Operation("BlendOption",
                 [](cColorBlend& c, int o) { c.SetBlendOption(static_cast<cColorBlend::eBlendOption>(o)); })
      .Operation("Reflesh", &cColorBlend::Reflesh);
}

namespace {

// The mesh as a plain triangle list, modified, then written back as one.
template <class F>
void ThroughTriangleList(engine::VertexList& vh, F&& modify) {
  // Shared corners are split: a quad with 4 vertices and 6 indices becomes 6 vertices with indices
  // 0 to 5. An effect can then add or change vertices without handling indices.
  std::vector<engine::UIVertex> list;
  list.reserve(vh.indices.size());
  for (std::uint32_t i : vh.indices)
    if (i < vh.vertices.size()) list.push_back(vh.vertices[i]);
  modify(list);
  vh.Clear();
  vh.vertices = std::move(list);
  vh.indices.resize(vh.vertices.size());
  for (std::size_t i = 0; i < vh.indices.size(); ++i) vh.indices[i] = static_cast<std::uint32_t>(i);
}

void Refresh(engine::Ref<engine::Graphic>& graphic, const engine::Component& owner) {
  if (!graphic) graphic = owner.sceneObject().GetComponent<engine::Graphic>();
  if (graphic) graphic->SetDirty();
}

// Red, green and blue of `rgb` (clamped) with the vertex's own alpha.
void KeepAlpha(engine::UIVertex& v, engine::Color rgb) {
  const engine::Color32 c = engine::Color32::From(rgb);
  v.color.r = c.r;
  v.color.g = c.g;
  v.color.b = c.b;
}

}  // namespace

// ---- Outline ----
void cOutline::ModifyMesh(engine::VertexList& vh) {
  if (!IsActiveAndEnabled()) return;
  ThroughTriangleList(vh, [this](std::vector<engine::UIVertex>& list) { ModifyVertices(list); });
}

void cOutline::ModifyVertices(std::vector<engine::UIVertex>& list) {
  if (list.empty() || !IsActiveAndEnabled()) return;
  const engine::Color32 c = engine::Color32::From(effectColor);
  const int q = m_Quality;
  int start = 0;
  // Each pass appends a copy of the current range, then shifts and colours the range itself; the
  // next pass works on that copy. With 6 vertices and quality 4 the list grows to 12, 18, 24 and
  // 30: four outline layers first and the untouched vertices last, so the graphic is drawn on top
  // of its outline.
  for (int i = 0; i < q; ++i) {
    // Quality 4 gives the offsets (0, y), (x, 0), (0, -y) and (-x, 0), with x and y from
    // effectDistance.
    const float angle = static_cast<float>(i) * 6.2831855f / static_cast<float>(q);
    const int end = static_cast<int>(list.size());
    ApplyShadowCustom(list, c, start, end, std::sin(angle) * effectDistance.x, std::cos(angle) * effectDistance.y);
    start = end;
  }
}

void cOutline::ApplyShadowCustom(std::vector<engine::UIVertex>& verts, engine::Color32 color, int start, int end,
                                 float x, float y) {
  // The range is at most the whole list, so twice the size is room enough and the loop below does
  // not reallocate.
  if (verts.capacity() < verts.size() * 2) verts.reserve(verts.size() * 2);
  for (int k = start; k < end; ++k) {
    verts.push_back(verts[static_cast<std::size_t>(k)]);
    engine::UIVertex& v = verts[static_cast<std::size_t>(k)];
    v.position.x += x;
    v.position.y += y;
    // Replaces the vertex's alpha too, so the outline has the opacity of effectColor.
    v.color = color;
  }
}

void cOutline::Reflesh() { Refresh(m_Graphic, *this); }

void cOutline::OnValidate() {
  if (m_Quality <= QUALITY_MIN) m_Quality = QUALITY_MIN;
  Reflesh();
}

// ---- Gradient ----
void cGradient::ModifyMesh(engine::VertexList& vh) {
  if (!IsActiveAndEnabled()) return;
  ThroughTriangleList(vh, [this](std::vector<engine::UIVertex>& list) { ModifyVertices(list); });
}

void cGradient::ModifyVertices(std::vector<engine::UIVertex>& list) {
  if (list.empty() || !IsActiveAndEnabled()) return;
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const auto& v : list) {
    minX = std::min(minX, v.position.x);
    maxX = std::max(maxX, v.position.x);
    minY = std::min(minY, v.position.y);
    maxY = std::max(maxY, v.position.y);
  }
  const float w = maxX - minX, h = maxY - minY;
  auto at = [](float offset, float extent) { return std::clamp(offset / extent, 0.0f, 1.0f); };
  const bool vertical = m_Direction == eDirectionType::TopToBottom || m_Direction == eDirectionType::BottomToTop;
  for (auto& v : list) {
    engine::Color g;
    // The reflected Direction operation takes a plain int, so a value outside the enum can arrive;
    // the vertices then keep their colours.
    if (static_cast<int>(m_Direction) < 0 || static_cast<int>(m_Direction) > 3) continue;
    if ((vertical ? h : w) <= 0) {
      g = m_From;  // nothing to spread the gradient over
    } else {
      switch (m_Direction) {
        case eDirectionType::TopToBottom:
          // The fraction grows upwards from minY, so the two ends are swapped here: with y from
          // -50 to 50, a vertex at 25 gives 75 / 100 = 0.75, three quarters of the way to m_From.
          g = engine::Color::Lerp(m_To, m_From, at(v.position.y - minY, h));
          break;
        case eDirectionType::BottomToTop:
          g = engine::Color::Lerp(m_From, m_To, at(v.position.y - minY, h));
          break;
        case eDirectionType::LeftToRight:
          g = engine::Color::Lerp(m_From, m_To, at(v.position.x - minX, w));
          break;
        case eDirectionType::RightToLeft:
          g = engine::Color::Lerp(m_To, m_From, at(v.position.x - minX, w));
          break;
      }
    }
    // The gradient tints the vertex colour rather than replacing it: white vertices show it as it
    // is, black ones stay black.
    KeepAlpha(v, g * v.color.ToColor());
  }
}

void cGradient::Reflesh() { Refresh(m_Graphic, *this); }

// ---- Colour blend ----
void cColorBlend::ModifyMesh(engine::VertexList& vh) {
  if (!IsActiveAndEnabled()) return;
  ThroughTriangleList(vh, [this](std::vector<engine::UIVertex>& list) { ModifyVertices(list); });
}

void cColorBlend::ModifyVertices(std::vector<engine::UIVertex>& list) {
  if (list.empty() || !IsActiveAndEnabled()) return;
  const engine::Color k = m_Color;
  auto each = [](engine::Color v, engine::Color k, auto f) {
    return engine::Color{f(v.r, k.r), f(v.g, k.g), f(v.b, k.b), f(v.a, k.a)};
  };
  for (auto& vertex : list) {
    const engine::Color v = vertex.color.ToColor();
    engine::Color r;
    switch (m_BlendOption) {
      case eBlendOption::Copy:
        r = k;
        break;
      case eBlendOption::Additive:
        // Sums and differences can leave the range 0 to 1; KeepAlpha clamps them, so 0.7 + 0.6
        // ends as 1 and 0.2 - 0.5 as 0.
        r = v + k;
        break;
      case eBlendOption::Multiply:
        r = v * k;
        break;
      case eBlendOption::Subtract:
        r = v - k;
        break;
      case eBlendOption::Screen:
        r = each(v, k, [](float a, float b) { return 1 - (1 - a) * (1 - b); });
        break;
      case eBlendOption::Min:
        r = each(v, k, [](float a, float b) { return std::min(a, b); });
        break;
      case eBlendOption::Max:
        r = each(v, k, [](float a, float b) { return std::max(a, b); });
        break;
      case eBlendOption::Difference:
        r = each(v, k, [](float a, float b) { return std::fabs(a - b); });
        break;
      case eBlendOption::Exclusion:
        // Equals a + b - 2ab for inputs from 0 to 1: 1 and 1 give 0, 1 and 0 give 1, and 0.5 gives
        // 0.5 with any other value.
        r = each(v, k, [](float a, float b) { return std::fabs(2 * (0.5f - a) * (0.5f - b) - 0.5f); });
        break;
      default:
        r = v;
        break;
    }
    KeepAlpha(vertex, r);
  }
}

void cColorBlend::Reflesh() { Refresh(m_Graphic, *this); }
