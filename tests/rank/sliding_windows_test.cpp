// The sliding windows must give, after any cases leave the pool, exactly the cases that no other
// case of their window dominates, on any number of workers.
#include "rank/sliding_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "rank/compared_rows.h"
#include "rank/dominance_kernel.h"

namespace velmor {
namespace {

CaseRows randomRows(std::mt19937& random, size_t caseCount, size_t variableCount) {
  CaseRows rows;
  shapeCaseRows(rows, caseCount, variableCount, false);
  std::uniform_int_distribution<int> value(0, 3);
  std::bernoulli_distribution repeat(0.1);
  for (size_t c = 0; c < caseCount; ++c) {
    const size_t source = c > 0 && repeat(random) ? random() % c : c;
    for (size_t m = 0; m < variableCount; ++m) {
      rows.row(c)[m] = source == c ? static_cast<float>(value(random)) : rows.row(source)[m];
    }
  }
  return rows;
}

// The survivors of windows of windowSize consecutive pool cases, by testing every pair.
std::vector<int32_t> survivorsByPairs(const ComparedRows& compared, const std::vector<int32_t>& pool,
                                      size_t windowSize) {
  std::vector<int32_t> survivors;
  for (size_t begin = 0; begin < pool.size(); begin += windowSize) {
    const size_t end = std::min(begin + windowSize, pool.size());
    for (size_t i = begin; i < end; ++i) {
      bool dominated = false;
      for (size_t j = begin; j < end && !dominated; ++j) {
        dominated = j != i && compared.dominates(compared.rows.row(static_cast<size_t>(pool[j])),
                                                 compared.rows.row(static_cast<size_t>(pool[i])),
                                                 compared.blockOrder.data(), compared.blockCount);
      }
      if (!dominated) survivors.push_back(pool[i]);
    }
  }
  return survivors;
}

TEST(SlidingWindows, KeepTheSurvivorsOfEveryWindowAsCasesLeave) {
  std::mt19937 random(20261216);
  ThreadPool workers(3);
  // Enough windows of two or three cases for the workers to share them; a few cases leave at a
  // time, as a sweep places them, and now and then many, which move windows past their old ends.
  for (const bool strict : {false, true}) {
    for (const size_t windowSize : {size_t{2}, size_t{3}, size_t{7}}) {
      const CaseRows rows = randomRows(random, 12000, 4);
      const ComparedRows compared = compareRows(rows, strict);
      SlidingWindows windows;
      startSlidingWindows(windows, compared, !strict);
      std::vector<int32_t> pool(rows.caseCount);
      for (size_t c = 0; c < pool.size(); ++c) pool[c] = static_cast<int32_t>(c);
      std::vector<int32_t> placed, survivors;
      for (int step = 0; step < 60 && !pool.empty(); ++step) {
        filterSlidingWindows(windows, compared, placed, windowSize, workers, survivors);
        ASSERT_EQ(survivors, survivorsByPairs(compared, pool, windowSize))
            << (strict ? "strict" : "weak") << ", window " << windowSize << ", step " << step;
        const size_t leaving = step % 10 == 9 ? 40 : 1 + random() % 6;
        placed.clear();
        for (size_t k = 0; k < leaving && k < pool.size(); ++k) placed.push_back(pool[random() % pool.size()]);
        std::sort(placed.begin(), placed.end());
        placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
        std::erase_if(pool, [&placed](int32_t c) { return std::binary_search(placed.begin(), placed.end(), c); });
      }
    }
  }
}

}  // namespace
}  // namespace velmor
