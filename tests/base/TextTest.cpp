/*
 * Pins the exact results of the text helpers in base: UTF-8 and UTF-16 conversion,
 * percent-encoding, number formatting and parsing, and the regex wrapper. The tests share no
 * state, so they can run alone or in any order. Expectations mostly compare whole strings, so a
 * changed separator, digit or replacement character shows up as a failure. Malformed input goes
 * through tables in loops, where the result must be an empty or failed one rather than a best
 * guess.
 */
#include <gtest/gtest.h>

#include "base/NumberFormat.h"
#include "base/Regex.h"
#include "base/Url.h"
#include "base/Utf.h"

namespace {

TEST(Utf, ConversionsCountsAndBadInput) {
  const std::string text = "aé日\xF0\x9F\x98\x80";  // 1, 2, 3 and 4 bytes
  // Units are 1 + 1 + 1 + 2 = 5, because U+1F600 lies above U+FFFF and needs a surrogate pair. As
  // code points the same text is 4.
  EXPECT_EQ(base::Utf16Length(text), 5u);
  EXPECT_EQ(base::CodePointCount(text), 4u);
  EXPECT_EQ(base::Utf8ToUtf16(text), u"aé日\U0001F600");
  EXPECT_EQ(base::Utf16ToUtf8(base::Utf8ToUtf16(text)), text);
  EXPECT_EQ(base::CodePointsToUtf8(base::Utf8ToCodePoints(text)), text);
  EXPECT_TRUE(base::IsValidUtf8(text));

  // Both strings end at their first zero byte, so a row cannot hold an embedded NUL.
  struct Case {
    const char* bytes;
    const char* sanitized;
  };
  const Case bad[] = {
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"a\xE6\x97", "a\uFFFD"},                          // truncated: one replacement
      {"\x80z", "\uFFFDz"},                              // stray continuation
      {"\xE6\x97z", "\uFFFDz"},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(base::IsValidUtf8(c.bytes)) << c.bytes;
    // One U+FFFD stands for the longest prefix that could still have begun a valid sequence. E6 97
    // is such a prefix and gives one; after ED the byte A0 is not allowed, so ED, A0 and 80 are
    // replaced one by one.
    EXPECT_EQ(base::SanitizeUtf8(c.bytes), c.sanitized);
    EXPECT_FALSE(base::Utf8ToUtf16Strict(c.bytes));
  }
  // D800 is a high half followed by 'b', and DC00 is a low half with no high half before it. Each
  // is replaced alone and its neighbours survive.
  const std::u16string lone = {u'a', 0xD800, u'b', 0xDC00};
  EXPECT_EQ(base::Utf16ToUtf8(lone), "a\uFFFDb\uFFFD");
  EXPECT_FALSE(base::Utf16ToUtf8Strict(lone));
}

