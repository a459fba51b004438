#include "geo/read_input_raster.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "core/thread_pool.h"
#include "geo/raster_stack.h"
#include "input/fill_values.h"
#include "input/screening.h"
#include "input/table_findings.h"

namespace velmor {
namespace {

// Each read brings about this many bytes of the raster's values into the rows.
constexpr size_t chunkBytes = size_t{4} << 20;

// A value of a band at a pixel; bands counted from 0.
struct PixelBand {
  size_t pixel = 0;
  size_t band = 0;
};

// Rows and columns counted from 1, as the table's lines and columns are.
std::string pixelText(const RasterStack& stack, size_t pixel) {
  const auto columns = static_cast<size_t>(stack.grid.columns);
  return "row " + std::to_string(pixel / columns + 1) + ", column " + std::to_string(pixel % columns + 1);
}

// The value as the raster holds it, read once more in double precision, in the shortest text
// that reads back as the same value.
std::string heldValue(const std::string& path, const RasterStack& stack, PixelBand at) {
  RasterDataset dataset;
  double value = INFINITY;
  const auto columns = static_cast<size_t>(stack.grid.columns);
  if (openRaster(path, dataset)) {
    GDALRasterBandH band = GDALGetRasterBand(dataset.handle, static_cast<int>(at.band) + 1);
    if (GDALRasterIO(band, GF_Read, static_cast<int>(at.pixel % columns), static_cast<int>(at.pixel / columns), 1, 1,
                     &value, 1, 1, GDT_Float64, 0, 0) != CE_None) {
      value = INFINITY;
    }
  }
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

Error outOfRange(const std::string& path, const RasterStack& stack, PixelBand at) {
  return Error{"Value out of range in " + path + ", band " + std::to_string(at.band + 1) + ", " +
               pixelText(stack, at.pixel) + ": " + heldValue(path, stack, at)};
}

// Holds GDAL's block cache to a size while it lives. Each block is read once and copied into the
// rows at once: a cache that keeps them all only takes fresh memory, page by page, for nothing
// (reading a 400 MB stack took three times as long with GDAL's default cache as with a small one),
// while a small one reuses the memory of the blocks it drops. The cache is the process's: while
// readers on several threads overlap it stays at the smallest size asked, and the last reader to
// end gives back the size from before the first.
class BlockCacheLimit {
 public:
  explicit BlockCacheLimit(GIntBig bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (readers_++ == 0) before_ = GDALGetCacheMax64();
    GDALSetCacheMax64(std::min(GDALGetCacheMax64(), bytes));
  }
  BlockCacheLimit(const BlockCacheLimit&) = delete;
  BlockCacheLimit& operator=(const BlockCacheLimit&) = delete;
  ~BlockCacheLimit() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (--readers_ == 0) GDALSetCacheMax64(before_);
  }

 private:
  static inline std::mutex mutex_;
  static inline int readers_ = 0;
  static inline GIntBig before_ = 0;
};

// What tells a value from the lack of one, per band: NaN, the band's NoData value, or the one
// declared for every band.
struct NoDataValues {
  std::vector<float> values;
  std::vector<uint8_t> given;
  std::optional<float> everyBand;
};

NoDataValues noDataValues(const RasterStack& stack, std::optional<float> everyBand) {
  NoDataValues noData;
  noData.everyBand = everyBand;
  for (const RasterBand& band : stack.bands) {
    noData.values.push_back(band.noData.value_or(0.0f));
    noData.given.push_back(band.noData ? 1 : 0);
  }
  return noData;
}

// A window of whole blocks: the unit of reading that the workers share.
struct Chunk {
  int firstColumn = 0;
  int firstRow = 0;
  int columns = 0;
  int rows = 0;
};

// The windows of the raster's rows from firstRow (the first of a row of blocks) to endRow, in
// row-major order: whole rows of blocks where one row of blocks is small (a stripped raster), else
// runs of blocks within a row of blocks (a tiled one), each about chunkBytes of values, and never
// less than one block.
std::vector<Chunk> chunksOf(const RasterStack& stack, int firstRow, int endRow) {
  const size_t pixelBytes = stack.bands.size() * sizeof(float);
  const size_t blockBytes = static_cast<size_t>(stack.blockColumns) * static_cast<size_t>(stack.blockRows) * pixelBytes;
  const auto blocksAcross = static_cast<size_t>((stack.grid.columns + stack.blockColumns - 1) / stack.blockColumns);
  const size_t blocksPerChunk = std::max<size_t>(1, chunkBytes / blockBytes);
  int chunkColumns = stack.grid.columns;
  int chunkRows = stack.blockRows;
  if (blocksPerChunk >= blocksAcross) {
    const size_t blockRowsPerChunk = blocksPerChunk / blocksAcross;
    chunkRows = static_cast<int>(std::min<size_t>(blockRowsPerChunk * static_cast<size_t>(stack.blockRows),
                                                  static_cast<size_t>(stack.grid.rows)));
  } else {
    chunkColumns = static_cast<int>(blocksPerChunk) * stack.blockColumns;
  }
  std::vector<Chunk> chunks;
  for (int row = firstRow; row < endRow; row += chunkRows) {
    for (int column = 0; column < stack.grid.columns; column += chunkColumns) {
      chunks.push_back(Chunk{column, row, std::min(chunkColumns, stack.grid.columns - column),
                             std::min(chunkRows, endRow - row)});
    }
  }
  return chunks;
}

// What one chunk holds: its cases, the first value out of range, and the cases where every band
// holds the same usual fill value.
struct ChunkCases {
  size_t cases = 0;
  std::optional<PixelBand> outOfRange;  // the first in pixel and band order
  FillPixelCounts fillPixels{};
};

// The usual fill value that every band of a pixel holds, as its place among usualFillValues; -1
// for none.
int fillIndexOfPixel(const float* row, size_t bandCount) {
  const int index = usualFillIndex(row[0]);
  if (index < 0) return index;
  return std::all_of(row + 1, row + bandCount, [row](float value) { return value == row[0]; }) ? index : -1;
}

// Marks the chunk's pixels where every band holds a value and counts them, finds the first value
// out of range among all its values, and clears each row's padding. Pixel p's row is row
// p - firstPixel of rows, and so is its mark.
ChunkCases findCases(const NoDataValues& noData, const Chunk& chunk, size_t rasterColumns, size_t firstPixel,
                     CaseRows& rows, std::vector<uint8_t>& isCase) {
  const size_t bandCount = noData.values.size();
  ChunkCases found;
  for (int line = chunk.firstRow; line < chunk.firstRow + chunk.rows; ++line) {
    const size_t first = static_cast<size_t>(line) * rasterColumns + static_cast<size_t>(chunk.firstColumn);
    for (size_t pixel = first; pixel < first + static_cast<size_t>(chunk.columns); ++pixel) {
      float* row = rows.row(pixel - firstPixel);
      bool holdsAll = true;
      for (size_t band = 0; band < bandCount; ++band) {
        const float value = row[band];
        const bool holds = !std::isnan(value) && !(noData.given[band] != 0 && value == noData.values[band]) &&
                           !(noData.everyBand && value == *noData.everyBand);
        holdsAll = holdsAll && holds;
        if (holds && std::isinf(value) && !found.outOfRange) found.outOfRange = PixelBand{pixel, band};
      }
      std::fill(row + bandCount, row + rows.stride, 0.0f);
      isCase[pixel - firstPixel] = holdsAll ? 1 : 0;
      found.cases += holdsAll ? 1 : 0;
      if (holdsAll) {
        if (const int fill = fillIndexOfPixel(row, bandCount); fill >= 0) ++found.fillPixels[static_cast<size_t>(fill)];
      }
    }
  }
  return found;
}

// Reads every band's value of each chunk's pixels, pixel p into row p - firstPixel of rows, by
// chunks that the workers share, each through a dataset of its own, and finds the cases of each
// chunk while its rows are still in the processor's cache. Gives what each chunk holds.
MaybeError readPixels(const std::string& path, const RasterStack& stack, std::optional<float> everyBandNoData,
                      const std::vector<Chunk>& chunks, size_t firstPixel, ThreadPool& workers, CaseRows& rows,
                      std::vector<uint8_t>& isCase, std::vector<ChunkCases>& found) {
  found.assign(chunks.size(), ChunkCases{});
  if (chunks.empty()) return std::nullopt;
  const auto columns = static_cast<size_t>(stack.grid.columns);
  const auto bandCount = static_cast<int>(stack.bands.size());
  const auto pixelSpace = static_cast<GSpacing>(rows.stride * sizeof(float));
  const NoDataValues noData = noDataValues(stack, everyBandNoData);
  const size_t readers = std::min<size_t>(workers.workerCount(), chunks.size());
  // Room for the blocks of two chunks per reader, as the raster holds them, so that no block
  // leaves the cache before all its bands are copied.
  const size_t chunkBlockBytes = static_cast<size_t>(chunks.front().rows) *
                                 static_cast<size_t>(chunks.front().columns + stack.blockColumns) * stack.pixelBytes;
  const BlockCacheLimit cacheLimit(
      static_cast<GIntBig>(2 * readers * chunkBlockBytes + 4 * chunkBytes));
  std::atomic<bool> failed{false};
  std::atomic<size_t> nextChunk{0};
  // One part per reader: it opens a dataset of its own (GDAL's datasets are not to be shared
  // between threads) and takes chunk after chunk until none is left.
  auto readChunks = [&](size_t /*part*/) {
    RasterDataset dataset;
    if (!openRaster(path, dataset)) {
      failed = true;
      return;
    }
    for (size_t index = nextChunk++; index < chunks.size() && !failed.load(std::memory_order_relaxed);
         index = nextChunk++) {
      const Chunk& chunk = chunks[index];
      float* first = rows.row(static_cast<size_t>(chunk.firstRow) * columns + static_cast<size_t>(chunk.firstColumn) -
                              firstPixel);
      if (GDALDatasetRasterIOEx(dataset.handle, GF_Read, chunk.firstColumn, chunk.firstRow, chunk.columns, chunk.rows,
                                first, chunk.columns, chunk.rows, GDT_Float32, bandCount, nullptr, pixelSpace,
                                pixelSpace * static_cast<GSpacing>(columns), static_cast<GSpacing>(sizeof(float)),
                                nullptr) != CE_None) {
        failed = true;
        return;
      }
      found[index] = findCases(noData, chunk, columns, firstPixel, rows, isCase);
    }
  };
  workers.run(readers, readChunks);
  if (failed) return Error{"Unable to read the input raster " + path};
  return std::nullopt;
}

// Which bands differ, somewhere among the cases, from the values of the first case (reference):
// the keep flags of the table's screening.
std::vector<int32_t> findVaryingBands(const CaseRows& rows, const std::vector<float>& reference,
                                      const std::vector<uint8_t>& isCase, ThreadPool& workers) {
  const size_t bandCount = reference.size();
  // Per share of the pixels, the bands that differ there from the reference case.
  const size_t shareCount = std::clamp<size_t>(isCase.size(), 1, workers.workerCount());
  std::vector<std::vector<uint8_t>> varies(shareCount, std::vector<uint8_t>(bandCount, 0));
  forEachPart(workers, isCase.size(), shareCount, [&](size_t share, size_t first, size_t end) {
    std::vector<uint8_t>& shareVaries = varies[share];
    size_t constant = bandCount;
    for (size_t pixel = first; pixel < end && constant > 0; ++pixel) {
      if (isCase[pixel] == 0) continue;
      const float* row = rows.row(pixel);
      for (size_t band = 0; band < bandCount; ++band) {
        if (shareVaries[band] == 0 && differsFromCase0(row[band], reference[band])) {
          shareVaries[band] = 1;
          --constant;
        }
      }
    }
  });
  std::vector<int32_t> keepFlags(bandCount, 0);
  for (const std::vector<uint8_t>& shareVaries : varies) {
    for (size_t band = 0; band < bandCount; ++band) keepFlags[band] |= shareVaries[band];
  }
  return keepFlags;
}

// Moves the cases' rows together, in case order, keeping only the bands kept, and gives each
// case its pixel (the rows' first is firstPixel). In place: a case's row never lies after its
// pixel's, and a kept band never after its place in the pixel's row, so every value is read
// before anything overwrites it.
void gatherCases(CaseRows& rows, const std::vector<uint8_t>& isCase, const std::vector<int32_t>& keepFlags,
                 size_t caseCount, size_t firstPixel, std::vector<int32_t>& cellIndex) {
  const size_t bandCount = keepFlags.size();
  std::vector<size_t> keptBands;
  for (size_t band = 0; band < bandCount; ++band) {
    if (keepFlags[band] != 0) keptBands.push_back(band);
  }
  const size_t kept = keptBands.size();
  const size_t stride = caseRowStride(kept, rows.weighted);
  const bool allBands = kept == bandCount;
  cellIndex.clear();
  cellIndex.reserve(caseCount);
  float* data = rows.data.data();
  for (size_t pixel = 0; pixel < isCase.size(); ++pixel) {
    if (isCase[pixel] == 0) continue;
    const size_t caseIndex = cellIndex.size();
    cellIndex.push_back(static_cast<int32_t>(firstPixel + pixel));
    if (allBands && caseIndex == pixel) continue;  // in place already, padding cleared
    const float* source = data + pixel * rows.stride;
    float* target = data + caseIndex * stride;
    if (allBands) {
      std::memmove(target, source, bandCount * sizeof(float));
    } else {
      for (size_t position = 0; position < kept; ++position) target[position] = source[keptBands[position]];
    }
    std::fill(target + kept, target + stride, 0.0f);
  }
  rows.caseCount = caseCount;
  rows.variableCount = kept;
  rows.stride = stride;
  rows.data.resize(caseCount * stride);
}

// The pixels a process reads: its share of the raster's rows of blocks, all of them alone, the
// first of them firstPixel.
struct PixelPart {
  std::vector<Chunk> chunks;
  size_t firstPixel = 0;
  size_t pixelCount = 0;
};

PixelPart pixelPart(const RasterStack& stack, const ProcessGroup* processes) {
  int firstRow = 0;
  int endRow = stack.grid.rows;
  if (sharesWork(processes)) {
    const auto rowsOfBlocks = static_cast<size_t>((stack.grid.rows + stack.blockRows - 1) / stack.blockRows);
    const auto size = static_cast<size_t>(processes->size);
    const auto rank = static_cast<size_t>(processes->rank);
    const auto rowAt = [&stack](size_t blockRow) {
      return static_cast<int>(std::min(blockRow * static_cast<size_t>(stack.blockRows),
                                       static_cast<size_t>(stack.grid.rows)));
    };
    firstRow = rowAt(partStart(rowsOfBlocks, size, rank));
    endRow = rowAt(partStart(rowsOfBlocks, size, rank + 1));
  }
  const auto columns = static_cast<size_t>(stack.grid.columns);
  return PixelPart{chunksOf(stack, firstRow, endRow), static_cast<size_t>(firstRow) * columns,
                   static_cast<size_t>(endRow - firstRow) * columns};
}

// Reads the part's pixels into rows shaped for each of them, marks the cases and fails at the
// first value out of range.
MaybeError readPart(const std::string& path, const RasterStack& stack, const RunSettings& settings,
                    const PixelPart& part, ThreadPool& workers, CaseRows& rows, std::vector<uint8_t>& isCase,
                    std::vector<ChunkCases>& chunks) {
  const size_t bandCount = stack.bands.size();
  const bool weighted = settings.order.isWeighted();
  const uint64_t needed = caseRowsBytes(part.pixelCount, bandCount, weighted);
  const uint64_t available = usableMemoryBytes();
  const Error tooLarge{"Not enough memory for the raster " + path + ": " + std::to_string(bandCount) + " bands * " +
                       std::to_string(part.pixelCount) + " pixels need " + std::to_string(needed >> 20) + " MB, " +
                       availableMemoryText(available)};
  if (needed > available) return tooLarge;
  try {
    // Every pixel's row is read whole, and its padding cleared, before any is looked at.
    shapeUnfilledCaseRows(rows, part.pixelCount, bandCount, weighted);
    isCase.assign(part.pixelCount, 0);
  } catch (const std::exception&) {  // bad_alloc, or length_error beyond what a vector can hold
    rows = {};
    return tooLarge;
  }
  if (MaybeError error =
          readPixels(path, stack, settings.rasterNoData, part.chunks, part.firstPixel, workers, rows, isCase, chunks)) {
    return error;
  }
  std::optional<PixelBand> firstOutOfRange;
  for (const ChunkCases& chunk : chunks) {
    const std::optional<PixelBand>& at = chunk.outOfRange;
    if (at && (!firstOutOfRange || std::pair(at->pixel, at->band) < std::pair(firstOutOfRange->pixel, firstOutOfRange->band))) {
      firstOutOfRange = at;
    }
  }
  if (firstOutOfRange) return outOfRange(path, stack, *firstOutOfRange);
  return std::nullopt;
}

// The values of the first case, which the screening compares every other case with: over
// processes, those of the first process with a case, which it hands to all.
std::vector<float> firstCaseValues(const CaseRows& rows, size_t bandCount, const std::vector<uint8_t>& isCase,
                                   const std::vector<uint64_t>& caseCounts, const ProcessGroup* processes) {
  const auto holder = static_cast<int>(
      std::find_if(caseCounts.begin(), caseCounts.end(), [](uint64_t count) { return count > 0; }) -
      caseCounts.begin());
  std::vector<float> values(bandCount, 0.0f);
  if (!sharesWork(processes) || processes->rank == holder) {
    const auto firstCase = static_cast<size_t>(std::find(isCase.begin(), isCase.end(), 1) - isCase.begin());
    std::copy(rows.row(firstCase), rows.row(firstCase) + bandCount, values.begin());
  }
  if (sharesWork(processes)) processes->broadcast(values.data(), bandCount * sizeof(float), holder);
  return values;
}

// Every case's pixel on process 0, which links the results; the other processes keep none.
void gatherCellIndex(const ProcessGroup& processes, const std::vector<uint64_t>& caseCounts,
                     std::vector<int32_t>& cellIndex) {
  std::vector<int32_t> all;
  const std::vector<size_t> counts(caseCounts.begin(), caseCounts.end());
  if (processes.rank == 0) all.resize(std::accumulate(counts.begin(), counts.end(), size_t{0}));
  processes.gatherInt32(cellIndex.data(), cellIndex.size(), all.data(), counts.data());
  cellIndex = std::move(all);
}

// What the raster holds that likely bends the ranking: a fill value ranked as a value, no
// geotransform, and what the screening left to rank.
std::vector<FindingReport> rasterReports(const std::string& path, const RasterStack& stack,
                                         const FillPixelCounts& fillPixels, const TableScreening& screening) {
  std::vector<FindingReport> reports;
  if (std::any_of(fillPixels.begin(), fillPixels.end(), [](uint64_t count) { return count > 0; })) {
    reports.push_back(fillValueReport(path, fillPixels));
  }
  if (!stack.grid.transform) {
    reports.push_back({"The input raster " + path + " has no geotransform",
                       "the results lie on its grid of pixels, not on the map", "", ""});
  }
  for (FindingReport& report : screeningReports(path, screening.variableCount, screening.caseCount)) {
    reports.push_back(std::move(report));
  }
  return reports;
}

}  // namespace

MaybeError readInputRaster(const std::string& path, const RunSettings& settings, std::ostream& out,
                           InputTable& table, RasterCases& cases, std::vector<std::string>& warnings,
                           unsigned threadCount, const ProcessGroup* processes) {
  const bool shared = sharesWork(processes);
  // Over processes every step ends with their agreeing on its first error, so that all stop where
  // the program alone would, at the same collective.
  RasterStack stack;
  if (MaybeError error = firstError(processes, openRasterStack(path, stack))) return error;
  if (shared) {
    if (MaybeError error = checkSameInput(*processes, stack.pixelCount() * stack.bands.size(), "values")) return error;
  }
  const PixelPart part = pixelPart(stack, processes);
  const size_t bandCount = stack.bands.size();
  std::vector<uint8_t> isCase;
  std::vector<ChunkCases> chunks;
  ThreadPool workers(threadCount);
  if (MaybeError error =
          firstError(processes, readPart(path, stack, settings, part, workers, table.rows, isCase, chunks))) {
    return error;
  }
  size_t ownCases = 0;
  FillPixelCounts fillPixels{};
  for (const ChunkCases& chunk : chunks) {
    ownCases += chunk.cases;
    for (size_t fill = 0; fill < fillPixels.size(); ++fill) fillPixels[fill] += chunk.fillPixels[fill];
  }
  // Every process's cases, and the fill values counted over all.
  std::vector<uint64_t> caseCounts{ownCases};
  if (shared) {
    const uint64_t own = ownCases;
    caseCounts.resize(static_cast<size_t>(processes->size));
    processes->allGather(&own, sizeof own, caseCounts.data());
    std::vector<FillPixelCounts> fills(caseCounts.size());
    processes->allGather(&fillPixels, sizeof fillPixels, fills.data());
    fillPixels = {};
    for (const FillPixelCounts& counts : fills) {
      for (size_t fill = 0; fill < fillPixels.size(); ++fill) fillPixels[fill] += counts[fill];
    }
  }
  const size_t rank = shared ? static_cast<size_t>(processes->rank) : 0;
  const size_t casesBefore = std::accumulate(caseCounts.begin(), caseCounts.begin() + static_cast<ptrdiff_t>(rank),
                                             size_t{0});
  const size_t caseCount = std::accumulate(caseCounts.begin(), caseCounts.end(), size_t{0});
  if (caseCount == 0) return Error{"No pixel of the input raster " + path + " holds a value in every band"};

  TableScreening screening;
  screening.keepFlags = findVaryingBands(table.rows, firstCaseValues(table.rows, bandCount, isCase, caseCounts, processes),
                                         isCase, workers);
  if (shared) combineKeepFlags(*processes, screening.keepFlags);
  gatherCases(table.rows, isCase, screening.keepFlags, ownCases, part.firstPixel, cases.link.cellIndex);
  if (shared) gatherCellIndex(*processes, caseCounts, cases.link.cellIndex);
  cases.link.gridSize = static_cast<int32_t>(stack.pixelCount());
  cases.grid = stack.grid;

  for (const RasterBand& band : stack.bands) screening.variableNames.push_back(band.name);
  screening.columnCount = static_cast<int32_t>(bandCount);
  screening.caseCount = static_cast<int32_t>(caseCount);
  screening.variableCount = static_cast<int32_t>(table.rows.variableCount);
  if (rank == 0) {
    if (MaybeError error =
            giveFindings(rasterReports(path, stack, fillPixels, screening), settings.strictInput, warnings)) {
      return error;
    }
    printTableSummary(out, screening);
  }
  table.caseCount = screening.caseCount;
  table.variableCount = screening.variableCount;
  table.firstCase = casesBefore;
  table.variableNames = std::move(screening.variableNames);
  return std::nullopt;
}

}  // namespace velmor
