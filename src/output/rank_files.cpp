#include "output/rank_files.h"

#include <bit>
#include <cstdint>

#include "core/number_format.h"
#include "output/output_file.h"

namespace velmor {
namespace {

void appendLittleEndian(std::string& bytes, float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((bits >> shift) & 0xFFu);
}

}  // namespace

MaybeError writeRankFiles(const std::vector<float>& rankGrid, const std::string& outputPrefix) {
  OutputFile grid;
  if (MaybeError error = createOutputFile(grid, outputPrefix + "rank", "Unable to create output grid ")) return error;
  OutputFile text;
  if (MaybeError error = createOutputFile(text, grid.name + ".txt", "Unable to create output text file ")) return error;

  std::string gridBytes;
  std::string lines = "ID\tRank\n";
  for (size_t cell = 0; cell < rankGrid.size(); ++cell) {
    const float value = rankGrid[cell];
    appendLittleEndian(gridBytes, value);
    appendInteger(lines, static_cast<int64_t>(cell));
    lines += '\t';
    if (value != noDataValue) appendGeneral(lines, value);
    lines += '\n';
    if (lines.size() >= textChunk) {
      writeText(grid, gridBytes);
      writeText(text, lines);
      gridBytes.clear();
      lines.clear();
    }
  }
  writeText(grid, gridBytes);
  writeText(text, lines);
  return commitOutputFiles({&grid, &text});
}

}  // namespace velmor
