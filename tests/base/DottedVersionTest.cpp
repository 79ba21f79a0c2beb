// The three rules for comparing dotted versions, side by side on the same pairs where they differ.
#include <gtest/gtest.h>

#include <string>

#include "base/DottedVersion.h"
#include "base/Text.h"

namespace {

TEST(DottedVersion, SplitsAtEveryDotKeepingEmptyParts) {
  EXPECT_TRUE(base::SplitVersion("").empty());
  EXPECT_EQ(base::SplitVersion("1..2."), (std::vector<std::string_view>{"1", "", "2", ""}));
  EXPECT_EQ(base::VersionPartOrZero(" 7 "), 7);
  EXPECT_EQ(base::VersionPartOrZero("3a"), 0);
  EXPECT_EQ(base::VersionPartOrZero("99999999999"), 0);  // beyond int range
}

TEST(DottedVersion, TheThreeRulesAgreeOnOrdinaryVersionsAndDifferWhereTheyShould) {
  struct Case {
    const char *older, *newer;
    bool weight, parts, strict;  // whether each rule calls `newer` newer
  };
  const Case cases[] = {
      {"1.2.3", "1.2.4", true, true, true},
      {"1.9", "1.10", true, true, true},
      {"1.2.10", "1.3.0", true, true, true},
      {"1.2.1", "1.2", false, false, false},  // only the common parts count
      {"1.0.0", "1.0.0", false, false, false},
      {"", "1.0.0", false, false, false},       // nothing to compare
      {"1.0.100", "1.1.0", false, true, true},  // a part of 100 carries into the next by weight
      {"1.x", "1.2", true, true, false},        // an unreadable part: 0, or no judgement
      {"1.0.0.0.0.0.0.0.1", "1.0.0.0.0.0.0.0.2", true, true, true},
      {"1.2147483647.2147483647.2147483647.2147483647.2147483647.2147483647.2147483647.2147483647.2147483647",
       "2.0.0.0.0.0.0.0.0.0", false, true, true},  // the weight saturates instead of wrapping
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.older) + " / " + c.newer);
    EXPECT_EQ(base::IsNewerByWeight(c.older, c.newer), c.weight);
    EXPECT_EQ(base::CompareVersionParts(c.older, c.newer) == 1, c.parts);
    EXPECT_EQ(base::IsNewerStrict(c.older, c.newer), c.strict);
  }
  EXPECT_EQ(base::CompareVersionParts("2.0.0", "1.9.9"), -1);
  EXPECT_EQ(base::CompareVersionParts("1.2.3", "1.2"), 0);
  EXPECT_FALSE(base::IsNewerStrict("1.0", "1.+1"));  // strict: digits only
  EXPECT_FALSE(base::IsNewerStrict("1.0", "1."));
}

TEST(Text, TrimTakesBlanksFromBothEndsOnly) {
  EXPECT_EQ(base::Trim(" \t a b\r\n"), "a b");
  EXPECT_EQ(base::Trim("\r\n"), "");
  EXPECT_EQ(base::Trim("x"), "x");
}

}  // namespace
