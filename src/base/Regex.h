#pragma once
// Regular expressions over UTF-8 text (PCRE2 in UTF mode). Offsets are bytes. A bad pattern is an
// error result; a subject that is not valid UTF-8 is still searched (bad bytes match nothing but
// themselves being skipped); a match that runs into the backtracking limit counts as no match.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace base {

class RegexMatch {
 public:
  // Group 0 is the whole match. Empty for a group that did not take part, or out of range.
  std::string_view Group(std::size_t index) const;
  std::string_view Group(std::string_view name) const;
  bool Matched(std::size_t index) const;
  std::size_t GroupCount() const { return spans_.size(); }  // including group 0
  std::size_t Position() const { return spans_.empty() ? 0 : spans_[0].first; }
  std::size_t Length() const { return Group(0).size(); }
  // The replacement text for this match: $0 or $& the whole match, $1..$99 and ${name} the groups,
  // $$ a dollar sign; anything else is literal.
  std::string Expand(std::string_view replacement) const;

 private:
  friend class Regex;
  std::string_view subject_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;  // begin, end; npos when unset
  std::shared_ptr<const void> code_;                        // for names
};

class Regex {
 public:
  struct Options {
    bool ignoreCase = false;
    bool multiline = false;  // ^ and $ at line breaks
  };
  static Result<Regex> Compile(std::string_view pattern, Options options);
  static Result<Regex> Compile(std::string_view pattern) { return Compile(pattern, Options{}); }

  // First match at or after `start` (a byte offset into the subject). The match refers to `subject`.
  std::optional<RegexMatch> Search(std::string_view subject, std::size_t start = 0) const;
  bool IsMatch(std::string_view subject) const { return Search(subject).has_value(); }
  // Every match, left to right; an empty match advances by one character.
  std::vector<RegexMatch> SearchAll(std::string_view subject) const;
  // Every match replaced by its expansion of `replacement` (see RegexMatch::Expand).
  std::string ReplaceAll(std::string_view subject, std::string_view replacement) const;

 private:
  std::shared_ptr<const void> code_;  // pcre2_code_8, shared by copies and matches
};

}  // namespace base
