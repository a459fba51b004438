#include "input/read_input_table.h"

#include <cmath>
#include <limits>
#include <exception>

#include <unistd.h>

#include "input/parse_value.h"
#include "input/table_scanner.h"

namespace velmor {
namespace {

constexpr int64_t countLimit = std::numeric_limits<int32_t>::max();

Error cannotOpen(const std::string& path) { return Error{"Unable to open the input file " + path}; }
Error cannotRead(const std::string& path) { return Error{"Unable to read the input file " + path}; }

Error outOfRange(const std::string& path, const OutOfRangeValue& value) {
  return Error{"Value out of range in " + path + ", line " + std::to_string(value.fileLine) + ", column " +
               std::to_string(value.column + 1) + ": " + value.token};
}

uint64_t physicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

int64_t caseIndexOf(const TableLine& line, int32_t inputLayout) {
  return layoutHasHeader(inputLayout) ? line.index - 1 : line.index;
}

}  // namespace

MaybeError screenVariables(const std::string& path, int32_t inputLayout, TableScreening& screening) {
  TableScanner scanner;
  if (!openTable(scanner, path, inputLayout)) return cannotOpen(path);

  std::vector<std::string_view> tokens;
  TableLine line;
  int64_t dataRows = 0;
  size_t columnCount = 0;
  // Columns not yet known to vary; once none is left the rows need not be split any more.
  size_t constantSoFar = 0;
  while (nextTableLine(scanner, line)) {
    if (line.index == 0) {
      splitTokens(line.text, scanner.separator, tokens);
      if (tokens.size() > static_cast<size_t>(countLimit)) {
        return Error{"Too many columns in the input file " + path + ": " + std::to_string(tokens.size()) +
                     " (at most " + std::to_string(countLimit) + ")"};
      }
      columnCount = tokens.size();
      screening.variableNames = columnNames(tokens, inputLayout);
      screening.referenceValues.assign(columnCount, 0.0f);
      screening.keepFlags.assign(columnCount, 0);
      constantSoFar = columnCount;
    }
    const int64_t caseIndex = caseIndexOf(line, inputLayout);
    if (caseIndex < 0) continue;
    if (++dataRows > countLimit) {
      return Error{"Too many cases in the input file " + path + " (at most " + std::to_string(countLimit) + ")"};
    }
    if (constantSoFar == 0) continue;
    if (!(inputLayout == 1 && line.index == 0)) splitTokens(line.text, scanner.separator, tokens);
    const size_t usable = std::min(tokens.size(), columnCount);
    for (size_t column = 0; column < usable; ++column) {
      if (caseIndex > 0 && screening.keepFlags[column] != 0) continue;
      const float value = parseValue(tokens[column]);
      if (std::isinf(value) && !screening.outOfRange) {
        screening.outOfRange = OutOfRangeValue{line.fileLine, column, std::string(tokens[column])};
      }
      if (caseIndex == 0) {
        screening.referenceValues[column] = value;
      } else if (value != screening.referenceValues[column]) {
        screening.keepFlags[column] = 1;
        --constantSoFar;
      }
    }
  }
  if (scanner.reader.readFailed()) return cannotRead(path);
  closeTable(scanner);

  screening.columnCount = static_cast<int32_t>(columnCount);
  screening.caseCount = static_cast<int32_t>(dataRows);
  int32_t kept = 0;
  for (const int32_t flag : screening.keepFlags) kept += flag;
  screening.variableCount = kept;
  return std::nullopt;
}

MaybeError loadValues(const std::string& path, const RunSettings& settings, const TableScreening& screening,
                      InputTable& table) {
  const auto caseCount = static_cast<size_t>(screening.caseCount);
  const auto variableCount = static_cast<size_t>(screening.variableCount);
  // The memory is checked first: on a system that overcommits, an allocation beyond it would
  // succeed and the process be killed while the rows are filled.
  const uint64_t needed = caseRowsBytes(caseCount, variableCount, settings.order == 4);
  const uint64_t available = physicalMemoryBytes();
  MaybeError tooLarge = Error{"Not enough memory for the table of " + path + ": " + std::to_string(variableCount) +
                              " variables * " + std::to_string(caseCount) + " cases need " +
                              std::to_string(needed >> 20) + " MB, the machine has " +
                              std::to_string(available >> 20) + " MB"};
  if (needed > available) return tooLarge;
  try {
    shapeCaseRows(table.rows, caseCount, variableCount, settings.order == 4);
  } catch (const std::exception&) {  // bad_alloc, or length_error beyond what a vector can hold
    table.rows = {};
    return tooLarge;
  }
  table.caseCount = screening.caseCount;
  table.variableCount = screening.variableCount;

  // Row of ValueMatrix for each column, or -1 for a dropped column.
  std::vector<int32_t> matrixRow(screening.keepFlags.size(), -1);
  int32_t nextRow = 0;
  for (size_t column = 0; column < matrixRow.size(); ++column) {
    if (screening.keepFlags[column] != 0) matrixRow[column] = nextRow++;
  }
  if (variableCount == 0) {
    if (screening.outOfRange) return outOfRange(path, *screening.outOfRange);
    return std::nullopt;
  }

  TableScanner scanner;
  if (!openTable(scanner, path, settings.inputLayout)) return cannotOpen(path);
  std::vector<std::string_view> tokens;
  TableLine line;
  while (nextTableLine(scanner, line)) {
    const int64_t caseIndex = caseIndexOf(line, settings.inputLayout);
    if (caseIndex < 0) continue;
    if (caseIndex >= static_cast<int64_t>(caseCount)) {
      return Error{"The input file " + path + " changed while it was being read"};
    }
    splitTokens(line.text, scanner.separator, tokens);
    const size_t usable = std::min(tokens.size(), matrixRow.size());
    for (size_t column = 0; column < usable; ++column) {
      const int32_t row = matrixRow[column];
      if (row < 0) continue;
      const float value = parseValue(tokens[column]);
      if (std::isinf(value)) {
        const OutOfRangeValue found{line.fileLine, column, std::string(tokens[column])};
        const std::optional<OutOfRangeValue>& earlier = screening.outOfRange;
        const bool firstPassFirst = earlier && (earlier->fileLine < found.fileLine ||
                                                (earlier->fileLine == found.fileLine && earlier->column < found.column));
        return outOfRange(path, firstPassFirst ? *earlier : found);
      }
      table.rows.row(static_cast<size_t>(caseIndex))[row] = value;
    }
  }
  if (scanner.reader.readFailed()) return cannotRead(path);
  closeTable(scanner);
  if (screening.outOfRange) return outOfRange(path, *screening.outOfRange);
  return std::nullopt;
}

void printTableSummary(std::ostream& out, const TableScreening& screening) {
  out << std::endl;
  out << "Total " << screening.columnCount << " variables * " << screening.caseCount << " cases" << std::endl;
  out << std::endl;
  out << "Found " << screening.variableCount << " non-constant variables:" << std::endl;
  out << std::string(80, '-') << std::endl;
  for (size_t column = 0; column < screening.keepFlags.size(); ++column) {
    if (screening.keepFlags[column] != 0) out << screening.variableNames[column] << ' ';
  }
  out << std::endl;
}

MaybeError readInputTable(const std::string& path, const RunSettings& settings, std::ostream& out,
                          InputTable& table) {
  TableScreening screening;
  if (MaybeError error = screenVariables(path, settings.inputLayout, screening)) return error;
  if (MaybeError error = loadValues(path, settings, screening, table)) return error;
  printTableSummary(out, screening);
  table.variableNames = std::move(screening.variableNames);
  return std::nullopt;
}

}  // namespace velmor
