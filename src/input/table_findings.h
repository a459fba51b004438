#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// A row that the chosen layout reads as one value but another layout's separator splits.
struct OtherLayoutRow {
  InputLayout layout;  // the layout whose separator splits it
  size_t numbers = 0;  // into how many numbers
};

// Which other layout splits the one token of a row into two numbers or more, all of them
// numbers; none when no layout does.
std::optional<OtherLayoutRow> otherLayoutSplit(std::string_view token, InputLayout inputLayout);

// A table of one column whose rows another layout splits into numbers.
FindingReport oneColumnReport(const std::string& path, InputLayout inputLayout, const OtherLayoutRow& row);

// A file that starts with a raster's signature (rasterFormatOf), read as a text table.
FindingReport rasterFileReport(const std::string& path, std::string_view format);

// What the screening left to rank, when it says little: one variable that varies, or none among
// two cases or more. Empty otherwise. For a table and a raster stack alike.
std::vector<FindingReport> screeningReports(const std::string& path, int32_t variableCount, int32_t caseCount);

}  // namespace velmor
