// The search one probe at a time must probe exactly as the search it repeats, and find the same
// level: the processes of a run answer its probes together and must agree with one process.
#include "rank/first_failing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

TEST(SteppedSearch, ProbesAsTheSearchNearAGuess) {
  for (size_t high = 0; high <= 40; ++high) {
    for (size_t low = 0; low <= high; ++low) {
      for (size_t guess = low; guess <= high + 2; ++guess) {
        for (size_t answer = low; answer <= high; ++answer) {
          SCOPED_TRACE("[" + std::to_string(low) + ", " + std::to_string(high) + "), guess " + std::to_string(guess) +
                       ", first failing " + std::to_string(answer));
          std::vector<size_t> expected;
          const size_t found = firstFailingNear(low, high, guess, [&](size_t level) {
            expected.push_back(level);
            return level < answer;
          });
          std::vector<size_t> probed;
          SteppedSearch search;
          search.start(low, high, guess);
          while (!search.done()) {
            probed.push_back(search.probe());
            search.tell(search.probe() < answer);
          }
          ASSERT_EQ(found, answer);
          ASSERT_EQ(search.result(), answer);
          ASSERT_EQ(probed, expected);
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmor
