// The Python module velmor: the program's ranking of a table, for a numpy array of cases x
// percentiles. The options, the screening, the preparation and the engines are the program's own
// (the option table, the pipeline); this file only turns Python values into them and the results
// into numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "case_rows.h"
#include "core/version.h"
#include "geo/geo_functions.h"
#include "pipeline/option_table.h"
#include "pipeline/run_pipeline.h"
#include "xarray_results.h"

namespace py = pybind11;

namespace {

using namespace velmor;

// Passes what the ranking prints to Python's sys.stdout, at each flush of the stream, so that a
// notebook shows it too. Takes the GIL only while it writes.
class PythonStdout : public std::streambuf {
 protected:
  int_type overflow(int_type character) override {
    if (!traits_type::eq_int_type(character, traits_type::eof())) pending_.push_back(traits_type::to_char_type(character));
    return traits_type::not_eof(character);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<size_t>(count));
    return count;
  }
  int sync() override {
    if (pending_.empty()) return 0;
    py::gil_scoped_acquire gil;
    try {
      py::object stdout = py::module_::import("sys").attr("stdout");
      stdout.attr("write")(pending_);
      stdout.attr("flush")();
    } catch (const py::error_already_set&) {
      return -1;  // a missing or closed sys.stdout costs the progress display, not the ranking
    }
    pending_.clear();
    return 0;
  }

 private:
  std::string pending_;
};

// What sys.stdout writes to, as it says itself: a terminal, or anything else (a file, a pipe, a
// notebook, a replaced stream without isatty). Needs the GIL.
ConsoleKind pythonStdoutKind() {
  try {
    py::object stdout = py::module_::import("sys").attr("stdout");
    if (!stdout.is_none() && py::hasattr(stdout, "isatty") && stdout.attr("isatty")().cast<bool>()) {
      return ConsoleKind::terminal;
    }
  } catch (const py::error_already_set&) {
  } catch (const py::cast_error&) {
  }
  return ConsoleKind::fileOrPipe;
}

// The results as Python sees them.
struct Ranking {
  py::array levels;    // int32, one per case: 1 the best level
  py::array rank01;    // float32, one per case: the rank value
  int32_t lastLevel;
  int64_t unseparated;
  py::array sweeps;    // int64, one row per sweep: the survivors of window levels 1, 2, 3 and the cases placed
  int64_t masked;      // rows that mask_invalid left out: level 0, rank value NaN
};

// A numpy array that owns the vector's values, moved in without a copy.
template <typename Value>
py::array_t<Value> ownedArray(std::vector<Value>&& values) {
  auto owned = std::make_unique<std::vector<Value>>(std::move(values));
  std::vector<Value>* vector = owned.get();
  py::capsule owner(vector, [](void* pointer) { delete static_cast<std::vector<Value>*>(pointer); });
  owned.release();
  return py::array_t<Value>(static_cast<py::ssize_t>(vector->size()), vector->data(), owner);
}

py::array_t<int64_t> sweepArray(const std::vector<SweepCounts>& sweeps) {
  py::array_t<int64_t> array({static_cast<py::ssize_t>(sweeps.size()), py::ssize_t{4}});
  auto cells = array.mutable_unchecked<2>();
  for (size_t sweep = 0; sweep < sweeps.size(); ++sweep) {
    const auto row = static_cast<py::ssize_t>(sweep);
    cells(row, 0) = sweeps[sweep].survived1;
    cells(row, 1) = sweeps[sweep].survived2;
    cells(row, 2) = sweeps[sweep].survived3;
    cells(row, 3) = sweeps[sweep].placed;
  }
  return array;
}

// The results of a raster's ranking, on the raster's grid.
struct RasterResult {
  py::array levels;    // float32, rows x columns: the level of the pixel's case, NaN where no case lies
  py::array rank01;    // float32, rows x columns: the rank value, likewise
  int32_t lastLevel;
  int64_t unseparated;
  py::array sweeps;
  py::object transform;       // GDAL's six geotransform numbers, or None
  std::string crs;            // WKT; empty when the raster has none
};

