#pragma once
// Date functions: the text form "yyyy/MM/dd HH:mm:ss", differences against the Unix epoch or now,
// and conversions. Differences are taken on the dates' counts whatever their kinds. The millisecond
// forms count from 0001-01-01, not from the epoch. A text that is not a date raises
// std::invalid_argument.
#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace Library::Common {

struct cUnixTimeUtility {
  static const base::DateTime UNIX_EPOCH;  // 1970-01-01 00:00:00 UTC

  static base::DateTime GetDateTimeNow();  // local
  static std::string GetStringNow();
  // The date as local time (UTC and unspecified dates are taken as UTC), "yyyy/MM/dd HH:mm:ss".
  static std::string GetString(const base::DateTime& date);
  static std::string GetString(base::TimeSpan span);  // of 0001-01-01 plus the span
  static base::TimeSpan GetUnixTimeStamp();           // UTC now minus the epoch

  static base::TimeSpan CompareTimeEpoch(std::string_view text);
  static base::TimeSpan CompareTimeEpoch(const base::DateTime& date);
  static base::TimeSpan CompareTimeEpoch(double milliseconds);
  static base::TimeSpan CompareTimeNow(std::string_view text);  // local now minus the date
  static base::TimeSpan CompareTimeNow(const base::DateTime& date);
  static base::TimeSpan CompareTimeNow(double milliseconds);
  static base::TimeSpan CompareTime(const base::DateTime& baseDate, const base::DateTime& date);  // base - date
  static base::DateTime AddDateTime(const base::DateTime& baseDate, double seconds);

  // The common written forms of a date and time (base::DateTime::Parse).
  static base::DateTime ConvertToDateTime(std::string_view text);
  static base::DateTime ConvertToDateTime(double milliseconds);
  static base::DateTime ConvertToDateTime(base::TimeSpan span);
};

}  // namespace Library::Common
