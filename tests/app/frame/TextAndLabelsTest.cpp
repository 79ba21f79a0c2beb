// CSV and formatted tables on good and malformed input, whole-file text, captures, enum labels and
// the integrity hash.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/debug/cDebugManager.h"
#include "app/frame/LabeledEnumAttribute.h"
#include "app/frame/cUtility.h"
#include "app/frame/tvqCsv.h"
#include "app/frame/tvqRgx.h"
#include "app/scenes/cSceneController.h"
#include "app/story/cStoryScript.h"
#include "engine/core/Application.h"
#include "support/TestHost.h"

namespace {

enum class eSnapshot { Main, Transition };
enum class eRoman { LimitOver = 0, Thousand = 1, One = 2, Also = 3 };
}  // namespace

// The specialization has to stand in a namespace that encloses Library::Common, so the unnamed
// namespace is closed for it and opened again below.
template <>
struct Library::Common::EnumLabels<eSnapshot> {
  static constexpr EnumLabel<eSnapshot> table[] = {{eSnapshot::Main, "Main"}, {eSnapshot::Transition, "Transition"}};
};
template <>
struct Library::Common::EnumLabels<eRoman> {
  // Listed out of value order, with two empty labels: Also (3) comes before LimitOver (0). A
  // lookup that took the first match would give Also.
  static constexpr EnumLabel<eRoman> table[] = {
      {eRoman::Thousand, "M"}, {eRoman::Also, ""}, {eRoman::LimitOver, ""}, {eRoman::One, "I"}};
};

namespace {
using Library::Common::cEnumEx;
using Library::Common::LabeledEnumAttribute;
using Rows = tvq::Csv::Rows;

TEST(CsvTest, ParsesFieldsQuotesAndRows) {
  struct Case {
    const char* text;
    Rows rows;
  };
  // Blanks are trimmed around plain fields but kept inside quotes, and text between a closing
  // quote and the next separator is dropped. A no-break space is trimmed at the end of a field but
  // kept at its start. Closing line breaks add no row, a trailing comma adds an empty field, and
  // empty text is one row with one empty field.
  const Case cases[] = {
      {"a,\"b,c\",\"d\"\"e\"", {{"a", "b,c", "d\"e"}}},
      {"a\r\nb", {{"a"}, {"b"}}},
      {"  a  ,\" b \" x,c\t", {{"a", " b ", "c"}}},
      {"名前\u3000 ,\xC2\xA0x\xC2\xA0\r\n\"\u3000\"", {{"名前", "\xC2\xA0x"}, {"\u3000"}}},  // wide blanks too
      {"\"multi\nline\",z\n\n", {{"multi\nline", "z"}}},
      {"\"q\" tail\nnext", {{"q"}, {"next"}}},
      {"a,", {{"a", ""}}},
      {"", {{""}}},
  };
  for (const auto& c : cases) {
    auto rows = tvq::Csv::Parse(c.text);
    ASSERT_TRUE(rows) << c.text;
    EXPECT_EQ(*rows, c.rows) << c.text;
  }
  Rows untouched{{"keep"}};
  EXPECT_FALSE(tvq::Csv::Parse("a,\"never closed", untouched));
  EXPECT_EQ(untouched, (Rows{{"keep"}}));
  EXPECT_EQ(tvq::Csv::MaxCullum(*tvq::Csv::Parse("a\nb,c,d\ne")), 3);

  tvq::Csv::Jagged jagged;
  // The row "c" is padded to the widest row's two cells. In a Jagged the added cell has no value;
  // in a Grid it reads as an empty string.
  ASSERT_TRUE(tvq::Csv::Parse("a,b\nc", jagged, 1));
  EXPECT_EQ(jagged[1].size(), 2u);
  EXPECT_FALSE(jagged[1][1].has_value());
  tvq::Csv::Grid grid;
  ASSERT_TRUE(tvq::Csv::Parse("a,b\nc", grid, 2));
  EXPECT_EQ(grid.At(1, 1), std::optional<std::string>(""));
}

struct Item {
  int id = 0;
  std::string name;
  std::uint32_t count = 0;
  std::vector<std::string> lines;
  // Makes the members reachable by name: the converters below receive "id" or "count" as text and
  // throw for a name that is not in the record.
  ZEFRA_RECORD(Item, id, name, count, lines)
};

// Root "●" in column 1 of row 2 (1-based), headers [id], [name], [count] right of it; rows 2, 3 and 5
// are marked, row 4 is not.
const char* kTable =
    "title,,,,\n"
    ",●,[id],[name],[count]\n"
    ",●,1,apple,10\n"
    ",x,2,skip,20\n"
    ",●,3,\"pear\nsweet\",30\n";

TEST(FmtCsvTest, TablesHashesAndRecords) {
  tvq::FmtCsv::Table table;
  // Cells above the root and left of its headers are left out, and so is the row marked x. The
  // table's first row is the headers.
  ASSERT_TRUE(tvq::FmtCsv::LoadFromStr(kTable, table));
  EXPECT_EQ(table,
            (tvq::FmtCsv::Table{{"[id]", "[name]", "[count]"}, {"1", "apple", "10"}, {"3", "pear\nsweet", "30"}}));
  tvq::FmtCsv::Hash hash;
  ASSERT_TRUE(tvq::FmtCsv::LoadFromStr(kTable, hash));
  // Row 0 maps each header to itself, so the data begins at row 1 and row 2 is the pear.
  EXPECT_EQ(hash[0].at("[name]"), "[name]");
  EXPECT_EQ(hash[2].at("[count]"), "30");
  EXPECT_FALSE(tvq::FmtCsv::LoadFromStr("no,root\n", table));
  EXPECT_FALSE(tvq::FmtCsv::LoadFromStr(",●,\"open", table));

  using F = tvq::FmtCsv;
  // Each entry ties a header to a member and a converter. [name] appears twice, so one cell fills
  // both name and lines; StoSTRs splits it at the line break.
  std::vector<F::Meta<Item>> metas = {{"[id]", "id", F::StoS32<Item>, {}},
                                      {"[name]", "name", F::StoSTR<Item>, {}},
                                      {"[name]", "lines", F::StoSTRs<Item>, {}},
                                      {"[count]", "count", F::StoU32<Item>, {}}};
  auto items = F::LoadFromTxt<Item>(metas, kTable);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[1].id, 3);
  EXPECT_EQ((*items)[1].lines, (std::vector<std::string>{"pear", "sweet"}));
  EXPECT_EQ((*items)[1].count, 30u);

