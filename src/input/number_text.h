#pragma once

#include <string_view>

namespace velmor {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The white space that number fields may begin with: blank, tab, line feed, vertical tab, form
// feed and carriage return.
inline bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A number's text split at its sign: an optional '+' or '-' first, then the magnitude's text.
struct SignedText {
  bool negative = false;
  std::string_view magnitude;
};

// Splits off the sign; no white space is skipped.
inline SignedText splitSign(std::string_view text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return {false, text};
  return {text.front() == '-', text.substr(1)};
}

// Splits off the sign of a number field, after the white space it may begin with.
inline SignedText splitFieldSign(std::string_view field) {
  size_t position = 0;
  while (position < field.size() && isWhiteSpace(field[position])) ++position;
  return splitSign(field.substr(position));
}

}  // namespace velmor
