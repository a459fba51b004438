/*
 * Peels a pool of cases level by level: a sweep narrows the pool through a first filter and three
 * window filters, and what is left gets the sweep's level and leaves the pool. The flags, the pool
 * size and the window size carry over from one sweep to the next. Each sweep is told to the report
 * before the first level is updated, because the report decides whether the loop goes on.
 */
#include "rank/sweep_loop.h"

#include <algorithm>

namespace velmor {

Sweeper startSweeper(const ComparedRows& compared, const RankingSettings& settings, ThreadPool& workers,
                     std::vector<int32_t>& caseFlag) {
  const size_t count = compared.rows.caseCount;
  return Sweeper{.filter = startWindowFilter(compared, workers),
                 .firstLevel = {},
                 .caseFlag = caseFlag,
                 .poolSize = count,
                 .windowSize = std::min(settings.windowSize, static_cast<uint32_t>(count))};
}

SweepCounts sweep(Sweeper& sweeper, const ComparedRows& compared, int32_t level, std::vector<int32_t>& caseRank) {
  SweepCounts counts;
  filterFirstLevel(sweeper.firstLevel, compared, sweeper.caseFlag, level, sweeper.windowSize, sweeper.filter.pool,
                   sweeper.survivors1);
  counts.survived1 = static_cast<uint32_t>(sweeper.survivors1.size());
  // The window only shrinks, and stays shrunk for later sweeps. At 0 survivors it becomes 0, which
  // is harmless here: the filters below return at once on an empty set.
  sweeper.windowSize = std::min(sweeper.windowSize, counts.survived1);
  filterWindows(sweeper.filter, sweeper.survivors1, sweeper.windowSize, sweeper.survivors2);
  counts.survived2 = static_cast<uint32_t>(sweeper.survivors2.size());
  filterWindows(sweeper.filter, sweeper.survivors2, sweeper.windowSize, sweeper.survivors3);
  counts.survived3 = static_cast<uint32_t>(sweeper.survivors3.size());
  // Size 0 makes the whole set one window, so survivors that never shared a window are compared
  // before any is placed.
  filterWindows(sweeper.filter, sweeper.survivors3, 0, sweeper.placed);
  for (const int32_t c : sweeper.placed) {
    caseRank[static_cast<size_t>(c)] = level;
    sweeper.caseFlag[static_cast<size_t>(c)] = 0;
  }
  counts.placed = static_cast<int32_t>(sweeper.placed.size());
  sweeper.poolSize -= sweeper.placed.size();
  return counts;
}

bool SweepReport::tell(int32_t sweepLevel, const SweepCounts& counts) {
  level = sweepLevel;
  last = counts;
  if (settings.sweepDone) settings.sweepDone(level, counts);
  // Tested before the subtraction, so it holds for the first sweep alone; one that places nothing
  // ends the run.
  if (remaining == caseCount && !settings.quiet) printProgressHeader(out);
  remaining -= static_cast<size_t>(counts.placed);
  if (counts.placed == 0) return false;
  if (!settings.quiet) {
    // With 200 cases and 50 remaining this gives 100 - 50 * 100 / 200 = 75 percent.
    printProgressLine(out, progressTexts(settings.order), settings.console, level,
                      100.0 - static_cast<double>(remaining) * 100.0 / static_cast<double>(caseCount), counts);
    pacer.pace(out);
  }
  return !settings.keepGoing || settings.keepGoing();
}

void SweepReport::close() {
  if (settings.quiet) return;
  last.placed = 0;
  printFinalProgressLine(out, progressTexts(settings.order), settings.console, level, last);
}

void rankInTurn(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings, bool transitive,
                ThreadPool& workers, SweepReport& report) {
  Sweeper sweeper = startSweeper(compared, settings, workers, cases.caseFlag);
  sweeper.firstLevel = startFirstLevel(compared, settings, transitive);
  for (int32_t level = 1; sweeper.poolSize != 0; ++level) {
    const SweepCounts counts = sweep(sweeper, compared, level, cases.caseRank);
    if (!report.tell(level, counts)) break;
    // Needs this sweep's placed cases, which the next sweep overwrites.
    afterSweep(sweeper.firstLevel, compared, settings, cases.caseFlag, sweeper.placed, level, sweeper.windowSize);
  }
}

}  // namespace velmor
