#pragma once

#include <cstdint>
#include <string>

namespace velmor {

// Appends the integer in plain decimal.
void appendInteger(std::string& text, int64_t value);

// Appends the value in the stream default format: six significant digits, general notation.
void appendGeneral(std::string& text, double value);

// Appends the shortest decimal that reads back as the same double, without an exponent.
void appendFixed(std::string& text, double value);

}  // namespace velmor
