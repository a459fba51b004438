#pragma once

#include <cstdint>
#include <ostream>

#include "app/run_data.h"
#include "rank/dominance.h"

namespace velmor {

// Peels the cases into dominance levels for orders 1 to 3: each sweep passes the cases without
// a level through three levels of windows of windowSize entries and a final comparison, and
// gives the next level to the survivors that no other survivor dominates. Prints the progress
// display to out, leaves position u of the case vectors (sized to caseCount) as case u with its
// level and rank value, and returns the last level.
int32_t rankByDominance(CaseVectors& cases, const ValueMatrix& valueMatrix, int32_t variableCount,
                        int32_t caseCount, uint32_t windowSize, int32_t noRescale, int32_t direction,
                        std::ostream& out);

// The same run for order 4, comparing values and weighted values together.
int32_t rankByTsd(CaseVectors& cases, const ValueMatrix& valueMatrix, const ValueMatrix& weightedMatrix,
                  int32_t variableCount, int32_t caseCount, uint32_t windowSize, int32_t noRescale, TsdTest test,
                  std::ostream& out);

}  // namespace velmor
