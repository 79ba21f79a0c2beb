#pragma once
// A record with every member kind the mappers support, for the fuzz targets.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Record.h"

namespace fuzz {

enum class Kind : std::int32_t { A = 1, B = 22 };
enum class Small : std::uint8_t { X = 0, Y = 200 };

struct Leaf {
  std::int32_t id = 0;
  std::optional<std::string> name;
  double ratio = 0;
  ZEFRA_RECORD(Leaf, id, name, ratio)
};

struct Node {
  bool flag = false;
  std::int8_t i8 = 0;
  std::uint8_t u8 = 0;
  std::int16_t i16 = 0;
  std::uint16_t u16 = 0;
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  std::int64_t i64 = 0;
  std::uint64_t u64 = 0;
  float f = 0;
  double d = 0;
  std::string text;
  std::optional<std::string> maybe;
  std::optional<std::int32_t> page;
  Kind kind = Kind::A;
  Small small = Small::X;
  Leaf leaf;
  std::optional<Leaf> maybeLeaf;
  std::vector<Leaf> leaves;
  std::optional<std::vector<std::int32_t>> numbers;
  std::vector<std::uint8_t> bytes;
  std::map<std::string, Leaf> table;
  std::unique_ptr<Node> next;  // recursive: nesting is bounded by the input, not the type
  ZEFRA_RECORD(Node, flag, i8, u8, i16, u16, i32, u32, i64, u64, f, d, text, maybe, page, kind, small, leaf, maybeLeaf,
               leaves, numbers, bytes, table, next)
};

}  // namespace fuzz
