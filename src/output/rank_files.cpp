#include "output/rank_files.h"

#include <bit>
#include <cstdint>

#include "core/number_format.h"
#include "core/thread_pool.h"
#include "output/lines_in_parts.h"
#include "output/output_file.h"

namespace velmor {
namespace {

void appendLittleEndian(std::string& bytes, float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((bits >> shift) & 0xFFu);
}

}  // namespace

MaybeError writeRankFiles(const std::vector<float>& rankGrid, const std::string& outputPrefix, unsigned threadCount) {
  OutputFile grid;
  if (MaybeError error = createOutputFile(grid, outputPrefix + "rank", "Unable to create output grid ")) return error;
  OutputFile text;
  if (MaybeError error = createOutputFile(text, grid.name + ".txt", "Unable to create output text file ")) return error;

  std::string gridBytes;
  for (size_t cell = 0; cell < rankGrid.size(); ++cell) {
    appendLittleEndian(gridBytes, rankGrid[cell]);
    if (gridBytes.size() >= textChunk) {
      writeText(grid, gridBytes);
      gridBytes.clear();
    }
  }
  writeText(grid, gridBytes);

  writeText(text, "ID\tRank\n");
  ThreadPool workers(threadCount);
  writeLinesInParts(text, workers, rankGrid.size(), [&rankGrid](std::string& lines, size_t begin, size_t end) {
    for (size_t cell = begin; cell < end; ++cell) {
      const float value = rankGrid[cell];
      appendInteger(lines, static_cast<int64_t>(cell));
      lines += '\t';
      if (value != noDataValue) appendGeneral(lines, value);
      lines += '\n';
    }
  });
  return commitOutputFiles({&grid, &text});
}

}  // namespace velmor
