#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/run_settings.h"
#include "input/input_findings.h"

namespace velmor {

// What the input phase found doubtful in the table.
struct TableFindings {
  Finding notNumbers;    // tokens that are not entirely a number (column, token)
  Finding rowLengths;    // data rows of another length than table line 0 (number: the row's tokens)
  Finding indentedRows;  // lines dropped as comments that hold a data row
};

// The reports of the findings that occurred, in the order of their first occurrence in the file.
// columnCount is the length of table line 0.
std::vector<FindingReport> tableFindingReports(const std::string& path, InputLayout inputLayout,
                                               size_t columnCount, const TableFindings& findings);

}  // namespace velmor
