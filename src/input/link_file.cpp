/*
 * Reads a link file, whose header gives a cell count and whose further lines each put the next
 * record on a cell. readLinkFile sizes the grid from the header and the record count, then
 * collects cells until the grid's number of lines is used up or the file ends. Unusable values end
 * it with an error; doubtful ones are kept as findings and handed on in file order. The number
 * helpers accept any field: parseInteger always gives a value, and isWholeNumber tells whether the
 * text really was that number.
 */
#include "input/link_file.h"

#include <algorithm>
#include <limits>

#include "core/memory.h"
#include "input/input_findings.h"
#include "input/number_text.h"
#include "input/text_lines.h"

namespace velmor {
namespace {

// A grid this much larger than its records, and this large, is almost all no-data: likely a
// mistyped cell count.
constexpr int64_t sparseGridFactor = 100;
// Compared with the grid's size in bytes at one float per cell, so a grid must exceed 268435456
// cells to be reported.
constexpr uint64_t sparseGridBytes = uint64_t{1} << 30;

FindingReport sparseGridReport(const std::string& path, uint64_t headerLine, int32_t gridSize, size_t recordCount) {
  // The multiplication binds tighter than the shift: 300000000 cells are 1200000000 bytes, told as
  // 1144 MB.
  const uint64_t megabytes = static_cast<uint64_t>(gridSize) * sizeof(float) >> 20;
  return {"Cell count far above the records in link file " + path + ", line " + std::to_string(headerLine) + ": " +
              std::to_string(gridSize) + " for " + std::to_string(recordCount) + " records",
          "the rank grid takes " + std::to_string(megabytes) + " MB, almost all of it no-data", "", ""};
}

// Why records may be left on no cell, as far as the reading tells.
enum class ReadingEnd { noHeader, noHeaderCount, lineLimit, endOfFile };

// Records are placed in order from 0, so those left over are the last ones: with 3 of 5 placed,
// "records 3 to 4 lie on no cell". Must be called with placed below recordCount, as the
// subtraction is unsigned.
FindingReport unplacedReport(const std::string& path, size_t placed, size_t recordCount, ReadingEnd end,
                             int32_t gridSize) {
  const std::string left = recordCount - placed == 1
                               ? "record " + std::to_string(placed) + " lies on no cell"
                               : "records " + std::to_string(placed) + " to " + std::to_string(recordCount - 1) +
                                     " lie on no cell";
  std::string hint;
  if (end == ReadingEnd::noHeader) {
    hint = "the file holds no header line";
  } else if (end == ReadingEnd::noHeaderCount) {
    hint = "its header line holds no cell count after a tab";
  } else if (end == ReadingEnd::lineLimit) {
    hint = "a grid of " + std::to_string(gridSize) + " cells takes at most " + std::to_string(gridSize) +
           " lines after the header";
  } else if (recordCount - placed == 1) {
    hint = "is the header line missing?";
  }
  return {"Link file " + path + " places " + std::to_string(placed) + " of " + std::to_string(recordCount) +
              " records: " + left,
          "", hint, ""};
}

}  // namespace

// A count of 0 leaves out the "such lines" note; the header's cell count uses this, as it can
// occur only once.
FindingReport notWholeReport(std::string_view what, std::string_view file, uint64_t fileLine, std::string_view field,
                             int64_t value, uint64_t count) {
  return {std::string(what) + " not a whole number in " + std::string(file) + ", line " + std::to_string(fileLine) +
              ": " + std::string(trimmedField(field)),
          "read as " + std::to_string(value), "", count == 0 ? "" : suchCount(count, "line")};
}

// Reads the leading digits and ignores what follows: "12.7" gives 12, and a field without digits
// gives 0. Values out of range end at the nearest limit, so "3000000000" gives 2147483647.
int32_t parseInteger(std::string_view field) {
  const auto [negative, digits] = splitFieldSign(field);
  int64_t magnitude = 0;
  constexpr int64_t bound = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (size_t position = 0; position < digits.size() && isDigit(digits[position]); ++position) {
    // Capped at every digit, so that a field of any length cannot overflow the 64 bits. The cap,
    // 2147483648, is the magnitude of the lowest int32_t, which stays reachable.
    magnitude = std::min(magnitude * 10 + (digits[position] - '0'), bound);
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// True for digits with an optional sign and white space after them, within 32 bits. The cap lies
// one above parseInteger's: at 2147483648 itself, every lower negative number would look like the
// valid -2147483648.
bool isWholeNumber(std::string_view field) {
  const auto [negative, digits] = splitFieldSign(field);
  // Held just past the largest magnitude of 32 bits, the negative one.
  constexpr int64_t beyond = int64_t{std::numeric_limits<int32_t>::max()} + 2;
  int64_t magnitude = 0;
  size_t end = 0;
  for (; end < digits.size() && isDigit(digits[end]); ++end) {
    magnitude = std::min(magnitude * 10 + (digits[end] - '0'), beyond);
  }
  // No digit at all fails here; an empty rest after the digits passes, as all_of is true for an
  // empty range.
  if (end == 0 || !std::all_of(digits.begin() + static_cast<std::ptrdiff_t>(end), digits.end(), isWhiteSpace)) {
    return false;
  }
  return magnitude <= int64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0);
}

std::string_view trimmedField(std::string_view field) {
  while (!field.empty() && isWhiteSpace(field.front())) field.remove_prefix(1);
  while (!field.empty() && isWhiteSpace(field.back())) field.remove_suffix(1);
  return field;
}

MaybeError readLinkFile(const std::string& path, size_t recordCount, bool strictInput, LinkData& link,
                        std::vector<std::string>& warnings, ByteDigest* digest) {
  LineReader reader;
  if (!reader.open(path, lineBlockBytes, digest)) return Error{"Unable to open link file " + path};

  std::vector<std::string_view> fields;
  std::string_view line;
  bool headerRead = false;
  bool headerCount = false;
  int64_t dataLinesLeft = 0;
  // These values stand when the file has no header or the header has no count: a grid of one cell
  // with no record placed.
  link.gridSize = 1;
  link.headerCount = 1;
  link.cellIndex.clear();
  std::vector<FindingReport> reports;
  std::vector<bool> occupied;  // by cell; grows with the largest cell placed
  Finding linesWithoutCell;
  Finding cellsTakenAgain;
  Finding cellsNotWhole;
  // The header is read whatever dataLinesLeft holds; after it, the count alone limits the loop. It
  // is tested before next(), so no line beyond the limit is taken.
  while ((!headerRead || dataLinesLeft > 0) && reader.next(line)) {
    if (isSkippedLine(line)) continue;
    splitTokens(line, '\t', fields);
    const bool hasValue = fields.size() >= 2;
    const int32_t value = hasValue ? parseInteger(fields[1]) : 0;
    if (!headerRead) {
      headerRead = true;
      headerCount = hasValue;
      // Without a count there is no grid to check cells against, so no further line is read as a
      // cell.
      if (!hasValue) break;
      if (value < 0) return Error{"Invalid cell count in link file " + path + ": " + std::to_string(value)};
      if (!isWholeNumber(fields[1])) {
        reports.push_back(notWholeReport("Cell count", "link file " + path, reader.lineNumber(), fields[1], value, 0));
        if (strictInput) return giveFindings(reports, strictInput, warnings);
      }
      // Held to the int32_t range first, so that the larger of the two below fits gridSize.
      const auto records = static_cast<int64_t>(std::min<size_t>(recordCount, std::numeric_limits<int32_t>::max()));
      link.headerCount = value;
      // The grid has room for every record even if the header says less: a header of 5 with 8
      // records gives 8 cells, while headerCount keeps the 5.
      link.gridSize = static_cast<int32_t>(std::max<int64_t>(value, records));
      if (static_cast<uint64_t>(link.gridSize) * sizeof(float) > usableMemoryBytes()) {
        return Error{"Not enough memory for the grid of link file " + path + ": " + std::to_string(link.gridSize) +
                     " cells"};
      }
      // Both conditions must hold. For 300000000 cells the division gives 3000000, so 2000000
      // records are reported and 3000000 are not.
      if (static_cast<uint64_t>(link.gridSize) / sparseGridFactor > recordCount &&
          static_cast<uint64_t>(link.gridSize) * sizeof(float) > sparseGridBytes) {
        reports.push_back(sparseGridReport(path, reader.lineNumber(), link.gridSize, recordCount));
        // The first finding of the file: with strict checks it ends the reading here.
        if (strictInput) return giveFindings(reports, strictInput, warnings);
      }
      dataLinesLeft = link.gridSize;
      continue;
    }
    // A line without a cell uses up one of the grid's lines too, but no record: the next line with
    // a cell places the record this one would have.
    --dataLinesLeft;
    if (!hasValue) {
      countFinding(linesWithoutCell, reader.lineNumber());
      continue;
    }
    if (!isWholeNumber(fields[1])) countFinding(cellsNotWhole, reader.lineNumber(), 0, trimmedField(fields[1]), value);
    // Must come before the cell is used as an index: a negative value would become a huge size_t,
    // and the upper bound limits how far occupied can grow.
    if (value < 0 || value >= link.gridSize) {
      return Error{"Cell index out of range in link file " + path + ", line " + std::to_string(reader.lineNumber()) +
                   ": " + std::to_string(value)};
    }
    const auto cell = static_cast<size_t>(value);
    if (cell >= occupied.size()) occupied.resize(cell + 1);
    if (occupied[cell]) countFinding(cellsTakenAgain, reader.lineNumber(), 0, {}, value);
    occupied[cell] = true;
    // A record's number is its position in cellIndex, so a cell taken twice is still appended;
    // skipping it would shift every later record.
    link.cellIndex.push_back(value);
  }
  if (reader.lineTooLong()) {
    return lineTooLongError("link file " + path, reader.lineNumber() + 1, reader.lineLimit());
  }
  // The loop may stop before the end of the file, so the rest is read here; a failed read gives
  // false.
  if (!reader.readRest()) return Error{"Unable to read link file " + path};
  if (link.cellIndex.size() > recordCount) {
    return Error{"Link file " + path + " places more records than there are rank values (" +
                 std::to_string(recordCount) + ")"};
  }

  // The findings within the lines, in the order of their first line; records left over last.
  std::vector<const Finding*> inLines;
  // Findings about the header are already in reports and come from an earlier line, so only these
  // three need sorting. The pointers are kept because the loop below tells the kinds apart by
  // address.
  for (const Finding* finding : {&linesWithoutCell, &cellsTakenAgain, &cellsNotWhole}) {
    if (finding->count > 0) inLines.push_back(finding);
  }
  std::sort(inLines.begin(), inLines.end(),
            [](const Finding* a, const Finding* b) { return a->fileLine < b->fileLine; });
  for (const Finding* finding : inLines) {
    const std::string where = " in link file " + path + ", line " + std::to_string(finding->fileLine);
    if (finding == &linesWithoutCell) {
      reports.push_back({"Line without a cell index" + where, "it places no record", "",
                         suchCount(finding->count, "line")});
    } else if (finding == &cellsNotWhole) {
      reports.push_back(notWholeReport("Cell index", "link file " + path, finding->fileLine, finding->token, finding->number,
                                       finding->count));
    } else {
      reports.push_back({"Cell index taken twice" + where + ": " + std::to_string(finding->number),
                         "the later record stays in the cell", "", suchCount(finding->count, "line")});
    }
  }
  const size_t placed = link.cellIndex.size();
  if (placed < recordCount) {
    // The order of the tests counts: dataLinesLeft is also 0 without a header or its count, so the
    // line limit may be named only after both are ruled out.
    const ReadingEnd end = !headerRead          ? ReadingEnd::noHeader
                           : !headerCount       ? ReadingEnd::noHeaderCount
                           : dataLinesLeft == 0 ? ReadingEnd::lineLimit
                                                : ReadingEnd::endOfFile;
    reports.push_back(unplacedReport(path, placed, recordCount, end, link.gridSize));
  }
  // The only place where findings become warnings: a reading that fails earlier leaves warnings as
  // it was.
  return giveFindings(reports, strictInput, warnings);
}

}  // namespace velmor
