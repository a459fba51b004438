/*
 * Fills a TemplateRaster from an open GDAL dataset, or from a path by opening, describing and
 * closing the raster. No pixel is read.
 */
#include "geo/template_raster.h"

#include "geo/local_raster.h"
#include "geo/raster_stack.h"

namespace velmor {

TemplateRaster describeRaster(GDALDatasetH dataset) {
  TemplateRaster raster;
  raster.columns = GDALGetRasterXSize(dataset);
  raster.rows = GDALGetRasterYSize(dataset);
  // The transform goes to a local first and is copied only on CE_None, so a raster without a
  // geotransform keeps the field's default.
  GeoTransform transform{};
  if (GDALGetGeoTransform(dataset, transform.data()) == CE_None) raster.transform = transform;
  const char* wkt = GDALGetProjectionRef(dataset);
  // A std::string must not be built from a null pointer, hence the test.
  raster.coordinateSystem = wkt == nullptr ? "" : wkt;
  return raster;
}

MaybeError readTemplateRaster(const std::string& path, TemplateRaster& raster) {
  // A refused name fails before GDAL is handed the path, and its reason joins the message.
  if (std::optional<std::string> why = rasterNameRefusal(path)) {
    return Error{"Unable to open raster " + path + ": " + *why};
  }
  GDALDatasetH dataset = openLocalRaster(path);
  if (dataset == nullptr) return Error{"Unable to open raster " + path};
  // GDAL owns the projection text, so it must be copied out before the dataset is closed.
  raster = describeRaster(dataset);
  GDALClose(dataset);
  return std::nullopt;
}

}  // namespace velmor