// Runs a ranking, ranking(hooks), with the GIL released, Ctrl-C seen between sweeps, the progress
// display passed to sys.stdout when asked for and the sweeps and warnings gathered; raises its
// error: OSError for an input that cannot be opened or read, as Python's own file errors,
// ValueError for the rest.
template <typename Ranking>
void runRanking(bool progress, std::vector<SweepCounts>& sweeps, std::vector<std::string>& warnings,
                const Ranking& ranking) {
  // Ctrl-C is seen between sweeps: Python runs its signal handlers only when asked.
  bool interrupted = false;
  PythonStdout stdoutBuffer;
  std::ostream progressStream(&stdoutBuffer);
  const RunHooks hooks{
      .out = progress ? &progressStream : nullptr,
      .outKind = progress ? pythonStdoutKind() : ConsoleKind::fileOrPipe,
      .warning = [&warnings](const std::string& warning) { warnings.push_back(warning); },
      .keepGoing =
          [&interrupted] {
            py::gil_scoped_acquire gil;
            if (PyErr_CheckSignals() == 0) return true;
            interrupted = true;  // the handler's exception stays set until the ranking has returned
            return false;
          },
      .sweepDone = [&sweeps](int32_t, const SweepCounts& counts) { sweeps.push_back(counts); }};
  MaybeError error;
  {
    py::gil_scoped_release released;
    error = ranking(hooks);
  }
  if (interrupted) throw py::error_already_set();
  if (!error) return;
  if (error->message.rfind("Unable to ", 0) == 0) {
    PyErr_SetString(PyExc_OSError, error->message.c_str());
    throw py::error_already_set();
  }
  throw py::value_error(error->message);
}

// The ranking's warnings, as RuntimeWarnings with the program's texts; the hint lines that the
// program prints after some of them are for its command line, and are left out.
void giveWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) {
    if (isHintLine(warning)) continue;
    if (PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
  }
}

// float32 arrays in C order come in as they are; any other array is converted once.
using ValuesArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

// The values as float32, refusing what the conversion would drop without a word: a masked
// array's mask (unless maskInvalid takes it: then its data, and its mask as one flag per value),
// a complex array's imaginary parts.
struct CaseValues {
  ValuesArray values;
  std::optional<py::array_t<bool, py::array::c_style | py::array::forcecast>> mask;
};

CaseValues valuesOf(const py::object& given, bool maskInvalid) {
  py::object values = given;
  CaseValues taken;
  const py::module_ masked = py::module_::import("numpy.ma");
  if (py::isinstance(given, masked.attr("MaskedArray"))) {
    if (!maskInvalid) {
      throw py::value_error("values is a masked array, whose mask the ranking would ignore: fill or drop the masked "
                            "cases first");
    }
    values = masked.attr("getdata")(given);
    const py::object mask = masked.attr("getmask")(given);
    if (!mask.is(masked.attr("nomask"))) {
      taken.mask = py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(mask);
    }
  }
  if (py::isinstance<py::array>(values) && py::reinterpret_borrow<py::array>(values).dtype().kind() == 'c') {
    throw py::type_error("values are complex numbers, whose imaginary parts the ranking would drop");
  }
  taken.values = ValuesArray::ensure(values);
  if (!taken.values) throw py::type_error("values must be numbers: a 2-D array of cases x percentiles");
  return taken;
}

