#include "geo/rank_geotiff.h"

#include <cpl_error.h>
#include <gdal.h>

#include <cstdint>

#include "geo/gdal_start.h"
#include "geo/raster_stack.h"
#include "output/output_file.h"
#include "output/rank_files.h"

namespace velmor {
namespace {

// The grid as an in-memory GDAL dataset that views the values without copying them.
bool viewGrid(const std::vector<float>& rankGrid, const RankMapSettings& settings, RasterDataset& grid) {
  GDALDriverH memory = GDALGetDriverByName("MEM");
  if (memory == nullptr) return false;
  const int columns = settings.gridColumns;
  const int rows = gridRowCount(static_cast<int32_t>(rankGrid.size()), settings.gridColumns);
  grid.handle = GDALCreate(memory, "", columns, rows, 0, GDT_Float32, nullptr);
  if (grid.handle == nullptr) return false;
  // The memory driver reads the band straight from the given address.
  const std::string pointer = "DATAPOINTER=" + std::to_string(reinterpret_cast<uintptr_t>(rankGrid.data()));
  char* bandOptions[] = {const_cast<char*>(pointer.c_str()), nullptr};
  if (GDALAddBand(grid.handle, GDT_Float32, bandOptions) != CE_None) return false;
  GDALRasterBandH band = GDALGetRasterBand(grid.handle, 1);
  if (GDALSetRasterNoDataValue(band, noDataValue) != CE_None) return false;
  if (const std::optional<GeoTransform> transform = gridTransform(settings)) {
    GeoTransform copy = *transform;
    if (GDALSetGeoTransform(grid.handle, copy.data()) != CE_None) return false;
  }
  if (!settings.coordinateSystem.empty() &&
      GDALSetProjection(grid.handle, settings.coordinateSystem.c_str()) != CE_None) {
    return false;
  }
  return true;
}

}  // namespace

MaybeError writeRankGeoTiff(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                            const OutputFile& file) {
  startGdal();
  RasterDataset grid;
  GDALDriverH cog = GDALGetDriverByName("COG");
  bool written = cog != nullptr && viewGrid(rankGrid, settings, grid);
  if (written) {
    const char* options[] = {"COMPRESS=DEFLATE", "PREDICTOR=YES", "RESAMPLING=AVERAGE", "NUM_THREADS=1", nullptr};
    CPLErrorReset();
    GDALDatasetH copy = GDALCreateCopy(cog, file.temporaryName.c_str(), grid.handle, FALSE,
                                       const_cast<char**>(options), nullptr, nullptr);
    if (copy != nullptr) GDALClose(copy);  // flushes and closes; failures show as the last error
    written = copy != nullptr && CPLGetLastErrorType() != CE_Failure;
  }
  if (!written) return Error{"Unable to write output file " + file.name};
  return std::nullopt;
}

}  // namespace velmor
