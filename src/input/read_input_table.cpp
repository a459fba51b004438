#include "input/read_input_table.h"

#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "core/memory.h"
#include "input/parse_value.h"
#include "input/screening.h"
#include "input/table_scanner.h"
#include "input/text_lines.h"

namespace velmor {
namespace {

constexpr int64_t countLimit = std::numeric_limits<int32_t>::max();

Error cannotOpen(const std::string& path) { return Error{"Unable to open the input file " + path}; }
Error cannotRead(const std::string& path) { return Error{"Unable to read the input file " + path}; }

Error outOfRange(const std::string& path, const OutOfRangeValue& value) {
  return Error{"Value out of range in " + path + ", line " + std::to_string(value.fileLine) + ", column " +
               std::to_string(value.column + 1) + ": " + value.token};
}

// The loading pass reads blocks of this size and splits each over the workers.
constexpr size_t loadBlockBytes = size_t{16} << 20;

int partCount() {
#ifdef _OPENMP
  return omp_get_max_threads();
#else
  return 1;
#endif
}

// One worker's share of a block: whole lines, where they start, and what loading them found.
struct BlockPart {
  std::string_view text;
  int64_t tableLines = 0;       // lines that are not skipped
  uint64_t fileLines = 0;       // every line
  int64_t firstCase = 0;        // the case index of its first table line (negative: the header)
  uint64_t firstFileLine = 0;
  std::optional<OutOfRangeValue> outOfRange;
  Finding notNumbers;
  Finding rowLengths;
};

// Cuts a block into one part per worker, each ending at a line end.
void splitBlock(std::string_view block, std::vector<BlockPart>& parts) {
  size_t start = 0;
  for (size_t part = 0; part < parts.size(); ++part) {
    size_t end = block.size() * (part + 1) / parts.size();
    if (end < start) end = start;
    if (part + 1 < parts.size()) {
      const size_t feed = block.find('\n', end == 0 ? 0 : end - 1);
      end = feed == std::string_view::npos ? block.size() : feed + 1;
    } else {
      end = block.size();
    }
    parts[part] = BlockPart{};
    parts[part].text = block.substr(start, end - start);
    start = end;
  }
}

// The number of tokens of a line, split anew into tokens.
int64_t tokenCount(std::string_view line, char separator, std::vector<std::string_view>& tokens) {
  splitTokens(line, separator, tokens);
  return static_cast<int64_t>(tokens.size());
}

void countLines(BlockPart& part) {
  forEachLine(part.text, [&part](std::string_view line) {
    ++part.fileLines;
    if (!isSkippedLine(line)) ++part.tableLines;
  });
}

// Stores the kept columns of the part's rows; stops at the first value out of range.
void loadPart(BlockPart& part, char separator, const std::vector<int32_t>& matrixRow, CaseRows& rows) {
  std::vector<std::string_view> tokens;
  int64_t caseIndex = part.firstCase;
  uint64_t fileLine = part.firstFileLine;
  forEachLine(part.text, [&](std::string_view line) {
    const uint64_t lineNumber = fileLine++;
    if (part.outOfRange || isSkippedLine(line)) return;
    const int64_t thisCase = caseIndex++;
    if (thisCase < 0) return;
    splitTokens(line, separator, tokens);
    if (tokens.size() != matrixRow.size()) {
      countFinding(part.rowLengths, lineNumber, 0, {}, static_cast<int64_t>(tokens.size()));
    }
    float* row = rows.row(static_cast<size_t>(thisCase));
    std::fill(row, row + rows.stride, 0.0f);
    const size_t usable = std::min(tokens.size(), matrixRow.size());
    for (size_t column = 0; column < usable; ++column) {
      const int32_t position = matrixRow[column];
      if (position < 0) continue;
      const ParsedValue parsed = parseToken(tokens[column]);
      if (std::isinf(parsed.value)) {
        part.outOfRange = OutOfRangeValue{lineNumber, column, std::string(tokens[column])};
        return;
      }
      if (!parsed.isNumber) countFinding(part.notNumbers, lineNumber, column, tokens[column]);
      row[position] = parsed.value;
    }
  });
}

int64_t caseIndexOf(const TableLine& line, InputLayout inputLayout) {
  return inputLayout.hasHeader() ? line.index - 1 : line.index;
}

// The first pass over an open table.
MaybeError screen(TableScanner& scanner, const std::string& path, InputLayout inputLayout, TableScreening& screening) {
  std::vector<std::string_view> tokens;
  TableLine line;
  int64_t dataRows = 0;
  size_t columnCount = 0;
  // Columns not yet known to vary; rows are split only as far as the last of them.
  size_t constantSoFar = 0;
  size_t tokensNeeded = 0;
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
      screening.notNumbersByColumn.assign(columnCount, Finding{});
      constantSoFar = columnCount;
      tokensNeeded = columnCount;
      scanner.rowTokens = columnCount;
    }
    const int64_t caseIndex = caseIndexOf(line, inputLayout);
    if (caseIndex < 0) continue;
    if (++dataRows > countLimit) {
      return Error{"Too many cases in the input file " + path + " (at most " + std::to_string(countLimit) + ")"};
    }
    if (constantSoFar == 0) continue;
    // Without a header, table line 0 was split above, in full. While every column is needed,
    // one token more tells a row that is too long.
    const bool wholeRow = tokensNeeded == columnCount;
    if (inputLayout.hasHeader() || line.index != 0) {
      splitTokens(line.text, scanner.separator, tokens, wholeRow ? columnCount + 1 : tokensNeeded);
    }
    if (wholeRow && tokens.size() != columnCount) {
      // The first such row is split once more, in full, to tell its length.
      const int64_t length = screening.rowLengths.count == 0 ? tokenCount(line.text, scanner.separator, tokens) : 0;
      countFinding(screening.rowLengths, line.fileLine, 0, {}, length);
    }
    const size_t usable = std::min(tokens.size(), columnCount);
    for (size_t column = 0; column < usable; ++column) {
      if (caseIndex > 0 && screening.keepFlags[column] != 0) continue;
      const ParsedValue parsed = parseToken(tokens[column]);
      const float value = parsed.value;
      if (std::isinf(value) && !screening.outOfRange) {
        screening.outOfRange = OutOfRangeValue{line.fileLine, column, std::string(tokens[column])};
      }
      if (!parsed.isNumber) countFinding(screening.notNumbersByColumn[column], line.fileLine, column, tokens[column]);
      if (caseIndex == 0) {
        screening.referenceValues[column] = value;
      } else if (differsFromCase0(value, screening.referenceValues[column])) {
        screening.keepFlags[column] = 1;
        --constantSoFar;
      }
    }
    while (tokensNeeded > 0 && screening.keepFlags[tokensNeeded - 1] != 0) --tokensNeeded;
  }
  if (scanner.reader.readFailed()) return cannotRead(path);
  screening.indentedRows = std::move(scanner.indentedRows);

