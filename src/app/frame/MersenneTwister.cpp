/*
 * Fills a table of N state words from a seed and hands out numbers from it, renewing the whole
 * table each time it is used up. Both SetSeed overloads leave mti at N, so the first draw after
 * seeding renews the table. The real and ranged getters each take one raw number from
 * GetRand_uint32 and scale it, so they share a single sequence.
 */
#include "app/frame/MersenneTwister.h"

#include <algorithm>
#include <cmath>

namespace PseudoRandom {

namespace {
constexpr std::uint64_t kMask32 = 0xFFFFFFFFu;
constexpr std::uint64_t kDefaultKey[] = {0x123, 0x234, 0x345, 0x456};
}  // namespace

MersenneTwister::MersenneTwister() { SetSeed(std::span<const std::uint64_t>(kDefaultKey)); }
MersenneTwister::MersenneTwister(std::uint64_t seed) { SetSeed(seed); }
MersenneTwister::MersenneTwister(std::span<const std::uint64_t> key) { SetSeed(key); }

void MersenneTwister::SetSeed(std::uint64_t seed) {
  mt[0] = seed & kMask32;
  for (mti = 1; mti < N; ++mti) {
    const std::uint64_t prev = mt[static_cast<std::size_t>(mti - 1)];
    mt[static_cast<std::size_t>(mti)] =
        (1812433253u * (prev ^ (prev >> 30)) + static_cast<std::uint64_t>(mti)) & kMask32;
  }
}

void MersenneTwister::SetSeed(std::span<const std::uint64_t> key) {
  SetSeed(19650218u);
  const std::size_t length = key.size();
  std::size_t i = 1;
  std::size_t j = 0;
  // Runs max(N, length) times, so that a key longer than the table is still read to its end and a
  // shorter one repeats.
  for (std::size_t k = std::max<std::size_t>(N, length); k > 0; --k) {
    const std::uint64_t prev = mt[i - 1];
    const std::uint64_t word = length ? key[j] : 0;
    mt[i] = ((mt[i] ^ ((prev ^ (prev >> 30)) * 1664525u)) + word + j) & kMask32;
    ++i;
    if (length) ++j;
    if (i >= N) {
      mt[0] = mt[N - 1];
      i = 1;
    }
    if (j >= length) j = 0;
  }
  for (std::size_t k = N - 1; k > 0; --k) {
    const std::uint64_t prev = mt[i - 1];
    // Subtracting i may wrap below zero; the mask still leaves the right low 32 bits.
    mt[i] = ((mt[i] ^ ((prev ^ (prev >> 30)) * 1566083941u)) - i) & kMask32;
    ++i;
    if (i >= N) {
      mt[0] = mt[N - 1];
      i = 1;
    }
  }
  mt[0] = 0x80000000u;
}

std::uint64_t MersenneTwister::GetRand_uint32() {
  static constexpr std::uint64_t mag01[2] = {0, MATRIX_A};
  if (mti >= N) {
    if (mti == N + 1) SetSeed(5489u);
    int kk = 0;
    for (; kk < N - M; ++kk) {
      const std::uint64_t y = (mt[kk] & UPPER_MASK) | (mt[kk + 1] & LOWER_MASK);
      mt[kk] = mt[kk + M] ^ (y >> 1) ^ mag01[y & 1];
    }
    // M - N is negative: the first kk here is 227, which reads mt[0], a word the loop above has
    // already renewed.
    for (; kk < N - 1; ++kk) {
      const std::uint64_t y = (mt[kk] & UPPER_MASK) | (mt[kk + 1] & LOWER_MASK);
      mt[kk] = mt[kk + (M - N)] ^ (y >> 1) ^ mag01[y & 1];
    }
    const std::uint64_t y = (mt[N - 1] & UPPER_MASK) | (mt[0] & LOWER_MASK);
    mt[N - 1] = mt[M - 1] ^ (y >> 1) ^ mag01[y & 1];
    mti = 0;
  }
  std::uint64_t y = mt[static_cast<std::size_t>(mti++)];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y & kMask32;
}

double MersenneTwister::GetRand_real1() { return static_cast<double>(GetRand_uint32()) * (1.0 / 4294967295.0); }

double MersenneTwister::GetRand_real2() { return static_cast<double>(GetRand_uint32()) * (1.0 / 4294967296.0); }

// With n = 6 the largest raw number gives 5.99..., cut to 5, so n itself is never returned.
int MersenneTwister::GetRand_N(int n) {
  return static_cast<int>(
      std::trunc(static_cast<double>(n) * (1.0 / 4294967296.0) * static_cast<double>(GetRand_uint32())));
}

int MersenneTwister::GetRand31() { return static_cast<int>(GetRand_uint32() >> 1); }

}  // namespace PseudoRandom
