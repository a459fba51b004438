#pragma once

#include <string_view>

namespace velmor {

// Reads the leading decimal number of a token as a floating-point literal is read (white space
// skipped, optional sign, digits with an optional point, optional exponent; the rest ignored),
// rounded from double to single precision. A token without a leading number gives 0. A
// magnitude beyond single precision gives an infinity, which callers report as out of range.
float parseValue(std::string_view token);

}  // namespace velmor
