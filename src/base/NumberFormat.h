#pragma once
// Number texts as the app shows them, independent of the machine's locale: "." for decimals and ","
// between groups of three digits. Parsing is strict and never throws: nullopt for anything that is
// not wholly a number of the target type, including values out of its range.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {

// 1234567 -> "1,234,567"; -1234 -> "-1,234".
std::string FormatGrouped(std::int64_t value);
// With group separators and exactly `decimals` decimals, rounded: (1234.5678, 3) -> "1,234.568".
std::string FormatGrouped(double value, int decimals);
// Exactly `decimals` decimals, no separators: (2.5, 3) -> "2.500".
std::string FormatFixed(double value, int decimals);
// At least `width` digits, zero-padded after the sign: (7, 2) -> "07", (-5, 3) -> "-005".
std::string FormatPadded(std::int64_t value, int width);
// The shortest text that reads back as the same value: 0.1 -> "0.1", 2 -> "2", 1e20 -> "1E+20".
// Exponent form when the decimal exponent is below -5 or at least 15.
std::string FormatShortest(double value);
std::string FormatShortest(float value);

// Surrounding blanks (space, tab, CR, LF) are allowed; a sign, then digits (and for floating point an
// optional fraction and exponent); nothing else.
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
std::optional<T> ParseInteger(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

}  // namespace base
