#pragma once
// Mesh effects of the interface: cOutline draws the graphic m_Quality times around a circle in the
// effect colour beneath itself; cGradient tints it with two colours across its bounds; cColorBlend
// blends every vertex colour with one colour. Each works on the graphic's vertices expanded to a
// plain triangle list, and writes that list back. A zero-sized gradient takes its first colour.
#include <vector>

#include "engine/ui/Effects.h"
#include "engine/ui/Graphic.h"

class cOutline : public engine::Outline {
  ZEFRA_OBJECT(cOutline)
  static constexpr int QUALITY_MIN = 4;
  int m_Quality = 8;
  engine::Ref<engine::Graphic> m_Graphic;

  void ModifyMesh(engine::VertexList& vh) override;
  void ModifyVertices(std::vector<engine::UIVertex>& list);
  // Appends a copy of vertices [start, end) unchanged, then moves the originals by (x, y) and
  // paints them `color` (alpha included).
  static void ApplyShadowCustom(std::vector<engine::UIVertex>& verts, engine::Color32 color, int start, int end,
                                float x, float y);
  void Reflesh();
  // After the settings were edited: the quality is kept at QUALITY_MIN or more.
  void OnValidate();
};

class cGradient : public engine::MeshEffect {
  ZEFRA_OBJECT(cGradient)
  enum class eDirectionType { TopToBottom = 0, BottomToTop = 1, LeftToRight = 2, RightToLeft = 3 };
  engine::Color m_From = engine::Color::White();
  engine::Color m_To{0.5f, 0.5f, 0.5f, 1};
  eDirectionType m_Direction = eDirectionType::TopToBottom;
  engine::Ref<engine::Graphic> m_Graphic;

  void SetFrom(engine::Color c) { m_From = c; }
  void SetTo(engine::Color c) { m_To = c; }
  void SetDirection(eDirectionType d) { m_Direction = d; }
  void ModifyMesh(engine::VertexList& vh) override;
  void ModifyVertices(std::vector<engine::UIVertex>& list);
  void Reflesh();
};

class cColorBlend : public engine::MeshEffect {
  ZEFRA_OBJECT(cColorBlend)
  enum class eBlendOption { Copy = 0, Additive, Multiply, Subtract, Screen, Min, Max, Difference, Exclusion };
  eBlendOption m_BlendOption = eBlendOption::Copy;
  engine::Color m_Color = engine::Color::White();
  engine::Ref<engine::Graphic> m_Graphic;

  void SetBlendColor(engine::Color c) { m_Color = c; }
  void SetBlendOption(eBlendOption o) { m_BlendOption = o; }
  void ModifyMesh(engine::VertexList& vh) override;
  void ModifyVertices(std::vector<engine::UIVertex>& list);
  void Reflesh();
};

template <>
struct engine::EnumNames<cGradient::eDirectionType> {
  static constexpr EnumName list[] = {{"TopToBottom", 0}, {"BottomToTop", 1}, {"LeftToRight", 2}, {"RightToLeft", 3}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct engine::EnumNames<cColorBlend::eBlendOption> {
  static constexpr EnumName list[] = {{"Copy", 0}, {"Additive", 1}, {"Multiply", 2},   {"Subtract", 3}, {"Screen", 4},
                                      {"Min", 5},  {"Max", 6},      {"Difference", 7}, {"Exclusion", 8}};
  static constexpr std::span<const EnumName> names{list};
};