// The options as the program's option table takes and checks them, with its messages, in the
// order of the keywords; without progress the run is quiet. Asking for the sweeps makes "auto"
// run the windows, whose counts they are.
RunOptions rankingOptions(int64_t order, int64_t direction, int64_t window, const std::string& engine,
                          int64_t threads, bool rescale, int64_t transform, bool progress, bool askSweeps,
                          bool raster = false, std::optional<double> rasterNoData = std::nullopt) {
  OptionDraft draft;
  const auto check = [](MaybeError error) {
    if (error) throw py::value_error(error->message);
  };
  check(applyOptionNumber(draft, "--order", order));
  check(applyOptionNumber(draft, "--direction", direction));
  check(applyOptionNumber(draft, "--window", window));
  check(applyOptionNumber(draft, "--transform", transform));
  check(applyOptionText(draft, *findOption("--engine"), askSweeps && engine == "auto" ? "windows" : engine, nullptr));
  check(applyOptionNumber(draft, "--threads", threads));
  if (!rescale) findOption("--no-rescale")->setSwitch(draft);
  if (raster) findOption("--raster")->setSwitch(draft);
  if (rasterNoData) {
    // The shortest text that reads back as the same number.
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, *rasterNoData);
    check(applyOptionText(draft, *findOption("--nodata"), std::string_view(text, written.ptr), nullptr));
  }
  draft.options.quiet = !progress;
  RunOptions options;
  check(finishOptions(draft, options));
  return options;
}

// A rows x columns float32 grid of NaN with each case's value on its pixel.
template <typename Value>
py::array_t<float> onGrid(const TemplateRaster& grid, const std::vector<int32_t>& cellIndex,
                          const std::vector<Value>& values) {
  py::array_t<float> array({static_cast<py::ssize_t>(grid.rows), static_cast<py::ssize_t>(grid.columns)});
  float* cells = array.mutable_data();
  std::fill(cells, cells + array.size(), std::numeric_limits<float>::quiet_NaN());
  for (size_t c = 0; c < cellIndex.size(); ++c) cells[cellIndex[c]] = static_cast<float>(values[c]);
  return array;
}

// The attributes of a ranking's Dataset.
py::dict datasetAttrs(int64_t order, int64_t direction, int32_t lastLevel, int64_t unseparated, int64_t masked) {
  py::dict attrs;
  attrs["order"] = order;
  attrs["direction"] = direction;
  attrs["levels"] = lastLevel;
  attrs["unseparated"] = unseparated;
  attrs["masked"] = masked;
  return attrs;
}

py::object rankRasterFile(const std::filesystem::path& path, int64_t order, int64_t direction, int64_t window,
                          const std::string& engine, int64_t threads, bool rescale, int64_t transform, bool progress,
                          bool askSweeps, std::optional<double> nodata, bool asXarray) {
  RunOptions options =
      rankingOptions(order, direction, window, engine, threads, rescale, transform, progress, askSweeps, true, nodata);
  options.paths.inputFile = path.string();
  const GeoFunctions* geo = nullptr;
  linkedGeoFunctions(geo);
  RankedCases ranked;
  RasterCases raster;
  std::vector<SweepCounts> sweeps;
  std::vector<std::string> warnings;
  runRanking(progress, sweeps, warnings,
             [&](const RunHooks& hooks) { return rankRaster(options, *geo, hooks, ranked, raster); });
  giveWarnings(warnings);
  const TemplateRaster& grid = raster.grid;
  const std::vector<int32_t>& cellIndex = raster.link.cellIndex;
  py::object transformNumbers = py::none();
  if (grid.transform) transformNumbers = py::cast(*grid.transform);
  RasterResult result{.levels = onGrid(grid, cellIndex, ranked.cases.caseRank),
                      .rank01 = onGrid(grid, cellIndex, ranked.cases.caseRank01),
                      .lastLevel = ranked.lastLevel,
                      .unseparated = ranked.levels.casesUnseparated,
                      .sweeps = sweepArray(sweeps),
                      .transform = transformNumbers,
                      .crs = grid.coordinateSystem};
  if (!asXarray) return py::cast(std::move(result));
  const int64_t noCase = static_cast<int64_t>(grid.rows) * grid.columns - static_cast<int64_t>(cellIndex.size());
  return rasterDataset(result.levels, result.rank01, result.transform, result.crs,
                       datasetAttrs(order, direction, result.lastLevel, result.unseparated, noCase));
}