  // A bad number: the soft converters say false, the strict ones throw.
  Item item;
  EXPECT_FALSE(F::StoS32<Item>(item, "id", "12a"));
  EXPECT_THROW(F::StoU32<Item>(item, "count", "-1"), std::invalid_argument);
  // Even a soft converter throws here: an unknown member is an error in the mapping, not in the
  // data.
  EXPECT_THROW(F::StoS32<Item>(item, "missing", "1"), std::invalid_argument);
  EXPECT_FALSE(F::LoadFromTxt<Item>(metas, "nothing here"));
  metas.push_back({"[absent]", "name", F::StoSTR<Item>, {}});
  EXPECT_THROW(F::LoadFromTxt<Item>(metas, kTable), std::out_of_range);
}

TEST(TextFileTest, RoundTripsEncodingsAndFailsSoftly) {
  const auto dir = std::filesystem::temp_directory_path() / ("tvq_text_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "t.csv").string();
  ASSERT_TRUE(tvq::Text::Out(path, "名前,値\n", "UTF-16LE"));
  EXPECT_EQ(tvq::Text::In(path, "UTF-16LE"), std::optional<std::string>("名前,値\n"));
  // The literal is split because a hex escape takes in all hex digits that follow: joined, \xBF
  // and the letter a would be read as one escape.
  ASSERT_TRUE(tvq::Text::Out(path,
                             "\xEF\xBB\xBF"
                             "a,b"));
  EXPECT_EQ(tvq::Text::In(path), std::optional<std::string>("a,b"));  // the mark is not text
  EXPECT_EQ(tvq::Csv::Load(path), std::optional<Rows>(Rows{{"a", "b"}}));
  EXPECT_FALSE(tvq::Text::In((dir / "absent").string()));
  EXPECT_FALSE(tvq::Text::Out(path, "x", "NO-SUCH-ENCODING"));
  EXPECT_FALSE(tvq::Text::Out((dir / "no/such/dir/f").string(), "x"));
  std::filesystem::remove_all(dir);
}

TEST(RgxTest, TypedCapturesCountFailures) {
  // RGX keeps the last match and the failure count between calls, so the accessors after M name
  // only the group they read.
  tvq::RGX::Reset();
  ASSERT_TRUE(tvq::RGX::M("size=12a w=3.5", R"(size=(\w+) w=(?<w>[\d.]+))"));
  EXPECT_EQ(tvq::RGX::STR("$1"), "12a");
  // 12a is not a whole number, so the given default 7 comes back and the failure is counted.
  EXPECT_EQ(tvq::RGX::S32("$1", 7), 7);
  EXPECT_EQ(tvq::RGX::ERRCNT(), 1);
  EXPECT_TRUE(tvq::RGX::ERR());
  EXPECT_FLOAT_EQ(tvq::RGX::F32("${w}", 0), 3.5f);
  EXPECT_FALSE(tvq::RGX::ERR());
  // RT reads the number as a percentage: 3.5 / 100 = 0.035.
  EXPECT_FLOAT_EQ(tvq::RGX::RT("${w}", 0), 0.035f);
  EXPECT_FALSE(tvq::RGX::M("abc", "("));  // a bad pattern is no match
  tvq::Match m;
  EXPECT_TRUE(tvq::Rgx::M(m, std::string("id:42"), R"(id:(\d+))"));  // the text may go away
  EXPECT_EQ(tvq::Rgx::S32(m, "$1", -1), 42);
  EXPECT_EQ(tvq::Rgx::Replace("<b>x</b>", "</?b>", ""), "x");
}

TEST(EnumLabelTest, LabelsAndLookups) {
  EXPECT_EQ(cEnumEx::lbl(eSnapshot::Transition), "Transition");
  EXPECT_EQ(LabeledEnumAttribute::GetEnum<eSnapshot>("Transition"), eSnapshot::Transition);
  try {
    LabeledEnumAttribute::GetEnum<eSnapshot>("transition");
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "name is not found.[transition]");
  }
  // The lowest value wins, not the first listed.
  EXPECT_EQ(LabeledEnumAttribute::GetEnum<eRoman>(""), eRoman::LimitOver);
  EXPECT_THROW(LabeledEnumAttribute::GetLabel(static_cast<eRoman>(9)), std::invalid_argument);
}

