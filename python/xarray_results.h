#pragma once
// xarray's side of the module: a DataArray's values as cases x percentiles, and the rankings as
// Datasets on the cases' dimensions. xarray, rioxarray and affine are imported here only, by the
// calls that take or give xarray objects.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

namespace velmor {

// Whether values is an xarray.DataArray; imports nothing (whoever holds one has loaded xarray).
bool isDataArray(const pybind11::handle& values);

// Whether the DataArray has a dimension of that name.
bool hasDimension(const pybind11::object& dataArray, const std::string& name);

// The DataArray's values with the percentile dimension percentileDim last and the others, the
// cases, before it in their order: its own array, not a copy, when that dimension is last
// already. Raises ValueError when the DataArray has no such dimension.
pybind11::object percentilesLast(const pybind11::object& dataArray, const std::string& percentileDim);

// The per-case levels and rank values (float32, one per case in C order of the case dimensions)
// as the variables levels and rank01 of a Dataset over the DataArray's other dimensions, with
// their coordinates, attrs and, with rioxarray, the DataArray's CRS and transform.
pybind11::object caseDataset(const pybind11::object& dataArray, const std::string& percentileDim,
                             const pybind11::array& levels, const pybind11::array& rank01,
                             const pybind11::dict& attrs);

// A raster's levels and rank values (rows x columns) as a Dataset over dims y, x, with coordinates
// at the pixels' centres from GDAL's geotransform (none without one or for a rotated grid), attrs
// and, with rioxarray, the coordinate system (WKT, may be empty) and the transform.
pybind11::object rasterDataset(const pybind11::array& levels, const pybind11::array& rank01,
                               const pybind11::object& geotransform, const std::string& coordinateSystem,
                               const pybind11::dict& attrs);

}  // namespace velmor
