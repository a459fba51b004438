#pragma once

#include <ostream>
#include <string>

#include "core/error.h"
#include "core/run_settings.h"
#include "input/raster_grid.h"
#include "input/read_input_table.h"

namespace velmor {

// The input phase for a raster whose bands are the variables: every pixel where each band holds
// a value (neither its NoData value nor NaN) is a case, numbered in row-major order from the top
// row. Reads the raster once, by whole blocks on every worker, straight into rows shaped for
// every pixel, and then moves the cases' rows together in place: the rows take room for the
// pixels without data as well. Screens the bands as the table's columns (a band whose value is
// the same in every case is dropped) and prints the same summary, the bands' names as the
// variables'. Fails, before printing anything, on a raster GDAL does not open, bands of other
// sizes or of a type single precision does not hold, a value beyond single precision (naming its
// band and pixel) and a raster without any case. Split over threadCount workers (0: one per
// processor); no result depends on their number.
MaybeError readInputRaster(const std::string& path, const RunSettings& settings, std::ostream& out,
                           InputTable& table, RasterCases& cases, unsigned threadCount);

}  // namespace velmor
