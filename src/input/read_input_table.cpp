/*
 * Turns a text table into case rows in two passes over the file: the first finds which columns
 * vary, the second stores only those. The screening result links them, since its flags and counts
 * fix the shape of the rows before any value is stored. The passes can run separately, each
 * opening the file itself, or together over one reader that is rewound in between. Errors end the
 * work at once, while doubtful input is gathered and judged after loading.
 */
#include "input/read_input_table.h"

#include <utility>

#include "core/thread_pool.h"
#include "input/raster_signature.h"
#include "input/table_passes.h"
#include "input/table_share.h"

namespace velmor {
namespace {

// The first pass over the whole table, through a reader at its start.
MaybeError screen(LineReader& reader, const std::string& path, InputLayout inputLayout, ThreadPool& workers,
                  TableScreening& screening) {
  ScreenCounts counts;
  if (MaybeError error = screenBlocks(reader, inputLayout.separator(), path, inputLayout, workers, screening, counts)) {
    return error;
  }
  if (reader.lineTooLong()) return lineTooLongError("the input file " + path, counts.fileLines + 1, reader.lineLimit());
  if (reader.readFailed()) return cannotRead(path);
  // The row count fits 32 bits here, because screenBlocks has already refused a larger one.
  finishScreening(screening, counts.dataRows);
  return std::nullopt;
}

}  // namespace

MaybeError screenVariables(const std::string& path, InputLayout inputLayout, TableScreening& screening,
                           unsigned threadCount) {
  LineReader reader;
  if (!reader.open(path, loadBlockBytes)) return cannotOpen(path);
  ThreadPool workers(threadCount);
  return screen(reader, path, inputLayout, workers, screening);
}

MaybeError loadValues(const std::string& path, const RunSettings& settings, const TableScreening& screening,
                      InputTable& table, TableFindings& found, unsigned threadCount) {
  LineReader reader;
  if (!reader.open(path, loadBlockBytes)) return cannotOpen(path);
  ThreadPool workers(threadCount);
  // The screening must come from this same file: loadSpan gives an error when the number of cases
  // it meets differs from the screened one.
  return loadSpan(reader, path, settings, screening, wholeTable(screening, settings.inputLayout), workers, table,
                  found);
}

void printTableSummary(std::ostream& out, const TableScreening& screening) {
  out << std::endl;
  out << "Total " << screening.columnCount << " variables * " << screening.caseCount << " cases" << std::endl;
  out << std::endl;
  out << "Found " << screening.variableCount << " non-constant variables:" << std::endl;
  out << std::string(80, '-') << std::endl;
  for (size_t column = 0; column < screening.keepFlags.size(); ++column) {
    // Flags and names are both indexed by table column, so flags 1, 0, 1 over a, b, c print a and
    // c.
    if (screening.keepFlags[column] != 0) out << screening.variableNames[column] << ' ';
  }
  out << std::endl;
}

MaybeError readInputTable(const std::string& path, const RunSettings& settings, std::ostream& out,
                          InputTable& table, std::vector<std::string>& warnings, unsigned threadCount,
                          ByteDigest* digest, const ProcessGroup* processes) {
  if (sharesWork(processes)) {
    return readTableShare(path, settings, out, table, warnings, threadCount, digest, *processes);
  }
  if (const std::optional<std::string_view> format = rasterFormatOfFile(path)) {
    if (MaybeError error = giveFindings({rasterFileReport(path, *format)}, settings.strictInput, warnings)) {
      return error;
    }
  }
  // Both passes share one reader, so a table that fits its buffer is read from the file once, and
  // the digest is taken by the loading pass, beside the parsing.
  LineReader reader;
  if (!reader.open(path, loadBlockBytes, digest)) return cannotOpen(path);
  // Must come before the screening, so that the first pass leaves the hashing to the second.
  reader.digestNextPass();
  ThreadPool workers(threadCount);
  TableScreening screening;
  if (MaybeError error = screen(reader, path, settings.inputLayout, workers, screening)) return error;
  if (!reader.rewind()) return cannotRead(path);
  TableFindings found;
  if (MaybeError error = loadSpan(reader, path, settings, screening, wholeTable(screening, settings.inputLayout),
                                  workers, table, found)) {
    return error;
  }
  // Dropped columns' findings come from the screening, kept columns' from the loading, so no value
  // is counted twice.
  const std::vector<FindingReport> reports =
      tableReports(path, settings.inputLayout, screening, combineFindings(screening, std::move(found)));
  if (MaybeError error = giveFindings(reports, settings.strictInput, warnings)) return error;
  printTableSummary(out, screening);
  // Moved only after the reports and the summary, which still read the screening. The names cover
  // every column, dropped ones too.
  table.variableNames = std::move(screening.variableNames);
  return std::nullopt;
}

}  // namespace velmor
