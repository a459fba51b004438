#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_settings.h"
#include "input/input_findings.h"
#include "input/text_lines.h"

namespace velmor {

// One table line: its index among the table lines, its line number in the file (every line
// counted, from 1) and its text, which lives until the next call.
struct TableLine {
  int64_t index = -1;
  uint64_t fileLine = 0;
  std::string_view text;
};

// Turns the input table into numbered table lines, dropping blank and comment lines.
struct TableScanner {
  LineReader reader;
  char separator = '\t';
  int64_t nextIndex = 0;
  // Once the caller sets it, the number of tokens a data row holds: from then on, dropped lines
  // that begin with a space but hold a data row are counted in indentedRows.
  size_t rowTokens = 0;
  Finding indentedRows;
};

// Opens the table from its start, to be read in blocks of blockBytes; false when it cannot be
// opened.
bool openTable(TableScanner& scanner, const std::string& path, InputLayout inputLayout,
               size_t blockBytes = size_t{1} << 20);
// Reads forward to the next table line; false at the end of the file.
bool nextTableLine(TableScanner& scanner, TableLine& line);
void closeTable(TableScanner& scanner);

// True for a line that begins with a space (a comment) but otherwise reads as a data row:
// after the leading spaces, rowTokens tokens of which the first is a number.
bool isIndentedRow(std::string_view line, char separator, size_t rowTokens);

// The column names from the tokens of table line 0: the header's tokens themselves, or in a
// layout without a header the first token's text followed by the column numbers 1, 2, ...
std::vector<std::string> columnNames(const std::vector<std::string_view>& tokens, InputLayout inputLayout);

}  // namespace velmor
