/*
 * Turns rankings into xarray Datasets and hands a DataArray's values over as cases x percentiles.
 * percentilesLast and caseDataset belong together: the first puts the percentile dimension last,
 * and the second folds one result per case back onto the remaining dimensions, so both rely on the
 * same C order of cases. rasterDataset builds its grid from a geotransform instead. Both builders
 * finish the plain Dataset first and add the CRS and transform only when rioxarray can be
 * imported.
 */
#include "xarray_results.h"

#include <pybind11/stl.h>

#include <optional>
#include <vector>

namespace py = pybind11;

namespace velmor {

namespace {

// rioxarray, or nothing when it is not installed: the results are then plain xarray.
std::optional<py::module_> importRioxarray() {
  // Importing rioxarray also registers the rio accessor on xarray objects, so the callers must run
  // this before they touch .rio.
  try {
    return py::module_::import("rioxarray");
  } catch (py::error_already_set& error) {
    // Only an ImportError counts as not installed; any other exception raised during the import
    // goes on to the caller.
    if (!error.matches(PyExc_ImportError)) throw;
    return std::nullopt;
  }
}

// The pixels' centres along one axis: origin + (index + 0.5) x step.
py::array_t<double> centres(double origin, double step, py::ssize_t count) {
  py::array_t<double> positions(count);
  double* position = positions.mutable_data();
  for (py::ssize_t index = 0; index < count; ++index) {
    // With origin 800 and step -10 the centres are 795, 785 and so on. Multiplying by the index
    // keeps rounding errors from adding up along the axis.
    position[index] = origin + (static_cast<double>(index) + 0.5) * step;
  }
  return positions;
}

}  // namespace

bool isDataArray(const py::handle& values) {
  // sys.modules.get gives None when xarray is not loaded, and the test below then stops before
  // looking up DataArray.
  const py::object xarray = py::module_::import("sys").attr("modules").attr("get")("xarray");
  return !xarray.is_none() && py::isinstance(values, xarray.attr("DataArray"));
}

bool hasDimension(const py::object& dataArray, const std::string& name) {
  return dataArray.attr("dims").contains(py::str(name));
}

py::object percentilesLast(const py::object& dataArray, const std::string& percentileDim) {
  const py::tuple dims = dataArray.attr("dims");
  py::list order;
  bool found = false;
  for (const py::handle dim : dims) {
    // Dimension names need not be strings, so the type is checked before the cast; other names
    // pass through unchanged.
    if (py::isinstance<py::str>(dim) && dim.cast<std::string>() == percentileDim) {
      found = true;
    } else {
      order.append(dim);
    }
  }
  if (!found) {
    throw py::value_error("values has no dimension \"" + percentileDim + "\" (dim) to take as the percentiles: its "
                          "dimensions are " + py::repr(dims).cast<std::string>());
  }
  // Dims (percentile, y, x) become the order (y, x, percentile).
  order.append(percentileDim);
  return dataArray.attr("transpose")(*order).attr("values");
}

py::object caseDataset(const py::object& dataArray, const std::string& percentileDim, const py::array& levels,
                       const py::array& rank01, const py::dict& attrs) {
  const py::module_ xarray = py::module_::import("xarray");
  // The DataArray without its percentile dimension: the cases' dimensions and coordinates, which
  // keep a spatial_ref coordinate too.
  py::dict first;
  first[py::str(percentileDim)] = 0;
  // Index 0 stands for any percentile, as only the shape, dims and coords are used. drop=True
  // keeps the percentile's own coordinate from staying behind as a scalar.
  const py::object cases = dataArray.attr("isel")(first, py::arg("drop") = true);
  const auto onCases = [&](const py::array& perCase) {
    // For cases of shape (4, 5), perCase must hold exactly 20 values, or reshape raises.
    return xarray.attr("DataArray")(perCase.attr("reshape")(cases.attr("shape")), py::arg("coords") = cases.attr("coords"),
                                    py::arg("dims") = cases.attr("dims"));
  };
  py::dict variables;
  variables["levels"] = onCases(levels);
  variables["rank01"] = onCases(rank01);
  py::object dataset = xarray.attr("Dataset")(variables, py::arg("attrs") = attrs);
  if (!importRioxarray()) return dataset;
  const py::object crs = dataArray.attr("rio").attr("crs");
  if (crs.is_none()) return dataset;
  dataset = dataset.attr("rio").attr("write_crs")(crs);
  // The DataArray's transform, when its grid has one: a cached one, or its x and y coordinates.
  const py::object transform = dataArray.attr("rio").attr("transform")();
  // rioxarray gives the identity when it finds no transform, so an identity is not written.
  if (!transform.attr("is_identity").cast<bool>()) dataset = dataset.attr("rio").attr("write_transform")(transform);
  return dataset;
}

py::object rasterDataset(const py::array& levels, const py::array& rank01, const py::object& geotransform,
                         const std::string& coordinateSystem, const py::dict& attrs) {
  const py::module_ xarray = py::module_::import("xarray");
  const py::tuple dims = py::make_tuple("y", "x");
  py::dict variables;
  variables["levels"] = py::make_tuple(dims, levels);
  variables["rank01"] = py::make_tuple(dims, rank01);
  py::dict coordinates;
  std::vector<double> numbers;
  if (!geotransform.is_none()) numbers = geotransform.cast<std::vector<double>>();
  // Terms 2 and 4 are the rotation terms. Unless both are zero, x and y depend on row and column
  // together and no one-dimensional coordinates fit.
  const bool northUp = numbers.size() == 6 && numbers[2] == 0 && numbers[4] == 0;
  if (northUp) {
    // For (500, 10, 0, 800, 0, -10), x starts at 505 and y at 795; columns are axis 1 and rows
    // axis 0.
    coordinates["x"] = centres(numbers[0], numbers[1], levels.shape(1));
    coordinates["y"] = centres(numbers[3], numbers[5], levels.shape(0));
  }
  py::object dataset = xarray.attr("Dataset")(variables, py::arg("coords") = coordinates, py::arg("attrs") = attrs);
  if (!importRioxarray()) return dataset;
  if (!coordinateSystem.empty()) dataset = dataset.attr("rio").attr("write_crs")(coordinateSystem);
  // A rotated grid gets its transform here too, though it has no coordinates.
  if (numbers.size() == 6) {
    const py::object affine = py::module_::import("affine").attr("Affine");
    dataset = dataset.attr("rio").attr("write_transform")(affine.attr("from_gdal")(*py::cast(numbers)));
  }
  return dataset;
}

}  // namespace velmor
