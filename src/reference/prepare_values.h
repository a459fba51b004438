#pragma once

#include <cstdint>

#include "core/run_settings.h"
#include "reference/value_matrices.h"

namespace velmor {

// The preparation of the rows (prepareRows) on variable-major matrices: the same shift,
// transform and integration, the weighted copy of order 4 going into weightedMatrix. Allocates
// nothing.
void prepareValues(ValueMatrix& valueMatrix, ValueMatrix& weightedMatrix, int32_t caseCount, Order order,
                   Transform transform);

}  // namespace velmor
