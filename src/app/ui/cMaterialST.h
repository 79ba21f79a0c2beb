#pragma once
// Offset and scale of a material's main texture, kept in its colour property "_MainTex_ST" as
// (scale x, scale y, offset x, offset y); a material without it has scale (1, 1) and offset (0, 0).
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace Library::UI {

struct cMaterialST {
  static constexpr std::string_view PROPERTY = "_MainTex_ST";
  static engine::Vector2 Offset(const engine::Material& m) {
    if (!m.HasProperty(PROPERTY)) return {0, 0};
    const engine::Color st = m.GetColor(PROPERTY);
    return {st.b, st.a};
  }
  static engine::Vector2 Scale(const engine::Material& m) {
    if (!m.HasProperty(PROPERTY)) return {1, 1};
    const engine::Color st = m.GetColor(PROPERTY);
    return {st.r, st.g};
  }
  static void SetOffset(engine::Material& m, engine::Vector2 offset) {
    const engine::Vector2 s = Scale(m);
    m.SetColor(PROPERTY, {s.x, s.y, offset.x, offset.y});
  }
  static void SetScale(engine::Material& m, engine::Vector2 scale) {
    const engine::Vector2 o = Offset(m);
    m.SetColor(PROPERTY, {scale.x, scale.y, o.x, o.y});
  }
};

}  // namespace Library::UI
