/*
 * Sets up GDAL under a once flag, so concurrent first callers wait until registration finishes.
 */
#include "geo/gdal_start.h"

#include <cpl_error.h>
#include <gdal.h>

#include <mutex>

namespace velmor {

void startGdal() {
  static std::once_flag started;
  std::call_once(started, [] {
    CPLSetErrorHandler(CPLQuietErrorHandler);
    GDALAllRegister();
  });
}

}  // namespace velmor
