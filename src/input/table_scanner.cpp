/*
 * Walks a text table line by line through a LineReader, numbering the lines that are kept. Skipped
 * lines take no index, yet still advance the file line number. Once the caller has set rowTokens,
 * skipped lines are also checked for data rows hidden by leading spaces.
 */
#include "input/table_scanner.h"

#include <algorithm>

#include "input/parse_value.h"

namespace velmor {

bool openTable(TableScanner& scanner, const std::string& path, InputLayout inputLayout, size_t blockBytes) {
  scanner.separator = inputLayout.separator();
  scanner.nextIndex = 0;
  return scanner.reader.open(path, blockBytes);
}

bool nextTableLine(TableScanner& scanner, TableLine& line) {
  std::string_view text;
  while (scanner.reader.next(text)) {
    if (isSkippedLine(text)) {
      if (scanner.rowTokens > 0 && isIndentedRow(text, scanner.separator, scanner.rowTokens)) {
        countFinding(scanner.indentedRows, scanner.reader.lineNumber());
      }
      continue;
    }
    line.index = scanner.nextIndex++;
    line.fileLine = scanner.reader.lineNumber();
    line.text = text;
    return true;
  }
  return false;
}

void closeTable(TableScanner& scanner) { scanner.reader.close(); }

bool isIndentedRow(std::string_view line, char separator, size_t rowTokens) {
  if (line.empty() || line.front() != ' ') return false;
  // For a line of spaces alone the search gives npos, which min cuts to the line's size, leaving
  // nothing to split.
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  std::vector<std::string_view> tokens;
  // One token beyond rowTokens is enough to refuse a longer row: with rowTokens 3, ten tokens stop
  // at 4.
  splitTokens(line, separator, tokens, rowTokens + 1);
  return tokens.size() == rowTokens && parseToken(tokens.front()).isNumber;
}

std::vector<std::string> columnNames(const std::vector<std::string_view>& tokens, InputLayout inputLayout) {
  std::vector<std::string> names;
  names.reserve(tokens.size());
  for (size_t column = 0; column < tokens.size(); ++column) {
    // Without a header, tokens x, 5, 7 give x, 1, 2.
    if (!inputLayout.hasHeader() && column > 0) {
      names.push_back(std::to_string(column));
    } else {
      names.emplace_back(tokens[column]);
    }
  }
  return names;
}

}  // namespace velmor
