#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "core/run_data.h"
#include "core/thread_pool.h"
#include "rank/compared_rows.h"
#include "rank/first_level.h"
#include "rank/progress.h"
#include "rank/ranking_settings.h"
#include "rank/window_filter.h"

namespace velmor {

// What a run of consecutive sweeps keeps from one sweep to the next.
struct Sweeper {
  WindowFilter filter;
  FirstLevel firstLevel;
  std::vector<int32_t>& caseFlag;  // per case: 1 while it is in the pool
  size_t poolSize;
  uint32_t windowSize;
  std::vector<int32_t> survivors1{}, survivors2{}, survivors3{}, placed{};
};

// A sweeper of a pool holding every case, its window levels split over workers, with an empty
// first level for the caller to start. Keeps references to compared, workers and caseFlag.
Sweeper startSweeper(const ComparedRows& compared, const RankingSettings& settings, ThreadPool& workers,
                     std::vector<int32_t>& caseFlag);

// Sweeps the pool once: the survivor counts of its window levels and the cases placed, which
// leave the pool with the level.
SweepCounts sweep(Sweeper& sweeper, const ComparedRows& compared, int32_t level, std::vector<int32_t>& caseRank);

// Tells each sweep, in order, to settings.sweepDone and the progress line, as it ends.
struct SweepReport {
  const RankingSettings& settings;
  std::ostream& out;
  size_t caseCount;
  size_t remaining = caseCount;
  int32_t level = 0;  // the last sweep told
  SweepCounts last{};
  ProgressPacer pacer{};

  // False when the sweeps end here: it placed no case, or settings.keepGoing says stop.
  bool tell(int32_t sweepLevel, const SweepCounts& counts);

  // The closing line: the last sweep's survivor counts, no case placed after it.
  void close();
};

// Sweeps the pool (the cases flagged in cases.caseFlag) one sweep after the other, each window
// level split over workers: a case placed gets the sweep's level and loses its flag. Tells every
// sweep to report and stops where it says so. transitive: isTransitive(compared).
void rankInTurn(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings, bool transitive,
                ThreadPool& workers, SweepReport& report);

}  // namespace velmor
