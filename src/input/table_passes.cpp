#include "input/table_passes.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "core/memory.h"
#include "input/column_findings.h"
#include "input/parse_value.h"
#include "input/plain_row.h"
#include "input/screening.h"
#include "input/table_scanner.h"

namespace velmor {

Error cannotOpen(const std::string& path) { return Error{"Unable to open the input file " + path}; }
Error cannotRead(const std::string& path) { return Error{"Unable to read the input file " + path}; }

namespace {

constexpr int64_t countLimit = std::numeric_limits<int32_t>::max();

Error outOfRange(const std::string& path, const OutOfRangeValue& value) {
  return Error{"Value out of range in " + path + ", line " + std::to_string(value.fileLine) + ", column " +
               std::to_string(value.column + 1) + ": " + value.token};
}

// One part of a block: whole lines, where they start, and what loading them found.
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

// Cuts a block into texts.size() parts, each ending at a line end.
void cutBlock(std::string_view block, std::vector<std::string_view>& texts) {
  size_t start = 0;
  for (size_t part = 0; part < texts.size(); ++part) {
    size_t end = block.size() * (part + 1) / texts.size();
    if (end < start) end = start;
    if (part + 1 < texts.size()) {
      const size_t feed = block.find('\n', end == 0 ? 0 : end - 1);
      end = feed == std::string_view::npos ? block.size() : feed + 1;
    } else {
      end = block.size();
    }
    texts[part] = block.substr(start, end - start);
    start = end;
  }
}

void countLines(BlockPart& part) {
  forEachLine(part.text, [&part](std::string_view line) {
    ++part.fileLines;
    if (!isSkippedLine(line)) ++part.tableLines;
  });
}

// Stores the kept columns of the part's rows from case firstCase on (the others are read into a
// row of their own, for what they hold); stops at the first value out of range.
void loadPart(BlockPart& part, char separator, const std::vector<int32_t>& matrixRow, size_t firstCase,
              CaseRows& rows) {
  std::vector<std::string_view> tokens;
  std::vector<float> elsewhere;
  int64_t caseIndex = part.firstCase;
  uint64_t fileLine = part.firstFileLine;
  forEachLine(part.text, [&](std::string_view line) {
    const uint64_t lineNumber = fileLine++;
    if (part.outOfRange || isSkippedLine(line)) return;
    const int64_t thisCase = caseIndex++;
    if (thisCase < 0) return;
    const size_t position = static_cast<size_t>(thisCase) - firstCase;  // wraps below firstCase
    if (position >= rows.caseCount) elsewhere.resize(rows.stride);
    float* row = position < rows.caseCount ? rows.row(position) : elsewhere.data();
    std::fill(row, row + rows.stride, 0.0f);
    // A row refused here may hold some of its values already: the ones read below write again.
    if (readPlainRow(line, separator, matrixRow, row)) return;
    splitTokens(line, separator, tokens);
    if (tokens.size() != matrixRow.size()) {
      countFinding(part.rowLengths, lineNumber, 0, {}, static_cast<int64_t>(tokens.size()));
    }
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

// The last columns of a row. In a row of exactly one token per column they are taken from the
// row's end, so that a constant column among them (a percentile capped in every row) does not
// make every row be split up to it.
constexpr size_t tailColumns = 8;

// Which columns of later cases are compared with case 0's values, and how far rows are split.
struct ColumnVerdicts {
  std::vector<uint8_t> varies;  // 1 for a column known to vary
  size_t constantLeft = 0;      // columns not known to vary
  size_t tokensNeeded = 0;      // rows are split only as far as the last of them,
  size_t headNeeded = 0;        // or as far as the last before the tail, when the tail is taken
  size_t tailStart = 0;         // from the end from its first column not known to vary

  void start(const std::vector<int32_t>& known) {
    varies.assign(known.begin(), known.end());
    constantLeft = static_cast<size_t>(std::count(varies.begin(), varies.end(), 0));
    tokensNeeded = varies.size();
    update();
  }
  void update() {
    while (tokensNeeded > 0 && varies[tokensNeeded - 1] != 0) --tokensNeeded;
    const size_t tail = varies.size() - std::min(varies.size(), tailColumns);
    headNeeded = std::min(tokensNeeded, tail);
    while (headNeeded > 0 && varies[headNeeded - 1] != 0) --headNeeded;
    tailStart = tail;
    while (tailStart < varies.size() && varies[tailStart] != 0) ++tailStart;
  }
  // Does taking the tail from the end spare splitting many tokens?
  bool tailFromEnd() const { return tailStart < varies.size() && headNeeded + 2 * tailColumns < tailStart; }
};

// What screening a part of the file found, its lines counted from the part's start. Values that
// are not numbers are held only for the columns that have one.
struct ScreenFindings {
  std::optional<OutOfRangeValue> outOfRange;
  ColumnFindings notNumbers;
  Finding rowLengths;
  Finding indentedRows;

  void reset() {
    outOfRange.reset();
    clearColumnFindings(notNumbers);
    rowLengths = {};
    indentedRows = {};
  }
};

// Compares one value of a later case with case 0's.
void screenValue(std::string_view token, size_t column, const std::vector<float>& referenceValues,
                 uint64_t fileLine, ColumnVerdicts& verdicts, ScreenFindings& found) {
  const ParsedValue parsed = parseToken(token);
  if (std::isinf(parsed.value) && !found.outOfRange) found.outOfRange = OutOfRangeValue{fileLine, column, std::string(token)};
  if (!parsed.isNumber) countColumnFinding(found.notNumbers, fileLine, column, token);
  if (differsFromCase0(parsed.value, referenceValues[column])) {
    verdicts.varies[column] = 1;
    --verdicts.constantLeft;
  }
}

// Compares a later case's values, its first maxTokens tokens, with case 0's; only the columns
// not known to vary are parsed. Gives the number of tokens read.
size_t screenCase(std::string_view line, char separator, size_t maxTokens, const std::vector<float>& referenceValues,
                  uint64_t fileLine, ColumnVerdicts& verdicts, ScreenFindings& found) {
  const size_t columnCount = verdicts.varies.size();
  return forEachToken(line, separator, maxTokens, [&](size_t column, std::string_view token) {
    if (column < columnCount && verdicts.varies[column] == 0) {
      screenValue(token, column, referenceValues, fileLine, verdicts, found);
    }
  });
}

// The same for a row of exactly one token per column, its head split from the start and its
// tail taken from the end; the columns between them are known to vary.
void screenCaseFromBothEnds(std::string_view line, char separator, const std::vector<float>& referenceValues,
                            uint64_t fileLine, ColumnVerdicts& verdicts, ScreenFindings& found) {
  const size_t columnCount = verdicts.varies.size();
  const size_t tailStart = verdicts.tailStart;
  std::string_view tail[tailColumns];
  std::string_view rest = line;
  for (size_t column = columnCount; column-- > tailStart;) tail[column - tailStart] = takeLastToken(rest, separator);
  screenCase(line, separator, verdicts.headNeeded, referenceValues, fileLine, verdicts, found);
  for (size_t column = tailStart; column < columnCount; ++column) {
    if (verdicts.varies[column] == 0) screenValue(tail[column - tailStart], column, referenceValues, fileLine, verdicts, found);
  }
}

// Counts a row whose length differs from table line 0's; only the first such row is counted in
// full to tell its length.
void noteRowLength(std::string_view line, char separator, uint64_t fileLine, Finding& rowLengths) {
  const auto length = rowLengths.count == 0 ? static_cast<int64_t>(countTokens(line, separator)) : 0;
  countFinding(rowLengths, fileLine, 0, {}, length);
}

// One part of a block in the first pass: whole lines, and what screening them found, its lines
// counted from the part's start. A part without lines holds no verdicts: a block of a few long
// rows leaves most parts empty, and their room per column would grow with the workers.
struct ScreenPart {
  std::string_view text;
  ColumnVerdicts verdicts;
  uint64_t fileLines = 0;
  int64_t dataRows = 0;
  ScreenFindings found;
};

// Screens the rows of a part, all of them later cases, starting from the columns known to vary.
void screenPart(ScreenPart& part, char separator, const TableScreening& screening) {
  if (part.text.empty()) {
    part = ScreenPart{};
    return;
  }
  const size_t columnCount = screening.keepFlags.size();
  part.verdicts.start(screening.keepFlags);
  part.fileLines = 0;
  part.dataRows = 0;
  part.found.reset();
  forEachLine(part.text, [&part, separator, columnCount, &screening](std::string_view line) {
    const uint64_t fileLine = ++part.fileLines;
    if (isSkippedLine(line)) {
      if (isIndentedRow(line, separator, columnCount)) countFinding(part.found.indentedRows, fileLine);
      return;
    }
    ++part.dataRows;
    ColumnVerdicts& verdicts = part.verdicts;
    if (verdicts.constantLeft == 0) return;
    const size_t constantBefore = verdicts.constantLeft;
    if (verdicts.tailFromEnd() && countTokens(line, separator) == columnCount) {
      screenCaseFromBothEnds(line, separator, screening.referenceValues, fileLine, verdicts, part.found);
    } else {
      // While every column is needed, one token more tells a row that is too long.
      const bool wholeRow = verdicts.tokensNeeded == columnCount;
      const size_t tokenCount = screenCase(line, separator, wholeRow ? columnCount + 1 : verdicts.tokensNeeded,
                                           screening.referenceValues, fileLine, verdicts, part.found);
      if (wholeRow && tokenCount != columnCount) noteRowLength(line, separator, fileLine, part.found.rowLengths);
    }
    if (verdicts.constantLeft != constantBefore) verdicts.update();
  });
}

// Adds a part's finding, its line counted from linesBefore on.
void addPartFinding(Finding& finding, Finding& partFinding, uint64_t linesBefore) {
  if (partFinding.count == 0) return;
  partFinding.fileLine += linesBefore;
  addFinding(finding, std::move(partFinding));
}

}  // namespace

Error tooManyCases(const std::string& path) {
  return Error{"Too many cases in the input file " + path + " (at most " + std::to_string(countLimit) + ")"};
}

MaybeError screenHead(std::string_view& block, char separator, const std::string& path, InputLayout inputLayout,
                      TableScreening& screening, ScreenCounts& counts) {
  const int64_t headLines = inputLayout.hasHeader() ? 2 : 1;
  std::vector<std::string_view> tokens;
  while (counts.tableLines < headLines && !block.empty()) {
    const size_t feed = block.find('\n');
    std::string_view line = block.substr(0, feed);
    block.remove_prefix(feed == std::string_view::npos ? block.size() : feed + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const uint64_t fileLine = ++counts.fileLines;
    const size_t columnCount = screening.keepFlags.size();
    if (isSkippedLine(line)) {
      if (counts.tableLines > 0 && isIndentedRow(line, separator, columnCount)) {
        countFinding(screening.indentedRows, fileLine);
      }
      continue;
    }
    const int64_t index = counts.tableLines++;
    if (index == 0) {
      splitTokens(line, separator, tokens);
      if (tokens.size() > static_cast<size_t>(countLimit)) {
        return Error{"Too many columns in the input file " + path + ": " + std::to_string(tokens.size()) +
                     " (at most " + std::to_string(countLimit) + ")"};
      }
      screening.variableNames = columnNames(tokens, inputLayout);
      screening.referenceValues.assign(tokens.size(), 0.0f);
      screening.keepFlags.assign(tokens.size(), 0);
      screening.notNumbersByColumn.assign(tokens.size(), Finding{});
    } else {
      splitTokens(line, separator, tokens, columnCount + 1);
      if (tokens.size() != columnCount) noteRowLength(line, separator, fileLine, screening.rowLengths);
    }
    if (index != headLines - 1) continue;
    ++counts.dataRows;
    const size_t usable = std::min(tokens.size(), screening.keepFlags.size());
    for (size_t column = 0; column < usable; ++column) {
      const ParsedValue parsed = parseToken(tokens[column]);
      if (std::isinf(parsed.value) && !screening.outOfRange) {
        screening.outOfRange = OutOfRangeValue{fileLine, column, std::string(tokens[column])};
      }
      if (!parsed.isNumber) countFinding(screening.notNumbersByColumn[column], fileLine, column, tokens[column]);
      screening.referenceValues[column] = parsed.value;
    }
    if (screening.keepFlags.size() == 1 && !tokens.empty()) {
      screening.otherLayoutRow = otherLayoutSplit(tokens[0], inputLayout);
    }
  }
  return std::nullopt;
}

MaybeError screenBlocks(LineReader& reader, char separator, const std::string& path, InputLayout inputLayout,
                        ThreadPool& workers, TableScreening& screening, ScreenCounts& counts) {
  std::vector<std::string_view> texts(partsPerWorker * workers.workerCount());
  std::vector<ScreenPart> parts(texts.size());
  std::string_view block;
  while (reader.nextBlock(block)) {
    if (!headRead(counts, inputLayout)) {
      if (MaybeError error = screenHead(block, separator, path, inputLayout, screening, counts)) return error;
    }
    if (block.empty()) continue;

    cutBlock(block, texts);
    // One worker reads the next block while the others screen this one. A digest is taken by the
    // loading pass beside its parsing (digestNextPass), or else by the reader itself.
    auto screenOne = [&reader, &parts, &texts, separator, &screening](size_t job) {
      if (job == 0) {
        reader.readAhead();
        return;
      }
      ScreenPart& part = parts[job - 1];
      part.text = texts[job - 1];
      screenPart(part, separator, screening);
    };
    workers.run(parts.size() + 1, screenOne);
    for (ScreenPart& part : parts) {
      ScreenFindings& found = part.found;
      if (found.outOfRange && !screening.outOfRange) {
        screening.outOfRange = std::move(found.outOfRange);
        screening.outOfRange->fileLine += counts.fileLines;
      }
      if (!part.verdicts.varies.empty()) {
        for (size_t column = 0; column < screening.keepFlags.size(); ++column) {
          screening.keepFlags[column] |= part.verdicts.varies[column];
        }
      }
      for (Finding& finding : found.notNumbers.findings) {
        addPartFinding(screening.notNumbersByColumn[finding.column], finding, counts.fileLines);
      }
      addPartFinding(screening.rowLengths, found.rowLengths, counts.fileLines);
      addPartFinding(screening.indentedRows, found.indentedRows, counts.fileLines);
      counts.fileLines += part.fileLines;
      counts.tableLines += part.dataRows;
      counts.dataRows += part.dataRows;
    }
    if (counts.dataRows > countLimit) return tooManyCases(path);
  }
  return std::nullopt;
}

void finishScreening(TableScreening& screening, int64_t caseCount) {
  screening.columnCount = static_cast<int32_t>(screening.keepFlags.size());
  screening.caseCount = static_cast<int32_t>(caseCount);
  screening.variableCount = keptColumnCount(screening.keepFlags);
}

TableSpan wholeTable(const TableScreening& screening, InputLayout inputLayout) {
  return TableSpan{.firstFileLine = 1,
                   .firstLineCase = caseOfFirstTableLine(inputLayout),
                   .firstCase = 0,
                   .caseCount = static_cast<size_t>(screening.caseCount)};
}

MaybeError loadSpan(LineReader& reader, const std::string& path, const RunSettings& settings,
                    const TableScreening& screening, const TableSpan& span, ThreadPool& workers, InputTable& table,
                    TableFindings& found) {
  const auto variableCount = static_cast<size_t>(screening.variableCount);
  const size_t firstCase = span.firstCase;
  const size_t ownCount = span.caseCount;
  const uint64_t needed = caseRowsBytes(ownCount, variableCount, settings.order.isWeighted());
  const uint64_t available = usableMemoryBytes();
  MaybeError tooLarge = Error{"Not enough memory for the table of " + path + ": " + std::to_string(variableCount) +
                              " variables * " + std::to_string(ownCount) + " cases need " +
                              std::to_string(needed >> 20) + " MB, " + availableMemoryText(available)};
  if (needed > available) return tooLarge;
  try {
    // Every row is written whole by the loading below, zeros included, by the worker that
    // parses it.
    shapeUnfilledCaseRows(table.rows, ownCount, variableCount, settings.order.isWeighted());
  } catch (const std::exception&) {  // bad_alloc, or length_error beyond what a vector can hold
    table.rows = {};
    return tooLarge;
  }
  table.caseCount = screening.caseCount;
  table.variableCount = screening.variableCount;
  table.firstCase = firstCase;

  const std::vector<int32_t> matrixRow = keptColumnPositions(screening.keepFlags);
  if (variableCount == 0) {
    if (screening.outOfRange) return outOfRange(path, *screening.outOfRange);
    // Nothing to parse: a digest that waited for this pass reads the rest of the file itself.
    if (!reader.readRest()) return cannotRead(path);
    return std::nullopt;
  }

  const char separator = settings.inputLayout.separator();
  const auto spanEnd = static_cast<int64_t>(firstCase + ownCount);
  std::vector<BlockPart> parts(partsPerWorker * workers.workerCount());
  std::vector<std::string_view> texts(parts.size());
  std::string_view block;
  uint64_t fileLine = span.firstFileLine;
  int64_t nextCase = span.firstLineCase;
  while (reader.nextBlock(block)) {
    cutBlock(block, texts);
    for (size_t part = 0; part < parts.size(); ++part) {
      parts[part] = BlockPart{};
      parts[part].text = texts[part];
    }
    // Each part learns where it starts among the table lines, then loads its rows.
    auto count = [&parts](size_t part) { countLines(parts[part]); };
    workers.run(parts.size(), count);
    for (BlockPart& part : parts) {
      part.firstCase = nextCase;
      part.firstFileLine = fileLine;
      nextCase += part.tableLines;
      fileLine += part.fileLines;
    }
    if (nextCase > spanEnd) return Error{"The input file " + path + " changed while it was being read"};
    // One worker reads the next block while, when the reader takes a digest, another hashes what
    // the last read brought, and the others load this one.
    const size_t firstPart = reader.takesDigest() ? 2 : 1;
    auto loadOne = [&reader, &parts, separator, &matrixRow, firstCase, &table, firstPart](size_t job) {
      if (job == 0) {
        reader.readAhead();
      } else if (job < firstPart) {
        reader.hashRead();
      } else {
        loadPart(parts[job - firstPart], separator, matrixRow, firstCase, table.rows);
      }
    };
    workers.run(parts.size() + firstPart, loadOne);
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
  if (reader.lineTooLong()) return lineTooLongError("the input file " + path, fileLine, reader.lineLimit());
  if (reader.readFailed()) return cannotRead(path);
  if (nextCase != spanEnd) return Error{"The input file " + path + " changed while it was being read"};
  if (screening.outOfRange) return outOfRange(path, *screening.outOfRange);
  return std::nullopt;
}

TableFindings combineFindings(const TableScreening& screening, TableFindings loaded) {
  for (size_t column = 0; column < screening.keepFlags.size(); ++column) {
    if (screening.keepFlags[column] == 0) addFinding(loaded.notNumbers, screening.notNumbersByColumn[column]);
  }
  if (screening.variableCount == 0) loaded.rowLengths = screening.rowLengths;
  loaded.indentedRows = screening.indentedRows;
  return loaded;
}


std::vector<FindingReport> tableReports(const std::string& path, InputLayout inputLayout,
                                        const TableScreening& screening, const TableFindings& found) {
  std::vector<FindingReport> reports = tableFindingReports(path, inputLayout, screening.keepFlags.size(), found);
  if (screening.otherLayoutRow) reports.push_back(oneColumnReport(path, inputLayout, *screening.otherLayoutRow));
  for (FindingReport& report : screeningReports(path, screening.variableCount, screening.caseCount)) {
    reports.push_back(std::move(report));
  }
  return reports;
}

}  // namespace velmor
