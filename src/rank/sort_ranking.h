#pragma once

#include <cstdint>
#include <ostream>

#include "app/run_data.h"

namespace velmor {

// Strict dominance levels by a non-dominated sort, on rows oriented so that larger is better:
// the cases are taken in descending order of their sums (ties by their values, then by case
// number), so every dominator comes before the cases it dominates, and each case joins the first
// level holding none of its dominators, found by binary search over the levels. Gives the same
// levels, rank values and flags as the windowed run in a strict direction. The sort and the
// searches run on threadCount workers (0: one per processor); no result depends on their number.
// Prints its progress line and final line to out and returns the last level.
int32_t rankBySorting(CaseVectors& cases, const CaseRows& rows, int32_t noRescale, std::ostream& out,
                      unsigned threadCount);

}  // namespace velmor
