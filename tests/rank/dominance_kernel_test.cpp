// The dominance kernels must give the element-wise answer whatever the block order, and the
// chosen block order must be a permutation that starts with the blocks that reject.
#include "rank/dominance_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "rank/block_order.h"
#include "rank/row_sums.h"

namespace velmor {
namespace {

constexpr size_t width = rowAlignment;

bool elementWise(const std::vector<float>& a, const std::vector<float>& b, bool strict) {
  bool above = false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k] < b[k]) return false;
    above = above || a[k] > b[k];
  }
  return !strict || above;
}

// Values from a small set with zeros of both signs, infinities and NaN, so that ties, equal rows
// and unordered comparisons are common; b is mostly a copy of a nudged here and there.
std::pair<std::vector<float>, std::vector<float>> randomPair(std::mt19937& random, size_t blockCount) {
  static const float pool[] = {-1.0f, 0.0f, -0.0f, 1.0f, 2.0f, std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
  std::bernoulli_distribution nudge(0.05);
  std::vector<float> a(blockCount * width);
  std::vector<float> b(a.size());
  for (size_t k = 0; k < a.size(); ++k) {
    a[k] = pool[pick(random) % 5];  // mostly finite
    b[k] = nudge(random) ? pool[pick(random)] : a[k];
  }
  return {a, b};
}

TEST(DominanceKernel, EveryKernelGivesTheElementWiseAnswerInAnyBlockOrder) {
  std::mt19937 random(17);
  struct Kernel {
    DominanceKernel test;
    bool strict;
  };
  const Kernel kernels[] = {{weakDominanceKernel(), false},
                            {strictDominanceKernel(), true},
                            {dominatesWeakPortable, false},
                            {dominatesStrictPortable, true}};
  for (int round = 0; round < 3000; ++round) {
    const size_t blockCount = std::uniform_int_distribution<size_t>(1, 6)(random);
    const auto [a, b] = randomPair(random, blockCount);
    std::vector<uint32_t> order = naturalBlockOrder(blockCount);
    std::shuffle(order.begin(), order.end(), random);
    for (const Kernel& kernel : kernels) {
      ASSERT_EQ(kernel.test(a.data(), b.data(), order.data(), blockCount), elementWise(a, b, kernel.strict))
          << "round " << round << (kernel.strict ? " strict" : " weak");
      ASSERT_EQ(kernel.test(b.data(), a.data(), order.data(), blockCount), elementWise(b, a, kernel.strict))
          << "round " << round << (kernel.strict ? " strict" : " weak");
    }
  }
}

CaseRows rowsOf(const std::vector<std::vector<float>>& values) {
  CaseRows rows;
  shapeCaseRows(rows, values.size(), values.front().size(), false);
  for (size_t c = 0; c < values.size(); ++c) std::copy(values[c].begin(), values[c].end(), rows.row(c));
  return rows;
}

TEST(BlockOrder, PutsTheBlocksThatRejectFirstAndKeepsEveryBlockOnce) {
  // Four blocks; each case is larger than the one before on every value but one: two of three
  // cases dip in block 3, the others in block 1. A case with the larger sum so fails in one of
  // those blocks, more often in block 3.
  std::vector<std::vector<float>> values;
  for (int c = 0; c < 60; ++c) {
    std::vector<float> row(4 * width, static_cast<float>(c * 10));
    row[(c % 3 == 0 ? 1 : 3) * width + 5] = static_cast<float>(-c);
    values.push_back(row);
  }
  const CaseRows rows = rowsOf(values);
  EXPECT_EQ(rejectingBlocksFirst(rows, rowSums(rows)), (std::vector<uint32_t>{3, 1, 0, 2}));
}

TEST(BlockOrder, FallsBackToTheNaturalOrder) {
  // One case, one block, or no pair that any block rejects.
  EXPECT_EQ(rejectingBlocksFirst(rowsOf({std::vector<float>(3 * width, 1.0f)}), {3 * width * 1.0}),
            naturalBlockOrder(3));
  const CaseRows oneBlock = rowsOf({std::vector<float>(width, 1.0f), std::vector<float>(width, 2.0f)});
  EXPECT_EQ(rejectingBlocksFirst(oneBlock, rowSums(oneBlock)), naturalBlockOrder(1));
  const CaseRows equal = rowsOf(std::vector<std::vector<float>>(5, std::vector<float>(2 * width, 4.0f)));
  EXPECT_EQ(rejectingBlocksFirst(equal, rowSums(equal)), naturalBlockOrder(2));
}

}  // namespace
}  // namespace velmor