// A ranking of the rows of a rows x columns array, one value per row.
struct RowRanking {
  std::vector<int32_t> levels;
  std::vector<float> rank01;
  std::vector<uint8_t> isCase;  // empty when every row is a case
  int32_t lastLevel = 0;
  int64_t unseparated = 0;
  int64_t masked = 0;
  std::vector<SweepCounts> sweeps;
};

// Ranks the rows of values as cases. With maskInvalid, the rows holding a value that is not
// finite, or masked in mask (one flag per value, or null), are no cases: level 0, rank value NaN;
// the others are ranked as an array of them alone, which is copied once. Every row left out is an
// error.
RowRanking rankRows(const float* values, const bool* mask, size_t rows, size_t columns, const RunOptions& options,
                    bool progress, bool maskInvalid) {
  RowRanking result;
  ArrayTable array{values, rows, columns};
  std::vector<float> caseStorage;
  if (maskInvalid) {
    std::vector<uint8_t> isCase = caseRowFlags(values, mask, rows, columns);
    result.masked = static_cast<int64_t>(std::count(isCase.begin(), isCase.end(), uint8_t{0}));
    if (rows > 0 && result.masked == static_cast<int64_t>(rows)) {
      throw py::value_error("Every row of values holds a value that is masked or not finite: no case is left to rank");
    }
    if (result.masked > 0) {
      array = caseRowsTable(values, columns, isCase, caseStorage);
      result.isCase = std::move(isCase);
    }
  }
  RankedCases ranked;
  std::vector<std::string> warnings;
  runRanking(progress, result.sweeps, warnings,
             [&](const RunHooks& hooks) { return rankArray(array, options, hooks, ranked); });
  giveWarnings(warnings);
  result.lastLevel = ranked.lastLevel;
  result.unseparated = ranked.levels.casesUnseparated;
  if (result.isCase.empty()) {
    result.levels = std::move(ranked.cases.caseRank);
    result.rank01 = std::move(ranked.cases.caseRank01);
  } else {
    result.levels = spreadOverRows(ranked.cases.caseRank, result.isCase, int32_t{0});
    result.rank01 = spreadOverRows(ranked.cases.caseRank01, result.isCase, std::numeric_limits<float>::quiet_NaN());
  }
  return result;
}

// An array of many more columns than rows is likely a table of percentiles x cases.
void warnIfTransposed(size_t rows, size_t columns) {
  if (columns <= rows || columns <= 1000) return;
  const std::string warning = "values of shape (" + std::to_string(rows) + ", " + std::to_string(columns) +
                              ") may be transposed: the cases are its rows, the percentiles its columns";
  if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
}

Ranking rankValues(const py::object& given, int64_t order, int64_t direction, int64_t window,
                   const std::string& engine, int64_t threads, bool rescale, int64_t transform, bool progress,
                   bool askSweeps, bool maskInvalid) {
  const CaseValues taken = valuesOf(given, maskInvalid);
  const ValuesArray& values = taken.values;
  if (values.ndim() != 2) {
    throw py::value_error("values must be a 2-D array of cases x percentiles, not " + std::to_string(values.ndim()) +
                          "-D");
  }
  const auto rows = static_cast<size_t>(values.shape(0));
  const auto columns = static_cast<size_t>(values.shape(1));
  warnIfTransposed(rows, columns);
  const RunOptions options =
      rankingOptions(order, direction, window, engine, threads, rescale, transform, progress, askSweeps);
  RowRanking ranked =
      rankRows(values.data(), taken.mask ? taken.mask->data() : nullptr, rows, columns, options, progress, maskInvalid);
  return Ranking{.levels = ownedArray(std::move(ranked.levels)),
                 .rank01 = ownedArray(std::move(ranked.rank01)),
                 .lastLevel = ranked.lastLevel,
                 .unseparated = ranked.unseparated,
                 .sweeps = sweepArray(ranked.sweeps),
                 .masked = ranked.masked};
}

