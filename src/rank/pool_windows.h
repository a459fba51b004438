#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/thread_pool.h"
#include "rank/compared_rows.h"

namespace velmor {

// The first window level of the windowed run, kept up to date from sweep to sweep instead of
// filtered anew. Dominance between two cases never changes; only window membership does, and
// between two sweeps a window loses and gains a few cases at its ends. So every entry of the pool
// keeps a witness, a member of its window that dominates it, and an entry with no witness keeps
// the case range of the window in which nothing dominated it: a later window needs to test it
// only against its members outside that range.
struct PoolWindows {
  std::vector<int32_t> pool;           // the cases without a level, in case order
  std::vector<int32_t> witness;        // per pool position: a dominating member of its window, or -1
  std::vector<int32_t> earlierWitness;  // per case: the witness it had before, or -1
  std::vector<int32_t> verifiedFirst;  // per case with no witness: the first and last case of the
  std::vector<int32_t> verifiedLast;   //   window in which nothing dominated it
  std::vector<size_t> survivorEnds;    // per window: the survivor count up to and with it
  std::vector<int32_t> placed;         // the cases placed since the windows were last filtered
  size_t windowSize = 0;               // of the windows last filtered; 0: none filtered yet
  size_t firstChangedWindow = 0;       // the first window whose members changed since
  std::vector<std::vector<int32_t>> partSurvivors;  // per part of a parallel filtering
  std::vector<std::vector<uint32_t>> partToCheck;     // its entries to check in a window
  std::vector<std::vector<uint32_t>> partCandidates;  // the possible dominators of one entry
};

// A pool holding every one of caseCount cases, none with a witness.
PoolWindows startPoolWindows(size_t caseCount);

// Filters the pool through windows of windowSize consecutive entries (above 0): survivors gets the
// entries that no other entry of their window dominates, in order. survivors must hold what this
// call gave last time: the windows that did not change keep their part of it. Splits the changed
// windows over the workers in contiguous parts.
void filterPoolWindows(PoolWindows& windows, const ComparedRows& compared, const std::vector<int32_t>& caseFlag,
                       size_t windowSize, ThreadPool& workers, std::vector<int32_t>& survivors);

// Takes the placed cases (ascending, all in the pool, their caseFlag already 0) out of the pool.
void removeFromPool(PoolWindows& windows, const std::vector<int32_t>& placed);

}  // namespace velmor
