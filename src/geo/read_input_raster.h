#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/process_group.h"
#include "core/run_settings.h"
#include "input/raster_grid.h"
#include "input/read_input_table.h"

namespace velmor {

// The input phase for a raster whose bands are the variables: every pixel where each band holds
// a value (neither its NoData value, nor settings.rasterNoData, nor NaN) is a case, numbered in
// row-major order from the top row. Reads the raster once, by whole blocks on every worker,
// straight into rows shaped for every pixel, and then moves the cases' rows together in place:
// the rows take room for the pixels without data as well. Screens the bands as the table's
// columns (a band whose value is the same in every case is dropped) and prints the same summary,
// the bands' names as the variables'. Fails, before printing anything, on a raster GDAL does not
// open, bands of other sizes or of a type single precision does not hold, a value beyond single
// precision (naming its band and pixel) and a raster without any case. Before the summary, tells
// in warnings (or with settings.strictInput as the error) a usual fill value that fills every
// band of the same pixels, a raster without a geotransform, and one variable or none left by the
// screening. Split over threadCount workers (0: one per processor); no result depends on their
// number. Over processes that share the work, each reads its own rows of blocks and keeps the
// rows of its cases (table.firstCase on); they agree on every error, screen the bands against the
// first case of all, and process 0 alone holds every case's pixel, tells the findings and prints.
MaybeError readInputRaster(const std::string& path, const RunSettings& settings, std::ostream& out,
                           InputTable& table, RasterCases& cases, std::vector<std::string>& warnings,
                           unsigned threadCount, const ProcessGroup* processes = nullptr);

}  // namespace velmor