// A DataArray's cases ranked: its values along percentileDim are the percentiles, its other
// dimensions the cases, in C order. Gives the levels as float32, NaN on the cases left out.
py::object rankDataArray(const py::object& dataArray, const std::string& percentileDim, int64_t order,
                         int64_t direction, int64_t window, const std::string& engine, int64_t threads, bool rescale,
                         int64_t transform, bool progress, bool askSweeps, bool maskInvalid) {
  const CaseValues taken = valuesOf(percentilesLast(dataArray, percentileDim), maskInvalid);
  const ValuesArray& values = taken.values;
  const auto columns = static_cast<size_t>(values.shape(values.ndim() - 1));
  size_t rows = 1;
  for (py::ssize_t axis = 0; axis + 1 < values.ndim(); ++axis) rows *= static_cast<size_t>(values.shape(axis));
  const RunOptions options =
      rankingOptions(order, direction, window, engine, threads, rescale, transform, progress, askSweeps);
  RowRanking ranked = rankRows(values.data(), nullptr, rows, columns, options, progress, maskInvalid);
  std::vector<float> levels(ranked.levels.begin(), ranked.levels.end());
  for (size_t row = 0; row < ranked.isCase.size(); ++row) {
    if (!ranked.isCase[row]) levels[row] = std::numeric_limits<float>::quiet_NaN();
  }
  return caseDataset(dataArray, percentileDim, ownedArray(std::move(levels)), ownedArray(std::move(ranked.rank01)),
                     datasetAttrs(order, direction, ranked.lastLevel, ranked.unseparated, ranked.masked));
}

py::object rank(const py::object& given, int64_t order, int64_t direction, int64_t window, const std::string& engine,
                int64_t threads, bool rescale, int64_t transform, bool progress, bool askSweeps, bool maskInvalid,
                const std::string& percentileDim) {
  // A DataArray without the default dimension is an array, as it always was; a dimension named
  // by dim must be there.
  if (isDataArray(given) && (percentileDim != "percentile" || hasDimension(given, percentileDim))) {
    return rankDataArray(given, percentileDim, order, direction, window, engine, threads, rescale, transform, progress,
                         askSweeps, maskInvalid);
  }
  return py::cast(
      rankValues(given, order, direction, window, engine, threads, rescale, transform, progress, askSweeps, maskInvalid));
}

}  // namespace

