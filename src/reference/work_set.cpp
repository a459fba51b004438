/*
 * Keeps the parallel vectors of a work set in step, so that one index means the same entry in each
 * of them. A set is shaped once, then filled and cleared repeatedly; clearing keeps both the
 * variable rows and their capacity, so later sweeps can refill it mostly without new allocations.
 * Entries are copied between sets together with their case number, which lets a caller clear the
 * source straight afterwards.
 */
#include "reference/work_set.h"

namespace velmor {
namespace {

void shapeValues(ValueMatrix& values, size_t variableCount, size_t capacity) {
  values.assign(variableCount, {});
  for (std::vector<float>& row : values) row.reserve(capacity);
}

void clearValues(ValueMatrix& values) {
  for (std::vector<float>& row : values) row.clear();
}

void appendColumn(ValueMatrix& values, const ValueMatrix& source, size_t column) {
  // The target decides how many variables are copied, so the source needs at least as many. A set
  // that was never shaped would take a header and no values.
  for (size_t variable = 0; variable < values.size(); ++variable) values[variable].push_back(source[variable][column]);
}

template <typename Set>
void appendHeader(Set& set, int32_t rank, int32_t flag, int32_t caseNo) {
  set.rank.push_back(rank);
  set.flag.push_back(flag);
  set.caseNo.push_back(caseNo);
}

}  // namespace

void shapeSet(WorkSet& set, size_t variableCount, size_t capacity) {
  // The header vectors are only reserved while the value rows are replaced, so a set that already
  // holds entries must be cleared before it is shaped again.
  set.rank.reserve(capacity);
  set.flag.reserve(capacity);
  set.caseNo.reserve(capacity);
  shapeValues(set.values, variableCount, capacity);
}

void shapeSet(WeightedWorkSet& set, size_t variableCount, size_t capacity) {
  set.rank.reserve(capacity);
  set.flag.reserve(capacity);
  set.caseNo.reserve(capacity);
  shapeValues(set.values, variableCount, capacity);
  shapeValues(set.weighted, variableCount, capacity);
}

void clearSet(WorkSet& set) {
  set.rank.clear();
  set.flag.clear();
  set.caseNo.clear();
  clearValues(set.values);
}

void clearSet(WeightedWorkSet& set) {
  set.rank.clear();
  set.flag.clear();
  set.caseNo.clear();
  clearValues(set.values);
  clearValues(set.weighted);
}

void appendCase(WorkSet& set, int32_t caseIndex, const ValueMatrix& valueMatrix) {
  appendHeader(set, 0, 1, caseIndex);
  appendColumn(set.values, valueMatrix, static_cast<size_t>(caseIndex));
}

void appendCase(WeightedWorkSet& set, int32_t caseIndex, const ValueMatrix& valueMatrix,
                const ValueMatrix& weightedMatrix) {
  appendHeader(set, 0, 1, caseIndex);
  appendColumn(set.values, valueMatrix, static_cast<size_t>(caseIndex));
  appendColumn(set.weighted, weightedMatrix, static_cast<size_t>(caseIndex));
}

void appendEntry(WorkSet& target, const WorkSet& source, size_t entry, int32_t rank, int32_t flag) {
  // The case number comes from the source entry, not from its position, so it still names the case
  // after several moves.
  appendHeader(target, rank, flag, source.caseNo[entry]);
  appendColumn(target.values, source.values, entry);
}

void appendEntry(WeightedWorkSet& target, const WeightedWorkSet& source, size_t entry, int32_t rank, int32_t flag) {
  appendHeader(target, rank, flag, source.caseNo[entry]);
  appendColumn(target.values, source.values, entry);
  appendColumn(target.weighted, source.weighted, entry);
}

}  // namespace velmor
