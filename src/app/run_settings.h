#pragma once

#include <cstdint>

namespace velmor {

// The settings that steer a run; the values here are the built-in ones.
struct RunSettings {
  int32_t order = 2;        // 1 FSD, 2 SSD, 3 SSD integrals, 4 TSD; negative also sets noRescale
  int32_t direction = 0;    // 0..3: larger/smaller better, weak/strict dominance
  int32_t noRescale = 0;    // 1 keeps the levels as rank values
  int32_t inputLayout = 0;  // 0 tab with header, 1 comma without header, 2 space with header
  int32_t transform = 0;    // 0 none, 1 negate, 2 add noise, 3 negate and add noise
  uint32_t windowSize = 0;  // 0 derives it from the number of cases
};

// Applies the fixed normalisation: a negative order switches rescaling off and becomes its
// absolute value, an order outside 1..4 becomes 2, a direction outside 0..3 becomes 0.
void normaliseSettings(RunSettings& settings);

}  // namespace velmor
