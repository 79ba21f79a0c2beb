#pragma once
// A short string of digits and signs drawn as a row of images, one child object a character, each
// showing a sprite of the atlas "Texture/UI/atlas/" + atlas name. Sprites are named atlas name +
// "_" + the digit (0..9), or + "-" / "+". A character without a sprite keeps its place, empty.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Image.h"

class cSpriteFont : public engine::Behaviour {
  ZEFRA_OBJECT(cSpriteFont)
  enum class eType { eLeft = 0, eCenter = 1, eRight = 2 };
  static inline std::string _decode = "0123456789";
  static constexpr std::string_view TEMPLATE_PATH = "Template/UI/SpriteChar";

  float FONT_SIZE = 16;  // canvas units: a character's width and height, and the pitch
  std::string m_AtlsName;
  eType m_Type = eType::eLeft;
  engine::Color m_Color = engine::Color::White();
  engine::Vector3 my_pos;  // the anchor (local position); zero means not taken yet

  void SetAtlsName(std::string name) { m_AtlsName = std::move(name); }
  void SetColor(engine::Color color) { m_Color = color; }
  // Rebuilds the row: old characters removed, one copy of the character template each, aligned
  // on the anchor.
  void SetText(const std::string& text);
};

class cSpriteChar : public engine::Behaviour {
  ZEFRA_OBJECT(cSpriteChar)
  void SetChar(const std::string& atls_name, int idx, engine::Color color) {
    SetChar(atls_name, std::to_string(idx), color);
  }
  // The image shows the atlas sprite atls_name + "_" + idx, or nothing when there is none.
  void SetChar(const std::string& atls_name, const std::string& idx, engine::Color color);
};

template <>
struct engine::EnumNames<cSpriteFont::eType> {
  static constexpr EnumName list[] = {{"eLeft", 0}, {"eCenter", 1}, {"eRight", 2}};
  static constexpr std::span<const EnumName> names{list};
};