// Every member of the app's labelled enums has its label, and a label leads back to its member.
template <class E>
void ExpectLabelledMembers(int members) {
  // Needs values running from 0 without gaps and labels that differ, since a shared label would
  // lead back to the lowest value. With 2 members, 0 and 1 must have labels and 2 must throw, so a
  // new labelled member makes the count passed in wrong until it is raised.
  for (int v = 0; v < members; ++v) {
    const auto value = static_cast<E>(v);
    const std::string label = LabeledEnumAttribute::GetLabel(value);
    EXPECT_EQ(LabeledEnumAttribute::GetEnum<E>(label), value) << label;
  }
  EXPECT_THROW(LabeledEnumAttribute::GetLabel(static_cast<E>(members)), std::invalid_argument);
}

TEST(EnumLabelTest, TheStoryDebugAndSceneEnumsCarryTheirLabels) {
  using Story = cStoryScript;
  using Scene = cSceneController::cSceneNameEnum;
  ExpectLabelledMembers<Story::eCharaBehaviourType>(2);
  ExpectLabelledMembers<Story::eCharaFacialType>(7);
  ExpectLabelledMembers<Story::eCharaFacialMessageType>(7);
  ExpectLabelledMembers<cDebugManager::eNetworkSimulationValue>(4);
  ExpectLabelledMembers<Scene>(33);
  EXPECT_EQ(cEnumEx::lbl(Story::eCharaBehaviourType::Blink), "Blink");
  EXPECT_EQ(cEnumEx::lbl(Story::eCharaFacialType::Shy), "SWITCH_7");
  EXPECT_EQ(cEnumEx::lbl(Story::eCharaFacialMessageType::Sign), "落胆");
  EXPECT_EQ(cEnumEx::lbl(cDebugManager::eNetworkSimulationValue::None), "なし");
  EXPECT_EQ(cEnumEx::lbl(cDebugManager::eNetworkSimulationValue::ReachableViaLocalAreaNetwork), "Wi-Fi");
  EXPECT_EQ(cEnumEx::lbl(Scene::gacha_pamu01), "Scenes/gacha_pamu01.yaml");
  EXPECT_EQ(cEnumEx::lbl(Scene::result), "Scenes/result.yaml");
  EXPECT_EQ(LabeledEnumAttribute::GetEnum<Scene>("Scenes/main.yaml"), Scene::main);  // not Main
  // The owners read them: a dialogue label names the expression of the same value.
  EXPECT_EQ(Story::FacialOfLabel("照れ"), Story::eCharaFacialType::Shy);
  // FacialOfLabel takes the dialogue labels, not the SWITCH_ texts of eCharaFacialType, so this
  // one gives no value.
  EXPECT_EQ(Story::FacialOfLabel("SWITCH_1"), std::nullopt);
  EXPECT_EQ(cDebugManager::ReachabilityLabel(engine::Reachability::None), "圏外");
}

TEST(HashTest, KnownValueUnderTheSettingsKey) {
  test::TestHost host;
  // The key comes from the settings, so the host is started before hashing. The results differ
  // from plain SHA-256, which begins with E3B0C442 for empty input.
  host.Start();
  EXPECT_EQ(Library::Common::cUtility::GetHashSHA256({}),
            "875EB36C5A1D1DDB71FED98BD7CB34A4EF66F1D1F8F121F97F12680D4D6EB5D2");
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(Library::Common::cUtility::GetHashSHA256(abc),
            "E924C3D77E86D24082CB76C76C399160339C926D38617E079AD3412540BF2EF3");
}

TEST(HexColorTest, ReadsDigitsAndRejectsBadText) {
  const auto red = Library::Common::cUtility::HexToColor("#FF000080");
  // Eight digits are red, green, blue and alpha: 80 is 128, hence 128 / 255. Six digits leave
  // alpha at 1, and a leading # or 0x is skipped.
  EXPECT_EQ(red, (engine::Color{1, 0, 0, 128 / 255.0f}));
  EXPECT_EQ(Library::Common::cUtility::HexToColor("0x00FF00"), (engine::Color{0, 1, 0, 1}));
  EXPECT_THROW(Library::Common::cUtility::HexToColor("#FFF"), std::invalid_argument);
  EXPECT_THROW(Library::Common::cUtility::HexToColor("#GG0000"), std::invalid_argument);
}

}  // namespace
