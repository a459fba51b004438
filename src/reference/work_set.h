#pragma once

#include <cstdint>
#include <vector>

#include "reference/value_matrices.h"

namespace velmor {

// Parallel vectors, one element per entry; values[m][e] is variable m of entry e.
struct WorkSet {
  std::vector<int32_t> rank;    // level given to the entry, 0 for none yet
  std::vector<int32_t> flag;    // 1 until the front assignment has examined the entry
  std::vector<int32_t> caseNo;  // the case the entry stands for
  ValueMatrix values;
};

// A WorkSet that also carries each entry's weighted values, for third-order dominance.
struct WeightedWorkSet {
  std::vector<int32_t> rank;
  std::vector<int32_t> flag;
  std::vector<int32_t> caseNo;
  ValueMatrix values;
  ValueMatrix weighted;
};

// A set with one empty value vector per variable (and per weighted variable), room for capacity entries.
void shapeSet(WorkSet& set, size_t variableCount, size_t capacity);
void shapeSet(WeightedWorkSet& set, size_t variableCount, size_t capacity);

// Empties every vector; keeps the variables and the room they have grown to.
void clearSet(WorkSet& set);
void clearSet(WeightedWorkSet& set);

inline size_t setSize(const WorkSet& set) { return set.rank.size(); }
inline size_t setSize(const WeightedWorkSet& set) { return set.rank.size(); }

// Appends case u of the matrices as an unranked, unexamined entry.
void appendCase(WorkSet& set, int32_t caseIndex, const ValueMatrix& valueMatrix);
void appendCase(WeightedWorkSet& set, int32_t caseIndex, const ValueMatrix& valueMatrix,
                const ValueMatrix& weightedMatrix);

// Appends entry e of source with the given rank and flag, copying its values.
void appendEntry(WorkSet& target, const WorkSet& source, size_t entry, int32_t rank, int32_t flag);
void appendEntry(WeightedWorkSet& target, const WeightedWorkSet& source, size_t entry, int32_t rank, int32_t flag);

}  // namespace velmor
