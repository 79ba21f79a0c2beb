/*
 * Turns a count of milliseconds since 0001-01-01 into calendar fields, text and OLE day numbers,
 * and back again. Values come either from FromParts, which rejects impossible parts, or from
 * arithmetic limited by Clamp, so ms_ stays between 0 and kMaxMilliseconds and plain / and % split
 * it into days and time of day. DaysFromCivil and CivilFromDays count from 1970, so
 * kDaysToUnixEpoch is added or removed around them. ParseExact and Parse collect fields with
 * ReadDigits and leave the range check to FromParts. The machine's zone enters through
 * LocalOffsetAtUtc alone.
 */
#include "base/DateTime.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace base {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int64_t kDaysToUnixEpoch = 719'162;  // 0001-01-01 to 1970-01-01
constexpr std::int64_t kUnixEpochMs = kDaysToUnixEpoch * kMsPerDay;
constexpr std::int64_t kDaysToOleEpoch = 693'593;  // 0001-01-01 to 1899-12-30
constexpr std::int64_t kJapanOffsetMs = 9 * 3'600'000;

// Days since 1970-01-01 of a civil date, and back (the usual era-based algorithms).
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the very end, where it shifts no other month.
  y -= m <= 2;
  // Rounds down for negative years too: plain division would put year -1 in era 0 instead of -1.
  // An era is 400 years, or 146097 days.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Days before the month in a March-based year, from the 153 days that five months span: March
  // gives 2 / 5 = 0, April 155 / 5 = 31, May 308 / 5 = 61.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the year is 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + doe - 719468;
}

struct Civil {
  int year, month, day;
};

constexpr Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era: 146096 gives 145999 / 365 = 399, where without it 146000 / 365 would give a year 400 that
  // the era does not have.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula of DaysFromCivil; 0 is March and 11 is February.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Puts January and February back into the next calendar year. Day 0 gives era 4, yoe 369 and mp
  // 10, hence month 1, day 1 and year 369 + 1600 + 1 = 1970.
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must already be known to be 1 to 12, as it indexes the table directly.
int DaysInMonth(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

std::int64_t Clamp(std::int64_t ms) { return std::clamp<std::int64_t>(ms, 0, DateTime::kMaxMilliseconds); }

// Two addends overflow only when they have the same sign, so the sign of b tells which end was
// passed. Callers clamp the result afterwards, so a huge step lands on the first or last valid
// moment instead of wrapping round.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

// Rounds to the nearest millisecond, halves away from zero. The limits lie just inside the 64-bit
// range (about 9.223e18), because llround has no defined result beyond it; NaN counts as 0.
std::int64_t DoubleToMs(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<std::int64_t>(std::llround(v));
}

// Local offset from UTC in milliseconds at a UTC instant (machine's zone).
std::int64_t LocalOffsetAtUtc(std::int64_t unixMs) {
  // Rounds down to whole seconds before 1970 as well: -1 ms becomes second -1, not second 0, which
  // could lie on the other side of a zone change.
  const time_t seconds = static_cast<time_t>(unixMs >= 0 ? unixMs / 1000 : (unixMs - 999) / 1000);
  struct tm local{};
  if (!localtime_r(&seconds, &local)) return 0;
  return static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

// Indexed by DayOfWeek, whose values start with Sunday as 0.
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Pads with zeros up to width but does not cut longer numbers: month 12 with width 1 is still
// "12". Values here are not negative, so no sign gets in among the zeros.
void AppendNumber(std::string& out, std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

// Length of the run of `c` at `i`.
std::size_t Run(std::string_view p, std::size_t i) {
  std::size_t n = 1;
  while (i + n < p.size() && p[i + n] == p[i]) ++n;
  return n;
}

}  // namespace

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond, DateKind kind) {
  // The month is tested before DaysInMonth uses it as an index; the order of these conditions
  // matters.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
    return std::nullopt;
  const std::int64_t days = DaysFromCivil(year, month, day) + kDaysToUnixEpoch;
  // The 1000LL moves the last multiplication to 64 bits; the seconds of a day, at most 86399, fit
  // an int before that.
  return DateTime(days * kMsPerDay + ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond, kind);
}

DateTime DateTime::FromMilliseconds(std::int64_t ms, DateKind kind) { return DateTime(Clamp(ms), kind); }

DateTime DateTime::FromUnixMilliseconds(std::int64_t unixMs, DateKind kind) {
  // The sum saturates before it is clamped, so even INT64_MAX becomes the last moment of year
  // 9999.
  return DateTime(Clamp(SaturatingAdd(unixMs, kUnixEpochMs)), kind);
}

DateTime DateTime::FromOADate(double days, DateKind kind) {
  // Infinity and NaN have no day, so they give 0001-01-01 with the requested kind.
  if (!std::isfinite(days)) return DateTime(0, kind);
  // The OLE form stores times before 1899-12-30 as negative days with a positive fraction.
  const double whole = std::trunc(days);
  // The fraction is added forwards in time even when the day is negative: -1.25 is day -1 plus
  // 0.25, that is -0.75 days from the epoch, or 1899-12-29 06:00.
  const double fraction = std::fabs(days - whole);
  const double ms = (whole + fraction) * static_cast<double>(kMsPerDay);
  return DateTime(Clamp(SaturatingAdd(DoubleToMs(ms), kDaysToOleEpoch * kMsPerDay)), kind);
}

double DateTime::ToOADate() const {
  const std::int64_t ms = ms_ - kDaysToOleEpoch * kMsPerDay;
  if (ms >= 0) return static_cast<double>(ms) / kMsPerDay;
  // Negative days keep a positive time-of-day fraction.
  const std::int64_t days = ms / kMsPerDay;  // toward zero
  const std::int64_t rest = ms % kMsPerDay;  // <= 0
  if (rest == 0) return static_cast<double>(days);
  // Steps back to the midnight before and writes the time of day as a fraction pointing away from
  // zero. For -0.75 days, days is 0 and rest is -0.75 of a day, so the result is -1 - 0.25 =
  // -1.25, which FromOADate reads back as the same moment.
  return static_cast<double>(days - 1) - static_cast<double>(kMsPerDay + rest) / kMsPerDay;
}

DateTime DateTime::UtcNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(now).count(), DateKind::Utc);
}

