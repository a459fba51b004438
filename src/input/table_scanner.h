#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/text_lines.h"

namespace velmor {

// The separator of each input layout: 0 tab, 1 comma, 2 space.
char layoutSeparator(int32_t inputLayout);

// True when the layout's first table line is a header rather than a data row.
inline bool layoutHasHeader(int32_t inputLayout) { return inputLayout != 1; }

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
};

// Opens the table from its start, to be read in blocks of blockBytes; false when it cannot be
// opened.
bool openTable(TableScanner& scanner, const std::string& path, int32_t inputLayout,
               size_t blockBytes = size_t{1} << 20);
// Reads forward to the next table line; false at the end of the file.
bool nextTableLine(TableScanner& scanner, TableLine& line);
void closeTable(TableScanner& scanner);

// The column names from the tokens of table line 0: the tokens themselves, or in layout 1 the
// first token's text followed by the column numbers 1, 2, ...
std::vector<std::string> columnNames(const std::vector<std::string_view>& tokens, int32_t inputLayout);

}  // namespace velmor
