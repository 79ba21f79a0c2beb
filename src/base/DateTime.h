#pragma once
// Calendar dates and times to the millisecond, proleptic Gregorian, years 1 to 9999. A value counts
// milliseconds from 0001-01-01 00:00:00 and carries a kind (unspecified, UTC or the machine's local
// time). Comparisons and differences use the count alone, whatever the kinds. Japan time (UTC+9, no
// daylight saving) is computed without the machine's zone.
//
// Patterns (Format, ParseExact): yyyy yy MM M dd d ddd dddd HH H hh h mm m ss s f..fffffff tt;
// text in '...' or "..." and a character after \ are literal, as is every other character.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

enum class DateKind : std::uint8_t { Unspecified, Utc, Local };

struct TimeSpan {
  std::int64_t milliseconds = 0;

  static constexpr TimeSpan FromDays(double days) { return {static_cast<std::int64_t>(days * 86'400'000.0)}; }
  static constexpr TimeSpan FromSeconds(double s) { return {static_cast<std::int64_t>(s * 1000.0)}; }
  constexpr double TotalDays() const { return static_cast<double>(milliseconds) / 86'400'000.0; }
  constexpr double TotalHours() const { return static_cast<double>(milliseconds) / 3'600'000.0; }
  constexpr double TotalSeconds() const { return static_cast<double>(milliseconds) / 1000.0; }
  constexpr double TotalMilliseconds() const { return static_cast<double>(milliseconds); }
  constexpr auto operator<=>(const TimeSpan&) const = default;
  constexpr TimeSpan operator+(TimeSpan o) const { return {milliseconds + o.milliseconds}; }
  constexpr TimeSpan operator-(TimeSpan o) const { return {milliseconds - o.milliseconds}; }
  constexpr TimeSpan operator-() const { return {-milliseconds}; }
};

enum class DayOfWeek : std::uint8_t { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
 public:
  static constexpr std::int64_t kMaxMilliseconds = 315'537'897'599'999;  // 9999-12-31 23:59:59.999

  DateTime() = default;  // 0001-01-01 00:00:00, unspecified
  // nullopt when any part is out of range (31 February, hour 24, year 0 ...).
  static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                           int millisecond = 0, DateKind kind = DateKind::Unspecified);
  // Milliseconds since 0001-01-01, clamped to the range.
  static DateTime FromMilliseconds(std::int64_t milliseconds, DateKind kind = DateKind::Unspecified);
  static DateTime FromUnixMilliseconds(std::int64_t unixMilliseconds, DateKind kind = DateKind::Utc);
  // An OLE automation date: days since 1899-12-30, the fraction being the time of day.
  static DateTime FromOADate(double days, DateKind kind = DateKind::Unspecified);

  static DateTime UtcNow();
  static DateTime Now();       // local
  static DateTime JapanNow();  // Japan's wall clock, unspecified kind

  std::int64_t Milliseconds() const { return ms_; }
  // The count as if this value were UTC.
  std::int64_t UnixMilliseconds() const;
  double ToOADate() const;
  DateKind Kind() const { return kind_; }
  DateTime WithKind(DateKind kind) const { return FromMilliseconds(ms_, kind); }

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Millisecond() const;
  DayOfWeek WeekDay() const;
  int DayOfYear() const;
  DateTime Date() const;  // midnight of the same day, same kind

  // A local value is converted through the machine's zone; UTC and unspecified are taken as UTC.
  DateTime ToUtc() const;
  DateTime ToLocal() const;
  // Japan's wall clock at this instant (unspecified kind), and back to UTC from such a wall clock.
  DateTime ToJapan() const;
  static DateTime FromJapan(DateTime japanWallClock);

  // Results beyond the range are clamped.
  DateTime AddMilliseconds(std::int64_t milliseconds) const;
  DateTime AddSeconds(double seconds) const;
  DateTime AddDays(double days) const;
  DateTime operator+(TimeSpan span) const { return AddMilliseconds(span.milliseconds); }
  DateTime operator-(TimeSpan span) const { return AddMilliseconds(-span.milliseconds); }
  TimeSpan operator-(const DateTime& other) const { return {ms_ - other.ms_}; }
  bool operator==(const DateTime& other) const { return ms_ == other.ms_; }
  std::strong_ordering operator<=>(const DateTime& other) const { return ms_ <=> other.ms_; }

  std::string Format(std::string_view pattern) const;
  // The whole text must match the pattern; nullopt otherwise (also for an impossible date).
  static std::optional<DateTime> ParseExact(std::string_view text, std::string_view pattern,
                                            DateKind kind = DateKind::Unspecified);
  // The common written forms: y/M/d or y-M-d, optionally followed by a blank or "T" and H:m[:s[.f]],
  // optionally followed by "Z" or an offset (+09:00), which give a UTC value.
  static std::optional<DateTime> Parse(std::string_view text);

 private:
  DateTime(std::int64_t ms, DateKind kind) : ms_(ms), kind_(kind) {}
  std::int64_t ms_ = 0;
  DateKind kind_ = DateKind::Unspecified;
};

// Milliseconds since the system started, as a signed 32-bit count that wraps after about 24.9 days.
std::int32_t TickCount();
// The same without wrapping.
std::int64_t TickCount64();

}  // namespace base
