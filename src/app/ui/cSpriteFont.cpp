/*
 * Draws a string as a row of child image objects and rebuilds the whole row on every SetText call.
 * cSpriteFont places one template copy per UTF-16 unit and passes the copy's cSpriteChar an atlas
 * name, a sprite suffix and a colour; cSpriteChar finds the sprite by name and shows or hides its
 * image. The atlas name, colour and alignment are read only while SetText runs, so a change to
 * them shows with the next SetText.
 */
#include "app/ui/cSpriteFont.h"

#include <vector>

#include "app/frame/Debug.h"
#include "app/frame/SceneObjectExt.h"
#include "app/frame/cExtensions.h"
#include "base/Utf.h"
#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"

ZEFRA_TYPE(cSpriteFont, engine::Behaviour) {
  type.Field("FONT_SIZE", &cSpriteFont::FONT_SIZE)
      .Field("m_AtlsName", &cSpriteFont::m_AtlsName)
      .Field("m_Type", &cSpriteFont::m_Type)
      .Field("m_Color", &cSpriteFont::m_Color)
      .Field("my_pos", &cSpriteFont::my_pos)
      .Operation("SetAtlsName", &cSpriteFont::SetAtlsName)
      .Operation("SetColor", &cSpriteFont::SetColor)
      .Operation("SetText", [](cSpriteFont& f, std::string text) { f.SetText(text); });
}
ZEFRA_TYPE(cSpriteChar, engine::Behaviour) {}

void cSpriteFont::SetText(const std::string& text) {
  std::vector<engine::Ref<engine::SceneObject>> old;
  // The children are gathered first and destroyed in a second loop, so that destruction cannot
  // disturb the child list while it is walked.
  for (auto* child : transform().Children()) old.emplace_back(&child->sceneObject());
  for (auto& o : old) engine::Object::DestroyNow(o);

  engine::Transform& t = transform();
  // A non-zero anchor is put back before the row is aligned, so the shift made at the end of the
  // previous call does not add up.
  if (my_pos != engine::Vector3{})
    t.SetLocalPosition(my_pos);
  else
    my_pos = t.LocalPosition();

  auto glyph = engine::Resources::Load<engine::Template>(TEMPLATE_PATH);
  if (!glyph) {
    Debug::LogWarning(std::string("[WARNING] cSpriteFont => ") + std::string(TEMPLATE_PATH) + " is missing", this);
    return;
  }
  const engine::Ref<engine::SceneObject> self(&sceneObject());
  // One place per UTF-16 unit, as the text's length counts them: a character outside ASCII takes
  // one empty place (two above U+FFFF), not one per byte.
  const std::u16string units = base::Utf8ToUtf16(text);
  for (std::size_t i = 0; i < units.size(); ++i) {
    auto copy = engine::SceneObject::Instantiate(*glyph);
    if (!copy) continue;
    cExtensions::SafeSetParent(copy, self);
    copy->transform().SetLocalPosition({static_cast<float>(i) * FONT_SIZE, 0, 0});
    copy->transform().SetLocalScale({1, 1, 1});
    cExtensions::SetSizeDelta(copy, engine::Vector2{FONT_SIZE, FONT_SIZE});
    auto ch = copy->GetComponent<cSpriteChar>();
    if (!ch) ch = copy->AddComponent<cSpriteChar>();
    const char16_t c = units[i];
    if (c == u'-' || c == u'+') {
      ch->SetChar(m_AtlsName, std::string(1, static_cast<char>(c)), m_Color);
    } else {
      // The position in _decode is the digit's value, so '7' gives 7. The range check must come
      // before the cast: U+0135 cut to one byte is 0x35 and would be drawn as 5.
      const auto at = c < 0x80 ? _decode.find(static_cast<char>(c)) : std::string::npos;
      ch->SetChar(m_AtlsName, at == std::string::npos ? -1 : static_cast<int>(at), m_Color);
    }
  }
  // k counts the steps from the first character to the last. With "1234" at size 16, k is 3: right
  // alignment moves the row 48 to the left, centring moves it 24.
  const float k = static_cast<float>(units.size()) - 1;
  const engine::Ref<engine::Transform> tr(&t);
  if (m_Type == eType::eRight)
    TransformExt::SetLocalPositionX(tr, my_pos.x - k * FONT_SIZE);
  else if (m_Type == eType::eCenter)
    TransformExt::SetLocalPositionX(tr, my_pos.x - k * FONT_SIZE * 0.5f);
}

void cSpriteChar::SetChar(const std::string& atls_name, const std::string& idx, engine::Color color) {
  auto image = sceneObject().GetComponent<engine::Image>();
  if (!image) return;
  const std::string name = atls_name + "_" + idx;
  std::shared_ptr<engine::Sprite> found;
  for (auto& s : engine::Resources::LoadAll<engine::Sprite>("Texture/UI/atlas/" + atls_name))
    if (s && s->name == name) {
      found = s;
      break;
    }
  image->SetSprite(found);
  image->SetColor(color);
  // A character without a sprite keeps its place but draws nothing (not a plain box).
  image->SetEnabled(found != nullptr);
}
