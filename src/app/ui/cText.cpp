/*
 * Controls a text label and its outline and shadow effects from one set of base colours.
 * OnFirstFrame records them in m_BasicColor, and SetAlpha and MergeColor compute from that record,
 * so repeated calls do not compound. Until then MergeColor does nothing and SetAlpha only stores
 * its value, which OnFirstFrame replaces with m_AwakeAlpha. SetMessage is separate from the
 * colours and writes either to a number label or to the text.
 */
#include "app/ui/cText.h"

#include <cctype>
#include <charconv>

#include "app/ui/cNumber.h"
#include "engine/core/SceneObject.h"

ZEFRA_TYPE(cText, cBehaviourEx) {
  type.Field("m_AwakeAlpha", &cText::m_AwakeAlpha)
      .Field("m_Text", &cText::m_Text)
      .Operation("SetMessage", [](cText& t, std::string s) { t.SetMessage(s); })
      .Operation("EqualMessage", [](cText& t, std::string s) { return t.EqualMessage(s); })
      .Operation("Alpha", &cText::SetAlpha)
      .Operation("MergeColor", [](cText& t, engine::Color c) { t.MergeColor(c); });
}

engine::Ref<engine::Text> cText::Text() {
  if (!m_Text) m_Text = sceneObject().GetComponent<engine::Text>();
  return m_Text;
}

engine::Text& cText::TextOrAdd() {
  if (auto t = Text()) return *t;
  m_Text = sceneObject().AddComponent<engine::Text>();
  return *m_Text;
}

void cText::OnFirstFrame() {
  m_Gradient = sceneObject().GetComponents<cGradient>();
  m_Outline = sceneObject().GetComponents<cOutline>();
  m_Shadow = sceneObject().GetComponents<engine::Shadow>();
  // The order is fixed: text at 0, outlines from 1, shadows after the outlines. One outline and
  // two shadows give four entries, with the shadows at 2 and 3. SetAlpha and MergeColor rely on
  // the same indices.
  m_BasicColor.assign(1 + m_Outline.size() + m_Shadow.size(), engine::Color::White());
  if (auto t = Text()) m_BasicColor[0] = t->color;
  std::size_t i = 1;
  for (auto& o : m_Outline) m_BasicColor[i++] = o ? o->effectColor : engine::Color::White();
  for (auto& s : m_Shadow) m_BasicColor[i++] = s ? s->effectColor : engine::Color::White();
  SetAlpha(m_AwakeAlpha);
}

void cText::SetAlpha(float value) {
  m_Alpha = value;
  if (m_BasicColor.empty()) return;
  engine::Text& text = TextOrAdd();
  // Only alpha is replaced in the current colour, so a tint from MergeColor survives a fade. A
  // base alpha of 0.8 with a value of 0.5 gives 0.4.
  engine::Color c = text.color;
  c.a = m_BasicColor[0].a * m_Alpha;
  text.SetColor(c);
  // The effects are those collected with the base colours before the first frame: one added later
  // has no base colour and is left alone, and the others keep their places in m_BasicColor.
  const std::size_t n = m_Outline.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!m_Outline[i] || 1 + i >= m_BasicColor.size()) continue;
    engine::Color e = m_Outline[i]->effectColor;
    e.a = m_BasicColor[1 + i].a * m_Alpha;
    m_Outline[i]->SetEffectColor(e);
  }
  for (std::size_t j = 0; j < m_Shadow.size(); ++j) {
    if (!m_Shadow[j] || 1 + n + j >= m_BasicColor.size()) continue;
    engine::Color e = m_Shadow[j]->effectColor;
    e.a = m_BasicColor[1 + n + j].a * m_Alpha;
    m_Shadow[j]->SetEffectColor(e);
  }
}

void cText::MergeColor(engine::Color from) {
  if (m_BasicColor.empty()) return;
  // The product starts from the base colour, so it also overwrites the alpha set by an earlier
  // SetAlpha, while m_Alpha keeps its value.
  TextOrAdd().SetColor(m_BasicColor[0] * from);
  const std::size_t n = m_Outline.size();
  for (std::size_t i = 0; i < n; ++i)
    if (m_Outline[i] && 1 + i < m_BasicColor.size()) m_Outline[i]->SetEffectColor(m_BasicColor[1 + i] * from);
  for (std::size_t j = 0; j < m_Shadow.size(); ++j)
    if (m_Shadow[j] && 1 + n + j < m_BasicColor.size()) m_Shadow[j]->SetEffectColor(m_BasicColor[1 + n + j] * from);
}

void cText::SetMessage(const std::string& str) {
  if (auto number = sceneObject().GetComponent<cNumber>()) {
    // A whole 32-bit number, with an optional sign and white space around it.
    std::size_t b = 0, e = str.size();
    while (b < e && std::isspace(static_cast<unsigned char>(str[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(str[e - 1]))) --e;
    // std::from_chars accepts a minus but no plus, so a plus is skipped by hand. "+-5" keeps its
    // plus and is therefore rejected.
    if (b + 1 < e && str[b] == '+' && str[b + 1] != '-') ++b;
    int value = 0;
    auto [end, ec] = std::from_chars(str.data() + b, str.data() + e, value);
    // The parse must use up the whole trimmed range: "12a", an empty string and 2147483648 leave
    // the number label unchanged.
    if (ec == std::errc() && end == str.data() + e && b < e) number->SetValue(value);
    return;
  }
  if (auto t = Text())
    if (t->text != str) t->SetText(str);
}

bool cText::EqualMessage(const std::string& value) {
  auto t = Text();
  return t && t->text == value;
}
