#pragma once

#include <cstdint>
#include <ostream>

#include "core/run_data.h"
#include "core/run_settings.h"
#include "rank/compared_rows.h"
#include "rank/ranking_settings.h"

namespace velmor {

// The ranking settings of a run: its settings, the window size derived for caseCount, and the
// engine and worker count of the command line.
RankingSettings rankingSettings(const RunSettings& settings, int32_t caseCount, RankingEngine engine,
                                unsigned threadCount);

// The worker threads the ranking runs on: the requested count, or one per processor for 0.
int rankingThreadCount(const RankingSettings& settings);

// The engine that ranks the compared rows: settings.engine, or for RankingEngine::automatic the
// sorting engine where it gives the windowed run's results and no window count is shown (a
// strict direction, no NaN among the values, settings.quiet), and the windowed run elsewhere.
RankingEngine chosenEngine(const RankingSettings& settings, const ComparedRows& compared);

// Ranks the cases of rows, prepared and oriented (orientRows), with the chosen engine (told to
// engineRan when given): fills the case vectors (sized to the case count), prints the progress
// display to out (none when quiet) and returns the last level. The sorting engine needs a strict
// direction. A ranking that settings.keepGoing stopped returns the levels found so far.
int32_t rankCases(CaseVectors& cases, const CaseRows& rows, const RankingSettings& settings, std::ostream& out,
                  RankingEngine* engineRan = nullptr);

}  // namespace velmor
