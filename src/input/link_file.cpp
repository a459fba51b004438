#include "input/link_file.h"

#include <algorithm>
#include <limits>

#include "core/memory.h"
#include "input/number_text.h"
#include "input/text_lines.h"

namespace velmor {

int32_t parseInteger(std::string_view field) {
  const auto [negative, digits] = splitFieldSign(field);
  int64_t magnitude = 0;
  constexpr int64_t bound = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (size_t position = 0; position < digits.size() && isDigit(digits[position]); ++position) {
    magnitude = std::min(magnitude * 10 + (digits[position] - '0'), bound);
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

MaybeError readLinkFile(const std::string& path, size_t recordCount, LinkData& link) {
  LineReader reader;
  if (!reader.open(path)) return Error{"Unable to open link file " + path};

  std::vector<std::string_view> fields;
  std::string_view line;
  bool headerRead = false;
  int64_t dataLinesLeft = 0;
  link.gridSize = 1;
  link.cellIndex.clear();
  while ((!headerRead || dataLinesLeft > 0) && reader.next(line)) {
    if (isSkippedLine(line)) continue;
    splitTokens(line, '\t', fields);
    const bool hasValue = fields.size() >= 2;
    const int32_t value = hasValue ? parseInteger(fields[1]) : 0;
    if (!headerRead) {
      headerRead = true;
      if (!hasValue) break;
      if (value < 0) return Error{"Invalid cell count in link file " + path + ": " + std::to_string(value)};
      const auto records = static_cast<int64_t>(std::min<size_t>(recordCount, std::numeric_limits<int32_t>::max()));
      link.gridSize = static_cast<int32_t>(std::max<int64_t>(value, records));
      if (static_cast<uint64_t>(link.gridSize) * sizeof(float) > physicalMemoryBytes()) {
        return Error{"Not enough memory for the grid of link file " + path + ": " + std::to_string(link.gridSize) +
                     " cells"};
      }
      dataLinesLeft = link.gridSize;
      continue;
    }
    --dataLinesLeft;
    if (!hasValue) continue;
    if (value < 0 || value >= link.gridSize) {
      return Error{"Cell index out of range in link file " + path + ", line " + std::to_string(reader.lineNumber()) +
                   ": " + std::to_string(value)};
    }
    link.cellIndex.push_back(value);
  }
  if (reader.readFailed()) return Error{"Unable to read link file " + path};
  if (link.cellIndex.size() > recordCount) {
    return Error{"Link file " + path + " places more records than there are rank values (" +
                 std::to_string(recordCount) + ")"};
  }
  return std::nullopt;
}

}  // namespace velmor
