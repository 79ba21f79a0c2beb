#pragma once
// A message that a web view delivers to its message callback beside the page's own.
#include <string_view>

namespace engine {

// The user touched the page: a press, a touch or a key in a document of the view's loaded origin,
// as the browser saw it (a page's own synthetic events do not count). The page cannot send this
// text itself: the view drops page messages that begin with its control character.
inline constexpr std::string_view kWebViewTouchedMessage = "\x01touched";

}  // namespace engine
