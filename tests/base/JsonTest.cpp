/*
 * Writes records to JSON and reads them back, checking the exact text, the tolerance for unknown
 * or missing keys, the treatment of null and the refusal of bad input. The small records below
 * declare their members through macros, and base::ToJson and base::FromJson work from those
 * declarations. Reply nests Body, which holds a list of Row, so one document exercises several
 * levels.
 */
#include <gtest/gtest.h>

#include "base/Json.h"

namespace {

struct Row {
  std::int32_t id = 0;
  std::optional<std::string> name;
  ZEFRA_RECORD(Row, id, name)
};

// Travels as its number: Big is written as 7 and read back from 7.
enum class Kind : std::int32_t { None = 0, Big = 7 };

// Optional members keep a missing or null list apart from an empty one.
struct Body {
  std::optional<std::vector<Row>> list;
  std::optional<std::string> responseDate;
  ZEFRA_RECORD(Body, list, responseDate)
};

// Mixes number widths, a flag, an enum and optional members, so that each kind's range and null
// handling can be tested through one type.
struct Reply {
  std::optional<Body> resultData;
  std::int32_t resultCode = 0;
  std::int64_t big = 0;
  double ratio = 0;
  bool flag = false;
  std::optional<std::int32_t> page;
  Kind kind = Kind::None;
  std::uint16_t small = 0;
  ZEFRA_RECORD(Reply, resultData, resultCode, big, ratio, flag, page, kind, small)
};

// The key in the text need not be the member's name: m_Header travels as "__Header". An empty
// pointer is written as null.
struct Renamed {
  std::string m_Header;
  std::map<std::string, int> table;
  std::unique_ptr<Row> row;
  ZEFRA_RECORD_MEMBERS(Renamed, base::Member("__Header", &Renamed::m_Header), base::Member("table", &Renamed::table),
                       base::Member("row", &Renamed::row))
};

TEST(Json, WritesTheExactWireForm) {
  // Members left at their defaults are still written, in declared order. Absent optionals become
  // null, and a double keeps its decimal point, as in 0.0.
  Reply r;
  EXPECT_EQ(base::ToJson(r),
            R"({"resultData":null,"resultCode":0,"big":0,"ratio":0.0,"flag":false,"page":null,"kind":0,"small":0})");
  r.resultData.emplace();
  r.resultData->list.emplace();
  r.resultData->list->push_back({-5, std::string("a\"b\\c/\n\t\r\b\f\x01\x7f")});
  r.resultData->list->push_back({2147483647, std::string("日本\xF0\x9F\x98\x80")});  // astral: a surrogate pair
  r.resultData->list->push_back({0, std::string("bad\xC3(")});                       // ill-formed UTF-8
  r.resultData->responseDate = "";
  // This is -(2^53 + 1), which a double cannot hold, so a detour through floating point would
  // change the last digit.
  r.big = -9007199254740993;
  r.ratio = 1.5;
  r.flag = true;
  r.page = 3;
  r.kind = Kind::Big;
  r.small = 65535;
  EXPECT_EQ(base::ToJson(r),
            R"({"resultData":{"list":[{"id":-5,"name":"a\"b\\c/\n\t\r\b\f\u0001\u007F"},)"
            R"({"id":2147483647,"name":"\u65E5\u672C\uD83D\uDE00"},{"id":0,"name":"bad\uFFFD("}],)"
            R"("responseDate":""},"resultCode":0,"big":-9007199254740993,"ratio":1.5,"flag":true,"page":3,)"
            R"("kind":7,"small":65535})");
  Renamed n;
  n.m_Header = "h";
  // The map sorts its keys, so "a" is written first although "b" was given first.
  n.table = {{"b", 2}, {"a", 1}};
  EXPECT_EQ(base::ToJson(n), R"({"__Header":"h","table":{"a":1,"b":2},"row":null})");
  EXPECT_EQ(base::ToJson(std::vector<double>{1e300, 2.0, 0.1}), "[1e+300,2.0,0.1]");

  // Everything written reads back the same.
  auto back = base::FromJson<Reply>(base::ToJson(r));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(base::ToJson(*back), base::ToJson(r));
}

