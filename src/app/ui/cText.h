#pragma once
// Sits beside a text label: sets its content from any primitive value, compares it, and fades or
// tints the text together with its outline and shadow effects. With a number label on the same
// object, a text that reads as a whole number goes to the number label, which counts to it.
#include <fmt/format.h>

#include <string>
#include <type_traits>
#include <vector>

#include "app/frame/cBehaviourEx.h"
#include "app/ui/cMeshEffects.h"
#include "engine/ui/Text.h"

class cText : public cBehaviourEx {
  ZEFRA_OBJECT(cText)
  float m_AwakeAlpha = 1;
  engine::Ref<engine::Text> m_Text;
  std::vector<engine::Ref<cGradient>> m_Gradient;
  std::vector<engine::Ref<cOutline>> m_Outline;
  std::vector<engine::Ref<engine::Shadow>> m_Shadow;  // every shadow-kind effect, cOutline included
  std::vector<engine::Color> m_BasicColor;            // empty until the first frame
  float m_Alpha = 1;

  engine::Ref<engine::Text> Data() const { return m_Text; }
  engine::Ref<engine::Text> Text();
  float Alpha() const { return m_Alpha; }
  void SetAlpha(float value);

  void SetMessage(const std::string& str);
  void SetMessage(const char* str) { SetMessage(std::string(str)); }
  template <class T>
    requires std::is_arithmetic_v<T>
  void SetMessage(T value) {
    SetMessage(TextForm(value));
  }
  bool EqualMessage(const std::string& value);
  bool EqualMessage(const char* value) { return EqualMessage(std::string(value)); }
  template <class T>
    requires std::is_arithmetic_v<T>
  bool EqualMessage(T value) {
    return EqualMessage(TextForm(value));
  }
  void MergeColor(engine::Color from);
  void MergeColor(float value, bool with_alpha) { MergeColor({value, value, value, with_alpha ? value : 1.0f}); }

  // Default text forms: "True"/"False", a char as itself, numbers in their shortest form.
  template <class T>
  static std::string TextForm(T value) {
    if constexpr (std::is_same_v<T, bool>)
      return value ? "True" : "False";
    else if constexpr (std::is_same_v<T, char>)
      return std::string(1, value);
    else
      return fmt::format("{}", value);
  }

 protected:
  void OnFirstFrame() override;

 private:
  engine::Text& TextOrAdd();
};
