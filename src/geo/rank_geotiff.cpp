/*
 * Wraps a grid of cells in an in-memory GDAL dataset and has GDAL's COG driver copy that dataset
 * into the reserved temporary file. The COG driver writes only by copying a finished dataset, so
 * the values, no-data value, georeference and texts must all be set on the in-memory one first.
 * The two public writers differ just in the GridBand they pass to writeGridGeoTiff, which reports
 * a failed step as an error with the file's final name.
 */
#include "geo/rank_geotiff.h"

#include <cpl_error.h>
#include <gdal.h>

#include <cstdint>

#include "geo/gdal_start.h"
#include "geo/raster_stack.h"
#include "output/rank_files.h"

namespace velmor {
namespace {

// A grid's cells as GDAL sees them: one band of cellCount values at values.
struct GridBand {
  // Borrowed from the caller's vector, which must stay alive and unresized until the dataset
  // viewing it is closed.
  const void* values = nullptr;
  size_t cellCount = 0;
  GDALDataType type = GDT_Float32;
  double noData = 0.0;
  const char* overviewResampling = "RESAMPLING=AVERAGE";
};

bool describe(GDALDatasetH dataset, GDALRasterBandH band, const GridDescription& description) {
  GDALSetDescription(band, description.band.c_str());
  for (const auto& [key, value] : description.metadata) {
    if (GDALSetMetadataItem(dataset, key.c_str(), value.c_str(), nullptr) != CE_None) return false;
  }
  return true;
}

// The grid as an in-memory GDAL dataset that views the values without copying them.
bool viewGrid(const GridBand& cells, const RankMapSettings& settings, const GridDescription& description,
              RasterDataset& grid) {
  GDALDriverH memory = GDALGetDriverByName("MEM");
  if (memory == nullptr) return false;
  const int columns = settings.gridColumns;
  const int rows = gridRowCount(static_cast<int32_t>(cells.cellCount), settings.gridColumns);
  // Created with 0 bands: a band made here would get storage of its own, while the one added below
  // takes the cells' address.
  grid.handle = GDALCreate(memory, "", columns, rows, 0, cells.type, nullptr);
  if (grid.handle == nullptr) return false;
  // The memory driver reads the band straight from the given address.
  const std::string pointer = "DATAPOINTER=" + std::to_string(reinterpret_cast<uintptr_t>(cells.values));
  // With no pixel or line offset among the options, the driver takes the cells as packed row after
  // row, the layout of the grid vectors.
  char* bandOptions[] = {const_cast<char*>(pointer.c_str()), nullptr};
  if (GDALAddBand(grid.handle, cells.type, bandOptions) != CE_None) return false;
  GDALRasterBandH band = GDALGetRasterBand(grid.handle, 1);
  if (GDALSetRasterNoDataValue(band, cells.noData) != CE_None) return false;
  // A grid without a known place on the map is still written, just without a geotransform.
  if (const std::optional<GeoTransform> transform = gridTransform(settings)) {
    GeoTransform copy = *transform;
    if (GDALSetGeoTransform(grid.handle, copy.data()) != CE_None) return false;
  }
  if (!settings.coordinateSystem.empty() &&
      GDALSetProjection(grid.handle, settings.coordinateSystem.c_str()) != CE_None) {
    return false;
  }
  return describe(grid.handle, band, description);
}

MaybeError writeGridGeoTiff(const GridBand& cells, const RankMapSettings& settings,
                            const GridDescription& description, const OutputFile& file) {
  startGdal();
  RasterDataset grid;
  GDALDriverH cog = GDALGetDriverByName("COG");
  bool written = cog != nullptr && viewGrid(cells, settings, description, grid);
  if (written) {
    // PREDICTOR=YES lets the driver choose by type, floating-point for ranks and horizontal
    // differencing for levels, so one list serves both.
    const char* options[] = {"COMPRESS=DEFLATE", "PREDICTOR=YES", cells.overviewResampling, "NUM_THREADS=1", nullptr};
    // The test after GDALClose reads the last error, so one left by an earlier call would make a
    // good file count as failed.
    CPLErrorReset();
    GDALDatasetH copy = GDALCreateCopy(cog, file.temporaryName.c_str(), grid.handle, FALSE,
                                       const_cast<char**>(options), nullptr, nullptr);
    if (copy != nullptr) GDALClose(copy);  // flushes and closes; failures show as the last error
    written = copy != nullptr && CPLGetLastErrorType() != CE_Failure;
  }
  if (!written) return Error{"Unable to write output file " + file.name};
  return std::nullopt;
}

}  // namespace

MaybeError writeRankGeoTiff(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                            const GridDescription& description, const OutputFile& file) {
  return writeGridGeoTiff({rankGrid.data(), rankGrid.size(), GDT_Float32, noDataValue}, settings, description, file);
}

MaybeError writeLevelGeoTiff(const std::vector<int32_t>& levelGrid, const RankMapSettings& settings,
                             const GridDescription& description, const OutputFile& file) {
  // An overview shows levels that occur, not averages of them.
  return writeGridGeoTiff({levelGrid.data(), levelGrid.size(), GDT_Int32, 0.0, "RESAMPLING=NEAREST"}, settings,
                          description, file);
}

}  // namespace velmor
