#include "input/table_share.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>

#include "core/thread_pool.h"
#include "input/raster_signature.h"
#include "input/screening.h"
#include "input/table_passes.h"

namespace velmor {
namespace {

// Where a process's part of the file lies, and the lines up to case 0 that every process reads.
struct FilePart {
  uint64_t begin = 0;
  uint64_t end = 0;
  uint64_t fileBytes = 0;
  bool fromStart = false;  // process 0's, which holds the lines up to case 0
  TableScreening head;
  ScreenCounts headCounts;
};

// Where part `part` of partCount starts: the first line from as far into the file on, never
// among the lines up to case 0 (headBytes of them), which process 0 reads; past the end for the
// part after the last. A file whose size is not known (a pipe) is read by process 0 alone.
uint64_t partStartByte(LineReader& reader, uint64_t headBytes, size_t part, size_t partCount) {
  const uint64_t fileBytes = reader.fileBytes();
  if (part == 0) return 0;
  if (part == partCount || fileBytes == 0) return UINT64_MAX;
  const uint64_t slice = fileBytes / partCount * part + fileBytes % partCount * part / partCount;
  return std::max(headBytes, reader.lineStartFrom(slice));
}

// The lines up to case 0, through a small reader, and the process's part of the file.
MaybeError findPart(const std::string& path, InputLayout inputLayout, const ProcessGroup& processes, FilePart& part) {
  LineReader reader;
  if (!reader.open(path)) return cannotOpen(path);
  uint64_t headBytes = 0;
  std::string_view block;
  while (!headRead(part.headCounts, inputLayout) && reader.nextBlock(block)) {
    const size_t blockBytes = block.size();
    if (MaybeError error =
            screenHead(block, inputLayout.separator(), path, inputLayout, part.head, part.headCounts)) {
      return error;
    }
    headBytes += blockBytes - block.size();
  }
  if (reader.lineTooLong()) {
    return lineTooLongError("the input file " + path, part.headCounts.fileLines + 1, reader.lineLimit());
  }
  const auto rank = static_cast<size_t>(processes.rank);
  const auto size = static_cast<size_t>(processes.size);
  part.fileBytes = reader.fileBytes();
  part.fromStart = rank == 0;
  part.begin = partStartByte(reader, headBytes, rank, size);
  part.end = partStartByte(reader, headBytes, rank + 1, size);
  if (reader.readFailed()) return cannotRead(path);
  return std::nullopt;
}

// What a process's first pass over its part tells the others.
struct PartCounts {
  uint64_t fileLines = 0;
  int64_t dataRows = 0;
  uint64_t stop = 0;  // readOn, or why the reader stopped early
  uint64_t lineLimit = 0;
};
constexpr uint64_t readOn = 0;
constexpr uint64_t stoppedAtLongLine = 1;
constexpr uint64_t stoppedAtReadError = 2;

// The first pass over the process's part. Process 0's part starts with the file; the others'
// start past case 0, from the lines every process read. A part of more cases than a table may
// hold gives an error here; the sum of the parts' counts tells it for the parts together.
PartCounts screenOwnPart(LineReader& reader, const std::string& path, InputLayout inputLayout, const FilePart& part,
                         bool opened, ThreadPool& workers, TableScreening& screening, MaybeError& error) {
  ScreenCounts counts;
  if (!part.fromStart) {
    screening = part.head;
    screening.outOfRange.reset();
    screening.notNumbersByColumn.assign(screening.keepFlags.size(), Finding{});
    screening.rowLengths = {};
    screening.indentedRows = {};
    screening.otherLayoutRow.reset();
    counts.tableLines = part.headCounts.tableLines;
  }
  if (!opened) return PartCounts{.stop = stoppedAtReadError};
  error = screenBlocks(reader, inputLayout.separator(), path, inputLayout, workers, screening, counts);
  return PartCounts{.fileLines = counts.fileLines,
                    .dataRows = counts.dataRows,
                    .stop = reader.lineTooLong() ? stoppedAtLongLine : reader.readFailed() ? stoppedAtReadError : readOn,
                    .lineLimit = reader.lineTooLong() ? reader.lineLimit() : 0};
}

// The first error of the first pass in the order of the file, the same on every process.
MaybeError firstPassError(const std::string& path, const std::vector<PartCounts>& parts) {
  uint64_t linesBefore = 0;
  int64_t cases = 0;
  for (const PartCounts& part : parts) {
    cases += part.dataRows;
    if (cases > std::numeric_limits<int32_t>::max()) return tooManyCases(path);
    if (part.stop == stoppedAtLongLine) {
      return lineTooLongError("the input file " + path, linesBefore + part.fileLines + 1, part.lineLimit);
    }
    if (part.stop == stoppedAtReadError) return cannotRead(path);
    linesBefore += part.fileLines;
  }
  return std::nullopt;
}

void shiftFinding(Finding& finding, uint64_t lines) {
  if (finding.count > 0) finding.fileLine += lines;
}

// Counts a part's lines from the file's start.
void shiftLines(TableScreening& screening, uint64_t lines) {
  if (screening.outOfRange) screening.outOfRange->fileLine += lines;
  for (Finding& finding : screening.notNumbersByColumn) shiftFinding(finding, lines);
  shiftFinding(screening.rowLengths, lines);
  shiftFinding(screening.indentedRows, lines);
}

void appendNumber(std::string& bytes, uint64_t number) {
  bytes.append(reinterpret_cast<const char*>(&number), sizeof number);
}

uint64_t takeNumber(std::string_view& bytes) {
  uint64_t number = 0;
  std::memcpy(&number, bytes.data(), sizeof number);
  bytes.remove_prefix(sizeof number);
  return number;
}

void appendFinding(std::string& bytes, const Finding& finding) {
  appendNumber(bytes, finding.count);
  appendNumber(bytes, finding.fileLine);
  appendNumber(bytes, finding.column);
  appendNumber(bytes, static_cast<uint64_t>(finding.number));
  appendNumber(bytes, finding.token.size());
  bytes += finding.token;
}

Finding takeFinding(std::string_view& bytes) {
  Finding finding;
  finding.count = takeNumber(bytes);
  finding.fileLine = takeNumber(bytes);
  finding.column = static_cast<size_t>(takeNumber(bytes));
  finding.number = static_cast<int64_t>(takeNumber(bytes));
  const auto tokenBytes = static_cast<size_t>(takeNumber(bytes));
  finding.token = bytes.substr(0, tokenBytes);
  bytes.remove_prefix(tokenBytes);
  return finding;
}

// Every process's findings, their lines counted from the file's start, added up on process 0.
void gatherFindings(const ProcessGroup& processes, TableFindings& found) {
  std::string bytes;
  for (const Finding* finding : {&found.notNumbers, &found.rowLengths, &found.indentedRows}) {
    appendFinding(bytes, *finding);
  }
  const auto size = static_cast<size_t>(processes.size);
  std::vector<uint64_t> lengths(size);
  const uint64_t length = bytes.size();
  processes.allGather(&length, sizeof length, lengths.data());
  std::vector<uint64_t> sendCounts(size, 0);
  sendCounts[0] = length;
  std::vector<uint64_t> receiveCounts(size, 0);
  if (processes.rank == 0) receiveCounts = lengths;
  std::string gathered(processes.rank == 0 ? std::accumulate(lengths.begin(), lengths.end(), uint64_t{0}) : 0, '\0');
  processes.exchange(bytes.data(), sendCounts.data(), gathered.data(), receiveCounts.data(), 1);
  if (processes.rank != 0) return;
  found = {};
  std::string_view rest = gathered;
  while (!rest.empty()) {
    for (Finding* finding : {&found.notNumbers, &found.rowLengths, &found.indentedRows}) {
      addFinding(*finding, takeFinding(rest));
    }
  }
}

// The rest of the file after process 0's part, for the digest of the whole file.
MaybeError digestRest(const std::string& path, uint64_t from, ByteDigest& digest) {
  LineReader rest;
  if (!rest.openPart(path, from, UINT64_MAX, loadBlockBytes, &digest) || !rest.readRest()) return cannotRead(path);
  return std::nullopt;
}

}  // namespace

MaybeError readTableShare(const std::string& path, const RunSettings& settings, std::ostream& out, InputTable& table,
                          std::vector<std::string>& warnings, unsigned threadCount, ByteDigest* digest,
                          const ProcessGroup& processes) {
  const InputLayout inputLayout = settings.inputLayout;
  // Every process stops where the program alone would, at the same collective: each step ends
  // with the processes agreeing on its first error.
  FilePart part;
  MaybeError error;
  if (const std::optional<std::string_view> format = rasterFormatOfFile(path)) {
    error = giveFindings({rasterFileReport(path, *format)}, settings.strictInput, warnings);
  }
  if (!error) error = findPart(path, inputLayout, processes, part);
  if (MaybeError first = firstError(processes, error)) return first;
  if (MaybeError different = checkSameInput(processes, part.fileBytes, "bytes")) return different;

  LineReader reader;
  const bool opened = reader.openPart(path, part.begin, part.end, loadBlockBytes,
                                      processes.rank == 0 ? digest : nullptr);
  reader.digestNextPass();
  ThreadPool workers(threadCount);
  TableScreening screening;
  const PartCounts own = screenOwnPart(reader, path, inputLayout, part, opened, workers, screening, error);
  if (MaybeError first = firstError(processes, error)) return first;
  std::vector<PartCounts> parts(static_cast<size_t>(processes.size));
  processes.allGather(&own, sizeof own, parts.data());
  if (MaybeError first = firstPassError(path, parts)) return first;
  uint64_t linesBefore = 0;
  int64_t casesBefore = 0;
  int64_t caseCount = 0;
  for (size_t p = 0; p < parts.size(); ++p) {
    if (p < static_cast<size_t>(processes.rank)) {
      linesBefore += parts[p].fileLines;
      casesBefore += parts[p].dataRows;
    }
    caseCount += parts[p].dataRows;
  }
  shiftLines(screening, linesBefore);
  // The values of case 0 come before any of a later part.
  if (!part.fromStart && part.head.outOfRange) screening.outOfRange = part.head.outOfRange;
  combineKeepFlags(processes, screening.keepFlags);
  finishScreening(screening, caseCount);

  const TableSpan span{.firstFileLine = linesBefore + 1,
                       .firstLineCase = part.fromStart ? caseOfFirstTableLine(inputLayout) : casesBefore,
                       .firstCase = static_cast<size_t>(casesBefore),
                       .caseCount = static_cast<size_t>(own.dataRows)};
  TableFindings found;
  error = reader.rewind() ? loadSpan(reader, path, settings, screening, span, workers, table, found) : cannotRead(path);
  if (!error && digest != nullptr && processes.rank == 0 && part.end != UINT64_MAX) {
    error = digestRest(path, part.end, *digest);
  }
  if (MaybeError first = firstError(processes, error)) return first;

  found = combineFindings(screening, std::move(found));
  gatherFindings(processes, found);
  if (processes.rank == 0) {
    if (MaybeError strict = giveFindings(tableReports(path, inputLayout, screening, found), settings.strictInput,
                                         warnings)) {
      return strict;
    }
    printTableSummary(out, screening);
  }
  table.variableNames = std::move(screening.variableNames);
  return std::nullopt;
}

}  // namespace velmor
