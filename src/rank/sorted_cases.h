#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/run_data.h"
#include "core/thread_pool.h"

namespace velmor {

// The cases in the order of the sort, and which of them hold the same values as the one before.
struct SortedCases {
  std::vector<int32_t> order;
  // 1: the case at this position holds the same values as the one before it. Such cases lie
  // side by side in the order; they have the same dominators, so the same level, and dominate
  // the same cases, so they need neither a search nor a place among the level's members.
  std::vector<uint8_t> repeatsPrevious;
};

// The order of the sort: descending sums, then descending values (length of them), then ascending
// case number. A strict dominator is at least as large everywhere and larger somewhere, so it
// always comes first.
inline bool sortsBefore(double sumA, const float* a, int64_t caseA, double sumB, const float* b, int64_t caseB,
                        size_t length) {
  if (sumA != sumB) return sumA > sumB;
  for (size_t k = 0; k < length; ++k) {
    if (a[k] != b[k]) return a[k] > b[k];
  }
  return caseA < caseB;
}

// The rows' cases in the order of the sort (sortsBefore): a radix sort of the sums' keys on the
// workers, then each run of cases whose keys it could not tell apart sorted by their sums and
// values. The order is total, so the result is the same for any number of workers. Cases with a
// NaN sum, which no order holds, stay in case order among those of the same sum and repeat none.
SortedCases dominatorsFirstOrder(const CaseRows& rows, const std::vector<double>& sums, ThreadPool& workers);

// How many values of each row the levels keep side by side: whole blocks of the kernels' width.
// One block rules out as many would-be dominators, in the measurements, as four did, and takes a
// quarter of the memory (32 bytes a case).
constexpr size_t sampleBlocks = 1;
constexpr size_t sampleCount = sampleBlocks * rowAlignment;

// A level's bound: at each sampled position, the largest value of its members' samples. A case
// above it anywhere has no dominator among them. The bound of a level without members is minus
// infinity everywhere.
inline void clearBound(float* bound) { std::fill_n(bound, sampleCount, -std::numeric_limits<float>::infinity()); }

// Raises the bound to a new member's sample; a NaN, which rules no dominator out, raises it to
// infinity, so that it rules no case out.
inline void raiseBound(float* bound, const float* sample) {
  for (size_t k = 0; k < sampleCount; ++k) {
    bound[k] = std::isnan(sample[k]) ? std::numeric_limits<float>::infinity() : std::max(bound[k], sample[k]);
  }
}

// A case of a level. The levels' bounds rule out most levels a search tries, so the members of a
// level are read only to confirm one that holds, where most of those tested dominate: their
// samples would rule out few, and at ten million cases took hundreds of megabytes of fresh pages
// and were moved with every level that grew.
struct LevelMember {
  int32_t caseNo;
};

// A case of a level with its sampled values, side by side, for a search that tests the members of
// every level it tries: most are ruled out by their samples alone.
struct SampledMember {
  float sample[sampleCount];
  int32_t caseNo;
};

constexpr size_t noCase = SIZE_MAX;

// Per level, for the batch of cases being placed: the last case of the batch placed there. The
// cases a batch placed in a level are chained from it, each to the one placed before it (or
// noCase). A small table by level, emptied with each batch: a batch reaches few levels, of the
// millions a large table has.
class BatchChains {
 public:
  // For batches of up to batchLimit cases.
  explicit BatchChains(size_t batchLimit);

  // Empties the table for the next batch.
  void startBatch() { ++stamp_; }

  // The case the batch placed last in the level, or noCase.
  size_t newest(size_t level) const {
    const Slot& slot = slots_[find(level)];
    return slot.stamp == stamp_ ? slot.newest : noCase;
  }

  // The largest sample of the level's cases at each position, as SortLevels keeps it for its
  // members; nullptr where the batch placed none there.
  const float* samplesBound(size_t level) const {
    const Slot& slot = slots_[find(level)];
    return slot.stamp == stamp_ ? slot.bound : nullptr;
  }

  // Case i of the batch, of this sample, joins the level: returns the case placed there before
  // it, or noCase.
  size_t add(size_t level, size_t i, const float* sample) {
    Slot& slot = slots_[find(level)];
    const bool first = slot.stamp != stamp_;
    const size_t before = first ? noCase : slot.newest;
    slot.level = level;
    slot.newest = i;
    slot.stamp = stamp_;
    if (first) clearBound(slot.bound);
    raiseBound(slot.bound, sample);
    return before;
  }

 private:
  struct alignas(64) Slot {
    float bound[sampleCount]{};
    size_t level = 0;
    size_t newest = noCase;
    uint64_t stamp = 0;  // the batch that placed a case in the level last
  };

  // The slot of the level, or the free slot where it would go.
  size_t find(size_t level) const {
    size_t at = level & mask_;
    while (slots_[at].stamp == stamp_ && slots_[at].level != level) at = (at + 1) & mask_;
    return at;
  }

  std::vector<Slot> slots_;
  size_t mask_;
  uint64_t stamp_ = 1;
};

// sampleCount positions spread evenly over the values of a row (repeated for short rows); none
// for rows without values.
std::vector<size_t> sampledPositions(const CaseRows& rows);

}  // namespace velmor
