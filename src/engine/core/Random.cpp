#include "engine/core/Random.h"

#include <chrono>
#include <random>

namespace engine {

namespace {

std::uint32_t StartSeed() {
  const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::random_device device;
  return static_cast<std::uint32_t>(ticks ^ (ticks >> 32)) ^ device();
}

// The standard Mersenne twister: its outputs are fixed by the standard, so a seed gives the same
// draws on every platform; the mapping to ranges below is ours for the same reason.
std::mt19937& Generator() {
  static std::mt19937 generator(StartSeed());
  return generator;
}

}  // namespace

void Random::InitState(std::uint32_t seed) { Generator().seed(seed); }

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  // Multiply-shift: uniform to within span / 2^32, and never reaches maxExclusive.
  const std::uint64_t offset = (static_cast<std::uint64_t>(Generator()()) * span) >> 32;
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(offset));
}

float Random::Value() { return static_cast<float>(static_cast<double>(Generator()()) / 4294967295.0); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

}  // namespace engine
