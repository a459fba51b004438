#pragma once

namespace velmor {

// Registers GDAL's drivers once and keeps its messages off the console: every failure reaches
// the caller as an error value. Safe to call from any thread, any number of times.
void startGdal();

}  // namespace velmor