DateTime DateTime::Now() { return UtcNow().ToLocal(); }
DateTime DateTime::JapanNow() { return UtcNow().ToJapan(); }

std::int64_t DateTime::UnixMilliseconds() const { return ms_ - kUnixEpochMs; }

int DateTime::Year() const { return CivilFromDays(ms_ / kMsPerDay - kDaysToUnixEpoch).year; }
int DateTime::Month() const { return CivilFromDays(ms_ / kMsPerDay - kDaysToUnixEpoch).month; }
int DateTime::Day() const { return CivilFromDays(ms_ / kMsPerDay - kDaysToUnixEpoch).day; }
int DateTime::Hour() const { return static_cast<int>(ms_ % kMsPerDay / 3'600'000); }
int DateTime::Minute() const { return static_cast<int>(ms_ % 3'600'000 / 60'000); }
int DateTime::Second() const { return static_cast<int>(ms_ % 60'000 / 1000); }
int DateTime::Millisecond() const { return static_cast<int>(ms_ % 1000); }
// 0001-01-01 was a Monday.
DayOfWeek DateTime::WeekDay() const { return static_cast<DayOfWeek>((ms_ / kMsPerDay + 1) % 7); }
int DateTime::DayOfYear() const {
  const std::int64_t days = ms_ / kMsPerDay - kDaysToUnixEpoch;
  // 1 January is day 1, hence the + 1.
  return static_cast<int>(days - DaysFromCivil(CivilFromDays(days).year, 1, 1) + 1);
}
DateTime DateTime::Date() const { return DateTime(ms_ - ms_ % kMsPerDay, kind_); }

DateTime DateTime::ToUtc() const {
  // An unspecified value keeps its count and is merely relabelled as UTC.
  if (kind_ != DateKind::Local) return DateTime(ms_, DateKind::Utc);
  // The offset at the local wall clock: guess with the offset at that instant taken as UTC, then
  // correct once (enough for every real zone change).
  const std::int64_t wall = UnixMilliseconds();
  // Example with an offset that goes from -5 h to -4 h at 07:00 UTC: for the wall time 03:30 the
  // first lookup gives -5 h, the second looks at 08:30 UTC and gives -4 h, so the result is 07:30
  // UTC.
  std::int64_t offset = LocalOffsetAtUtc(wall);
  offset = LocalOffsetAtUtc(wall - offset);
  return DateTime(Clamp(ms_ - offset), DateKind::Utc);
}

DateTime DateTime::ToLocal() const {
  // Without this return the offset would be added a second time to a value that is already local.
  if (kind_ == DateKind::Local) return *this;
  return DateTime(Clamp(ms_ + LocalOffsetAtUtc(UnixMilliseconds())), DateKind::Local);
}

// A local value passes through the machine's zone first, in ToUtc; UTC and unspecified counts just
// gain nine hours.
DateTime DateTime::ToJapan() const { return DateTime(Clamp(ToUtc().ms_ + kJapanOffsetMs), DateKind::Unspecified); }
// The kind of the argument is ignored: its count is taken as Japan's wall clock whatever it says.
DateTime DateTime::FromJapan(DateTime wall) { return DateTime(Clamp(wall.ms_ - kJapanOffsetMs), DateKind::Utc); }

DateTime DateTime::AddMilliseconds(std::int64_t ms) const { return DateTime(Clamp(SaturatingAdd(ms_, ms)), kind_); }
DateTime DateTime::AddSeconds(double seconds) const { return AddMilliseconds(DoubleToMs(seconds * 1000.0)); }
DateTime DateTime::AddDays(double days) const { return AddMilliseconds(DoubleToMs(days * kMsPerDay)); }

std::string DateTime::Format(std::string_view p) const {
  const Civil c = CivilFromDays(ms_ / kMsPerDay - kDaysToUnixEpoch);
  std::string out;
  // The loop header does not advance i. Each case moves past what it used and then continues the
  // for loop, so a new case has to do the same.
  for (std::size_t i = 0; i < p.size();) {
    const char ch = p[i];
    const std::size_t n = Run(p, i);
    switch (ch) {
      case 'y':
        // One or two letters print the year within its century: 2005 gives "5" for y and "05" for
        // yy.
        if (n <= 2)
          AppendNumber(out, c.year % 100, static_cast<int>(n));
        else
          AppendNumber(out, c.year, static_cast<int>(n));
        i += n;
        continue;
      case 'M':
        // A longer run is used up whole but still prints as two digits; there are no month names.
        // The hour, minute and second cases cap the width in the same way.
        AppendNumber(out, c.month, static_cast<int>(std::min<std::size_t>(n, 2)));
        i += n;
        continue;
      case 'd':
        if (n >= 3) {
          const std::string_view name = kDayNames[static_cast<int>(WeekDay())];
          out += n == 3 ? name.substr(0, 3) : name;
        } else {
          AppendNumber(out, c.day, static_cast<int>(n));
        }
        i += n;
        continue;
      case 'H':
        AppendNumber(out, Hour(), static_cast<int>(std::min<std::size_t>(n, 2)));
        i += n;
        continue;
      case 'h':
        // Maps 0 to 12 and 13 to 1, leaving 12 as 12, so both midnight and noon print as 12.
        AppendNumber(out, (Hour() + 11) % 12 + 1, static_cast<int>(std::min<std::size_t>(n, 2)));
        i += n;
        continue;
      case 'm':
        AppendNumber(out, Minute(), static_cast<int>(std::min<std::size_t>(n, 2)));
        i += n;
        continue;
      case 's':
        AppendNumber(out, Second(), static_cast<int>(std::min<std::size_t>(n, 2)));
        i += n;
        continue;
      case 'f': {
        std::string digits;
        // Starts from three digits, adds zeros for longer runs and cuts for shorter ones without
        // rounding: 45 ms is "045", so ff prints "04" and fffff prints "04500".
        AppendNumber(digits, Millisecond(), 3);
        digits.resize(std::max<std::size_t>(n, 3), '0');
        out += digits.substr(0, n);
        i += n;
        continue;
      }
      case 't':
        out += Hour() < 12 ? (n == 1 ? "A" : "AM") : (n == 1 ? "P" : "PM");
        i += n;
        continue;
      case '\'':
      case '"': {
        const std::size_t end = p.find(ch, i + 1);
        // A quote that is not closed takes the rest of the pattern as literal text; ParseExact
        // rejects such a pattern instead.
        out += p.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
        i = end == std::string_view::npos ? p.size() : end + 1;
        continue;
      }
      case '\\':
        // A backslash at the very end of the pattern prints nothing.
        if (i + 1 < p.size()) out += p[i + 1];
        i += 2;
        continue;
      default:
        out += ch;
        ++i;
    }
  }
  return out;
}

namespace {

// Reads between min and max digits at `pos`.
bool ReadDigits(std::string_view t, std::size_t& pos, std::size_t min, std::size_t max, int& value) {
  // Takes as many digits as max allows without looking ahead: the pattern "Md" on "123" gives
  // month 12 and day 3. On failure pos stays where it was, but value has already been overwritten.
  std::size_t n = 0;
  value = 0;
  while (n < max && pos + n < t.size() && t[pos + n] >= '0' && t[pos + n] <= '9') {
    value = value * 10 + (t[pos + n] - '0');
    ++n;
  }
  if (n < min) return false;
  pos += n;
  return true;
}

}  // namespace

std::optional<DateTime> DateTime::ParseExact(std::string_view t, std::string_view p, DateKind kind) {
  // Fields that the pattern leaves out keep these values, so a pattern with a time alone gives
  // that time on 0001-01-01.
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
  // -1 means that no 12-hour field, or no A/P mark, has been read.
  int hour12 = -1;
  int pm = -1;
  std::size_t pos = 0;
  // Moves on in the text only when the character matches.
  const auto literal = [&](char c) {
    if (pos >= t.size() || t[pos] != c) return false;
    ++pos;
    return true;
  };
  for (std::size_t i = 0; i < p.size();) {
    const char ch = p[i];
    const std::size_t n = Run(p, i);
    bool ok = true;
    switch (ch) {
      case 'y':
        if (n <= 2) {
          ok = ReadDigits(t, pos, n, 2, year);
          // 49 becomes 2049 and 50 becomes 1950.
          year += year < 50 ? 2000 : 1900;  // two-digit years: 1950 to 2049
        } else {
          ok = ReadDigits(t, pos, n, std::max<std::size_t>(n, 4), year);
        }
        break;
      case 'M':
        ok = n <= 2 && ReadDigits(t, pos, n, 2, month);
        break;
      case 'd':
        ok = n <= 2 && ReadDigits(t, pos, n, 2, day);
        break;  // day names are not parsed
      case 'H':
        ok = n <= 2 && ReadDigits(t, pos, n, 2, hour);
        break;
      case 'h':
        ok = n <= 2 && ReadDigits(t, pos, n, 2, hour12) && hour12 >= 1 && hour12 <= 12;
        break;
      case 'm':
        ok = n <= 2 && ReadDigits(t, pos, n, 2, minute);
        break;
      case 's':
        ok = n <= 2 && ReadDigits(t, pos, n, 2, second);
        break;
      case 'f': {
        int fraction = 0;
        // Needs exactly n digits, since the place of a digit sets its value. The loops below scale
        // to milliseconds: "25" for ff becomes 250, and "1234567" for fffffff becomes 123.
        ok = n <= 7 && ReadDigits(t, pos, n, n, fraction);
        for (std::size_t k = n; k < 3; ++k) fraction *= 10;
        for (std::size_t k = 3; k < n; ++k) fraction /= 10;
        ms = fraction;
        break;
      }
      case 't':
        if (pos < t.size() && (t[pos] == 'A' || t[pos] == 'P')) {
          pm = t[pos] == 'P';
          ++pos;
          // A single t matches just the letter; a longer run also needs the M.
          ok = n == 1 || literal('M');
        } else {
          ok = false;
        }
        break;
      case '\'':
      case '"': {
        const std::size_t end = p.find(ch, i + 1);
        if (end == std::string_view::npos) return std::nullopt;
        for (std::size_t k = i + 1; k < end && ok; ++k) ok = literal(p[k]);
        i = end + 1;
        if (!ok) return std::nullopt;
        continue;
      }
      case '\\':
        if (i + 1 >= p.size() || !literal(p[i + 1])) return std::nullopt;
        i += 2;
        continue;
      default:
        // A run of the same literal character has to appear in the text at its full length.
        for (std::size_t k = 0; k < n && ok; ++k) ok = literal(ch);
    }
    if (!ok) return std::nullopt;
    i += n;
  }
  if (pos != t.size()) return std::nullopt;
  // Reduces 12 to 0 before adding the afternoon's 12 hours: 12 AM is 0, 12 PM is 12 and 3 PM is
  // 15. An h field overrides H, and without a mark the time counts as morning.
  if (hour12 >= 0) hour = hour12 % 12 + (pm == 1 ? 12 : 0);
  return FromParts(year, month, day, hour, minute, second, ms, kind);
}

std::optional<DateTime> DateTime::Parse(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  std::size_t pos = 0;
  int year, month, day, hour = 0, minute = 0, second = 0, ms = 0;
  // Four year digits are required; the separator read here must come again between month and day,
  // so "2024/1-2" fails.
  if (!ReadDigits(t, pos, 4, 4, year) || pos >= t.size() || (t[pos] != '/' && t[pos] != '-')) return std::nullopt;
  const char sep = t[pos++];
  if (!ReadDigits(t, pos, 1, 2, month) || pos >= t.size() || t[pos++] != sep || !ReadDigits(t, pos, 1, 2, day))
    return std::nullopt;
  // Empty means that the text names no zone. This differs from 0, which is what "Z" gives.
  std::optional<std::int64_t> offsetMs;
  if (pos < t.size() && (t[pos] == ' ' || t[pos] == 'T')) {
    ++pos;
    if (!ReadDigits(t, pos, 1, 2, hour) || pos >= t.size() || t[pos++] != ':' || !ReadDigits(t, pos, 1, 2, minute))
      return std::nullopt;
    if (pos < t.size() && t[pos] == ':') {
      ++pos;
      if (!ReadDigits(t, pos, 1, 2, second)) return std::nullopt;
      if (pos < t.size() && t[pos] == '.') {
        ++pos;
        const std::size_t start = pos;
        int fraction = 0;
        if (!ReadDigits(t, pos, 1, 3, fraction)) return std::nullopt;
        // Scales by the number of digits read: ".5" is 500 ms and ".05" is 50 ms.
        for (std::size_t k = pos - start; k < 3; ++k) fraction *= 10;
        ms = fraction;
        while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') ++pos;  // finer digits are dropped
      }
    }
    if (pos < t.size() && t[pos] == 'Z') {
      offsetMs = 0;
      ++pos;
    } else if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) {
      const int sign = t[pos++] == '-' ? -1 : 1;
      int oh, om = 0;
      if (!ReadDigits(t, pos, 2, 2, oh)) return std::nullopt;
      // The colon and the minutes are optional, so "+09:00", "+0900" and "+09" all give nine
      // hours.
      if (pos < t.size() && t[pos] == ':') ++pos;
      if (pos < t.size() && !ReadDigits(t, pos, 2, 2, om)) return std::nullopt;
      if (oh > 14 || om > 59) return std::nullopt;
      offsetMs = sign * (oh * 60 + om) * 60'000LL;
    }
  }
  if (pos != t.size()) return std::nullopt;
  auto value = FromParts(year, month, day, hour, minute, second, ms, offsetMs ? DateKind::Utc : DateKind::Unspecified);
  if (!value) return std::nullopt;
  // Tests whether an offset was given, not whether it differs from 0. The offset is subtracted to
  // reach UTC: 09:00+09:00 becomes 00:00.
  if (offsetMs) return value->AddMilliseconds(-*offsetMs);
  return value;
}

std::int64_t TickCount64() {
  struct timespec ts{};
  // A monotonic clock is unaffected when the system's date is set, so differences between two
  // readings stay usable; it tells nothing about the calendar.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Keeps the low 32 bits: after 2147483647 the next value is -2147483648.
std::int32_t TickCount() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(TickCount64())); }

}  // namespace base
