#pragma once

#include <cstdint>

#include "core/run_settings.h"
#include "reference/work_set.h"

namespace velmor {

// The third-order test: weak (the built-in one) or strict, where the dominating entry must
// also be larger on at least one variable of either matrix.
enum class TsdTest { weak, strict };

// Does entry j dominate entry i, for direction 0 (larger, weak), 1 (smaller, weak),
// 2 (larger, strict) or 3 (smaller, strict)? Exact comparisons; with no variable nothing dominates.
bool dominates(const WorkSet& set, size_t j, size_t i, Direction direction);

// Does entry j dominate entry i on both values and weighted values, larger being better?
bool dominatesTsd(const WeightedWorkSet& set, size_t j, size_t i, TsdTest test);

// Gives level to every entry of the set that no candidate entry dominates, and marks every
// examined entry. Allocates nothing and never changes the length of a vector.
void assignFront(const int32_t& level, WorkSet& set, Direction direction);
void assignFrontTsd(const int32_t& level, WeightedWorkSet& set, TsdTest test = TsdTest::weak);

}  // namespace velmor
