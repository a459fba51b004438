#include "rank/sorted_cases.h"

#include <algorithm>
#include <bit>
#include <span>

#include "core/bulk_allocator.h"

namespace velmor {
namespace {

// A case and its sum, side by side so that the sort reads them together.
struct SortKey {
  double sum;
  int32_t caseIndex;
};

// How many of the first k cases of the merge of the sorted a and b come from a: the first i for
// which a[i] does not come before b[k - i - 1]. The order is total, so the answer is unique.
template <typename Before>
size_t fromFirst(size_t k, std::span<const SortKey> a, std::span<const SortKey> b, const Before& before) {
  size_t low = k > b.size() ? k - b.size() : 0;
  size_t high = std::min(k, a.size());
  while (low < high) {
    const size_t i = low + (high - low) / 2;
    if (before(a[i], b[k - i - 1])) {
      low = i + 1;
    } else {
      high = i;
    }
  }
  return low;
}

// Part `part` of `partCount` of the merge of the sorted a and b into out: the parts cut the
// output evenly, so the workers share a merge of two long runs.
template <typename Before>
void mergePart(std::span<const SortKey> a, std::span<const SortKey> b, SortKey* out, size_t partCount, size_t part,
               const Before& before) {
  const size_t total = a.size() + b.size();
  const size_t from = partStart(total, partCount, part);
  const size_t to = partStart(total, partCount, part + 1);
  const size_t aFrom = fromFirst(from, a, b, before);
  const size_t aTo = fromFirst(to, a, b, before);
  std::merge(a.begin() + static_cast<std::ptrdiff_t>(aFrom), a.begin() + static_cast<std::ptrdiff_t>(aTo),
             b.begin() + static_cast<std::ptrdiff_t>(from - aFrom), b.begin() + static_cast<std::ptrdiff_t>(to - aTo),
             out + from, before);
}

}  // namespace

SortedCases dominatorsFirstOrder(const CaseRows& rows, const std::vector<double>& sums, ThreadPool& workers) {
  const size_t count = rows.caseCount;
  const size_t partCount = partCountFor(workers, count);
  std::vector<SortKey, BulkAllocator<SortKey>> keys(count);
  forEachPart(workers, count, partCount, [&](size_t, size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c) keys[c] = {sums[c], static_cast<int32_t>(c)};
  });
  const size_t length = rows.stride;
  const auto before = [&rows, length](const SortKey& a, const SortKey& b) {
    return sortsBefore(a.sum, rows.row(static_cast<size_t>(a.caseIndex)), a.caseIndex, b.sum,
                       rows.row(static_cast<size_t>(b.caseIndex)), b.caseIndex, length);
  };
  const size_t runCount = std::max<size_t>(std::min<size_t>(count, workers.workerCount()), 1);
  const auto runStart = [count, runCount](size_t index) {
    return partStart(count, runCount, std::min(index, runCount));
  };
  auto sortRun = [&](size_t index) {
    std::sort(keys.begin() + static_cast<std::ptrdiff_t>(runStart(index)),
              keys.begin() + static_cast<std::ptrdiff_t>(runStart(index + 1)), before);
  };
  workers.run(runCount, sortRun);
  // Neighbouring runs merged pairwise into the other buffer, each merge cut into parts.
  std::vector<SortKey, BulkAllocator<SortKey>> merged(runCount > 1 ? count : 0);
  for (size_t width = 1; width < runCount; width *= 2) {
    const size_t pairCount = (runCount + 2 * width - 1) / (2 * width);
    const size_t partsPerPair = std::max<size_t>(partCount / pairCount, 1);
    auto merge = [&](size_t task) {
      const size_t first = 2 * width * (task / partsPerPair);
      const std::span<const SortKey> all(keys);
      const std::span<const SortKey> a = all.subspan(runStart(first), runStart(first + width) - runStart(first));
      const std::span<const SortKey> b =
          all.subspan(runStart(first + width), runStart(first + 2 * width) - runStart(first + width));
      mergePart(a, b, merged.data() + runStart(first), partsPerPair, task % partsPerPair, before);
    };
    workers.run(pairCount * partsPerPair, merge);
    keys.swap(merged);
  }
  SortedCases sorted{std::vector<int32_t>(count), std::vector<uint8_t>(count, 0)};
  forEachPart(workers, count, partCount, [&](size_t, size_t begin, size_t end) {
    for (size_t index = begin; index < end; ++index) {
      sorted.order[index] = keys[index].caseIndex;
      // Compared as the order compares them: a NaN repeats nothing.
      if (index == 0 || keys[index].sum != keys[index - 1].sum) continue;
      const float* row = rows.row(static_cast<size_t>(keys[index].caseIndex));
      const float* previousRow = rows.row(static_cast<size_t>(keys[index - 1].caseIndex));
      sorted.repeatsPrevious[index] = std::equal(row, row + length, previousRow) ? 1 : 0;
    }
  });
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
