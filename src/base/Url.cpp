/*
 * Encodes byte by byte, so a multi-byte character becomes several escapes: "é" (C3 A9) gives
 * "%C3%A9".
 */
#include "base/Url.h"

namespace base {

std::string PercentEncode(std::string_view text, bool spaceAsPlus, std::string_view kept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // The unsigned value keeps bytes from 0x80 up from turning into negative indexes into kHex.
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            kept.find(ch) != std::string_view::npos;
    if (unreserved) {
      out += ch;
    } else if (c == ' ' && spaceAsPlus) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace base

namespace base {

std::string PercentEncodePathSegment(std::string_view text) {
  // Dots are in the default kept set, so PercentEncode alone would return these two segments
  // unchanged.
  if (text == "." || text == "..") return text.size() == 1 ? "%2E" : "%2E%2E";
  return PercentEncode(text);
}

}  // namespace base
