#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/number_text.h"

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

namespace detail {

// Powers of ten that a double holds exactly.
inline constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Every form of token that the inline reading below leaves.
ParsedValue parseTokenInFull(std::string_view token);

}  // namespace detail

// The value of a plain decimal of at most 15 significant digits, given as its digits without the
// point and the number of them after it: both are exact doubles, so their quotient is the
// correctly rounded value, the one a full parse gives.
inline float plainDecimalValue(uint64_t digits, int fractionDigits) {
  return static_cast<float>(static_cast<double>(digits) / detail::exactPowersOfTen[fractionDigits]);
}

// Inline, as it runs once for every value of the table: the common token, a plain decimal that
// is the whole token (digits, an optional point and digits, at most 15 significant digits), is
// read here. Any other token goes to the full reading.
inline ParsedValue parseToken(std::string_view token) {
  uint64_t digits = 0;
  int digitCount = 0;
  int fractionDigits = 0;
  bool point = false;
  for (const char c : token) {
    if (isDigit(c)) {
      if (digits != 0 || c != '0') ++digitCount;
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      fractionDigits += point ? 1 : 0;
      if (digitCount > 15 || fractionDigits > 22) return detail::parseTokenInFull(token);
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return detail::parseTokenInFull(token);
    }
  }
  // At least one digit: "" and "." are no numbers.
  if (token.size() <= static_cast<size_t>(point)) return detail::parseTokenInFull(token);
  return ParsedValue{plainDecimalValue(digits, fractionDigits), true};
}

}  // namespace velmor
