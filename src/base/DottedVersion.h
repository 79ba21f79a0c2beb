#pragma once
// Dotted version texts ("1.2.10") and the three rules by which the app compares two of them, side by
// side. Every rule splits both texts at each "." (empty parts kept; an empty text has no parts) and
// looks only at the first n parts, n the smaller part count; with n = 0 neither text is newer.
#include <cstdint>
#include <string_view>
#include <vector>

namespace base {

// The parts of a dotted text; none for an empty text.
std::vector<std::string_view> SplitVersion(std::string_view version);

// A part as a whole number in int range (blanks around and a "+" allowed); 0 for anything else.
int VersionPartOrZero(std::string_view part);

// Weighted sum: a text's value is the sum of part(i) x 100^(n-1-i) over the compared parts, a part
// that is no whole number counting 0. Computed on 64 bits and saturating, so that no text from
// outside overflows. Whether `later`'s value is greater than `earlier`'s: 1.2.10 < 1.3.0, and
// 1.1.0 equals 1.0.100. The root object's demand check and the title's app and resource checks.
bool IsNewerByWeight(std::string_view earlier, std::string_view later);
std::int64_t VersionWeight(const std::vector<std::string_view>& parts, std::size_t n);

// Part by part: the first differing part decides, a part that is no whole number counting 0.
// 1 when `checked` is newer than `base`, -1 when it is older, 0 when all compared parts are equal:
// 1.9.3 < 1.10.0. The API call item's app check and the version check.
int CompareVersionParts(std::string_view base, std::string_view checked);

// Strict part by part: every part of both texts must be a whole number of at least 0, or neither is
// newer (a text the server garbled updates nothing); then the first differing part decides. Whether
// `server` is newer than `local`. The home's app and resource checks.
bool IsNewerStrict(std::string_view local, std::string_view server);

}  // namespace base
