#include "rank/sorted_cases.h"

#include <algorithm>
#include <bit>

namespace velmor {
namespace {

// A case and its sum, side by side so that the sort reads them together.
struct SortKey {
  double sum;
  int32_t caseIndex;
};

}  // namespace

SortedCases dominatorsFirstOrder(const CaseRows& rows, const std::vector<double>& sums, ThreadPool& workers) {
  const size_t count = rows.caseCount;
  std::vector<SortKey> keys(count);
  for (size_t c = 0; c < count; ++c) keys[c] = {sums[c], static_cast<int32_t>(c)};
  const size_t length = rows.stride;
  const auto before = [&rows, length](const SortKey& a, const SortKey& b) {
    return sortsBefore(a.sum, rows.row(static_cast<size_t>(a.caseIndex)), a.caseIndex, b.sum,
                       rows.row(static_cast<size_t>(b.caseIndex)), b.caseIndex, length);
  };
  const size_t runCount = std::max<size_t>(std::min<size_t>(count, workers.workerCount()), 1);
  const auto run = [&keys, count, runCount](size_t index) {
    return keys.begin() + static_cast<std::ptrdiff_t>(partStart(count, runCount, std::min(index, runCount)));
  };
  auto sortRun = [&](size_t index) { std::sort(run(index), run(index + 1), before); };
  workers.run(runCount, sortRun);
  for (size_t width = 1; width < runCount; width *= 2) {
    auto merge = [&](size_t pair) {
      const size_t first = 2 * width * pair;
      std::inplace_merge(run(first), run(first + width), run(first + 2 * width), before);
    };
    workers.run((runCount + 2 * width - 1) / (2 * width), merge);
  }
  SortedCases sorted{std::vector<int32_t>(count), std::vector<uint8_t>(count, 0)};
  for (size_t index = 0; index < count; ++index) {
    sorted.order[index] = keys[index].caseIndex;
    // Compared as the order compares them: a NaN repeats nothing.
    if (index == 0 || keys[index].sum != keys[index - 1].sum) continue;
    const float* row = rows.row(static_cast<size_t>(keys[index].caseIndex));
    const float* previousRow = rows.row(static_cast<size_t>(keys[index - 1].caseIndex));
    sorted.repeatsPrevious[index] = std::equal(row, row + length, previousRow) ? 1 : 0;
  }
  return sorted;
}

BatchChains::BatchChains(size_t batchLimit) {
  // At most half full, so that a level is found in a few steps.
  const size_t slotCount = std::bit_ceil(std::max<size_t>(2 * batchLimit, 2));
  slots_.assign(slotCount, Slot{0, noCase, 0});
  mask_ = slotCount - 1;
}

std::vector<size_t> sampledPositions(const CaseRows& rows) {
  const size_t length = rows.weighted ? 2 * rows.variableCount : rows.variableCount;
  if (length == 0) return {};
  std::vector<size_t> positions(sampleCount);
  for (size_t k = 0; k < sampleCount; ++k) positions[k] = k * length / sampleCount;
  return positions;
}

}  // namespace velmor
