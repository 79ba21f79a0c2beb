#pragma once
// Display and lookup texts ("labels") of enum members, kept in one static table per enum beside the
// enum's owner:
//
//   template <> struct Library::Common::EnumLabels<cAudioManager::eBgmGroup> {
//     static constexpr Library::Common::EnumLabel<cAudioManager::eBgmGroup> table[] = {
//         {cAudioManager::eBgmGroup::Main, "MainMusic"}, {cAudioManager::eBgmGroup::Sub, "SubMusic"}};
//   };
//
// The table lists members in declaration order, one entry per member that has a label.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Library::Common {

template <class E>
struct EnumLabel {
  E value;
  std::string_view label;
};

// Specialise with `static constexpr EnumLabel<E> table[]`.
template <class E>
struct EnumLabels;

template <class E>
concept HasEnumLabels = std::is_enum_v<E> && requires { EnumLabels<E>::table; };

class LabeledEnumAttribute {
 public:
  explicit LabeledEnumAttribute(std::string label) : m_sLabel(std::move(label)) {}
  std::string m_sLabel;

  // The label of the member with that value (the first declared one when several share it).
  // Throws std::invalid_argument when no member with a label has the value.
  template <class TEnum>
  static std::string GetLabel(TEnum value) {
    static_assert(std::is_enum_v<TEnum>, "TEnum is not enum.");
    static_assert(HasEnumLabels<TEnum>, "this enum has no label table");
    for (const auto& entry : EnumLabels<TEnum>::table)
      if (entry.value == value) return std::string(entry.label);
    throw std::invalid_argument("no label for the value " + std::to_string(static_cast<long long>(
                                                                static_cast<std::underlying_type_t<TEnum>>(value))));
  }

  // The first member, in ascending order of values, whose label equals the text exactly. Throws
  // std::invalid_argument "name is not found.[text]" when none has it.
  template <class TEnum>
  static TEnum GetEnum(std::string_view label) {
    static_assert(std::is_enum_v<TEnum>, "TEnum is not enum.");
    static_assert(HasEnumLabels<TEnum>, "this enum has no label table");
    using U = std::underlying_type_t<TEnum>;
    const EnumLabel<TEnum>* best = nullptr;
    for (const auto& entry : EnumLabels<TEnum>::table)
      if (entry.label == label && (!best || static_cast<U>(entry.value) < static_cast<U>(best->value))) best = &entry;
    if (!best) throw std::invalid_argument("name is not found.[" + std::string(label) + "]");
    return best->value;
  }
};

struct cEnumEx {
  template <class TEnum>
  static std::string lbl(TEnum value) {
    return LabeledEnumAttribute::GetLabel<TEnum>(value);
  }
};

}  // namespace Library::Common
