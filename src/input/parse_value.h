#pragma once

#include <string_view>

namespace velmor {

// A token's value, and whether the token is that number and nothing else.
struct ParsedValue {
  float value = 0.0f;
  bool isNumber = false;  // no text after the number, and a number at all; white space around it aside
};

// Reads the leading decimal number of a token as a floating-point literal is read (white space
// skipped, optional sign, digits with an optional point, optional exponent; the rest ignored),
// rounded from double to single precision. A token without a leading number gives 0. A
// magnitude beyond single precision gives an infinity, which callers report as out of range.
// Tells on the way whether anything but white space followed the number.
ParsedValue parseToken(std::string_view token);

// The value of parseToken alone.
inline float parseValue(std::string_view token) { return parseToken(token).value; }

}  // namespace velmor
