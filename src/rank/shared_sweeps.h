#pragma once

#include "core/run_data.h"
#include "core/thread_pool.h"
#include "rank/compared_rows.h"
#include "rank/ranking_settings.h"
#include "rank/sweep_loop.h"

namespace velmor {

// The sweeps shared among the workers. In a strict direction without NaN the cases each sweep
// places are exactly those no case of the pool dominates, so a case's level is its level in the
// non-dominated sort, which one worker finds while the calling thread sweeps from the first
// level on. Then any sweep can start on its own pool: the workers take over the later halves of
// each other's ranges of sweeps (sweep_ranges.h), and the calling thread tells the sweeps in
// order as their counts come in. A range may start only where the window size cannot have
// shrunk before it: while the pool holds more than windowSize * (windowSize - 1) cases, every one
// of its windows keeps a survivor, so the first level keeps at least windowSize.
// Needs rows on which strict dominance is transitive. Gives the levels, flags and report of
// rankInTurn; a stopped run leaves the sweeps it did not tell unfinished.
void rankSharingSweeps(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings,
                       ThreadPool& workers, SweepReport& report);

}  // namespace velmor
