#include "input/table_scanner.h"

namespace velmor {

char layoutSeparator(int32_t inputLayout) {
  if (inputLayout == 1) return ',';
  if (inputLayout == 2) return ' ';
  return '\t';
}

bool openTable(TableScanner& scanner, const std::string& path, int32_t inputLayout, size_t blockBytes) {
  scanner.separator = layoutSeparator(inputLayout);
  scanner.nextIndex = 0;
  return scanner.reader.open(path, blockBytes);
}

bool nextTableLine(TableScanner& scanner, TableLine& line) {
  std::string_view text;
  while (scanner.reader.next(text)) {
    if (isSkippedLine(text)) continue;
    line.index = scanner.nextIndex++;
    line.fileLine = scanner.reader.lineNumber();
    line.text = text;
    return true;
  }
  return false;
}

void closeTable(TableScanner& scanner) { scanner.reader.close(); }

std::vector<std::string> columnNames(const std::vector<std::string_view>& tokens, int32_t inputLayout) {
  std::vector<std::string> names;
  names.reserve(tokens.size());
  for (size_t column = 0; column < tokens.size(); ++column) {
    if (inputLayout == 1 && column > 0) {
      names.push_back(std::to_string(column));
    } else {
      names.emplace_back(tokens[column]);
    }
  }
  return names;
}

}  // namespace velmor
