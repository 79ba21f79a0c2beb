// Countdown timers, the clamped real-time clock and the date functions.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/frame/Timer.h"
#include "app/frame/cRealTime.h"
#include "app/frame/cUnixTimeUtility.h"
#include "engine/core/Time.h"
#include "support/TestHost.h"

using Library::Common::cUnixTimeUtility;

namespace {

TEST(Timers, CountDownToZeroAndReportTheEndOnce) {
  Timer timer;
  EXPECT_TRUE(timer.HasCompleted());  // never set
  EXPECT_EQ(timer.GetPercentageComplete(), 1.0f);

  timer.Set(2);
  const bool ends[] = {false, false, false, true, false};
  const float percent[] = {0.25f, 0.5f, 0.75f, 1, 1};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(timer.OnFrame(0.5f), ends[i]);
    EXPECT_FLOAT_EQ(timer.GetPercentageComplete(), percent[i]);
  }

  timer.Set(2);
  EXPECT_TRUE(timer.OnFrame(5));  // overshoot ends at once
  EXPECT_EQ(timer.GetTime(), 0.0f);
  timer.Set(1);
  timer.Reset();
  EXPECT_TRUE(timer.HasCompleted());
  EXPECT_FALSE(timer.OnFrame(0.1f));
}

TEST(RealTimeClock, FollowsRealTimeAndClampsAStall) {
  test::TestHost host;
  host.Start();
  cRealTime::Instance();
  host.Frame(3);
  EXPECT_NEAR(cRealTime::DeltaTime(), 1.0f / 30, 1e-4);
  EXPECT_NEAR(cRealTime::Time(), 3.0f / 30, 1e-4);
  engine::Time::SetTimeScale(0);  // unscaled: a pause does not stop it
  host.runtime().StepFrame(3.0);  // a three-second stall
  EXPECT_FLOAT_EQ(cRealTime::DeltaTime(), 1.0f);
  engine::Time::SetTimeScale(1);
}

TEST(Dates, TextFormsAndConversions) {
  EXPECT_EQ(cUnixTimeUtility::ConvertToDateTime(0.0).Milliseconds(), 0);  // 0001-01-01 00:00:00
  auto local = base::DateTime::FromParts(2024, 3, 5, 7, 8, 9, 0, base::DateKind::Local);
  ASSERT_TRUE(local);
  EXPECT_EQ(cUnixTimeUtility::GetString(*local), "2024/03/05 07:08:09");

  // Differences against the epoch; the millisecond forms count from 0001-01-01.
  EXPECT_EQ(cUnixTimeUtility::CompareTimeEpoch(cUnixTimeUtility::UNIX_EPOCH.AddSeconds(90)).TotalSeconds(), 90);
  EXPECT_EQ(cUnixTimeUtility::CompareTimeEpoch("1970/01/02 00:00:00").TotalDays(), 1);
  EXPECT_EQ(cUnixTimeUtility::ConvertToDateTime(base::TimeSpan::FromDays(1)).Day(), 2);
  EXPECT_EQ(cUnixTimeUtility::AddDateTime(*local, 60).Minute(), 9);
  EXPECT_EQ(cUnixTimeUtility::CompareTime(*local, local->AddSeconds(-5)).TotalSeconds(), 5);

  // A text that is not a date is the parser's error, never a made-up date.
  for (const char* bad : {"", "yesterday", "2024/13/01", "2024/02/30 10:00"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(cUnixTimeUtility::ConvertToDateTime(bad), std::invalid_argument);
    EXPECT_THROW(cUnixTimeUtility::CompareTimeNow(bad), std::invalid_argument);
  }
}

}  // namespace
