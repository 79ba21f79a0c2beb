#include "base/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/Text.h"

namespace base {
namespace {

// Inserts "," between groups of three in the integer digits of `digits` (sign and fraction kept).
std::string Group(std::string digits) {
  const std::size_t start = !digits.empty() && digits[0] == '-' ? 1 : 0;
  std::size_t end = digits.find('.');
  if (end == std::string::npos) end = digits.size();
  for (std::size_t i = end; i > start + 3; i -= 3) digits.insert(i - 3, 1, ',');
  return digits;
}

template <class F>
std::string Shortest(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string sci(buffer, r.ptr);
  const auto e = sci.find('e');
  const int exponent = std::atoi(sci.c_str() + e + 1);
  if (value == 0 || (exponent >= -5 && exponent < 15)) {
    r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string fixed(buffer, r.ptr);
    return fixed == "-0" ? "-0" : fixed;
  }
  // d.dddE+XX with at least two exponent digits.
  std::string mantissa = sci.substr(0, e);
  std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < 2) digits.insert(0, "0");
  return mantissa + (exponent < 0 ? "E-" : "E+") + digits;
}

}  // namespace

std::string FormatGrouped(std::int64_t value) { return Group(std::to_string(value)); }

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return Shortest(value);
  if (decimals < 0) decimals = 0;
  if (decimals > 20) decimals = 20;
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string out(buffer, r.ptr);
  // A negative value that rounds to zero shows no sign.
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string FormatGrouped(double value, int decimals) {
  if (!std::isfinite(value)) return Shortest(value);
  return Group(FormatFixed(value, decimals));
}

std::string FormatPadded(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  const bool negative = value < 0;
  const std::size_t have = digits.size() - (negative ? 1 : 0);
  if (width > 0 && have < static_cast<std::size_t>(width))
    digits.insert(negative ? 1 : 0, static_cast<std::size_t>(width) - have, '0');
  return digits;
}

std::string FormatShortest(double value) { return Shortest(value); }
std::string FormatShortest(float value) { return Shortest(value); }

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
std::optional<T> ParseInteger(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-') return std::nullopt;
  }
  if (text.empty() || text[0] == '+') return std::nullopt;
  T value{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

template std::optional<signed char> ParseInteger<signed char>(std::string_view);
template std::optional<unsigned char> ParseInteger<unsigned char>(std::string_view);
template std::optional<short> ParseInteger<short>(std::string_view);
template std::optional<unsigned short> ParseInteger<unsigned short>(std::string_view);
template std::optional<int> ParseInteger<int>(std::string_view);
template std::optional<unsigned> ParseInteger<unsigned>(std::string_view);
template std::optional<long> ParseInteger<long>(std::string_view);
template std::optional<unsigned long> ParseInteger<unsigned long>(std::string_view);
template std::optional<long long> ParseInteger<long long>(std::string_view);
template std::optional<unsigned long long> ParseInteger<unsigned long long>(std::string_view);
template std::optional<char> ParseInteger<char>(std::string_view);

namespace {
template <class F>
std::optional<F> ParseFloating(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-') return std::nullopt;
  }
  if (text.empty() || text[0] == '+') return std::nullopt;
  // Digits, fraction and exponent only: no "inf", "nan" or hexadecimal forms.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) return std::nullopt;
  F value{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}
}  // namespace

std::optional<double> ParseDouble(std::string_view text) { return ParseFloating<double>(text); }
std::optional<float> ParseFloat(std::string_view text) { return ParseFloating<float>(text); }

}  // namespace base
