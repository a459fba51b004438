/*
 * Opens a raster through GDAL and fills a RasterStack with its grid, block shape and bands, from
 * metadata alone. openRasterStack returns at the first check that fails, and the stack may then be
 * partly filled and must not be used. Its dataset closes on return, so whoever reads the pixels
 * opens the path again with openRaster.
 */
#include "geo/raster_stack.h"

#include <cpl_string.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "geo/local_raster.h"

namespace velmor {
namespace {

std::string pixelsText(int columns, int rows) {
  return std::to_string(columns) + " columns x " + std::to_string(rows) + " rows";
}

// The first raster a container (a NetCDF file of several variables, say) names, or empty.
std::string firstSubdataset(GDALDatasetH dataset) {
  const char* name = CSLFetchNameValue(GDALGetMetadata(dataset, "SUBDATASETS"), "SUBDATASET_1_NAME");
  // The lookup gives null when there is no such entry, and a std::string must not be built from
  // null.
  return name == nullptr ? "" : name;
}

// The NoData value as the reading into single precision turns it, so that it compares equal to
// the values read.
std::optional<float> noDataOf(GDALRasterBandH band) {
  int hasNoData = 0;
  double noData = GDALGetRasterNoDataValue(band, &hasNoData);
  if (hasNoData == 0) return std::nullopt;
  float single = 0.0f;
  // A band's NoData of 0.1 becomes 0.1f here, as its cells do when read; compared as a double it
  // would match none of them.
  GDALCopyWords(&noData, GDT_Float64, 0, &single, GDT_Float32, 0, 1);
  return single;
}

}  // namespace

bool openRaster(const std::string& path, RasterDataset& dataset) {
  // Pass an empty RasterDataset: a handle it already holds is overwritten, not closed.
  dataset.handle = openLocalRaster(path);
  return dataset.handle != nullptr;
}

MaybeError openRasterStack(const std::string& path, RasterStack& stack) {
  if (std::optional<std::string> why = rasterNameRefusal(path)) {
    return Error{"Unable to open the input raster " + path + ": " + *why};
  }
  RasterDataset dataset;
  if (!openRaster(path, dataset)) return Error{"Unable to open the input raster " + path};
  const int bandCount = GDALGetRasterCount(dataset.handle);
  if (bandCount == 0) {
    const std::string example = firstSubdataset(dataset.handle);
    if (!example.empty()) {
      return Error{"The input raster " + path + " holds several rasters: name one of them, such as " + example};
    }
    return Error{"The input raster " + path + " has no band"};
  }
  stack.grid = describeRaster(dataset.handle);
  // Widened before multiplying: 50000 x 50000 is 2,500,000,000, which would overflow an int before
  // the limit could be tested.
  const int64_t pixels = int64_t{stack.grid.columns} * stack.grid.rows;
  if (pixels > std::numeric_limits<int32_t>::max()) {
    return Error{"Too many pixels in the input raster " + path + ": " + std::to_string(pixels) + " (at most " +
                 std::to_string(std::numeric_limits<int32_t>::max()) + ")"};
  }
  GDALGetBlockSize(GDALGetRasterBand(dataset.handle, 1), &stack.blockColumns, &stack.blockRows);
  // A block can be larger than the raster: 256 columns on a raster of 100 become 100. The lower
  // bound of 1 keeps later divisions by the block shape away from zero.
  stack.blockColumns = std::clamp(stack.blockColumns, 1, stack.grid.columns);
  stack.blockRows = std::clamp(stack.blockRows, 1, stack.grid.rows);
  stack.bands.clear();
  stack.pixelBytes = 0;
  // GDAL counts bands from 1, so band number n ends up at bands[n - 1].
  for (int number = 1; number <= bandCount; ++number) {
    GDALRasterBandH band = GDALGetRasterBand(dataset.handle, number);
    const int columns = GDALGetRasterBandXSize(band);
    const int rows = GDALGetRasterBandYSize(band);
    if (columns != stack.grid.columns || rows != stack.grid.rows) {
      return Error{"Band " + std::to_string(number) + " of the input raster " + path + " has " +
                   pixelsText(columns, rows) + ", the raster " + pixelsText(stack.grid.columns, stack.grid.rows)};
    }
    const GDALDataType type = GDALGetRasterDataType(band);
    if (type == GDT_Unknown || GDALDataTypeIsComplex(type) != 0) {
      return Error{"Band " + std::to_string(number) + " of the input raster " + path + " holds " +
                   GDALGetDataTypeName(type) + " values, which single precision cannot hold"};
    }
    // Sums the stored sizes, not those of the floats read: two byte bands and a Float32 band give
    // 1 + 1 + 4 = 6.
    stack.pixelBytes += static_cast<size_t>(GDALGetDataTypeSizeBytes(type));
    const char* description = GDALGetDescription(band);
    const bool named = description != nullptr && description[0] != '\0';
    stack.bands.push_back(RasterBand{named ? description : "band" + std::to_string(number), noDataOf(band)});
  }
  return std::nullopt;
}

}  // namespace velmor
