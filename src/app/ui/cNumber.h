#pragma once
// An integer in a text label as Header + number + Footer, counted from the previous value to a new
// one by the value-animation package. The number is written with thousands separators, in plain
// digits or in Roman numerals (separators win). The text is rewritten at most once a frame and only
// after a change. A number label can drive the number labels below it.
#include <functional>
#include <string>
#include <vector>

#include "app/frame/LabeledEnumAttribute.h"
#include "app/frame/cBehaviourEx.h"
#include "engine/anim/Ease.h"
#include "engine/ui/Text.h"

class cNumber : public cBehaviourEx {
  ZEFRA_OBJECT(cNumber)
  using OnComplete = std::function<void()>;
  // Rich-text tags stripped from header and footer; each label is a regular expression.
  enum class eRichType { ColorBegin, SizeBegin, ItalicBegin, BoldBegin, ColorEnd, SizeEnd, ItalicEnd, BoldEnd };
  // Roman numerals by value, largest first; LimitOver is the bound above which nothing is written.
  enum class eRomanType {
    LimitOver = 4000,
    Thousand = 1000,
    NineHundred = 900,
    FiveHundred = 500,
    FourHundred = 400,
    OneHundred = 100,
    Ninety = 90,
    Fifty = 50,
    Forty = 40,
    Ten = 10,
    Nine = 9,
    Five = 5,
    Four = 4,
    One = 1
  };

  std::string Header;
  std::string Footer;
  float Time = 0;  // seconds of a count; 0 or less shows the value at once
  engine::EaseType EaseType = engine::EaseType::InQuad;
  OnComplete __CompleteCallback;
  int m_nFrom = 0;  // shown on creation; then the last target, where the next count starts
  engine::Ref<engine::Text> m_pLabel;
  int m_nNow = 0;
  std::vector<engine::Ref<cNumber>> m_pChildren;
  bool m_bChanged = false;
  bool IncludeChildren = false;
  bool AffectedRichCode = false;  // true keeps rich-text tags in header and footer
  bool m_RomanNumeral = false;
  bool __IsComma = false;
  bool IsInit = false;
  int InitValue = 0;

  engine::Ref<engine::Text> Label();
  void Set__Header(std::string h) {
    Header = std::move(h);
    CheckRichCode();
  }
  void Set__Footer(std::string f) {
    Footer = std::move(f);
    CheckRichCode();
  }
  int Data() const { return m_nNow; }
  void SetUseRomanNumeral(bool on) { m_RomanNumeral = on; }

  void SetValue(int value, int from, float time, engine::EaseType type);
  void SetValue(int value) { SetValue(value, m_nFrom, Time, EaseType); }
  void SetValue(int value, int from) { SetValue(value, from, Time, EaseType); }
  void SetValue(int value, engine::EaseType type) { SetValue(value, m_nFrom, Time, type); }
  void SetValue(int value, int from, engine::EaseType type) { SetValue(value, from, Time, type); }
  void SetValue(int value, float speed, engine::EaseType type) { SetValue(value, m_nFrom, speed, type); }
  void SetValue(int value, int from, float speed) { SetValue(value, from, speed, EaseType); }
  void SetValue(int value, float speed) { SetValue(value, m_nFrom, speed, EaseType); }
  static void Create(engine::Ref<cNumber>& number, int value);

  std::string ConvertRomanNumeral(int data) const;
  // The whole text for a value: header, digits, footer.
  std::string TextOf(int value) const;
  void CheckRichCode();
  void InitChild();
  void Value_OnUpdate(float value);
  void Complete();

  // "1,234,567" and "-1,234".
  static std::string WithSeparators(long long value);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
};

template <>
struct Library::Common::EnumLabels<cNumber::eRichType> {
  using E = cNumber::eRichType;
  static constexpr EnumLabel<E> table[] = {
      {E::ColorBegin, "<color=.*?>"}, {E::SizeBegin, "<size=.*?>"}, {E::ItalicBegin, "<i>"}, {E::BoldBegin, "<b>"},
      {E::ColorEnd, "</color>"},      {E::SizeEnd, "</size>"},      {E::ItalicEnd, "</i>"},  {E::BoldEnd, "</b>"}};
};

template <>
struct Library::Common::EnumLabels<cNumber::eRomanType> {
  using E = cNumber::eRomanType;
  static constexpr EnumLabel<E> table[] = {
      {E::LimitOver, ""},   {E::Thousand, "M"}, {E::NineHundred, "CM"}, {E::FiveHundred, "D"}, {E::FourHundred, "CD"},
      {E::OneHundred, "C"}, {E::Ninety, "XC"},  {E::Fifty, "L"},        {E::Forty, "XL"},      {E::Ten, "X"},
      {E::Nine, "IX"},      {E::Five, "V"},     {E::Four, "IV"},        {E::One, "I"}};
};
