#pragma once
// The app's pseudo-random generator: MT19937 (32-bit outputs), with the single-seed and the
// key-array initialisations. State words are kept in 64-bit words limited to 32 bits.
#include <array>
#include <cstdint>
#include <span>

namespace PseudoRandom {

class MersenneTwister {
 public:
  static constexpr int N = 624;
  static constexpr int M = 397;
  static constexpr std::uint64_t MATRIX_A = 0x9908B0DFu;
  static constexpr std::uint64_t UPPER_MASK = 0x80000000u;
  static constexpr std::uint64_t LOWER_MASK = 0x7FFFFFFFu;

  // Seeds with the key {0x123, 0x234, 0x345, 0x456}.
  MersenneTwister();
  explicit MersenneTwister(std::uint64_t seed);
  explicit MersenneTwister(std::span<const std::uint64_t> key);

  // Single-seed initialisation; only the seed's low 32 bits take effect.
  void SetSeed(std::uint64_t seed);
  // Key-array initialisation (an empty key is mixed as a key of length 0).
  void SetSeed(std::span<const std::uint64_t> key);

  std::uint64_t GetRand_uint32();  // 0 .. 2^32-1
  double GetRand_real1();          // 0 .. 1, both ends possible
  double GetRand_real2();          // 0 .. below 1
  // n * 2^-32 * GetRand_uint32(), truncated toward zero: 0 .. n-1 for n > 0; 0 for n 0 or 1.
  int GetRand_N(int n);
  int GetRand31();  // 0 .. 2^31-1

 private:
  std::array<std::uint64_t, N> mt{};
  int mti = N + 1;  // N + 1: not seeded yet
};

}  // namespace PseudoRandom
