/*
 * Tests, counts and changes bits in integers, byte arrays and word sets, and packs three integers
 * into one 64-bit value and back. The containers treat a bad index differently: the byte-array
 * functions ignore it, the word set throws. The search for the lowest set bit reads a table built
 * from the same multiplier as the lookup, so the two must change together.
 */
#include "app/frame/tvqBits.h"

namespace tvq {
namespace {
constexpr std::uint64_t kDeBruijn = 0x3f566ed27179461ULL;
constexpr std::array<int, 64> MakeTable() {
  std::array<int, 64> t{};
  for (int i = 0; i < 64; ++i) t[static_cast<std::size_t>((kDeBruijn << i) >> 58)] = i;
  return t;
}
}  // namespace

const std::array<int, 64> BIT::table = MakeTable();

int BIT::POPCNT(std::uint32_t bits) {
  // Adds neighbouring groups of bits, doubling the group width each time. For 0xFFFFFFFF the steps
  // give 0xAAAAAAAA, 0x44444444, 0x08080808 and 0x00100010, then 16 + 16 = 32.
  bits = (bits & 0x55555555u) + ((bits >> 1) & 0x55555555u);
  bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
  bits = (bits & 0x07070707u) + ((bits >> 4) & 0x07070707u);
  bits = (bits & 0x000f000fu) + ((bits >> 8) & 0x000f000fu);
  return static_cast<int>((bits & 0x1fu) + (bits >> 16));
}

int BIT::NTZ(std::uint64_t x) {
  if (x == 0) return 64;
  // x & (~x + 1) keeps the lowest set bit, 2^i, so the product is the multiplier shifted left by
  // i, as in MakeTable. For x = 12, 4 remains, the top six bits are 3, and table[3] is 2.
  return table[static_cast<std::size_t>(((x & (~x + 1)) * kDeBruijn) >> 58)];
}

void BITIDX::On(std::vector<std::uint8_t>& bytes, int idx) {
  // A negative index needs its own test: -1 / 8 truncates to 0 and would pass the size test.
  if (idx < 0 || static_cast<std::size_t>(idx / 8) >= bytes.size()) return;
  bytes[static_cast<std::size_t>(idx / 8)] |= static_cast<std::uint8_t>(1u << (idx % 8));
}

void BITIDX::Off(std::vector<std::uint8_t>& bytes, int idx) {
  if (idx < 0 || static_cast<std::size_t>(idx / 8) >= bytes.size()) return;
  bytes[static_cast<std::size_t>(idx / 8)] &= static_cast<std::uint8_t>(~(1u << (idx % 8)));
}

bool BITIDX::IsOn(const std::vector<std::uint8_t>& bytes, int idx) {
  if (idx < 0 || static_cast<std::size_t>(idx / 8) >= bytes.size()) return false;
  return (bytes[static_cast<std::size_t>(idx / 8)] & (1u << (idx % 8))) != 0;
}

BITSET::BITSET(int bits) : vs(bits <= 0 ? 1 : static_cast<std::size_t>((bits - 1) / 32 + 1), 0u) {}

std::size_t BITSET::Word(int idx) const {
  // The limit is whole words: a set made for 33 bits has two words and accepts indices up to 63.
  if (idx < 0 || static_cast<std::size_t>(idx / 32) >= vs.size()) throw std::out_of_range("bit index outside the set");
  return static_cast<std::size_t>(idx / 32);
}

void BITSET::On(int idx) { vs[Word(idx)] |= 1u << (idx % 32); }
void BITSET::Off(int idx) { vs[Word(idx)] &= ~(1u << (idx % 32)); }
bool BITSET::IsOn(int idx) const { return (vs[Word(idx)] & (1u << (idx % 32))) != 0; }
void BITSET::Clear() {
  for (auto& w : vs) w = 0;
}

std::uint64_t U64::S422(std::int32_t hi, std::int32_t lwH, std::int32_t lwL) {
  // The masks stop a negative low part from spilling upwards: S422(1, -1, 2) is 0x1FFFF0002, from
  // which g422 reads part 1 back as -1 and G422 as 65535.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(lwH) & 0xFFFFu) << 16) |
         (static_cast<std::uint32_t>(lwL) & 0xFFFFu);
}

std::uint32_t U64::G422(std::uint64_t value, int idx) {
  switch (idx) {
    case 0:
      return static_cast<std::uint32_t>(value >> 32);
    case 1:
      return static_cast<std::uint32_t>((value >> 16) & 0xFFFFu);
    case 2:
      return static_cast<std::uint32_t>(value & 0xFFFFu);
    default:
      return 0;
  }
}

std::int32_t U64::g422(std::uint64_t value, int idx) {
  switch (idx) {
    case 0:
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(value >> 32));
    case 1:
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(value >> 16));
    case 2:
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    default:
      return 0;
  }
}

}  // namespace tvq
