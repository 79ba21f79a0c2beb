#pragma once
// Small text helpers shared by the parsers of settings, headers and numbers.
#include <string_view>

namespace base {

// The text without the blanks (space, tab, CR, LF) at either end; a view into the same text.
std::string_view Trim(std::string_view text);

}  // namespace base
