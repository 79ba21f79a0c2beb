/*
 * Turns command-line arguments into Options, going left to right and stopping at the first error
 * or help request. Values are written as they are read, so a repeated option takes its last value,
 * and options set before an error stay set.
 */
#include "host/Options.h"

#include <charconv>

namespace host {
namespace {

// Splits at the first "x": "540x960" gives 540 and 960, while "540x960x2" fails because "960x2" is
// not wholly a number. Width may already be overwritten when this returns false, so the caller
// must not use the size then.
bool ParseSize(std::string_view text, int& width, int& height) {
  auto x = text.find('x');
  if (x == std::string_view::npos) return false;
  auto number = [](std::string_view part, int& out) {
    if (part.empty()) return false;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
    return ec == std::errc() && end == part.data() + part.size() && out >= 64 && out <= 16384;
  };
  return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

bool IsHttpUrl(std::string_view text) {
  for (std::string_view scheme : {"http://", "https://"})
    if (text.size() > scheme.size() && text.substr(0, scheme.size()) == scheme) return true;
  return false;
}

}  // namespace

ParseOutcome ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::string value;
    bool hasInlineValue = false;
    // Only the first "=" splits, so a URL value may contain more of them.
    if (auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasInlineValue = true;
    }
    // Takes the inline value, or else the next argument, advancing `i` so that the loop does not
    // read it as an option. An inline value may be empty, as in "--data-dir=", so the options
    // check for that themselves.
    auto takeValue = [&]() -> bool {
      if (hasInlineValue) return true;
      if (i + 1 >= arguments.size()) {
        error = name + " needs a value";
        return false;
      }
      value = arguments[++i];
      return true;
    };
    if (name == "--help" || name == "-h") {
      // Arguments after the help option are not examined.
      return ParseOutcome::Help;
    } else if (name == "--development" && !hasInlineValue) {
      options.development = true;
    } else if (name == "--server") {
      if (!takeValue()) return ParseOutcome::Error;
      if (!IsHttpUrl(value)) {
        error = "--server wants an http or https URL, not '" + value + "'";
        return ParseOutcome::Error;
      }
      while (value.ends_with('/')) value.pop_back();
      options.server = value;
    } else if (name == "--ca-file") {
      if (!takeValue()) return ParseOutcome::Error;
      if (value.empty()) {
        error = "--ca-file needs a file name";
        return ParseOutcome::Error;
      }
      options.caFile = value;
    } else if (name == "--data-dir") {
      if (!takeValue()) return ParseOutcome::Error;
      if (value.empty()) {
        error = "--data-dir needs a folder name";
        return ParseOutcome::Error;
      }
      options.dataDir = value;
    } else if (name == "--size") {
      if (!takeValue()) return ParseOutcome::Error;
      if (!ParseSize(value, options.width, options.height)) {
        error = "--size wants WIDTHxHEIGHT in pixels (64 to 16384), not '" + value + "'";
        return ParseOutcome::Error;
      }
    } else {
      // Quotes the argument as typed, since `name` has lost any "=value" by now.
      error = "unknown option '" + arguments[i] + "'";
      return ParseOutcome::Error;
    }
  }
  return ParseOutcome::Run;
}

std::string Usage(std::string_view program) {
  std::string p(program);
  return "Usage: " + p +
         " [options]\n"
         "  --server URL     API and resource base of every environment (default: the compiled-in ones)\n"
         "  --ca-file FILE   one more trusted certificate authority (PEM), for calls and pages\n"
         "  --data-dir DIR   keep the save file in DIR and the cache in DIR/cache\n"
         "                   (default: the XDG data and cache folders)\n"
         "  --size WxH       window size in pixels (default: 540x960)\n"
         "  --development    development build: more checks, the log goes to standard error\n"
         "  --help           show this text\n";
}

}  // namespace host