TEST(Url, PercentEncodingKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(base::PercentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(base::PercentEncode("a b/c?d#e&f=g%"), "a%20b%2Fc%3Fd%23e%26f%3Dg%25");
  // Once a space is written as '+', a literal plus has to become %2B or the two could not be told
  // apart.
  EXPECT_EQ(base::PercentEncode("a b+c", true), "a+b%2Bc");
  EXPECT_EQ(base::PercentEncode("東"), "%E6%9D%B1");  // each UTF-8 byte
  // The explicit length keeps the NUL; built from the bare literal, the string would be empty.
  EXPECT_EQ(base::PercentEncode(std::string("\0\n", 2)), "%00%0A");
  // Another set of kept punctuation: only that set stays.
  EXPECT_EQ(base::PercentEncode(std::string("*~-a\0", 5), true, "*"), "*%7E%2Da%00");
  // Path segments: dot segments alone are encoded too; dots inside a name stay.
  EXPECT_EQ(base::PercentEncodePathSegment(".."), "%2E%2E");
  EXPECT_EQ(base::PercentEncodePathSegment("."), "%2E");
  EXPECT_EQ(base::PercentEncodePathSegment("a..b"), "a..b");
  // With the slash encoded this is no longer a dot segment, so its dots stay as they are.
  EXPECT_EQ(base::PercentEncodePathSegment("../x"), "..%2Fx");
  EXPECT_EQ(base::PercentEncodePathSegment(""), "");
}

TEST(NumberFormat, FormsAndStrictParsing) {
  EXPECT_EQ(base::FormatGrouped(std::int64_t{0}), "0");
  EXPECT_EQ(base::FormatGrouped(std::int64_t{999}), "999");
  EXPECT_EQ(base::FormatGrouped(std::int64_t{1234567}), "1,234,567");
  EXPECT_EQ(base::FormatGrouped(std::int64_t{-1234}), "-1,234");
  // The magnitude is one more than INT64_MAX, so negating the value before formatting would
  // overflow.
  EXPECT_EQ(base::FormatGrouped(INT64_MIN), "-9,223,372,036,854,775,808");
  EXPECT_EQ(base::FormatGrouped(1234.5678, 3), "1,234.568");
  // Rounding to three decimals leaves zero, and the minus sign goes with the lost digits.
  EXPECT_EQ(base::FormatGrouped(-0.0001, 3), "0.000");
  EXPECT_EQ(base::FormatFixed(2.5, 3), "2.500");
  EXPECT_EQ(base::FormatFixed(0.125, 2), "0.12");  // the binary value is exactly halfway: to even
  EXPECT_EQ(base::FormatPadded(7, 2), "07");
  // The width counts digits only; the sign comes on top of it.
  EXPECT_EQ(base::FormatPadded(-5, 3), "-005");
  EXPECT_EQ(base::FormatPadded(12345, 2), "12345");
  EXPECT_EQ(base::FormatShortest(0.1), "0.1");
  EXPECT_EQ(base::FormatShortest(2.0), "2");
  EXPECT_EQ(base::FormatShortest(1e20), "1E+20");
  EXPECT_EQ(base::FormatShortest(0.5f * 100), "50");
  EXPECT_EQ(base::FormatShortest(1.5e-7), "1.5E-07");

  EXPECT_EQ(base::ParseInteger<int>(" 42 "), 42);
  EXPECT_EQ(base::ParseInteger<int>("+7"), 7);
  EXPECT_EQ(base::ParseInteger<int>("-2147483648"), INT32_MIN);
  EXPECT_EQ(base::ParseInteger<std::uint64_t>("18446744073709551615"), UINT64_MAX);
  // Spaces around a number are accepted, inside it they are not. 2147483648 is one above
  // INT32_MAX.
  for (const char* bad : {"", " ", "12a", "2147483648", "1.0", "++1", "+-1", "0x10", "1 2"})
    EXPECT_FALSE(base::ParseInteger<int>(bad)) << bad;
  EXPECT_FALSE(base::ParseInteger<std::uint32_t>("-1"));
  EXPECT_FALSE(base::ParseInteger<std::int16_t>("40000"));
  EXPECT_EQ(base::ParseDouble("1.5e3"), 1500.0);
  EXPECT_EQ(base::ParseFloat("-0.25"), -0.25f);
  for (const char* bad : {"", "1e999", "nan", "inf", "1.5x", "0x1p3", "."}) EXPECT_FALSE(base::ParseDouble(bad)) << bad;
  // 1e39 fits a double but not a float, whose largest value is about 3.4e38, so the range has to
  // be that of the target type.
  EXPECT_FALSE(base::ParseFloat("1e39"));
}

TEST(Regex, MatchCapturesReplaceAndErrors) {
  auto re = base::Regex::Compile(R"((?<key>\w+)=(\d+))");
  ASSERT_TRUE(re.ok()) << re.error();
  const std::string subject = "a=1, 日本=22, c=x";
  auto m = re->Search(subject);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Group(0), "a=1");
  EXPECT_EQ(m->Group("key"), "a");
  EXPECT_EQ(m->Group(2), "1");
  // A group that does not exist reads as empty here, while Expand leaves its "$9" in the output
  // untouched.
  EXPECT_EQ(m->Group(9), "");
  EXPECT_EQ(m->Expand("[$2:${key}:$$:$&:$9]"), "[1:a:$:a=1:$9]");
  auto all = re->SearchAll(subject);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].Group(1), "日本");  // \w is Unicode-aware
  EXPECT_EQ(re->ReplaceAll(subject, "$2=$1"), "1=a, 22=日本, c=x");

  auto empty = base::Regex::Compile("x*");
  ASSERT_TRUE(empty.ok());
  // x* matches the empty string before 日, before a and at the end. After an empty match the search
  // must step over a whole character, or a dash would land inside the three bytes of 日.
  EXPECT_EQ(empty->ReplaceAll("日a", "-"), "-日-a-");

  auto caseless = base::Regex::Compile("^abc$", {.ignoreCase = true, .multiline = true});
  ASSERT_TRUE(caseless.ok());
  EXPECT_TRUE(caseless->IsMatch("x\nABC\ny"));

  for (const char* bad : {"(", "[a-", "a{2,1}", "(?<n>a)(?<n>b)", "\\"}) {
    auto r = base::Regex::Compile(bad);
    EXPECT_FALSE(r.ok()) << bad;
    EXPECT_FALSE(r.error().empty());
  }
  // Invalid UTF-8 in the subject and runaway backtracking give no match, not a crash or a hang.
  EXPECT_TRUE(re->IsMatch("\xFF\xFE k=5"));
  auto slow = base::Regex::Compile("(a+)+$");
  ASSERT_TRUE(slow.ok());
  // The final '!' rules out a match, and the nested repeats offer exponentially many ways to split
  // the run of a's before that is proven.
  EXPECT_FALSE(slow->IsMatch(std::string(5000, 'a') + "!"));
}

}  // namespace
