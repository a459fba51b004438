#pragma once

#include <algorithm>
#include <cstddef>

namespace velmor {

// The first level in [low, high) that fails the test, for a test that holds on a first run of
// levels and fails on all the others.
template <typename Holds>
size_t firstFailing(size_t low, size_t high, const Holds& holds) {
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (holds(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The first level in [low, high) that fails the test, searched outward from guess (brought into
// the range) in doubling steps, then by halves: fewer probes than halving alone when the answer
// lies near the guess.
template <typename Holds>
size_t firstFailingNear(size_t low, size_t high, size_t guess, const Holds& holds) {
  if (low >= high) return low;
  guess = std::clamp(guess, low, high - 1);
  if (holds(guess)) {
    low = guess + 1;
    for (size_t step = 1; low < high; step *= 2) {
      const size_t probe = std::min(low + step - 1, high - 1);
      if (!holds(probe)) {
        high = probe;
        break;
      }
      low = probe + 1;
    }
  } else {
    high = guess;
    for (size_t step = 1; high > low; step *= 2) {
      const size_t probe = high - std::min(step, high - low);
      if (holds(probe)) {
        low = probe + 1;
        break;
      }
      high = probe;
    }
  }
  return firstFailing(low, high, holds);
}

}  // namespace velmor
