#include "app/frame/tvqRgx.h"

#include "base/NumberFormat.h"

namespace tvq {
namespace {

Match MakeMatch(std::string_view text, std::string_view pattern) {
  Match out;
  auto subject = std::make_shared<const std::string>(text);
  out.subject = subject;
  auto regex = base::Regex::Compile(pattern);
  if (regex) out.match = regex.value().Search(*subject);
  return out;
}

template <class N>
N Parse(const std::string& text, N err, int& count, bool& flag) {
  std::optional<N> v;
  if constexpr (std::is_floating_point_v<N>)
    v = base::ParseFloat(text);
  else
    v = base::ParseInteger<N>(text);
  if (!v) {
    flag = true;
    ++count;
    return err;
  }
  flag = false;
  return *v;
}

}  // namespace

bool RGX::M(std::string_view text, std::string_view pattern) {
  m = MakeMatch(text, pattern);
  return m.Success();
}
float RGX::F32(std::string_view key, float err) { return Parse<float>(STR(key), err, err_cnt, err_flg); }
std::int32_t RGX::S32(std::string_view key, std::int32_t err) {
  return Parse<std::int32_t>(STR(key), err, err_cnt, err_flg);
}
std::uint32_t RGX::U32(std::string_view key, std::uint32_t err) {
  return Parse<std::uint32_t>(STR(key), err, err_cnt, err_flg);
}
float RGX::RT(std::string_view key, float err) { return F32(key, err) / 100; }

bool Rgx::M(std::string_view text, std::string_view pattern) { return MakeMatch(text, pattern).Success(); }
bool Rgx::M(Match& match, std::string_view text, std::string_view pattern) {
  match = MakeMatch(text, pattern);
  return match.Success();
}
float Rgx::F32(const Match& match, std::string_view key, float err) {
  return Parse<float>(match.Result(key), err, err_cnt, err_flg);
}
std::int32_t Rgx::S32(const Match& match, std::string_view key, std::int32_t err) {
  return Parse<std::int32_t>(match.Result(key), err, err_cnt, err_flg);
}
float Rgx::RT(const Match& match, std::string_view key, float err) { return F32(match, key, err) / 100; }

std::string Rgx::Replace(std::string_view text, std::string_view pattern, std::string_view replacement,
                         base::Regex::Options options) {
  auto regex = base::Regex::Compile(pattern, options);
  if (!regex) return std::string(text);
  return regex.value().ReplaceAll(text, replacement);
}

}  // namespace tvq
