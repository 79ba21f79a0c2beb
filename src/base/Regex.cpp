/*
 * Compiles patterns with PCRE2 and turns each match into byte spans over the subject. Compile
 * fills the shared code pointer, Search runs it and copies the offsets out, and SearchAll and
 * ReplaceAll are built on Search. A match holds a view of the subject, not a copy, so the
 * subject's bytes must outlive it. It also shares the compiled code, so groups can be looked up by
 * name after the Regex is gone.
 */
#include "base/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace base {
namespace {

const pcre2_code* Code(const std::shared_ptr<const void>& p) { return static_cast<const pcre2_code*>(p.get()); }

constexpr std::size_t kUnset = static_cast<std::size_t>(-1);

// Bounds backtracking so that a pathological pattern fails instead of hanging.
pcre2_match_context* MatchContext() {
  // One context per thread, created on first use and freed at thread exit, so concurrent searches
  // never share one. If creation fails it stays null, and pcre2_match then runs with its default
  // limits.
  thread_local std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> context(
      [] {
        pcre2_match_context* c = pcre2_match_context_create(nullptr);
        if (c) {
          pcre2_set_match_limit(c, 1'000'000);
          pcre2_set_depth_limit(c, 10'000);
        }
        return c;
      }(),
      &pcre2_match_context_free);
  return context.get();
}

}  // namespace

std::string_view RegexMatch::Group(std::size_t index) const {
  if (index >= spans_.size() || spans_[index].first == kUnset) return {};
  return subject_.substr(spans_[index].first, spans_[index].second - spans_[index].first);
}

bool RegexMatch::Matched(std::size_t index) const { return index < spans_.size() && spans_[index].first != kUnset; }

std::string_view RegexMatch::Group(std::string_view name) const {
  if (!code_) return {};
  // The lookup needs a terminated string, which a view does not promise, hence the copy.
  const std::string key(name);
  const int n = pcre2_substring_number_from_name(Code(code_), reinterpret_cast<PCRE2_SPTR>(key.c_str()));
  // A name the pattern lacks gives a negative number, and so an empty view.
  return n < 0 ? std::string_view() : Group(static_cast<std::size_t>(n));
}

std::string RegexMatch::Expand(std::string_view r) const {
  std::string out;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i] != '$' || i + 1 >= r.size()) {
      out += r[i];
      continue;
    }
    const char next = r[i + 1];
    if (next == '$') {
      out += '$';
      ++i;
    } else if (next == '&') {
      out += Group(0);
      ++i;
    } else if (next >= '0' && next <= '9') {
      std::size_t index = static_cast<std::size_t>(next - '0');
      std::size_t used = 1;
      // Two digits when that group exists.
      if (i + 2 < r.size() && r[i + 2] >= '0' && r[i + 2] <= '9') {
        // With three groups, "$12" gives 12, which is out of range, so group 1 is inserted and the
        // 2 follows as plain text. With twelve groups it means group 12.
        const std::size_t two = index * 10 + static_cast<std::size_t>(r[i + 2] - '0');
        if (two < spans_.size()) {
          index = two;
          used = 2;
        }
      }
      if (index < spans_.size()) {
        out += Group(index);
        i += used;
      } else {
        // Only the dollar sign is written here; the digits after it are copied by the next rounds.
        out += '$';  // no such group: literal
      }
    } else if (next == '{') {
      const std::size_t close = r.find('}', i + 2);
      if (close == std::string_view::npos) {
        out += '$';
        continue;
      }
      const std::string_view name = r.substr(i + 2, close - i - 2);
      out += Group(name);
      i = close;
    } else {
      out += '$';
    }
  }
  return out;
}

Result<Regex> Regex::Compile(std::string_view pattern, Options options) {
  std::uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
  if (options.ignoreCase) flags |= PCRE2_CASELESS;
  if (options.multiline) flags |= PCRE2_MULTILINE;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    return Result<Regex>::Fail("bad regular expression at " + std::to_string(offset) + ": " +
                               reinterpret_cast<const char*>(message));
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // optional: the interpreter is used when this fails
  Regex regex;
  regex.code_ = std::shared_ptr<const void>(
      code, [](const void* p) { pcre2_code_free(static_cast<pcre2_code*>(const_cast<void*>(p))); });
  return regex;
}

std::optional<RegexMatch> Regex::Search(std::string_view subject, std::size_t start) const {
  // A start equal to the size is allowed, so that an empty match at the very end can be found.
  if (!code_ || start > subject.size()) return std::nullopt;
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(Code(code_), nullptr), &pcre2_match_data_free);
  if (!data) return std::nullopt;
  const int rc = pcre2_match(Code(code_), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0,
                             data.get(), MatchContext());
  if (rc <= 0) return std::nullopt;  // no match, limit reached, or an error
  std::uint32_t groups = 0;
  pcre2_pattern_info(Code(code_), PCRE2_INFO_CAPTURECOUNT, &groups);
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  RegexMatch match;
  match.subject_ = subject;
  match.code_ = code_;
  for (std::uint32_t i = 0; i <= groups; ++i) {
    // rc is one above the highest group that took part. For (a)|(b) on "a" it is 2, so group 2
    // gets an unset span and spans_ still has an entry for each group of the pattern.
    const bool set = static_cast<int>(i) < rc && ovector[2 * i] != PCRE2_UNSET;
    match.spans_.emplace_back(set ? ovector[2 * i] : kUnset, set ? ovector[2 * i + 1] : kUnset);
  }
  // \K can put the start after the end; such a match is taken as empty.
  if (match.spans_[0].second < match.spans_[0].first) match.spans_[0].second = match.spans_[0].first;
  return match;
}

std::vector<RegexMatch> Regex::SearchAll(std::string_view subject) const {
  std::vector<RegexMatch> out;
  std::size_t start = 0;
  // start grows in each round, which ends the loop. After an empty match at 0 in "é" (bytes C3 A9)
  // it becomes 1, then moves past the continuation byte to 2.
  while (start <= subject.size()) {
    auto m = Search(subject, start);
    if (!m) break;
    const std::size_t end = m->Position() + m->Length();
    if (end > start) {
      start = end;
    } else {
      // Empty match: step over one whole character.
      start = end + 1;
      while (start < subject.size() && (static_cast<unsigned char>(subject[start]) & 0xC0) == 0x80) ++start;
    }
    out.push_back(std::move(*m));
  }
  return out;
}

std::string Regex::ReplaceAll(std::string_view subject, std::string_view replacement) const {
  std::string out;
  std::size_t copied = 0;
  for (const auto& m : SearchAll(subject)) {
    // A match that starts inside text already copied is skipped; otherwise the unsigned
    // subtraction below would wrap around.
    if (m.Position() < copied) continue;
    out.append(subject.substr(copied, m.Position() - copied));
    out += m.Expand(replacement);
    copied = m.Position() + m.Length();
  }
  out.append(subject.substr(copied));
  return out;
}

}  // namespace base