TEST(Json, ReadsByKeySkippingUnknownAndKeepingMissing) {
  // Holds a nested unknown value that must be skipped whole, a repeated key, an empty record and
  // an integer for the double.
  const char* text = R"({"unknown":{"deep":[1,{"x":null}]},"resultCode":3,"resultCode":4,)"
                     R"("resultData":{"list":[{"name":"n","id":1},{}],"extra":true},"ratio":2,"kind":7})";
  auto r = base::FromJson<Reply>(text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->resultCode, 4);  // the later duplicate wins
  EXPECT_EQ(r->ratio, 2.0);
  EXPECT_EQ(r->kind, Kind::Big);
  ASSERT_TRUE(r->resultData && r->resultData->list);
  ASSERT_EQ(r->resultData->list->size(), 2u);
  EXPECT_EQ((*r->resultData->list)[0].name, "n");
  // The empty record still takes a place in the list, with its members at their defaults.
  EXPECT_EQ((*r->resultData->list)[1].id, 0);
  EXPECT_FALSE((*r->resultData->list)[1].name);
  EXPECT_FALSE(r->resultData->responseDate);
  EXPECT_FALSE(r->page);

  auto top = base::FromJson<std::vector<Row>>(R"([{"id":1,"name":null},{"id":2}])");
  ASSERT_TRUE(top.ok()) << top.error();
  EXPECT_EQ(top->size(), 2u);
  auto renamed = base::FromJson<Renamed>(R"({"__Header":"x","table":{"k":5},"row":{"id":9}})");
  ASSERT_TRUE(renamed.ok()) << renamed.error();
  EXPECT_EQ(renamed->m_Header, "x");
  EXPECT_EQ(renamed->table.at("k"), 5);
  ASSERT_TRUE(renamed->row);
  EXPECT_EQ(renamed->row->id, 9);
}

// Replies are read with null taken as the number 0, but only where it stands as a value.
TEST(Json, NullAsZeroOnlyForValues) {
  const base::JsonReadOptions reply{.nullAsZero = true};
  // The word null also appears inside strings and as a key here. Those must stay untouched, so
  // replacing it throughout the text would not do.
  auto r = base::FromJson<Reply>(
      R"({"resultCode":null,"ratio":null,"resultData":{"list":[{"id":null,"name":"null and annulled"}],"responseDate":"null"},"null":1})",
      reply);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->resultCode, 0);
  EXPECT_EQ((*r->resultData->list)[0].name, "null and annulled");
  EXPECT_EQ(r->resultData->responseDate, "null");
  // A null where a string, record or array belongs is a 0 there, which is a wrong type.
  EXPECT_FALSE(base::FromJson<Reply>(R"({"resultData":null})", reply).ok());
  EXPECT_FALSE(base::FromJson<Row>(R"({"name":null})", reply).ok());
  // Without the option null just means absent.
  auto plain = base::FromJson<Reply>(R"({"resultData":null})");
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->resultData);
  // Absence needs an optional member to hold it, so a plain integer refuses null.
  EXPECT_FALSE(base::FromJson<Reply>(R"({"resultCode":null})").ok());
}

TEST(Json, BadInputIsAnErrorResult) {
  // 100,000 nested arrays must end in an error result, not exhaust the stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // 17 MiB of blanks, with no value anywhere in them.
  const std::string huge(17u << 20, ' ');
  // Several numbers sit just past a limit: 2147483648 for 32 bits, 9223372036854775808 for 64
  // bits, and -1 and 65536 for the unsigned 16-bit member. Integers must also be written as such,
  // so 1.0 and 1e2 are refused although their values are whole.
  const char* cases[] = {
      "",
      "{",
      R"({"resultCode":1)",
      R"({"resultCode":"1"})",
      R"({"resultCode":1.0})",
      R"({"resultCode":1e2})",
      R"({"resultCode":2147483648})",
      R"({"resultCode":true})",
      R"({"big":9223372036854775808})",
      R"({"small":-1})",
      R"({"small":65536})",
      R"({"ratio":4294967296})",  // an integer beyond 32 bits is not taken as a double
      R"({"ratio":"1"})",
      R"({"flag":1})",
      R"({"resultData":[]})",
      R"({"resultData":{"list":{}}})",
      R"({"resultData":{"list":[{"name":5}]}})",
      "[]",
      "{\"resultData\":{\"responseDate\":\"\xC3\x28\"}}",  // not UTF-8
      R"({"resultData":{"responseDate":"\uD800"}})",       // lone surrogate
      R"({"resultCode":1} trailing)",
      deep.c_str(),
  };
  for (const char* text : cases) {
    auto r = base::FromJson<Reply>(text);
    EXPECT_FALSE(r.ok()) << text;
    EXPECT_FALSE(r.error().empty());
  }
  EXPECT_FALSE(base::FromJson<Reply>(huge).ok());
  auto wrong = base::FromJson<Reply>(R"({"resultData":{"list":[{"id":1},{"id":"x"}]}})");
  // The message gives the path to the bad value, with list positions counted from 0, so [1] is the
  // second row.
  EXPECT_NE(wrong.error().find("resultData.list[1].id"), std::string::npos) << wrong.error();
}

}  // namespace
