#pragma once

#include <cstdint>

#include "app/run_data.h"

namespace velmor {

// Turns the loaded values into what the dominance order compares, in place: shifts every value
// so that none is negative, applies the transform (1 negate, 2 add noise, 3 both), then
// integrates each case along the variables (order 2 one running sum, 3 two, 4 a weighted copy
// into weightedMatrix, a running sum and a smoothing pass). Every stored value is rounded once
// from at least double precision. Allocates nothing.
void prepareValues(ValueMatrix& valueMatrix, ValueMatrix& weightedMatrix, int32_t caseCount, int32_t order,
                   int32_t transform);

// The same preparation on case-major rows, whose weighted part (order 4) it fills; split over
// threadCount workers (0: one per processor) unless noise is drawn. The results never depend on
// threadCount.
void prepareRows(CaseRows& rows, int32_t order, int32_t transform, unsigned threadCount);

}  // namespace velmor
