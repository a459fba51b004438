#include "rank/sorted_cases.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include "core/bulk_allocator.h"

namespace velmor {
namespace {

// The key whose ascending order is the descending order of the sums; sums that compare equal
// (0 and -0) get the same key.
uint64_t descendingKey(double sum) {
  const auto bits = std::bit_cast<uint64_t>(sum == 0.0 ? 0.0 : sum);
  const uint64_t ascending = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  return ~ascending;
}

// A case and its sum's key in 8 bytes: the case number in the low caseBits, the key's high bits
// above it. Half the bytes of a key and a case side by side, which at ten million cases were 320
// MB of fresh pages for the keys and the buffer of the sort. Cases whose keys share those high
// bits are sorted again by their whole keys.
using PackedKey = uint64_t;

unsigned caseBitsFor(size_t count) { return static_cast<unsigned>(std::bit_width(count > 0 ? count - 1 : 0)); }

constexpr unsigned digitBits = 8;
constexpr size_t digitValues = size_t{1} << digitBits;
constexpr unsigned maxDigitCount = 64 / digitBits;

using KeyBuffer = std::vector<PackedKey, BulkAllocator<PackedKey>>;
using DigitCounts = std::array<size_t, digitValues>;

// Sorts the keys by their bits from firstBit up, keeping the order of equal ones, through the
// buffer, a digit a pass from the lowest: each part of the keys counts its digits, then moves its
// keys to where the counts of the parts before it and of the lower digits put them. A digit that
// all keys share needs no pass.
void sortByKey(KeyBuffer& keys, KeyBuffer& buffer, ThreadPool& workers, size_t partCount, unsigned firstBit) {
  const size_t count = keys.size();
  const unsigned digitCount = (64 - firstBit + digitBits - 1) / digitBits;
  const auto digitOf = [firstBit](PackedKey key, unsigned digit) {
    return static_cast<unsigned>(key >> (firstBit + digit * digitBits)) & (digitValues - 1);
  };
  std::vector<std::array<DigitCounts, maxDigitCount>> partCounts(partCount);
  forEachPart(workers, count, partCount, [&](size_t part, size_t begin, size_t end) {
    std::array<DigitCounts, maxDigitCount>& counts = partCounts[part];
    for (DigitCounts& digitCounts : counts) digitCounts.fill(0);
    for (size_t i = begin; i < end; ++i) {
      for (unsigned digit = 0; digit < digitCount; ++digit) ++counts[digit][digitOf(keys[i], digit)];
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
        for (size_t i = begin; i < end; ++i) ++counts[digitOf(keys[i], digit)];
      });
    }
    size_t place = 0;
    for (size_t value = 0; value < digitValues; ++value) {
      for (DigitCounts& counts : places) place += std::exchange(counts[value], place);
    }
    forEachPart(workers, count, partCount, [&](size_t part, size_t begin, size_t end) {
      DigitCounts& next = places[part];
      for (size_t i = begin; i < end; ++i) buffer[next[digitOf(keys[i], digit)]++] = keys[i];
    });
    keys.swap(buffer);
    moved = true;
  }
}

}  // namespace

SortedCases dominatorsFirstOrder(const CaseRows& rows, const std::vector<double>& sums, ThreadPool& workers) {
  const size_t count = rows.caseCount;
  const size_t partCount = partCountFor(workers, count);
  const unsigned caseBits = caseBitsFor(count);
  const PackedKey caseMask = (PackedKey{1} << caseBits) - 1;
  KeyBuffer keys(count);
  forEachPart(workers, count, partCount, [&](size_t, size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c) keys[c] = (descendingKey(sums[c]) & ~caseMask) | c;
  });
  {
    KeyBuffer buffer(count);
    sortByKey(keys, buffer, workers, partCount, caseBits);
  }
  // The keys are in the order of their high bits, cases of equal ones in ascending case number:
  // such runs are sorted again by their sums' whole keys, then by their values (not where the sum
  // is a NaN, which orders nothing), then case number, each by the part in which it starts.
  const size_t length = rows.stride;
  const auto caseOf = [caseMask](PackedKey key) { return static_cast<size_t>(key & caseMask); };
  const auto sortsFirst = [&](PackedKey a, PackedKey b) {
    const size_t caseA = caseOf(a);
    const size_t caseB = caseOf(b);
    const uint64_t keyA = descendingKey(sums[caseA]);
    const uint64_t keyB = descendingKey(sums[caseB]);
    if (keyA != keyB) return keyA < keyB;
    if (std::isnan(sums[caseA])) return caseA < caseB;
    return sortsBefore(0.0, rows.row(caseA), static_cast<int64_t>(caseA), 0.0, rows.row(caseB),
                       static_cast<int64_t>(caseB), length);
  };
  const auto sameRun = [caseMask](PackedKey a, PackedKey b) { return (a & ~caseMask) == (b & ~caseMask); };
  SortedCases sorted{std::vector<int32_t>(count), std::vector<uint8_t>(count)};
  forEachPart(workers, count, partCount, [&](size_t, size_t begin, size_t end) {
    size_t start = begin;
    while (start > 0 && start < end && sameRun(keys[start], keys[start - 1])) ++start;
    while (start < end) {
      size_t runEnd = start + 1;
      while (runEnd < count && sameRun(keys[runEnd], keys[start])) ++runEnd;
      if (runEnd - start > 1) {
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(start), keys.begin() + static_cast<std::ptrdiff_t>(runEnd),
                  sortsFirst);
      }
      sorted.order[start] = static_cast<int32_t>(caseOf(keys[start]));
      for (size_t index = start + 1; index < runEnd; ++index) {
        const size_t c = caseOf(keys[index]);
        const size_t previous = caseOf(keys[index - 1]);
        sorted.order[index] = static_cast<int32_t>(c);
        // Only a case of the same sum can repeat the one before it; a NaN sum, equal to none,
        // repeats none.
        const float* row = rows.row(c);
        const bool repeats = sums[c] == sums[previous] && std::equal(row, row + length, rows.row(previous));
        sorted.repeatsPrevious[index] = repeats ? 1 : 0;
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
