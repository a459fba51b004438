#pragma once

#include <cstdint>
#include <functional>
#include <vector>
#include <ostream>

#include "core/run_data.h"
#include "rank/compared_rows.h"
#include "rank/ranking_settings.h"

namespace velmor {

// Strict dominance levels by a non-dominated sort of the compared rows (a strict kernel): the
// cases are taken in descending order of their sums (ties by their values, then by case number),
// so every dominator comes before the cases it dominates, and each case joins the first level
// holding none of its dominators, searched down from the newest level in doubling steps, then by
// halves; a case with the same values as the case before it in that order takes its level
// without a search. Gives the same levels, rank values and flags as the windowed run in a strict
// direction. The sort and the searches run on settings.threadCount workers (0: one per
// processor); no result depends on their number. Prints its progress line and final line to out
// (neither when settings.quiet) and returns the last level. Asks settings.keepGoing after each
// batch of cases that passed a hundredth of them. Reads only noRescale, quiet, console, threadCount
// and keepGoing of the settings.
int32_t rankBySorting(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings,
                      std::ostream& out);

// The same levels (from 1) into levelOf, on the calling thread alone and without a word: for the
// windowed run, which shares its sweeps among its workers once it knows them. Asks keepGoing as
// rankBySorting asks settings.keepGoing and returns false when it stopped there, levelOf unfinished.
bool sortLevels(const ComparedRows& compared, const std::function<bool()>& keepGoing, std::vector<int32_t>& levelOf);

}  // namespace velmor
