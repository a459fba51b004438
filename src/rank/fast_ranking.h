#pragma once

#include <cstdint>
#include <ostream>

#include "app/run_data.h"
#include "rank/progress.h"

namespace velmor {

// How the fast engine compares: rows oriented so that larger is better, weak or strict.
struct FastRankingSettings {
  uint32_t windowSize = 0;
  int32_t noRescale = 0;
  bool strict = false;
  unsigned threadCount = 0;  // 0: one per core
  ProgressTexts texts = dominanceProgressTexts;
};

// Negates every value for the smaller-is-better directions (1 and 3), so that the fast engine
// only ever compares larger-is-better. Exact: negation changes no comparison's outcome.
void orientRows(CaseRows& rows, int32_t direction);

// The level-by-level run of rankByDominance and rankByTsd, with exactly their windows, survivor
// counts, levels, rank values and console output, computed on case-major rows by index lists.
// Each case remembers the last cases found to dominate it, sums of values rule out dominators
// cheaply, and the entries of a level are split over the worker threads; none of this changes
// a result. Returns the last level.
int32_t rankFast(CaseVectors& cases, const CaseRows& rows, const FastRankingSettings& settings, std::ostream& out);

}  // namespace velmor
