#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_data.h"
#include "input/read_input_array.h"
#include "input/template_raster.h"
#include "rank/progress.h"

namespace velmor {

// What a ranking of an array asks for, named and ranged as the program's options are.
struct ArrayOptions {
  int64_t order = 2;               // --order
  int64_t direction = 0;           // --direction
  int64_t window = 0;              // --window
  int64_t transform = 0;           // --transform
  std::string engine = "windows";  // --engine
  int64_t threads = 0;             // --threads
  bool rescale = true;             // false: --no-rescale
};

// The results of a ranking of a array.
struct ArrayRanking {
  CaseVectors cases;
  int32_t lastLevel = 0;
  int64_t unseparated = 0;           // cases no sweep placed, given the last level
  std::vector<SweepCounts> sweeps;   // every sweep of the windowed run, in order; none for the sorting engine
  std::vector<std::string> warnings; // as the program gives them
};

// The program's run on an array in place of a table: the options are checked as the command line's
// are (the same messages), then the same input screening, preparation and ranking. Prints the
// ranking's progress display to progress, or nothing when it is null. keepGoing, when set, is
// asked between sweeps and stops the ranking when it gives false; the results are then unfinished.
MaybeError rankArray(const ArrayTable& array, const ArrayOptions& options, const std::function<bool()>& keepGoing,
                      std::ostream* progress, ArrayRanking& result);

// The results of a ranking of a raster's pixels, and where its cases lie.
struct RasterRanking {
  ArrayRanking ranking;
  TemplateRaster grid;            // the raster's shape, geotransform and coordinate system
  std::vector<int32_t> cellIndex; // the pixel of each case: row x columns + column
};

// The program's --raster run up to the ranking: the options checked as rankArray checks them, the
// raster read as the program reads it (its bands the variables, its pixels holding a value in
// every band the cases), then the same preparation and ranking. The read's summary is printed to
// progress too, when it is given.
MaybeError rankRaster(const std::string& path, const ArrayOptions& options, const std::function<bool()>& keepGoing,
                      std::ostream* progress, RasterRanking& result);

}  // namespace velmor
