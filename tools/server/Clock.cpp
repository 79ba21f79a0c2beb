/*
 * Keeps a simulated clock as one number of seconds added to the system time. FromSettings works
 * out that shift once, and Now, Stamp and Yesterday then apply it at each call, so the clock keeps
 * running. Calendar steps go through mktime in local time.
 */
#include "Clock.h"

#include <cctype>

namespace {

std::string Format(std::tm local, const char* format) {
  char out[64];
  // strftime returns 0 when the text does not fit in 64 bytes, which gives an empty string.
  return std::strftime(out, sizeof out, format, &local) ? std::string(out) : std::string();
}

std::tm Local(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace

bool Clock::FromSettings(const nlohmann::json& settings, Clock& out, std::string& error) {
  out.shift_ = 0;
  if (!settings.is_object()) return true;
  if (auto start = settings.find("clockStart"); start != settings.end() && !start->is_null()) {
    // A value that is not a string becomes empty text and so fails the length check.
    const std::string text = start->is_string() ? start->get<std::string>() : std::string();
    bool digits = text.size() == 14;
    for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    std::tm wanted{};
    if (digits) {
      auto field = [&text](std::size_t at, std::size_t length) { return std::stoi(text.substr(at, length)); };
      wanted.tm_year = field(0, 4) - 1900;
      wanted.tm_mon = field(4, 2) - 1;
      wanted.tm_mday = field(6, 2);
      wanted.tm_hour = field(8, 2);
      wanted.tm_min = field(10, 2);
      wanted.tm_sec = field(12, 2);
      wanted.tm_isdst = -1;
    }
    // Kept because mktime rewrites its argument; 20240231 comes back as 2 March, and the differing
    // day gives it away.
    const std::tm asked = wanted;
    const std::time_t at = digits ? std::mktime(&wanted) : static_cast<std::time_t>(-1);
    // mktime brings 31 February and 25 o'clock into range; such a stamp is refused, not moved.
    if (at == -1 || wanted.tm_mday != asked.tm_mday || wanted.tm_mon != asked.tm_mon ||
        wanted.tm_hour != asked.tm_hour || wanted.tm_min != asked.tm_min || wanted.tm_sec != asked.tm_sec) {
      error = "clockStart must be a real time written yyyyMMddHHmmss";
      return false;
    }
    out.shift_ = at - std::time(nullptr);
  }
  if (auto days = settings.find("clockOffsetDays"); days != settings.end() && !days->is_null()) {
    if (!days->is_number_integer()) {
      error = "clockOffsetDays must be a whole number of days";
      return false;
    }
    // Days of the calendar, so that a change of summer time keeps the time of day.
    std::tm local = Local(out.Now());
    local.tm_mday += days->get<int>();
    local.tm_isdst = -1;
    out.shift_ += std::mktime(&local) - out.Now();
  }
  return true;
}

std::string Clock::Stamp(const char* format) const { return Format(Local(Now()), format); }

std::string Clock::Yesterday() const {
  std::tm local = Local(Now());
  // On the 1st this gives day 0, which mktime turns into the last day of the month before: 1 March
  // 2024 becomes 29 February.
  local.tm_mday -= 1;
  local.tm_isdst = -1;
  const std::time_t before = std::mktime(&local);
  return Format(Local(before), "%Y%m%d");
}
