#include "rank/sorted_cases.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include "core/bulk_allocator.h"

namespace velmor {
namespace {

// A case and the key of its sum, side by side so that the sort moves them together.
struct SortKey {
  uint64_t key;
  int32_t caseIndex;
};

// The key whose ascending order is the descending order of the sums; sums that compare equal
// (0 and -0) get the same key.
uint64_t descendingKey(double sum) {
  const auto bits = std::bit_cast<uint64_t>(sum == 0.0 ? 0.0 : sum);
  const uint64_t ascending = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  return ~ascending;
}

constexpr unsigned digitBits = 8;
constexpr size_t digitValues = size_t{1} << digitBits;
constexpr unsigned digitCount = 64 / digitBits;

unsigned digitOf(uint64_t key, unsigned digit) {
  return static_cast<unsigned>(key >> (digit * digitBits)) & (digitValues - 1);
}

using KeyBuffer = std::vector<SortKey, BulkAllocator<SortKey>>;
using DigitCounts = std::array<size_t, digitValues>;

// Sorts the keys by key, keeping the order of equal keys, through the buffer, a digit a pass
// from the lowest: each part of the keys counts its digits, then moves its keys to where the
// counts of the parts before it and of the lower digits put them. A digit that all keys share
// needs no pass.
void sortByKey(KeyBuffer& keys, KeyBuffer& buffer, ThreadPool& workers, size_t partCount) {
  const size_t count = keys.size();
  std::vector<std::array<DigitCounts, digitCount>> partCounts(partCount);
  forEachPart(workers, count, partCount, [&](size_t part, size_t begin, size_t end) {
    std::array<DigitCounts, digitCount>& counts = partCounts[part];
    for (DigitCounts& digitCounts : counts) digitCounts.fill(0);
    for (size_t i = begin; i < end; ++i) {
      for (unsigned digit = 0; digit < digitCount; ++digit) ++counts[digit][digitOf(keys[i].key, digit)];
    }
  });
  std::vector<DigitCounts> places(partCount);
  bool moved = false;
  for (unsigned digit = 0; digit < digitCount; ++digit) {
    DigitCounts total{};
    for (const auto& counts : partCounts) {
      for (size_t value = 0; value < digitValues; ++value) total[value] += counts[digit][value];
    }
    if (std::find(total.begin(), total.end(), count) != total.end()) continue;
    // The parts' first counts hold until a pass moves the keys: counted anew after that.
    if (!moved) {
      for (size_t part = 0; part < partCount; ++part) places[part] = partCounts[part][digit];
    } else {
      forEachPart(workers, count, partCount, [&](size_t part, size_t begin, size_t end) {
        DigitCounts& counts = places[part];
        counts.fill(0);
        for (size_t i = begin; i < end; ++i) ++counts[digitOf(keys[i].key, digit)];
      });
    }
    size_t place = 0;
    for (size_t value = 0; value < digitValues; ++value) {
      for (DigitCounts& counts : places) place += std::exchange(counts[value], place);
    }
    forEachPart(workers, count, partCount, [&](size_t part, size_t begin, size_t end) {
      DigitCounts& next = places[part];
      for (size_t i = begin; i < end; ++i) buffer[next[digitOf(keys[i].key, digit)]++] = keys[i];
    });
    keys.swap(buffer);
    moved = true;
  }
}

}  // namespace

SortedCases dominatorsFirstOrder(const CaseRows& rows, const std::vector<double>& sums, ThreadPool& workers) {
  const size_t count = rows.caseCount;
  const size_t partCount = partCountFor(workers, count);
  KeyBuffer keys(count);
  forEachPart(workers, count, partCount, [&](size_t, size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c) keys[c] = {descendingKey(sums[c]), static_cast<int32_t>(c)};
  });
  {
    KeyBuffer buffer(count);
    sortByKey(keys, buffer, workers, partCount);
  }
  // The keys are in the order of the sums, and cases of equal sums in ascending case number:
  // such runs are sorted again by their values, then case number, each by the part in which it
  // starts.
  const size_t length = rows.stride;
  const auto valuesFirst = [&rows, length](const SortKey& a, const SortKey& b) {
    return sortsBefore(0.0, rows.row(static_cast<size_t>(a.caseIndex)), a.caseIndex, 0.0,
                       rows.row(static_cast<size_t>(b.caseIndex)), b.caseIndex, length);
  };
  SortedCases sorted{std::vector<int32_t>(count), std::vector<uint8_t>(count)};
  forEachPart(workers, count, partCount, [&](size_t, size_t begin, size_t end) {
    size_t start = begin;
    while (start > 0 && start < end && keys[start].key == keys[start - 1].key) ++start;
    while (start < end) {
      size_t runEnd = start + 1;
      while (runEnd < count && keys[runEnd].key == keys[start].key) ++runEnd;
      // A NaN sum orders nothing: its cases stay in case order.
      const bool ordered = !std::isnan(sums[static_cast<size_t>(keys[start].caseIndex)]);
      if (runEnd - start > 1 && ordered) {
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(start), keys.begin() + static_cast<std::ptrdiff_t>(runEnd),
                  valuesFirst);
      }
      sorted.order[start] = keys[start].caseIndex;
      for (size_t index = start + 1; index < runEnd; ++index) {
        sorted.order[index] = keys[index].caseIndex;
        const float* row = rows.row(static_cast<size_t>(keys[index].caseIndex));
        const float* previousRow = rows.row(static_cast<size_t>(keys[index - 1].caseIndex));
        sorted.repeatsPrevious[index] = ordered && std::equal(row, row + length, previousRow) ? 1 : 0;
      }
      start = runEnd;
    }
  });
  return sorted;
}

BatchChains::BatchChains(size_t batchLimit) {
  // At most half full, so that a level is found in a few steps.
  const size_t slotCount = std::bit_ceil(std::max<size_t>(2 * batchLimit, 2));
  slots_.assign(slotCount, Slot{});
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