PYBIND11_MODULE(velmor, module) {
  module.doc() = "Ranks the cases of a percentile table by stochastic dominance, as the velmor program does.";
  module.attr("__version__") = programVersion;

  py::class_<Ranking>(module, "Ranking", "The levels and rank values of a ranking, case by case.")
      .def_readonly("levels", &Ranking::levels, "int32 array, one level per case, 1 the best")
      .def_readonly("rank01", &Ranking::rank01,
                    "float32 array, one rank value per case: rescaled to [0, 1] (1 the best), or the level")
      .def_readonly("last_level", &Ranking::lastLevel, "the last level given")
      .def_readonly("unseparated", &Ranking::unseparated, "cases no sweep placed, which got the last level")
      .def_readonly("sweeps", &Ranking::sweeps,
                    "int64 array, one row per sweep of the windows engine: the cases that survived window "
                    "levels 1, 2 and 3 and the cases placed (no rows for the sort engine; sweeps=True "
                    "makes engine \"auto\" run the windows)")
      .def_readonly("masked", &Ranking::masked,
                    "rows that mask_invalid=True left out (level 0, rank value NaN); 0 without it")
      .def("__repr__", [](const Ranking& ranking) {
        return "<velmor.Ranking of " + std::to_string(ranking.levels.size()) + " cases, " +
               std::to_string(ranking.lastLevel) + " levels>";
      });

  py::class_<RasterResult>(module, "RasterRanking", "The levels and rank values of a raster's ranking, on its grid.")
      .def_readonly("levels", &RasterResult::levels,
                    "float32 array of rows x columns: the level of the pixel's case, 1 the best; NaN where no case lies")
      .def_readonly("rank01", &RasterResult::rank01,
                    "float32 array of rows x columns: the rank value of the pixel's case; NaN where no case lies")
      .def_readonly("last_level", &RasterResult::lastLevel, "the last level given")
      .def_readonly("unseparated", &RasterResult::unseparated, "cases no sweep placed, which got the last level")
      .def_readonly("sweeps", &RasterResult::sweeps, "as Ranking.sweeps")
      .def_readonly("transform", &RasterResult::transform,
                    "the raster's geotransform, GDAL's six numbers, or None when it has none")
      .def_readonly("crs", &RasterResult::crs, "the raster's coordinate system as WKT, or an empty string")
      .def("__repr__", [](const RasterResult& ranking) {
        return "<velmor.RasterRanking of " + std::to_string(ranking.levels.shape(0)) + " x " +
               std::to_string(ranking.levels.shape(1)) + " pixels, " + std::to_string(ranking.lastLevel) + " levels>";
      });

  module.def("rank_raster", &rankRasterFile, py::arg("path"), py::arg("order") = 2, py::arg("direction") = 0,
             py::arg("window") = 0, py::arg("engine") = "auto", py::arg("threads") = 0, py::arg("rescale") = true,
             py::arg("transform") = 0, py::arg("progress") = false, py::arg("sweeps") = false,
             py::arg("nodata") = py::none(), py::arg("as_xarray") = false,
             R"(Ranks the pixels of a raster whose bands are the percentiles, as the program's --raster does.

Every pixel where each band holds a value (neither NoData nor NaN) is a case; the bands are the
variables, in band order. nodata (--nodata) is a NoData value for every band, beside the bands'
own: a pixel holding it in any band is no case. The other options are rank()'s. Gives the levels and rank values on the
raster's grid, NaN where no case lies, with its geotransform and coordinate system. A raster
that cannot be opened or read raises OSError; bad options and values raise ValueError.)");

  module.def("rank", &rank, py::arg("values"), py::arg("order") = 2, py::arg("direction") = 0, py::arg("window") = 0,
             py::arg("engine") = "auto", py::arg("threads") = 0, py::arg("rescale") = true,
             py::arg("transform") = 0, py::arg("progress") = false, py::arg("sweeps") = false,
             py::arg("mask_invalid") = false, py::arg("dim") = "percentile",
             R"(Ranks the cases (rows) of values, a 2-D array of cases x percentiles, by stochastic dominance.

The options are the program's: order 1 to 4 (FSD, SSD, SSD on integrals, TSD; negative also turns
rescaling off), direction 0 to 3 (0 and 2 larger is better, 1 and 3 smaller; 2 and 3 strict),
window (0 derives it from the case count), engine "auto", "windows" or "sort" (strict
directions), threads (0: one per core), rescale (False keeps the levels as rank values) and
transform 0 to 3. Constant columns are dropped as the program drops them; every value must be
finite. progress=True prints the program's progress display. "auto" runs the sort engine where
it gives the same levels and no window count is asked for (a strict direction without progress
or sweeps=True), else the windows. Bad values and options raise ValueError with the program's
message; Ctrl-C stops the ranking between sweeps.

mask_invalid=True leaves out the rows holding a value that is not finite (after the conversion to
float32) or masked in a numpy.ma.MaskedArray: they get level 0 and rank value NaN, the other rows
are ranked as an array of them alone, and Ranking.masked counts them; a ValueError when no row
is left. An array of more than 1000 columns and more columns than rows gives a UserWarning that
it may be transposed.

values may be an xarray.DataArray whose dimension dim holds the percentiles, at any position; its
other dimensions are the cases, in C order. It then gives an xarray.Dataset with the variables
levels and rank01 over those dimensions, with their coordinates (float32, NaN on the rows
mask_invalid leaves out), and the attrs order, direction, levels (the last level), unseparated and
masked; with rioxarray installed it carries the DataArray's CRS and transform. A DataArray without
a dimension "percentile" is an array of cases x percentiles, as any array, unless dim names
another dimension.)");
}
