#pragma once

#include "core/error.h"
#include "geo/geo_functions.h"

namespace velmor {

// The module's one exported symbol: a function returning its table.
inline constexpr const char* geoFunctionsSymbol = "velmorGeoFunctions";
using GeoFunctionsEntry = const GeoFunctions* (*)();

// Loads libvelmor_geo.so, beside the program or in ../lib/velmor from it, unless it is loaded,
// and gives its table; an error naming the places looked at, or the loader's reason, when it
// cannot. A failed load is tried again on the next call. For the program, which links no GDAL.
MaybeError loadGeoModule(const GeoFunctions*& functions);

}  // namespace velmor
