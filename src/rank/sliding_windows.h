#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/thread_pool.h"
#include "rank/compared_rows.h"

namespace velmor {

// A member of a window that no other member dominates strictly.
struct MaximalMember {
  int32_t caseNo;
  double sum;
};

// What the windows keep of a case, together: the cases near a window's ends are read together.
struct CaseLinks {
  int32_t witness = -1;         // the last case found to dominate it
  int32_t earlierWitness = -1;  // the one found before that
  int32_t firstDependent = -1;  // a member behind it that it witnesses
  int32_t nextDependent = -1;   // the next member with the same witness as this one
};

// A window of the first level: the pool cases from `first` up to the next window's first case.
struct SlidingWindow {
  int32_t first;
  std::vector<MaximalMember> maximal;  // in case order
  std::vector<int32_t> unsettled;      // members whose witness just left
};

// What one part of a parallel update writes, on cache lines of its own.
struct alignas(64) PartScratch {
  std::vector<int32_t> survivors;
  std::vector<int32_t> members;
};

// The first window level of the windowed run, kept up to date from sweep to sweep by the cases
// that move. A window is a run of consecutive pool cases; between two sweeps its ends move
// forward by the number of cases placed before them, so cases leave it at the front and join it
// at the back, and that is all that changes unless a case inside it was placed (then the window
// is settled anew). Each window keeps its maximal members: those that no other member dominates
// strictly. Every other member has a witness, a member that dominates it strictly, and as strict
// dominance is transitive (no value is NaN) a member is maximal exactly when no maximal member
// dominates it. So a case that joins is tested against the maximal members only, unless a
// witness it had before is in the window again: a case drifts from window to window behind the
// cases that dominate it. A witness behind its member stays as long as the member; a witness
// ahead of it lists it among its dependents, and when it leaves, its dependents are settled
// again. Under weak dominance a maximal member survives unless a case with the same values is in
// its window; under strict dominance it survives. Needs at least one variable.
struct SlidingWindows {
  std::vector<uint64_t> inPool;  // bit c: case c has no level yet
  size_t poolSize = 0;
  size_t windowSize = 0;  // of the windows built; 0: none built yet
  std::vector<SlidingWindow> windows;
  DominanceKernel dominatesStrictly = nullptr;
  std::vector<CaseLinks> links;         // per case
  std::vector<int32_t> previousTwin;    // weak dominance: the previous case with the same values, or -1
  std::vector<int32_t> nextTwin;        // weak dominance: the next case with the same values, or -1
  std::vector<size_t> survivorEnds;     // per window: the survivor count up to and with it
  std::vector<int32_t> nextFirst;       // per window: its first case after this update
  std::vector<int32_t> oldEnds;         // per window brought up to date: its end before
  std::vector<uint8_t> anew;            // per window brought up to date: to be built anew
  std::vector<PartScratch> parts;       // per part of a parallel update
  // Brought up to date ahead (filterSlidingWindowsAhead): the sweep whose pool inPool holds, the
  // sweep the windows were last brought up to date for, and while that runs, every case's level
  // and the sweep being brought up to date, whose pool is the cases of inPool from that level on.
  int32_t poolSweep = 1;
  int32_t aheadSweep = 0;
  const int32_t* levelOf = nullptr;
  int32_t sweep = 0;
};

// The cases of each level, in case order: those of level L are order[start[L]] up to order[start[L + 1]].
struct CasesByLevel {
  std::vector<size_t> start;  // per level from 0 up to the last, and one more
  std::vector<int32_t> order;

  std::span<const int32_t> of(int32_t level) const {
    return {order.data() + start[static_cast<size_t>(level)], order.data() + start[static_cast<size_t>(level) + 1]};
  }
  int32_t lastLevel() const { return static_cast<int32_t>(start.size()) - 2; }
};

// levelOf: per case its level, from 1.
CasesByLevel casesByLevel(const std::vector<int32_t>& levelOf);

// Puts every case in the pool, with no window built and nothing remembered. Under weak dominance
// finds the cases with the same values, unless it found them before.
void startSlidingWindows(SlidingWindows& windows, const ComparedRows& compared, bool weak);

// Takes the cases placed since the last call (ascending) out of the pool and brings the windows
// of windowSize pool cases (above 0) up to date; survivors gets the pool cases that no other case
// of their window dominates, in order. survivors must hold what this call gave last time: the
// windows before the first placed case keep their part of it. Splits the windows to bring up to
// date over the workers in contiguous parts.
void filterSlidingWindows(SlidingWindows& windows, const ComparedRows& compared, const std::vector<int32_t>& placed,
                          size_t windowSize, ThreadPool& workers, std::vector<int32_t>& survivors);

// Where every case's level is known (a strict direction without NaN), brings the windows up to
// date as filterSlidingWindows would for the survivors of several sweeps at once: those from
// firstSweep on, one survivors[k] for sweep firstSweep + k, as many as survivors holds. The pool
// of a sweep is then the cases of its level and above. Between two sweeps a window's cases only
// move to the windows before it, so each window is taken through all the sweeps before the one
// before it, while its cases are in cache; one sweep at a time, every window would be fetched
// from memory again each sweep. Builds the windows anew unless they were last brought up to date
// here, for the sweep before firstSweep and with this window size. On the calling thread.
void filterSlidingWindowsAhead(SlidingWindows& windows, const ComparedRows& compared,
                               const std::vector<int32_t>& levelOf, const CasesByLevel& levels, int32_t firstSweep,
                               size_t windowSize, std::vector<std::vector<int32_t>>& survivors);

}  // namespace velmor
