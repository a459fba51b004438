#pragma once

#include <gdal.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "input/raster_grid.h"

namespace velmor {

// Owns an open GDAL dataset; closes it when it goes. One per thread: a dataset must not be used
// by two threads at once.
struct RasterDataset {
  GDALDatasetH handle = nullptr;
  RasterDataset() = default;
  RasterDataset(const RasterDataset&) = delete;
  RasterDataset& operator=(const RasterDataset&) = delete;
  ~RasterDataset() {
    if (handle != nullptr) GDALClose(handle);
  }
};

// Opens a raster for reading; false when GDAL cannot open it as a raster.
bool openRaster(const std::string& path, RasterDataset& dataset);

// The shape, geotransform and coordinate system of an open dataset.
TemplateRaster describeRaster(GDALDatasetH dataset);

// One band of the input raster, as a variable.
struct RasterBand {
  std::string name;             // its description, or "band" and its number from 1
  std::optional<float> noData;  // its NoData value as read into single precision
};

// A raster whose bands are the variables, in band order, and whose pixels are the cases.
struct RasterStack {
  TemplateRaster grid;            // shape, geotransform and coordinate system
  std::vector<RasterBand> bands;
  int blockColumns = 1;           // the shape of one block of the first band: reads go by whole blocks
  int blockRows = 1;
  size_t pixelBytes = 0;          // the bytes of one pixel of every band as the raster holds them

  size_t pixelCount() const { return static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows); }
};

// Opens the input raster and checks it: a raster GDAL opens (a file of several rasters must be
// named by one of them), with at least one band, every band of the raster's size and of a type
// that single precision holds, and a pixel count that 32-bit counts hold. Reads no pixel.
MaybeError openRasterStack(const std::string& path, RasterStack& stack);

}  // namespace velmor
