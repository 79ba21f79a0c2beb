/*
 * Checks a calendar type by formatting and parsing text, moving dates about and converting between
 * UTC, Japan and local time. Expected values are mostly formatted text, so many arithmetic checks
 * also rely on Format. The zone test changes TZ, which is shared by the whole process, and has to
 * put it back before it ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/DateTime.h"

namespace {

using base::DateTime;

TEST(DateTime, FormatAndParseRoundTrip) {
  auto d = DateTime::FromParts(2024, 3, 5, 7, 8, 9, 45);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Format("yyyy/MM/dd HH:mm:ss"), "2024/03/05 07:08:09");
  EXPECT_EQ(d->Format("yyyyMMddHHmmss"), "20240305070809");
  // Single letters print without padding, while fff pads 45 milliseconds to 045. Text in quotes is
  // copied as it stands, so the last yyyy stays letters.
  EXPECT_EQ(d->Format("yy-M-d h:m:s.fff tt dddd ddd 'yyyy'"), "24-3-5 7:8:9.045 AM Tuesday Tue yyyy");
  // Twelve hours after 07:08:09 is 19:08:09, which the 12-hour hh shows as 07.
  EXPECT_EQ(d->AddSeconds(12 * 3600).Format("hh tt"), "07 PM");

  struct Case {
    const char* text;
    const char* pattern;
    bool ok;
  };
  const Case cases[] = {
      {"20240305070809", "yyyyMMddHHmmss", true},
      {"2024/03/05 07:08:09", "yyyy/MM/dd HH:mm:ss", true},
      {"2024/3/5 7:08:09", "yyyy/M/d H:mm:ss", true},
      {"2024030507080", "yyyyMMddHHmmss", false},    // short
      {"202403050708090", "yyyyMMddHHmmss", false},  // long
      {"20240230070809", "yyyyMMddHHmmss", false},   // 30 February
      {"20240305240000", "yyyyMMddHHmmss", false},   // hour 24
      {"2024/03/05-07:08:09", "yyyy/MM/dd HH:mm:ss", false},
      {"", "yyyyMMddHHmmss", false},
      {"2024x0305", "yyyy'x'MMdd", true},
  };
  // Accepted text must also format back to itself. This holds for "2024/3/5 7:08:09" because its
  // pattern uses single letters just where the text has one digit.
  for (const auto& c : cases) {
    auto parsed = DateTime::ParseExact(c.text, c.pattern);
    EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
    if (parsed && c.ok) EXPECT_EQ(parsed->Format(c.pattern), c.text);
  }
  EXPECT_EQ(DateTime::ParseExact("20240229235959", "yyyyMMddHHmmss")->Format("yyyy/MM/dd HH:mm:ss"),
            "2024/02/29 23:59:59");

  // The offset is taken off to reach UTC: 12:00 at +09:00 becomes 03:00, and the fraction .5
  // becomes 500 milliseconds.
  auto general = DateTime::Parse("2024-01-01T12:00:00.5+09:00");
  ASSERT_TRUE(general);
  EXPECT_EQ(general->Kind(), base::DateKind::Utc);
  EXPECT_EQ(general->Format("yyyy/MM/dd HH:mm:ss.fff"), "2024/01/01 03:00:00.500");
  // Without a time of day the result is midnight.
  EXPECT_EQ(DateTime::Parse("2024/1/2")->Format("yyyyMMddHHmmss"), "20240102000000");
  EXPECT_FALSE(DateTime::Parse("2024/13/01"));
  EXPECT_FALSE(DateTime::Parse("yesterday"));
}

TEST(DateTime, ArithmeticWeekdaysAndRange) {
  EXPECT_EQ(DateTime().Format("yyyy/MM/dd HH:mm:ss"), "0001/01/01 00:00:00");
  EXPECT_EQ(DateTime::FromMilliseconds(0).Format("yyyy/MM/dd HH:mm:ss"), "0001/01/01 00:00:00");
  // Milliseconds count from 0001/01/01. The Unix epoch lies 719,162 days later, and each day has
  // 86,400,000 milliseconds.
  EXPECT_EQ(DateTime::FromUnixMilliseconds(0).Milliseconds(), 62'135'596'800'000);
  EXPECT_EQ(DateTime::FromParts(1970, 1, 1)->WeekDay(), base::DayOfWeek::Thursday);
  EXPECT_EQ(DateTime::FromParts(2024, 3, 5)->WeekDay(), base::DayOfWeek::Tuesday);
  EXPECT_EQ(DateTime::FromParts(2024, 12, 31)->DayOfYear(), 366);

  auto d = *DateTime::FromParts(2024, 2, 28, 23, 59, 59);
  EXPECT_EQ(d.AddSeconds(1).Format("yyyyMMddHHmmss"), "20240229000000");
  EXPECT_EQ(d.AddDays(2).Format("yyyyMMdd"), "20240301");
  // Going back 365 days gives 2023/02/28 23:59:59, and the remaining half day leads to 11:59:59.
  EXPECT_EQ(d.AddDays(-365.5).Format("yyyyMMddHHmmss"), "20230228115959");
  EXPECT_EQ((d.AddSeconds(10) - d).TotalSeconds(), 10.0);
  EXPECT_LT(d, d.AddMilliseconds(1));
  EXPECT_EQ(d.Date().Format("HHmmss"), "000000");
  // Beyond the range clamps instead of wrapping.
  EXPECT_EQ(DateTime().AddDays(-1).Milliseconds(), 0);
  EXPECT_EQ(d.AddDays(1e12).Year(), 9999);
  // OLE automation dates, including the negative form with a positive time of day.
  EXPECT_EQ(DateTime::FromParts(1899, 12, 30)->ToOADate(), 0.0);
  // Day 0 is 1899/12/30, so 1900/01/01 is day 2 and 06:00 adds a quarter.
  EXPECT_EQ(DateTime::FromParts(1900, 1, 1, 6)->ToOADate(), 2.25);
  // The whole part counts days backwards but the fraction still runs forwards from midnight: -1 is
  // 12/29, and .25 is 06:00 on that day. Plain subtraction would give -0.75.
  EXPECT_EQ(DateTime::FromParts(1899, 12, 29, 6)->ToOADate(), -1.25);
  EXPECT_EQ(DateTime::FromOADate(-1.25).Format("yyyy/MM/dd HH:mm"), "1899/12/29 06:00");
  EXPECT_EQ(DateTime::FromOADate(45356.5).Format("yyyy/MM/dd HH:mm"), "2024/03/05 12:00");
}

// Japan time never depends on the machine's zone; local time does.
TEST(DateTime, ZonesAndTicks) {
  const char* saved = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
  // pointer serves only to tell whether TZ was set.
  const std::string savedZone = saved ? saved : "";
  // POSIX zone strings, so that no zone database is needed.
  for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "JST-9"}) {
    setenv("TZ", zone, 1);
    // Makes the C library read the changed TZ before any local conversion.
    tzset();
    auto utc = *DateTime::FromParts(2024, 7, 1, 20, 30, 0, 0, base::DateKind::Utc);
    EXPECT_EQ(utc.ToJapan().Format("yyyy/MM/dd HH:mm"), "2024/07/02 05:30") << zone;
    EXPECT_EQ(DateTime::FromJapan(utc.ToJapan()), utc);
    EXPECT_EQ(utc.ToLocal().ToUtc(), utc) << zone;
  }
  // This zone is five hours behind UTC in winter and four in summer, so noon UTC reads 7 in
  // January and 8 in July.
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  auto summer = *DateTime::FromParts(2024, 7, 1, 12, 0, 0, 0, base::DateKind::Utc);
  EXPECT_EQ(summer.ToLocal().Hour(), 8);
  EXPECT_EQ(summer.ToLocal().Kind(), base::DateKind::Local);
  auto winter = *DateTime::FromParts(2024, 1, 1, 12, 0, 0, 0, base::DateKind::Utc);
  EXPECT_EQ(winter.ToLocal().Hour(), 7);
  EXPECT_EQ(DateTime::FromParts(2024, 1, 1, 7, 0, 0, 0, base::DateKind::Local)->ToUtc(), winter);
  // An unset TZ is removed again, since setting it to an empty string is a different state.
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();

  // The subtraction works on the clock readings, not on the instants behind them, which is why it
  // gives nine hours and not zero. The two calls read the clock separately, so 0.01 hours (36
  // seconds) of slack is allowed.
  const auto diff = DateTime::JapanNow() - DateTime::UtcNow();
  EXPECT_NEAR(diff.TotalHours(), 9.0, 0.01);
  const std::int64_t a = base::TickCount64();
  // Both reads may fall in the same tick, so equal values pass.
  EXPECT_GE(base::TickCount64(), a);
}

}  // namespace
