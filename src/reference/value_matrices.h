#pragma once

#include <cstddef>
#include <vector>

#include "core/run_data.h"

namespace velmor {

// [variable][case] single-precision values: row k is the k-th kept column of the input table.
using ValueMatrix = std::vector<std::vector<float>>;

// Conversions between the case-major rows and the variable-major matrices the step-by-step
// engine works on.
CaseRows toCaseRows(const ValueMatrix& valueMatrix, const ValueMatrix& weightedMatrix, size_t caseCount);
void toValueMatrices(const CaseRows& rows, ValueMatrix& valueMatrix, ValueMatrix& weightedMatrix);

}  // namespace velmor