  screening.columnCount = static_cast<int32_t>(columnCount);
  screening.caseCount = static_cast<int32_t>(dataRows);
  screening.variableCount = keptColumnCount(screening.keepFlags);
  return std::nullopt;
}

// The second pass, through a reader at the start of the file, opened in blocks of loadBlockBytes.
MaybeError load(LineReader& reader, const std::string& path, const RunSettings& settings,
                const TableScreening& screening, InputTable& table, TableFindings& found) {
  const auto caseCount = static_cast<size_t>(screening.caseCount);
  const auto variableCount = static_cast<size_t>(screening.variableCount);
  const uint64_t needed = caseRowsBytes(caseCount, variableCount, settings.order.isWeighted());
  const uint64_t available = physicalMemoryBytes();
  MaybeError tooLarge = Error{"Not enough memory for the table of " + path + ": " + std::to_string(variableCount) +
                              " variables * " + std::to_string(caseCount) + " cases need " +
                              std::to_string(needed >> 20) + " MB, the machine has " +
                              std::to_string(available >> 20) + " MB"};
  if (needed > available) return tooLarge;
  try {
    // Every row is written whole by the loading below, zeros included, by the worker that
    // parses it.
    shapeUnfilledCaseRows(table.rows, caseCount, variableCount, settings.order.isWeighted());
  } catch (const std::exception&) {  // bad_alloc, or length_error beyond what a vector can hold
    table.rows = {};
    return tooLarge;
  }
  table.caseCount = screening.caseCount;
  table.variableCount = screening.variableCount;

  const std::vector<int32_t> matrixRow = keptColumnPositions(screening.keepFlags);
  if (variableCount == 0) {
    if (screening.outOfRange) return outOfRange(path, *screening.outOfRange);
    return std::nullopt;
  }

  const char separator = settings.inputLayout.separator();
  const int64_t headerLines = settings.inputLayout.hasHeader() ? 1 : 0;
  std::vector<BlockPart> parts(static_cast<size_t>(partCount()));
  std::string_view block;
  uint64_t fileLine = 1;
  int64_t tableLinesBefore = 0;
  while (reader.nextBlock(block)) {
    splitBlock(block, parts);
    // Each part learns where it starts among the table lines, then loads its rows.
#pragma omp parallel for schedule(static)
    for (size_t part = 0; part < parts.size(); ++part) countLines(parts[part]);
    int64_t tableIndex = tableLinesBefore;
    for (BlockPart& part : parts) {
      part.firstCase = tableIndex - headerLines;
      part.firstFileLine = fileLine;
      tableIndex += part.tableLines;
      fileLine += part.fileLines;
    }
    tableLinesBefore = tableIndex;
    if (tableIndex - headerLines > static_cast<int64_t>(caseCount)) {
      return Error{"The input file " + path + " changed while it was being read"};
    }
#pragma omp parallel for schedule(static)
    for (size_t part = 0; part < parts.size(); ++part) loadPart(parts[part], separator, matrixRow, table.rows);
    for (BlockPart& part : parts) {
      addFinding(found.notNumbers, std::move(part.notNumbers));
      addFinding(found.rowLengths, std::move(part.rowLengths));
      if (!part.outOfRange) continue;
      const std::optional<OutOfRangeValue>& earlier = screening.outOfRange;
      const bool firstPassFirst = earlier && std::pair(earlier->fileLine, earlier->column) <
                                                 std::pair(part.outOfRange->fileLine, part.outOfRange->column);
      return outOfRange(path, firstPassFirst ? *earlier : *part.outOfRange);
    }
  }
  if (reader.readFailed()) return cannotRead(path);
  if (tableLinesBefore - headerLines != static_cast<int64_t>(caseCount)) {
    return Error{"The input file " + path + " changed while it was being read"};
  }
  if (screening.outOfRange) return outOfRange(path, *screening.outOfRange);
  return std::nullopt;
}

