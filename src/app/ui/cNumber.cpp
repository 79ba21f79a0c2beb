/*
 * Counts a label's integer from one value to another and writes it as text. SetValue either takes
 * the new value at once or starts a tween that calls back by name into Value_OnUpdate and
 * Complete. These raise m_bChanged, and OnFrame then turns m_nNow into text. With IncludeChildren
 * on, SetValue passes the same count, header and footer to the labels collected by InitChild.
 */
#include "app/ui/cNumber.h"

#include <cmath>
#include <regex>

#include "engine/anim/Tween.h"
#include "engine/core/SceneObject.h"

ZEFRA_TYPE(cNumber, cBehaviourEx) {
  type.Field("Header", &cNumber::Header)
      .Field("Footer", &cNumber::Footer)
      .Field("Time", &cNumber::Time)
      .Field("EaseType", &cNumber::EaseType)
      .Field("m_nFrom", &cNumber::m_nFrom)
      .Field("m_pLabel", &cNumber::m_pLabel)
      .Field("IncludeChildren", &cNumber::IncludeChildren)
      .Field("AffectedRichCode", &cNumber::AffectedRichCode)
      .Field("m_RomanNumeral", &cNumber::m_RomanNumeral)
      .Field("__IsComma", &cNumber::__IsComma)
      .Field("InitValue", &cNumber::InitValue)
      .Operation("SetValue", [](cNumber& n, int v) { n.SetValue(v); })
      .Operation("__Header", &cNumber::Set__Header)
      .Operation("__Footer", &cNumber::Set__Footer)
      .Operation("UseRomanNumeral", &cNumber::SetUseRomanNumeral)
      .Operation("Data", &cNumber::Data)
      .Operation("CheckRichCode", &cNumber::CheckRichCode)
      .Operation("InitChild", &cNumber::InitChild)
      .Operation("Value_OnUpdate", &cNumber::Value_OnUpdate)
      .Operation("Complete", &cNumber::Complete);
}

engine::Ref<engine::Text> cNumber::Label() {
  if (!m_pLabel) m_pLabel = sceneObject().GetComponent<engine::Text>();
  return m_pLabel;
}

std::string cNumber::WithSeparators(long long value) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the smallest long long from overflowing.
  unsigned long long magnitude =
      negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: for 1234567 at i = 1 (6 left)
    // and i = 4 (3 left), giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string cNumber::ConvertRomanNumeral(int data) const {
  if (!m_RomanNumeral) return std::to_string(data);
  using Roman = Library::Common::EnumLabels<eRomanType>;
  // 4000 itself still passes and gives MMMM; 4001 gives an empty string, as do zero and negative
  // numbers, which no numeral fits into.
  if (data > static_cast<int>(eRomanType::LimitOver)) return "";
  std::string out;
  // The greedy subtraction relies on the table running from largest to smallest: 1994 gives M (994
  // left), CM (94), XC (4), IV (0).
  for (const auto& [numeral, label] : Roman::table) {
    if (numeral == eRomanType::LimitOver) continue;  // a bound, not a numeral
    const int value = static_cast<int>(numeral);
    while (data >= value) {
      out += label;
      data -= value;
    }
  }
  return out;
}

std::string cNumber::TextOf(int value) const {
  return Header + (__IsComma ? WithSeparators(value) : ConvertRomanNumeral(value)) + Footer;
}

void cNumber::CheckRichCode() {
  if (AffectedRichCode) return;
  // The expressions are compiled once, on the first call that gets here, and shared by all
  // instances.
  static const std::vector<std::regex> patterns = [] {
    std::vector<std::regex> out;
    for (const auto& [kind, label] : Library::Common::EnumLabels<eRichType>::table)
      out.emplace_back(std::string(label));
    return out;
  }();
  for (const auto& p : patterns) {
    Header = std::regex_replace(Header, p, "");
    Footer = std::regex_replace(Footer, p, "");
  }
}

void cNumber::OnCreate() {
  if (auto label = Label())
    label->SetText(Header + (__IsComma ? WithSeparators(m_nFrom) : std::to_string(m_nFrom)) + Footer);
}

void cNumber::OnFirstFrame() {
  InitChild();
  IsInit = true;
}

void cNumber::OnFrame() {
  if (!m_bChanged) return;
  auto label = Label();
  // Without a label m_bChanged stays set, so the text is tried again next frame.
  if (!label) return;
  std::string text = TextOf(m_nNow);
  if (label->text != text) label->SetText(std::move(text));
  m_bChanged = false;
}

void cNumber::InitChild() {
  if (!m_pChildren.empty()) return;
  // The list has to be filled before SetValue runs: with IncludeChildren on, SetValue calls
  // InitChild again, and the filled list is what makes that call return.
  m_pChildren = sceneObject().GetComponentsInChildren<cNumber>(true);
  SetValue(InitValue, m_nFrom, Time, EaseType);
  for (auto& child : m_pChildren)
    if (child) child->InitValue = InitValue;
}

void cNumber::SetValue(int value, int from, float time, engine::EaseType type) {
  if (time <= 0) {
    m_nNow = value;
  } else {
    // An earlier count would go on writing m_nNow beside the new one.
    engine::Tweens::Stop(sceneObject());
    engine::Tweens::ValueTo(sceneObject(), engine::TweenParams{{"from", engine::Value(from)},
                                                               {"to", engine::Value(value)},
                                                               {"time", engine::Value(time)},
                                                               {"oncomplete", engine::Value("Complete")},
                                                               {"onupdate", engine::Value("Value_OnUpdate")},
                                                               {"easetype", type}});
  }
  // The target is stored at once, not when the count ends: SetValue(50) followed mid-count by
  // SetValue(80) counts from 50 to 80, whatever the label shows.
  m_nFrom = value;
  if (IncludeChildren) {
    InitChild();
    const auto children = m_pChildren;
    for (auto& child : children) {
      if (!child || child.get() == this) continue;
      child->__IsComma = __IsComma;
      child->Header = Header;
      child->CheckRichCode();
      child->Footer = Footer;
      child->CheckRichCode();
      child->SetValue(value, from, time, type);
    }
  }
  m_bChanged = true;
}

void cNumber::Create(engine::Ref<cNumber>& number, int value) {
  if (!number) return;
  // InitValue comes first because SetValue may reach InitChild, which starts a count to InitValue.
  number->InitValue = value;
  number->SetValue(value, number->m_nFrom, number->Time, number->EaseType);
}

void cNumber::Value_OnUpdate(float value) {
  // Cuts toward zero: 7.9 shows 7 and -7.9 shows -7.
  m_nNow = static_cast<int>(std::trunc(value));
  m_bChanged = true;
}

void cNumber::Complete() {
  if (__CompleteCallback) __CompleteCallback();
  m_bChanged = true;
}
