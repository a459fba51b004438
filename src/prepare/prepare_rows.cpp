#include "prepare/prepare_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/thread_pool.h"
#include "prepare/prepare_case.h"

namespace velmor {
namespace {

// Rows whose running sums are taken side by side. The sums of one row are a chain of dependent
// additions, each waiting for the last; the chains of several rows overlap.
constexpr size_t rowsSideBySide = 8;

// The running sum that second and third order take of each row, over a group of at most
// rowsSideBySide rows: the same additions and roundings as one row after the other.
void takeRunningSums(float* const* group, size_t rowCount, size_t variableCount) {
  float sums[rowsSideBySide];
  for (size_t r = 0; r < rowCount; ++r) sums[r] = group[r][0];
  for (size_t m = 1; m < variableCount; ++m) {
    for (size_t r = 0; r < rowCount; ++r) {
      sums[r] = addedToSum(group[r][m], sums[r]);
      group[r][m] = sums[r];
    }
  }
}

bool beyondLargestFloat(float value) { return std::fabs(value) > std::numeric_limits<float>::max(); }

// Did the shift or the running sums carry a value of the prepared row past the largest float?
// The loaded values are finite. After the shift they share one sign, so the running sums of
// second to fourth order grow in size along the row and an overflow anywhere reaches its last
// value; without sums only a shift can overflow, anywhere.
bool overflowed(const float* row, size_t variableCount, bool summed, bool shifted) {
  if (variableCount == 0) return false;
  if (summed) return beyondLargestFloat(row[variableCount - 1]);
  bool beyond = false;
  for (size_t m = 0; shifted && m < variableCount; ++m) beyond |= beyondLargestFloat(row[m]);
  return beyond;
}

}  // namespace

std::optional<size_t> prepareRows(CaseRows& rows, Order order, Transform transform, unsigned threadCount,
                                  const ProcessGroup* processes) {
  const size_t variableCount = rows.variableCount;
  const size_t caseCount = rows.caseCount;
  ThreadPool workers(threadCount);
  const size_t partCount = partCountFor(workers, caseCount);
  std::vector<float> partMinimum(partCount, minimumStart);
  forEachPart(workers, caseCount, partCount, [&rows, &partMinimum, variableCount](size_t part, size_t begin, size_t end) {
    float minimum = minimumStart;
    for (size_t c = begin; c < end; ++c) {
      const float* row = rows.row(c);
      for (size_t m = 0; m < variableCount; ++m) minimum = row[m] < minimum ? row[m] : minimum;
    }
    partMinimum[part] = minimum;
  });
  float minimum = minimumStart;
  for (const float value : partMinimum) minimum = value < minimum ? value : minimum;
  if (sharesWork(processes)) minimum = static_cast<float>(processes->smallest(minimum));
  const double weightStep = 1.0 / static_cast<double>((rows.weighted ? variableCount : 0) + 1);
  // Second and third order are the transform and then running sums, which are taken a group of
  // rows at a time; the transforms stay in case order, as the noise is drawn in that order.
  const bool sumsSideBySide = variableCount > 0 && (order.number == 2 || order.number == 3);
  const Order caseOrder = sumsSideBySide ? Order{1} : order;
  std::vector<size_t> partOverflow(partCount, caseCount);  // per part its first case that overflowed
  const auto prepare = [&](size_t part, size_t begin, size_t end) {
    float* group[rowsSideBySide];
    for (size_t first = begin; first < end; first += rowsSideBySide) {
      const size_t rowCount = std::min(rowsSideBySide, end - first);
      for (size_t r = 0; r < rowCount; ++r) {
        float* row = group[r] = rows.row(first + r);
        if (minimum < 0.0f) {
          for (size_t m = 0; m < variableCount; ++m) row[m] = shifted(row[m], minimum);
        }
        prepareCase(row, row + variableCount, variableCount, caseOrder, transform, weightStep);
      }
      if (sumsSideBySide) {
        for (int32_t sum = 1; sum < order.number; ++sum) takeRunningSums(group, rowCount, variableCount);
      }
      for (size_t r = 0; r < rowCount && partOverflow[part] == caseCount; ++r) {
        if (overflowed(group[r], variableCount, order.number > 1, minimum < 0.0f)) partOverflow[part] = first + r;
      }
    }
  };
  if (transform.addsNoise()) {
    prepare(0, 0, caseCount);
  } else {
    forEachPart(workers, caseCount, partCount, prepare);
  }
  const size_t firstOverflow = *std::min_element(partOverflow.begin(), partOverflow.end());
  if (firstOverflow == caseCount) return std::nullopt;
  return firstOverflow;
}

void orientRows(CaseRows& rows, Direction direction) {
  if (direction.largerIsBetter()) return;
  for (float& value : rows.data) value = -value;
}

}  // namespace velmor
