#pragma once

// Small rasters for the tests, written through GDAL: stacks of bands as GeoTIFF (or any driver
// that copies a dataset) and as a NetCDF variable with a band dimension.
#include <gdal.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "geo/gdal_start.h"
#include "input/raster_grid.h"

namespace velmor::testing {

struct RasterContents {
  int columns = 0;
  int rows = 0;
  std::vector<std::vector<double>> bands;  // each band's values, row-major from the top row
  GDALDataType type = GDT_Float32;
  std::optional<double> noData;
  std::vector<std::string> descriptions;  // per band; an empty one or a missing one leaves it without
  GeoTransform transform{500000, 1000, 0, 5212000, 0, -1000};
  std::string coordinateSystem;  // WKT; empty for none
  std::vector<std::string> creationOptions;  // the driver's, such as TILED=YES
};

// A stack of float32 bands without NoData value or descriptions, on a UTM-like grid of 1 km cells.
inline RasterContents makeStack(int columns, int rows, std::vector<std::vector<double>> bands,
                            std::optional<double> noData = std::nullopt, GDALDataType type = GDT_Float32) {
  RasterContents contents;
  contents.columns = columns;
  contents.rows = rows;
  contents.bands = std::move(bands);
  contents.noData = noData;
  contents.type = type;
  return contents;
}

// Writes the stack with the named driver (GTiff, netCDF...); false when GDAL fails.
inline bool writeRaster(const std::string& driverName, const std::string& path, const RasterContents& contents) {
  startGdal();
  GDALDriverH memory = GDALGetDriverByName("MEM");
  GDALDriverH driver = GDALGetDriverByName(driverName.c_str());
  if (memory == nullptr || driver == nullptr) return false;
  const auto bandCount = static_cast<int>(contents.bands.size());
  GDALDatasetH source = GDALCreate(memory, "", contents.columns, contents.rows, bandCount, contents.type, nullptr);
  if (source == nullptr) return false;
  GeoTransform transform = contents.transform;
  GDALSetGeoTransform(source, transform.data());
  if (!contents.coordinateSystem.empty()) GDALSetProjection(source, contents.coordinateSystem.c_str());
  bool written = true;
  for (int number = 1; number <= bandCount; ++number) {
    GDALRasterBandH band = GDALGetRasterBand(source, number);
    std::vector<double> values = contents.bands[static_cast<size_t>(number - 1)];
    written = written && GDALRasterIO(band, GF_Write, 0, 0, contents.columns, contents.rows, values.data(),
                                      contents.columns, contents.rows, GDT_Float64, 0, 0) == CE_None;
    if (contents.noData) GDALSetRasterNoDataValue(band, *contents.noData);
    if (static_cast<size_t>(number) <= contents.descriptions.size()) {
      GDALSetDescription(band, contents.descriptions[static_cast<size_t>(number - 1)].c_str());
    }
  }
  std::vector<char*> options;
  for (const std::string& option : contents.creationOptions) options.push_back(const_cast<char*>(option.c_str()));
  options.push_back(nullptr);
  GDALDatasetH copy =
      written ? GDALCreateCopy(driver, path.c_str(), source, FALSE, options.data(), nullptr, nullptr) : nullptr;
  GDALClose(source);
  if (copy == nullptr) return false;
  GDALClose(copy);
  return true;
}

// Writes the stack as NetCDF variables of float32 with the dimensions (band, y, x), one per
// name, each holding the same values; false when GDAL fails.
inline bool writeNetCdfVariables(const std::string& path, const RasterContents& contents,
                                 const std::vector<std::string>& variableNames) {
  startGdal();
  GDALDriverH driver = GDALGetDriverByName("netCDF");
  if (driver == nullptr) return false;
  GDALDatasetH dataset = GDALCreateMultiDimensional(driver, path.c_str(), nullptr, nullptr);
  if (dataset == nullptr) return false;
  GDALGroupH root = GDALDatasetGetRootGroup(dataset);
  const size_t sizes[3] = {contents.bands.size(), static_cast<size_t>(contents.rows),
                           static_cast<size_t>(contents.columns)};
  GDALDimensionH dimensions[3] = {
      GDALGroupCreateDimension(root, "band", nullptr, nullptr, sizes[0], nullptr),
      GDALGroupCreateDimension(root, "y", "HORIZONTAL_Y", nullptr, sizes[1], nullptr),
      GDALGroupCreateDimension(root, "x", "HORIZONTAL_X", nullptr, sizes[2], nullptr)};
  GDALExtendedDataTypeH type = GDALExtendedDataTypeCreate(GDT_Float32);
  std::vector<float> values;
  for (const std::vector<double>& band : contents.bands) values.insert(values.end(), band.begin(), band.end());
  bool written = true;
  for (const std::string& name : variableNames) {
    GDALMDArrayH array = GDALGroupCreateMDArray(root, name.c_str(), 3, dimensions, type, nullptr);
    const GUInt64 start[3] = {0, 0, 0};
    written = written && array != nullptr &&
              GDALMDArrayWrite(array, start, sizes, nullptr, nullptr, type, values.data(), nullptr, 0) != 0;
    if (array != nullptr) GDALMDArrayRelease(array);
  }
  GDALExtendedDataTypeRelease(type);
  for (GDALDimensionH dimension : dimensions) GDALDimensionRelease(dimension);
  GDALGroupRelease(root);
  GDALClose(dataset);
  return written;
}

// Every band's values as GDAL reads them from the file, in double precision; a band's NoData
// value reads as NaN.
inline std::vector<std::vector<double>> readBands(const std::string& path) {
  startGdal();
  std::vector<std::vector<double>> bands;
  GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_RASTER, nullptr, nullptr, nullptr);
  if (dataset == nullptr) return bands;
  const int columns = GDALGetRasterXSize(dataset);
  const int rows = GDALGetRasterYSize(dataset);
  for (int number = 1; number <= GDALGetRasterCount(dataset); ++number) {
    std::vector<double> values(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    if (GDALRasterIO(GDALGetRasterBand(dataset, number), GF_Read, 0, 0, columns, rows, values.data(), columns, rows,
                     GDT_Float64, 0, 0) != CE_None) {
      values.clear();
    }
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(GDALGetRasterBand(dataset, number), &hasNoData);
    for (double& value : values) {
      if (hasNoData != 0 && value == noData) value = NAN;
    }
    bands.push_back(std::move(values));
  }
  GDALClose(dataset);
  return bands;
}

}  // namespace velmor::testing
