#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/run_settings.h"
#include "core/thread_pool.h"
#include "input/read_input_table.h"
#include "input/table_findings.h"
#include "input/text_lines.h"

namespace velmor {

// The two passes over a text table, block by block through a LineReader, on which the whole
// table's reading (read_input_table.h) and a process's part of it (table_share.h) are built.

// Both passes read blocks of this size and split each over the workers.
constexpr size_t loadBlockBytes = size_t{16} << 20;

Error cannotOpen(const std::string& path);
Error cannotRead(const std::string& path);
Error tooManyCases(const std::string& path);

// The lines screened so far: every line, the table lines, and the data rows among them.
struct ScreenCounts {
  uint64_t fileLines = 0;
  int64_t tableLines = 0;
  int64_t dataRows = 0;
};

// The table lines up to case 0 (the header with one, and case 0's row), taken off the front of
// block one by one: the names, case 0's values as the reference values, and what they show.
// Reads until counts holds them all or the block ends.
MaybeError screenHead(std::string_view& block, char separator, const std::string& path, InputLayout inputLayout,
                      TableScreening& screening, ScreenCounts& counts);

// Whether counts holds the table lines up to case 0.
inline bool headRead(const ScreenCounts& counts, InputLayout inputLayout) {
  return counts.tableLines >= (inputLayout.hasHeader() ? 2 : 1);
}

// The first pass over the blocks of an open reader. Lines up to case 0 go to screenHead; every
// later one is screened as a later case, in parts by the workers, whose verdicts combine into
// screening's keep flags: a column varies where any part saw a value other than case 0's. A
// reader opened past case 0 starts from a screening whose head was read. counts and the lines
// of what is found count from the reader's start. Stops at the first error; the reader tells a
// line too long or a read error.
MaybeError screenBlocks(LineReader& reader, char separator, const std::string& path, InputLayout inputLayout,
                        ThreadPool& workers, TableScreening& screening, ScreenCounts& counts);

// Sets the screening's counts once every line is screened.
void finishScreening(TableScreening& screening, int64_t caseCount);

// The lines a reader gives in the second pass: the number in the file of the first (from 1), the
// case its first table line holds (negative for the table lines before case 0), and the cases
// whose rows are stored, from firstCase: every table line's case from firstLineCase on.
struct TableSpan {
  uint64_t firstFileLine = 1;
  int64_t firstLineCase = 0;
  size_t firstCase = 0;
  size_t caseCount = 0;
};

// The case of the file's first table line: -1 for a header.
inline int64_t caseOfFirstTableLine(InputLayout inputLayout) { return inputLayout.hasHeader() ? -1 : 0; }

// The span of the whole table.
TableSpan wholeTable(const TableScreening& screening, InputLayout inputLayout);

// The second pass over an open reader: shapes the rows of span's cases once and stores the
// values of the kept columns; a cell the row holds no token for stays 0. Gives the first value
// out of range, counting the one screening holds. Counts the kept columns' values that are not
// numbers and every row's length into found. Reads the span to its end, for the reader's digest
// too, when it succeeds.
MaybeError loadSpan(LineReader& reader, const std::string& path, const RunSettings& settings,
                    const TableScreening& screening, const TableSpan& span, ThreadPool& workers, InputTable& table,
                    TableFindings& found);

// Each value counted once: the dropped columns' from the first pass, the kept ones' from the
// second; row lengths from the second, or from the first when no column is kept and the second
// pass does not read the file.
TableFindings combineFindings(const TableScreening& screening, TableFindings loaded);

// The reports of what the passes found, in order: within the lines, then about the whole table.
std::vector<FindingReport> tableReports(const std::string& path, InputLayout inputLayout,
                                        const TableScreening& screening, const TableFindings& found);

}  // namespace velmor
