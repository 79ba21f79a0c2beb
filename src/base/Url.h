#pragma once
// Percent-encoding of text that goes into a URL. The unreserved characters A-Z, a-z, 0-9 and
// "-._~" stay as they are; every other byte of the UTF-8 text becomes "%" and two upper-case
// hexadecimal digits.
#include <string>
#include <string_view>

namespace base {

// The punctuation of the unreserved characters.
inline constexpr std::string_view kUnreservedPunctuation = "-._~";

// `spaceAsPlus`: a blank becomes "+" (the form body application/x-www-form-urlencoded). `kept`: the
// punctuation that stays as it is beside letters and digits, for a peer whose form rules differ.
std::string PercentEncode(std::string_view text, bool spaceAsPlus = false,
                          std::string_view kept = kUnreservedPunctuation);

// A value appended to a URL path as one segment: percent-encoded, and a segment of dots alone ("."
// or "..") has its dots encoded too, so that no value can reach another resource through "/", "?",
// "#" or dot segments.
std::string PercentEncodePathSegment(std::string_view text);

}  // namespace base
