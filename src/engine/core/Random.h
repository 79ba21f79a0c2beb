#pragma once
// The engine's general-purpose random generator: one for the whole process, shared by everything
// that draws from it, seeded once when the process starts (from the clock and the device's entropy).
// Seeding it again fixes what every later draw gives, wherever it is made: a caller that needs a
// repeatable order seeds and draws at once, and whoever draws next goes on from that state.
//
// Main thread only.
#include <cstdint>

namespace engine {

struct Random {
  // Replaces the state: the same seed gives the same draws after it.
  static void InitState(std::uint32_t seed);
  // A whole number from min to max - 1 (min when max <= min).
  static int Range(int min, int maxExclusive);
  // A number from min to max, both ends possible.
  static float Range(float min, float max);
  // 0 to 1, both ends possible.
  static float Value();
};

}  // namespace engine
