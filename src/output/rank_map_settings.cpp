/*
 * Settles the shape and position of the rank grid before it is drawn or described as a raster. A
 * template raster supplies columns, rows and transform together, and its transform wins over cell
 * size and origin. checkGridShape then compares the cell count with that shape, by exact equality
 * for a template and by divisibility otherwise.
 */
#include "output/rank_map_settings.h"

#include <string>

namespace velmor {

void takeTemplateRaster(RankMapSettings& settings, const TemplateRaster& raster) {
  settings.gridColumns = raster.columns;
  settings.gridRows = raster.rows;
  settings.likeTransform = raster.transform;
  settings.coordinateSystem = raster.coordinateSystem;
}

std::optional<GeoTransform> gridTransform(const RankMapSettings& settings) {
  if (settings.likeTransform) return settings.likeTransform;
  if (!settings.cellSize || !settings.origin) return std::nullopt;
  // The last term is negative because rows run down while y grows upwards: with origin (100, 200)
  // and cell size 10, the corner of column 2, row 3 lies at (120, 170).
  return GeoTransform{settings.origin->x, *settings.cellSize, 0.0, settings.origin->y, 0.0, -*settings.cellSize};
}

MaybeError checkGridShape(const LinkData& link, const RankMapSettings& settings, const std::string& linkFile) {
  const int32_t gridSize = link.gridSize;
  if (!settings.likeRaster.empty()) {
    // Widened before multiplying, since 50000 x 50000 cells would overflow 32 bits.
    const int64_t rasterCells = int64_t{settings.gridColumns} * settings.gridRows;
    if (gridSize == rasterCells) return std::nullopt;
    Error error{"Link file " + linkFile + " describes " + std::to_string(link.headerCount) + " cells, raster " +
                settings.likeRaster + " has " + std::to_string(rasterCells) + " (" +
                std::to_string(settings.gridColumns) + " columns x " + std::to_string(settings.gridRows) + " rows)"};
    // The grid holds at least one cell per rank value, whatever the file says.
    if (gridSize > link.headerCount) {
      error.hints.push_back("the input gives " + std::to_string(gridSize) + " rank values, more than the " +
                            std::to_string(link.headerCount) + " cells of the link file: is it the link file of this input?");
    }
    return error;
  }
  const int32_t gridColumns = settings.gridColumns;
  // The column count is tested before the remainder, so zero never divides. 12 cells in 4 columns
  // pass as 3 rows; 10 cells fail.
  if (gridSize > 0 && gridColumns > 0 && gridSize % gridColumns == 0) return std::nullopt;
  return Error{"Grid of " + std::to_string(gridSize) + " cells does not divide into rows of " +
               std::to_string(gridColumns) + " columns"};
}

}  // namespace velmor
