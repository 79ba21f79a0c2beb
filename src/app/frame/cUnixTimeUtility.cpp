/*
 * Formats dates as text, measures spans between dates, and turns text, millisecond counts and
 * spans into dates. Text and millisecond arguments go through the ConvertToDateTime overloads
 * first, so a bad text throws before any subtraction. Fractional numbers pass ToCount on their way
 * to an integer count. No state is kept beyond the constant epoch.
 */
#include "app/frame/cUnixTimeUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Library::Common {

namespace {
constexpr std::string_view kPattern = "yyyy/MM/dd HH:mm:ss";

// Milliseconds as a count: NaN is 0, the rest is clamped to the date range by FromMilliseconds.
std::int64_t ToCount(double milliseconds) {
  // NaN must go first: std::clamp would let it through, and casting it to an integer is undefined.
  if (std::isnan(milliseconds)) return 0;
  constexpr double limit = static_cast<double>(base::DateTime::kMaxMilliseconds);
  // Clamping before the cast keeps huge values and infinities within what the integer can hold.
  return static_cast<std::int64_t>(std::clamp(milliseconds, -limit, limit));
}
}  // namespace

const base::DateTime cUnixTimeUtility::UNIX_EPOCH = base::DateTime::FromUnixMilliseconds(0, base::DateKind::Utc);

base::DateTime cUnixTimeUtility::GetDateTimeNow() { return base::DateTime::Now(); }
std::string cUnixTimeUtility::GetStringNow() { return GetString(GetDateTimeNow()); }

// A Local date is formatted as it stands; converting it again would shift it by the zone offset
// twice.
std::string cUnixTimeUtility::GetString(const base::DateTime& date) {
  const base::DateTime local = date.Kind() == base::DateKind::Local ? date : date.ToLocal();
  return local.Format(kPattern);
}

std::string cUnixTimeUtility::GetString(base::TimeSpan span) { return GetString(base::DateTime() + span); }

base::TimeSpan cUnixTimeUtility::GetUnixTimeStamp() { return base::DateTime::UtcNow() - UNIX_EPOCH; }

base::TimeSpan cUnixTimeUtility::CompareTimeEpoch(std::string_view text) {
  return ConvertToDateTime(text) - UNIX_EPOCH;
}
base::TimeSpan cUnixTimeUtility::CompareTimeEpoch(const base::DateTime& date) { return date - UNIX_EPOCH; }
base::TimeSpan cUnixTimeUtility::CompareTimeEpoch(double milliseconds) {
  return ConvertToDateTime(milliseconds) - UNIX_EPOCH;
}

// Positive for a date in the past: a text one hour before now gives plus one hour.
base::TimeSpan cUnixTimeUtility::CompareTimeNow(std::string_view text) {
  return GetDateTimeNow() - ConvertToDateTime(text);
}
base::TimeSpan cUnixTimeUtility::CompareTimeNow(const base::DateTime& date) { return GetDateTimeNow() - date; }
base::TimeSpan cUnixTimeUtility::CompareTimeNow(double milliseconds) {
  return GetDateTimeNow() - ConvertToDateTime(milliseconds);
}

base::TimeSpan cUnixTimeUtility::CompareTime(const base::DateTime& baseDate, const base::DateTime& date) {
  return baseDate - date;
}

// 1.5 seconds adds 1500 ms; a fraction of a millisecond is cut toward zero, and negative seconds
// go back.
base::DateTime cUnixTimeUtility::AddDateTime(const base::DateTime& baseDate, double seconds) {
  return baseDate.AddMilliseconds(ToCount(seconds * 1000.0));
}

base::DateTime cUnixTimeUtility::ConvertToDateTime(std::string_view text) {
  if (auto parsed = base::DateTime::Parse(text)) return *parsed;
  throw std::invalid_argument("not a date: \"" + std::string(text) + "\"");
}

base::DateTime cUnixTimeUtility::ConvertToDateTime(double milliseconds) {
  return base::DateTime::FromMilliseconds(ToCount(milliseconds));
}

base::DateTime cUnixTimeUtility::ConvertToDateTime(base::TimeSpan span) { return base::DateTime() + span; }

}  // namespace Library::Common
