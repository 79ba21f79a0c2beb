/*
 * Splits dotted version texts into parts and compares them by three separate rules. The weighted
 * rule folds the parts into one number with ShiftAdd, the second compares int parts in turn, and
 * the strict one first demands that both texts consist wholly of digits. They can disagree on the
 * same pair of texts, so they are not interchangeable.
 */
#include "base/DottedVersion.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/NumberFormat.h"

namespace base {
namespace {

// Saturating a * 100 + b.
std::int64_t ShiftAdd(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  std::int64_t shifted = 0;
  // Once a prefix has saturated, further parts leave it at the limit.
  if (__builtin_mul_overflow(a, std::int64_t{100}, &shifted)) return a > 0 ? hi : lo;
  std::int64_t sum = 0;
  if (__builtin_add_overflow(shifted, b, &sum)) return b > 0 ? hi : lo;
  return sum;
}

}  // namespace

// The parts are views into the caller's text, which must outlive them. A dot at the end gives a
// last empty part: "1." has two parts.
std::vector<std::string_view> SplitVersion(std::string_view version) {
  std::vector<std::string_view> parts;
  if (version.empty()) return parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = version.find('.', start);
    parts.push_back(version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

int VersionPartOrZero(std::string_view part) { return ParseInteger<int>(part).value_or(0); }

std::int64_t VersionWeight(const std::vector<std::string_view>& parts, std::size_t n) {
  std::int64_t value = 0;
  // For 1.2.10 the value runs 1, 102, 10210; for 1.3.0 it ends at 10300.
  for (std::size_t i = 0; i < n && i < parts.size(); ++i) value = ShiftAdd(value, VersionPartOrZero(parts[i]));
  return value;
}

bool IsNewerByWeight(std::string_view earlier, std::string_view later) {
  const auto a = SplitVersion(earlier), b = SplitVersion(later);
  const std::size_t n = std::min(a.size(), b.size());
  // Both weights use the same n; otherwise the longer text would be multiplied by 100 more often.
  return n > 0 && VersionWeight(b, n) > VersionWeight(a, n);
}

int CompareVersionParts(std::string_view base, std::string_view checked) {
  const auto a = SplitVersion(base), b = SplitVersion(checked);
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = VersionPartOrZero(a[i]), y = VersionPartOrZero(b[i]);
    // The sign speaks for `checked`, the second argument, unlike the usual compare functions.
    if (x < y) return 1;
    if (x > y) return -1;
  }
  return 0;
}

bool IsNewerStrict(std::string_view local, std::string_view server) {
  // Checks parts beyond the compared ones too: "1.2.x" against "1.3" gives false, although the
  // second part would have decided.
  const auto whole = [](std::string_view version) -> std::optional<std::vector<std::int64_t>> {
    std::vector<std::int64_t> values;
    for (std::string_view part : SplitVersion(version)) {
      // Digits only: no blanks, signs or empty parts.
      if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
      auto value = ParseInteger<std::int64_t>(part);
      if (!value) return std::nullopt;
      values.push_back(*value);
    }
    return values;
  };
  const auto mine = whole(local), theirs = whole(server);
  if (!mine || !theirs) return false;
  const std::size_t n = std::min(mine->size(), theirs->size());
  for (std::size_t i = 0; i < n; ++i)
    if ((*mine)[i] != (*theirs)[i]) return (*theirs)[i] > (*mine)[i];
  return false;
}

}  // namespace base
