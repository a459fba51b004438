// The Python module velmor: the program's ranking of a table, for a numpy array of cases x
// percentiles. The options, the screening, the preparation and the engines are the program's own
// (rankArray); this file only turns Python values into them and the results into numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "app/rank_array.h"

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

// The results as Python sees them.
struct Ranking {
  py::array levels;    // int32, one per case: 1 the best level
  py::array rank01;    // float32, one per case: the rank value
  int32_t lastLevel;
  int64_t unseparated;
  py::array sweeps;    // int64, one row per sweep: the survivors of window levels 1, 2, 3 and the cases placed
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

// float32 arrays in C order come in as they are; any other array is converted once.
using ValuesArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

Ranking rank(const ValuesArray& values, int64_t order, int64_t direction, int64_t window, const std::string& engine,
             int64_t threads, bool rescale, int64_t transform, bool progress) {
  if (values.ndim() != 2) {
    throw py::value_error("values must be a 2-D array of cases x percentiles, not " + std::to_string(values.ndim()) +
                          "-D");
  }
  const ArrayTable array{values.data(), static_cast<size_t>(values.shape(0)), static_cast<size_t>(values.shape(1))};
  const ArrayOptions options{.order = order,
                              .direction = direction,
                              .window = window,
                              .transform = transform,
                              .engine = engine,
                              .threads = threads,
                              .rescale = rescale};
  // Ctrl-C is seen between sweeps: Python runs its signal handlers only when asked.
  bool interrupted = false;
  const auto keepGoing = [&interrupted] {
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0) return true;
    interrupted = true;  // the handler's exception stays set until the ranking has returned
    return false;
  };
  PythonStdout stdoutBuffer;
  std::ostream progressStream(&stdoutBuffer);
  ArrayRanking result;
  MaybeError error;
  {
    py::gil_scoped_release released;
    error = rankArray(array, options, keepGoing, progress ? &progressStream : nullptr, result);
  }
  if (interrupted) throw py::error_already_set();
  if (error) throw py::value_error(error->message);
  for (const std::string& warning : result.warnings) {
    if (PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
  }
  return Ranking{.levels = ownedArray(std::move(result.cases.caseRank)),
                 .rank01 = ownedArray(std::move(result.cases.caseRank01)),
                 .lastLevel = result.lastLevel,
                 .unseparated = result.unseparated,
                 .sweeps = sweepArray(result.sweeps)};
}

}  // namespace

PYBIND11_MODULE(velmor, module) {
  module.doc() = "Ranks the cases of a percentile table by stochastic dominance, as the velmor program does.";

  py::class_<Ranking>(module, "Ranking", "The levels and rank values of a ranking, case by case.")
      .def_readonly("levels", &Ranking::levels, "int32 array, one level per case, 1 the best")
      .def_readonly("rank01", &Ranking::rank01,
                    "float32 array, one rank value per case: rescaled to [0, 1] (1 the best), or the level")
      .def_readonly("last_level", &Ranking::lastLevel, "the last level given")
      .def_readonly("unseparated", &Ranking::unseparated, "cases no sweep placed, which got the last level")
      .def_readonly("sweeps", &Ranking::sweeps,
                    "int64 array, one row per sweep of the windows engine: the cases that survived window "
                    "levels 1, 2 and 3 and the cases placed (no rows for the sort engine)")
      .def("__repr__", [](const Ranking& ranking) {
        return "<velmor.Ranking of " + std::to_string(ranking.levels.size()) + " cases, " +
               std::to_string(ranking.lastLevel) + " levels>";
      });

  module.def("rank", &rank, py::arg("values"), py::arg("order") = 2, py::arg("direction") = 0, py::arg("window") = 0,
             py::arg("engine") = "windows", py::arg("threads") = 0, py::arg("rescale") = true,
             py::arg("transform") = 0, py::arg("progress") = false,
             R"(Ranks the cases (rows) of values, a 2-D array of cases x percentiles, by stochastic dominance.

The options are the program's: order 1 to 4 (FSD, SSD, SSD on integrals, TSD; negative also turns
rescaling off), direction 0 to 3 (0 and 2 larger is better, 1 and 3 smaller; 2 and 3 strict),
window (0 derives it from the case count), engine "windows" or "sort" (strict directions),
threads (0: one per core), rescale (False keeps the levels as rank values) and transform 0 to 3.
Constant columns are dropped as the program drops them; every value must be finite.
progress=True prints the program's progress display. Bad values and options raise ValueError
with the program's message; Ctrl-C stops the ranking between sweeps.)");
}
