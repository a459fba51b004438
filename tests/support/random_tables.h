#pragma once

// Small random tables on which the engines must agree: values from a few levels, whole repeated
// cases and constant columns, so that ties and identical cases are common.
#include <random>
#include <vector>

#include "core/run_data.h"
#include "prepare/prepare_rows.h"
#include "reference/value_matrices.h"

namespace velmor::testing {

struct RandomTable {
  ValueMatrix values;
  int32_t caseCount;
};

// Values from a small set, with whole repeated cases and constant columns, so that ties and
// identical cases are common.
inline RandomTable makeRandomTable(std::mt19937& random) {
  const int32_t caseCount = std::uniform_int_distribution<int32_t>(1, 400)(random);
  const int32_t variableCount = std::uniform_int_distribution<int32_t>(0, 12)(random);
  const int distinct = std::uniform_int_distribution<int>(2, 12)(random);
  std::uniform_int_distribution<int> pick(0, distinct - 1);
  std::bernoulli_distribution repeat(0.15);
  std::bernoulli_distribution constantColumn(0.1);
  RandomTable table{ValueMatrix(static_cast<size_t>(variableCount), std::vector<float>(static_cast<size_t>(caseCount))),
                    caseCount};
  for (std::vector<float>& row : table.values) {
    if (constantColumn(random)) row.assign(row.size(), 2.5f);
  }
  for (int32_t c = 0; c < caseCount; ++c) {
    const bool copy = c > 0 && repeat(random);
    const int32_t source = copy ? std::uniform_int_distribution<int32_t>(0, c - 1)(random) : c;
    for (std::vector<float>& row : table.values) {
      if (row[0] == 2.5f && row.back() == 2.5f) continue;  // constant column
      row[static_cast<size_t>(c)] = copy ? row[static_cast<size_t>(source)] : static_cast<float>(pick(random)) - 3.0f;
    }
  }
  return table;
}

// The table's rows as the run prepares them for the order, oriented for the direction.
inline CaseRows preparedRows(const RandomTable& table, Order order, Direction direction) {
  CaseRows rows;
  shapeCaseRows(rows, static_cast<size_t>(table.caseCount), table.values.size(), order.isWeighted());
  for (size_t c = 0; c < rows.caseCount; ++c) {
    for (size_t m = 0; m < rows.variableCount; ++m) rows.row(c)[m] = table.values[m][c];
  }
  prepareRows(rows, order, Transform{0}, 1);
  orientRows(rows, direction);
  return rows;
}

}  // namespace velmor::testing
