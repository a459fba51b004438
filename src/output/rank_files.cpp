/*
 * Writes one grid of floats twice, as raw bytes and as text lines. Both files are created before
 * anything is written, so a failure to create either returns early. They stay open on return:
 * writeText reports no failure, so a write error shows only when the result set closes its files.
 */
#include "output/rank_files.h"

#include <bit>
#include <cstdint>

#include "core/number_format.h"
#include "core/thread_pool.h"
#include "output/lines_in_parts.h"
#include "output/result_set.h"

namespace velmor {
namespace {

void appendLittleEndian(std::string& bytes, float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  // Shifting takes the lowest byte first whatever the byte order of the machine: 1.0f, bits
  // 0x3F800000, becomes 00 00 80 3F.
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((bits >> shift) & 0xFFu);
}

}  // namespace

MaybeError writeRankFiles(const std::vector<float>& rankGrid, ResultSet& results, unsigned threadCount) {
  if (MaybeError error = createResultFile(results, ResultFile::rankGrid)) return error;
  if (MaybeError error = createResultFile(results, ResultFile::rankText)) return error;
  OutputFile& grid = resultFile(results, ResultFile::rankGrid);
  OutputFile& text = resultFile(results, ResultFile::rankText);

  std::string gridBytes;
  for (size_t cell = 0; cell < rankGrid.size(); ++cell) {
    appendLittleEndian(gridBytes, rankGrid[cell]);
    // Four bytes per cell fill a chunk of 65536 bytes after 16384 cells; what remains at the end
    // is written after the loop.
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
  return std::nullopt;
}

}  // namespace velmor
