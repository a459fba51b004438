// The search near a guess must find the first level that fails, in every range and from every
// guess, with few probes when the answer lies near the guess: the levels of both engines rest on
// it, and its probes are their dominance tests.
#include "rank/first_failing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>

namespace velmor {
namespace {

TEST(FirstFailingNear, FindsTheFirstFailingLevelInFewProbes) {
  for (size_t high = 0; high <= 40; ++high) {
    for (size_t low = 0; low <= high; ++low) {
      for (size_t guess = low; guess <= high + 2; ++guess) {
        for (size_t answer = low; answer <= high; ++answer) {
          SCOPED_TRACE("[" + std::to_string(low) + ", " + std::to_string(high) + "), guess " + std::to_string(guess) +
                       ", first failing " + std::to_string(answer));
          size_t probes = 0;
          bool outside = false;
          const size_t found = firstFailingNear(low, high, guess, [&](size_t level) {
            ++probes;
            outside = outside || level < low || level >= high;
            return level < answer;
          });
          ASSERT_EQ(found, answer);
          ASSERT_FALSE(outside);
          // Out from the guess in doubling steps, then halves of the last step.
          const size_t start = low < high ? std::clamp(guess, low, high - 1) : low;
          const size_t distance = answer > start ? answer - start : start - answer;
          ASSERT_LE(probes, 2 * static_cast<size_t>(std::bit_width(distance)) + 2);
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmor
