#pragma once
// Typed regular-expression captures. A pattern that does not compile counts as no match. Main thread
// for RGX (its last match and counters are process-wide); Rgx keeps only counters.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Regex.h"

namespace tvq {

// A match that owns the text it was made on.
struct Match {
  std::shared_ptr<const std::string> subject;
  std::optional<base::RegexMatch> match;
  bool Success() const { return match.has_value(); }
  // The replacement `key` expanded for this match ("$1", "${name}"); "" without a match.
  std::string Result(std::string_view key) const { return match ? match->Expand(key) : std::string(); }
};

struct RGX {
  static inline Match m;
  static inline int err_cnt = 0;
  static inline bool err_flg = false;

  static bool M(std::string_view text, std::string_view pattern);
  static std::string STR(std::string_view key) { return m.Result(key); }
  static float F32(std::string_view key, float err);
  static std::int32_t S32(std::string_view key, std::int32_t err);
  static std::uint32_t U32(std::string_view key, std::uint32_t err);
  // F32 / 100.
  static float RT(std::string_view key, float err);
  static int ERRCNT() { return err_cnt; }
  static bool ERR() { return err_flg; }
  static void Reset() {
    err_cnt = 0;
    err_flg = false;
  }
};

struct Rgx {
  static inline int err_cnt = 0;
  static inline bool err_flg = false;

  static bool M(std::string_view text, std::string_view pattern);
  static bool M(Match& match, std::string_view text, std::string_view pattern);
  static std::string STR(const Match& match, std::string_view key) { return match.Result(key); }
  static float F32(const Match& match, std::string_view key, float err);
  static std::int32_t S32(const Match& match, std::string_view key, std::int32_t err);
  static float RT(const Match& match, std::string_view key, float err);
  static int ERRCNT() { return err_cnt; }
  static bool ERR() { return err_flg; }
  static void Reset() {
    err_cnt = 0;
    err_flg = false;
  }
  // Every match replaced; the text unchanged when the pattern does not compile.
  static std::string Replace(std::string_view text, std::string_view pattern, std::string_view replacement,
                             base::Regex::Options options = {});
};

}  // namespace tvq
