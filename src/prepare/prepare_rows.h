#pragma once

#include <cstddef>
#include <optional>

#include "core/process_group.h"
#include "core/run_data.h"
#include "core/run_settings.h"

namespace velmor {

// Turns the loaded rows into what the dominance order compares, in place: shifts every value so
// that none is negative, applies the transform, then integrates each case along the variables
// (order 2 one running sum, 3 two, 4 a weighted copy into the rows' weighted part, a running sum
// and a smoothing pass). Every stored value is rounded once from at least double precision.
// Allocates nothing. Split over threadCount workers (0: one per processor), except that the noise
// of transforms 2 and 3 is drawn case after case from one sequence; the results never depend on
// threadCount. Gives the first case that a value of which, shifted or summed, passed the largest
// single-precision value (it became infinite), if any. Over several processes (each with its
// share of the cases) the shift is by the smallest value of them all.
std::optional<size_t> prepareRows(CaseRows& rows, Order order, Transform transform, unsigned threadCount,
                                  const ProcessGroup* processes = nullptr);

// Negates every value for the smaller-is-better directions, so that the engines only ever
// compare larger-is-better. Exact: negation changes no comparison's outcome.
void orientRows(CaseRows& rows, Direction direction);

}  // namespace velmor
