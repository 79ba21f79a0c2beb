#pragma once
// Bit operations, a fixed-size bit set and splitting / joining of integer words. Shifts and
// combinations are done on unsigned values, so every result is defined for every input.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tvq {

struct BIT {
  // De Bruijn table of NTZ.
  static const std::array<int, 64> table;
  static int On(int a, int b) { return a | b; }
  static std::uint32_t On(std::uint32_t a, std::uint32_t b) { return a | b; }
  static bool IsOn(int a, int b) { return (a & b) != 0; }
  static bool IsOn(std::uint32_t a, std::uint32_t b) { return (a & b) != 0; }
  static int POPCNT(std::uint32_t bits);
  // Trailing zero bits; 64 for 0.
  static int NTZ(std::uint64_t x);
};

// idx is taken modulo 32 for words; for byte arrays bit idx mod 8 of byte idx / 8, where an index
// beyond the array changes nothing and reads as clear.
struct BITIDX {
  static int On(int a, int idx) { return static_cast<int>(On(static_cast<std::uint32_t>(a), idx)); }
  static std::uint32_t On(std::uint32_t a, int idx) { return a | Mask(idx); }
  static int Off(int a, int idx) { return static_cast<int>(Off(static_cast<std::uint32_t>(a), idx)); }
  static std::uint32_t Off(std::uint32_t a, int idx) { return a & ~Mask(idx); }
  static int OnDir(int& a, int idx) { return a = On(a, idx); }
  static std::uint32_t OnDir(std::uint32_t& a, int idx) { return a = On(a, idx); }
  static bool IsOn(int a, int idx) { return IsOn(static_cast<std::uint32_t>(a), idx); }
  static bool IsOn(std::uint32_t a, int idx) { return (a & Mask(idx)) != 0; }
  static bool IsOff(int a, int idx) { return !IsOn(a, idx); }
  static bool IsOff(std::uint32_t a, int idx) { return !IsOn(a, idx); }
  static void On(std::vector<std::uint8_t>& bytes, int idx);
  static void Off(std::vector<std::uint8_t>& bytes, int idx);
  static bool IsOn(const std::vector<std::uint8_t>& bytes, int idx);
  static bool IsOff(const std::vector<std::uint8_t>& bytes, int idx) { return !IsOn(bytes, idx); }

 private:
  static std::uint32_t Mask(int idx) { return 1u << (static_cast<unsigned>(idx) & 31u); }
};

class BITSET {
 public:
  // ((bits - 1) / 32) + 1 words; one word for bits <= 0.
  explicit BITSET(int bits);
  std::vector<std::uint32_t> vs;
  // An index outside the set throws std::out_of_range.
  void On(int idx);
  void Off(int idx);
  bool IsOn(int idx) const;
  bool IsOff(int idx) const { return !IsOn(idx); }
  void Clear();

 private:
  std::size_t Word(int idx) const;
};

// Upper-case H / L: unsigned parts; lower-case h / l: the same as signed 32-bit values.
struct S64 {
  static std::uint32_t H(std::int64_t v) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32); }
  static std::uint32_t L(std::int64_t v) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)); }
  static std::int32_t h(std::int64_t v) { return static_cast<std::int32_t>(v >> 32); }
  static std::int32_t l(std::int64_t v) { return static_cast<std::int32_t>(L(v)); }
  // hi × 2^32 + low with low sign-extended: a negative low borrows from hi (wrapping).
  static std::int64_t VAL(std::int32_t hi, std::int32_t low) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) +
                                     static_cast<std::uint64_t>(static_cast<std::int64_t>(low)));
  }
  static std::int64_t VAL(std::uint32_t hi, std::uint32_t low) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(hi) << 32) | low);
  }
};

struct U64 {
  static std::uint32_t H(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }
  static std::uint32_t L(std::uint64_t v) { return static_cast<std::uint32_t>(v); }
  static std::int32_t h(std::uint64_t v) { return static_cast<std::int32_t>(H(v)); }
  static std::int32_t l(std::uint64_t v) { return static_cast<std::int32_t>(L(v)); }
  static std::uint64_t VAL(std::int32_t hi, std::int32_t low) { return static_cast<std::uint64_t>(S64::VAL(hi, low)); }
  static std::uint64_t VAL(std::uint32_t hi, std::uint32_t low) { return (static_cast<std::uint64_t>(hi) << 32) | low; }
  // Bits 32-63 = hi, 16-31 = low 16 bits of lwH, 0-15 = low 16 bits of lwL.
  static std::uint64_t S422(std::int32_t hi, std::int32_t lwH, std::int32_t lwL);
  // idx 0: bits 32-63, 1: bits 16-31, 2: bits 0-15, other: 0.
  static std::uint32_t G422(std::uint64_t value, int idx);
  // The same as signed values (16-bit parts sign-extended).
  static std::int32_t g422(std::uint64_t value, int idx);
};

struct U32 {
  static std::uint32_t H(std::uint32_t v) { return v >> 16; }
  static std::uint32_t L(std::uint32_t v) { return v & 0xFFFFu; }
  // hi × 2^16 OR low, with low sign-extended to 32 bits first: a negative low sets bits 16-31 too,
  // so VAL(1, -1) is 0xFFFFFFFF (the same rule as S64.VAL's one word down).
  static std::uint32_t VAL(std::int16_t hi, std::int16_t low) {
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16) |
           static_cast<std::uint32_t>(static_cast<std::int32_t>(low));
  }
  static std::uint32_t VAL(std::uint16_t hi, std::uint16_t low) { return (static_cast<std::uint32_t>(hi) << 16) | low; }
};

struct U16 {
  static std::uint16_t H(std::uint16_t v) { return static_cast<std::uint16_t>(v >> 8); }
  static std::uint16_t L(std::uint16_t v) { return static_cast<std::uint16_t>(v & 0xFF); }
  static std::uint32_t VAL(std::int16_t hi, std::int16_t low) { return U32::VAL(hi, low); }
  static std::uint32_t VAL(std::uint16_t hi, std::uint16_t low) { return U32::VAL(hi, low); }
};

}  // namespace tvq
