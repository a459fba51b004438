/*
 * Turns a float array in memory into table rows that hold only the columns kept by the screening.
 * Sizes and case 0 are checked first, then the rows are shaped to the number of kept columns and
 * filled in parts by several workers. Each worker writes its own rows and its own slot for the
 * first bad case, so they need no lock, and the smallest slot decides the error once they finish.
 * On that error the table is already shaped and filled, so its contents are not to be used.
 */
#include "input/read_input_array.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/thread_pool.h"
#include "input/screening.h"

namespace velmor {
namespace {

// The table keeps its counts as int32_t, so larger sizes are refused before the casts below.
constexpr size_t countLimit = std::numeric_limits<int32_t>::max();

Error notFinite(size_t caseIndex, size_t column, float value) {
  const char* text = std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
  return Error{"Value out of range in the array at case " + std::to_string(caseIndex) + ", column " +
               std::to_string(column) + ": " + text};
}

}  // namespace

MaybeError readInputArray(const ArrayTable& array, const RunSettings& settings, InputTable& table,
                          unsigned threadCount) {
  if (array.columnCount > countLimit) {
    return Error{"Too many columns in the array: " + std::to_string(array.columnCount) + " (at most " +
                 std::to_string(countLimit) + ")"};
  }
  if (array.caseCount > countLimit) {
    return Error{"Too many cases in the array (at most " + std::to_string(countLimit) + ")"};
  }
  const size_t columnCount = array.columnCount;
  // Case 0 is checked whole: a dropped column holds its value in every case.
  for (size_t column = 0; column < columnCount && array.caseCount > 0; ++column) {
    if (!std::isfinite(array.values[column])) return notFinite(0, column, array.values[column]);
  }
  const std::vector<int32_t> keepFlags = screenColumns(array.values, array.caseCount, columnCount, columnCount);
  std::vector<size_t> keptColumns;  // in column order: the position in a row is the index here
  for (size_t column = 0; column < columnCount; ++column) {
    if (keepFlags[column] != 0) keptColumns.push_back(column);
  }
  const size_t variableCount = keptColumns.size();
  shapeUnfilledCaseRows(table.rows, array.caseCount, variableCount, settings.order.isWeighted());
  table.caseCount = static_cast<int32_t>(array.caseCount);
  table.variableCount = static_cast<int32_t>(variableCount);
  // Each worker writes whole rows, padding included, as the table's loading does, and notes the
  // first case of its part that holds a value that is not finite.
  ThreadPool workers(threadCount);
  const size_t partCount = partCountFor(workers, array.caseCount);
  // The value caseCount, one past the last case, stands for a part without a bad value. With 10
  // cases in two halves and only case 7 bad, the slots end as 10 and 7, and the minimum is 7.
  std::vector<size_t> firstNotFinite(partCount, array.caseCount);
  forEachPart(workers, array.caseCount, partCount, [&](size_t part, size_t begin, size_t end) {
    for (size_t caseIndex = begin; caseIndex < end; ++caseIndex) {
      const float* values = array.values + caseIndex * columnCount;
      float* row = table.rows.row(caseIndex);
      // A bad value only clears this flag; the row is still copied to its end, and the column is
      // looked up after the workers are done.
      bool finite = true;
      for (size_t position = 0; position < variableCount; ++position) {
        const float value = values[keptColumns[position]];
        finite &= std::isfinite(value);
        row[position] = value;
      }
      std::fill(row + variableCount, row + table.rows.stride, 0.0f);
      // Cases rise within a part, so the first one noted is the part's lowest.
      if (!finite && firstNotFinite[part] == array.caseCount) firstNotFinite[part] = caseIndex;
    }
  });
  const size_t caseIndex = *std::min_element(firstNotFinite.begin(), firstNotFinite.end());
  // With no bad case caseIndex equals caseCount and the loop does not run. Otherwise it finds the
  // leftmost kept column that is not finite, so the error is the same for any number of workers.
  for (size_t position = 0; caseIndex < array.caseCount && position < variableCount; ++position) {
    const float value = array.values[caseIndex * columnCount + keptColumns[position]];
    if (!std::isfinite(value)) return notFinite(caseIndex, keptColumns[position], value);
  }
  return std::nullopt;
}

}  // namespace velmor
