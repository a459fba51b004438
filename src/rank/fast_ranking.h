#pragma once

#include <cstdint>
#include <ostream>

#include "core/run_data.h"
#include "rank/compared_rows.h"
#include "rank/ranking_settings.h"

namespace velmor {

// The windowed run. Each sweep takes the cases without a level in case order (the pool), cuts
// them into consecutive windows of windowSize cases and keeps those that nothing else in their
// window dominates; the survivors go through two more levels of windows (the window shrinks to
// the first level's survivor count when that is smaller) and a final comparison among
// themselves, and the cases that survive it get the sweep's level. The sweeps end when every
// case has a level or a sweep places none (or settings.keepGoing says stop); then the cases left
// get the last level, the rank values are assigned, and the progress line shows each sweep's
// survivor counts, which settings.sweepDone is told too. Returns the last level.
// Computed on the compared rows by lists of case numbers: the first level's windows are kept up
// to date from sweep to sweep (pool_windows.h or sliding_windows.h, whichever suits the recent
// sweeps), each case remembers the last cases found to dominate it, and sums rule out dominators
// cheaply. In a strict direction without NaN the workers share the sweeps: one finds every case's
// level by the non-dominated sort while the calling thread sweeps, then each runs ranges of
// consecutive sweeps (sweep_ranges.h); otherwise a level's windows are split over the workers in
// contiguous parts. None of this changes a result, the progress line included. With
// settings.quiet the whole progress display is left out.
int32_t rankFast(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings,
                 std::ostream& out);

}  // namespace velmor
