#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/process_group.h"
#include "core/run_data.h"
#include "core/run_settings.h"
#include "input/file_digest.h"
#include "input/input_findings.h"
#include "input/table_findings.h"

namespace velmor {

// Where a value beyond single precision stands in the file.
struct OutOfRangeValue {
  uint64_t fileLine = 0;  // from 1, every line counted
  size_t column = 0;      // from 0
  std::string token;
};

// What the first pass learns about the table.
struct TableScreening {
  std::vector<std::string> variableNames;  // every column's name
  std::vector<float> referenceValues;      // case 0's value per column (0 where it has none)
  std::vector<int32_t> keepFlags;          // 1 for a column whose value differs in a later case
  int32_t columnCount = 0;
  int32_t caseCount = 0;
  int32_t variableCount = 0;
  // The first value out of range that the pass parsed. Once a column is known to vary the pass
  // stops parsing it, so the loading pass may still find an earlier one in a kept column.
  std::optional<OutOfRangeValue> outOfRange;
  // Values that are not numbers, per column. Whole only for the columns dropped: a column that
  // varies is parsed only until it does, and the loading pass counts it.
  std::vector<Finding> notNumbersByColumn;
  // Rows of another length than table line 0. Whole only when no column is kept: rows are split
  // only as far as the last column still constant, but in full while every column is.
  Finding rowLengths;
  Finding indentedRows;
  // Case 0's row of a table of one column, when another layout's separator splits it into numbers.
  std::optional<OtherLayoutRow> otherLayoutRow;
};

// The input phase's results.
struct InputTable {
  CaseRows rows;  // case-major values of the kept columns; for order 4 with room for the weighted ones
  size_t firstCase = 0;  // the case of the first row: a process's share of the cases starts there
  std::vector<std::string> variableNames;
  int32_t variableCount = 0;
  int32_t caseCount = 0;
};

// First pass: names, counts and which columns vary, and what it finds doubtful. Reads the whole
// file once. Split over threadCount workers (0: one per processor); no result and no error
// depends on their number.
MaybeError screenVariables(const std::string& path, InputLayout inputLayout, TableScreening& screening,
                           unsigned threadCount);

// Second pass: shapes the rows once and stores the values of the kept columns; a cell the row
// holds no token for stays 0. Reports the first value out of range in the file, counting the
// one the first pass found. Counts the kept columns' values that are not numbers and every row's
// length into found. Split over threadCount workers as the first pass.
MaybeError loadValues(const std::string& path, const RunSettings& settings, const TableScreening& screening,
                      InputTable& table, TableFindings& found, unsigned threadCount);

// The summary: counts, then the kept columns' names each followed by a space.
void printTableSummary(std::ostream& out, const TableScreening& screening);

// The whole input phase: a look at the file's first bytes for a raster's signature, screening,
// loading, the doubtful input found (appended to warnings, or with settings.strictInput the first
// as the error), summary; threadCount as for both passes. A raster's signature is told, or with
// strictInput the error, before the file is read as a table.
// With a digest, adds every byte of the file to it once, from the same reads. Over processes that
// share the work, each reads its own part of the file (readTableShare).
MaybeError readInputTable(const std::string& path, const RunSettings& settings, std::ostream& out,
                          InputTable& table, std::vector<std::string>& warnings, unsigned threadCount,
                          ByteDigest* digest = nullptr, const ProcessGroup* processes = nullptr);

}  // namespace velmor
