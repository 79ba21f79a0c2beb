#pragma once
// An integer in a text label as Header + number + Footer, counted from the previous value to a new
// one by the value-animation package. The number is written with thousands separators, in plain
// digits or in Roman numerals (separators win). The text is rewritten at most once a frame and only
// after a change. A number label can drive the number labels below it.
#include <functional>
#include <string>
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "engine/anim/Ease.h"
#include "engine/ui/Text.h"

class cNumber : public cBehaviourEx {
  ZEFRA_OBJECT(cNumber)
  using OnComplete = std::function<void()>;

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
