// The entry of libvelmor_geo.so: the table of its functions, for the program to load.
#include "geo/geo_functions.h"

extern "C" __attribute__((visibility("default"))) const velmor::GeoFunctions* velmorGeoFunctions() {
  const velmor::GeoFunctions* functions = nullptr;
  velmor::linkedGeoFunctions(functions);
  return functions;
}