// Each value counted once: the dropped columns' from the first pass, the kept ones' from the
// second; row lengths from the second, or from the first when no column is kept and the second
// pass does not read the file.
TableFindings combineFindings(const TableScreening& screening, TableFindings loaded) {
  for (size_t column = 0; column < screening.keepFlags.size(); ++column) {
    if (screening.keepFlags[column] == 0) addFinding(loaded.notNumbers, screening.notNumbersByColumn[column]);
  }
  if (screening.variableCount == 0) loaded.rowLengths = screening.rowLengths;
  loaded.indentedRows = screening.indentedRows;
  return loaded;
}

}  // namespace

MaybeError screenVariables(const std::string& path, InputLayout inputLayout, TableScreening& screening) {
  TableScanner scanner;
  if (!openTable(scanner, path, inputLayout, loadBlockBytes)) return cannotOpen(path);
  return screen(scanner, path, inputLayout, screening);
}

MaybeError loadValues(const std::string& path, const RunSettings& settings, const TableScreening& screening,
                      InputTable& table, TableFindings& found) {
  LineReader reader;
  if (!reader.open(path, loadBlockBytes)) return cannotOpen(path);
  return load(reader, path, settings, screening, table, found);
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
                          InputTable& table, std::vector<std::string>& warnings) {
  // Both passes share one reader, so a table that fits its buffer is read from the file once.
  TableScanner scanner;
  if (!openTable(scanner, path, settings.inputLayout, loadBlockBytes)) return cannotOpen(path);
  TableScreening screening;
  if (MaybeError error = screen(scanner, path, settings.inputLayout, screening)) return error;
  if (!scanner.reader.rewind()) return cannotRead(path);
  TableFindings found;
  if (MaybeError error = load(scanner.reader, path, settings, screening, table, found)) return error;
  const std::vector<FindingReport> reports = tableFindingReports(
      path, settings.inputLayout, screening.keepFlags.size(), combineFindings(screening, std::move(found)));
  if (MaybeError error = giveFindings(reports, settings.strictInput, warnings)) return error;
  printTableSummary(out, screening);
  table.variableNames = std::move(screening.variableNames);
  return std::nullopt;
}

}  // namespace velmor
