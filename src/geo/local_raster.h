#pragma once

#include <gdal.h>

#include <optional>
#include <string>

namespace velmor {

// Rasters are read only from local files, through the drivers of raster file formats:
// GeoTIFF (and COG), NetCDF, HDF5, VRT, ENVI, EHdr, ESRI ASCII grids, GeoPackage and JPEG 2000.
// A name may say which driver reads which file (NETCDF:"yields.nc":yield); it may not name a
// network or virtual file system (/vsicurl/, /vsis3/, a URL), or a driver that reads memory or a
// service. A VRT is read only when every file it takes values from is itself such a local
// raster file (VRTs in VRTs checked in turn), and never with raw bands (which read any file as
// pixels) or pixel functions in Python.

// Why the raster of this name may not be opened, or nothing. Reads the VRT files the name
// leads to, and the first bytes of their sources, but opens no dataset.
std::optional<std::string> rasterNameRefusal(const std::string& name);

// The raster opened read-only by the allowed drivers alone, or null.
GDALDatasetH openLocalRaster(const std::string& name);

}  // namespace velmor
