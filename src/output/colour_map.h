#pragma once

#include <array>
#include <cstdint>

namespace velmor {

// An 8-bit sRGB colour.
struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// The 256 colours of the viridis map, a perceptually uniform scale, dark purple first.
const std::array<Rgb, 256>& viridisTable();

// The viridis colour at position 0 (dark purple) to 1 (bright yellow), rounded to the nearest of
// the 256 entries; positions outside [0;1] are held at the nearer end. Position must not be NaN.
Rgb viridisColour(double position);

}  // namespace velmor
