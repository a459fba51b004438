#pragma once

#include <limits>

namespace velmor {

// Rounds to single precision once, to nearest; magnitudes beyond the float range become
// infinities instead of relying on an out-of-range conversion.
template <typename Wide>
inline float toSingle(Wide value) {
  // Halfway between the largest float and 2^128: from here on the nearest float is infinity.
  constexpr Wide overflow = static_cast<Wide>(0x1.ffffffp127);
  if (value >= overflow) return std::numeric_limits<float>::infinity();
  if (value <= -overflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

}  // namespace velmor
