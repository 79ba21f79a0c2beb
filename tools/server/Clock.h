#pragma once
// The stand-in's clock: every date and time it answers with (server time, response dates, login
// days, holdings dates) is read from it. Real time unless settings.json moves it:
//   "clockOffsetDays": N               whole days added (1: the server lives tomorrow)
//   "clockStart": "yyyyMMddHHmmss"     the clock reads this when the server starts and runs on
// Both may be given; the days are added to the start.
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

class Clock {
 public:
  // The clock the settings ask for; false (with `error`) for a setting of the wrong form.
  static bool FromSettings(const nlohmann::json& settings, Clock& out, std::string& error);

  std::time_t Now() const { return std::time(nullptr) + shift_; }
  // Now() in local time through strftime.
  std::string Stamp(const char* format) const;
  // The calendar day before Now() as yyyyMMdd.
  std::string Yesterday() const;

 private:
  std::time_t shift_ = 0;  // seconds added to the real time
};
