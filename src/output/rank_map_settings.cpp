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
  return GeoTransform{settings.origin->x, *settings.cellSize, 0.0, settings.origin->y, 0.0, -*settings.cellSize};
}

MaybeError checkGridShape(int32_t gridSize, const RankMapSettings& settings, const std::string& linkFile) {
  if (!settings.likeRaster.empty()) {
    const int64_t rasterCells = int64_t{settings.gridColumns} * settings.gridRows;
    if (gridSize == rasterCells) return std::nullopt;
    return Error{"Link file " + linkFile + " describes " + std::to_string(gridSize) + " cells, raster " +
                 settings.likeRaster + " has " + std::to_string(rasterCells) + " (" +
                 std::to_string(settings.gridColumns) + " columns x " + std::to_string(settings.gridRows) + " rows)"};
  }
  const int32_t gridColumns = settings.gridColumns;
  if (gridSize > 0 && gridColumns > 0 && gridSize % gridColumns == 0) return std::nullopt;
  return Error{"Grid of " + std::to_string(gridSize) + " cells does not divide into rows of " +
               std::to_string(gridColumns) + " columns"};
}

}  // namespace velmor
