#pragma once

// What a terminal shows after it was sent some bytes, for the control characters the console
// writes: a printable character overwrites the cell under the cursor, a backspace moves left (not
// past the first column), a tab moves to the next multiple of 8 without writing, a carriage
// return goes to the first column, a line feed to the first column of the next line, and
// ESC [ K erases from the cursor to the end of the line. Lines do not wrap. Any other escape
// sequence is shown as "<ESC>" so that a test sees it.
#include <string>
#include <string_view>
#include <vector>

namespace velmor::testing {

// The screen's lines, each without its trailing blanks.
inline std::vector<std::string> screenLines(std::string_view bytes) {
  std::vector<std::string> lines(1);
  size_t column = 0;
  const auto write = [&](char character) {
    std::string& line = lines.back();
    if (line.size() <= column) line.resize(column + 1, ' ');
    line[column++] = character;
  };
  for (size_t at = 0; at < bytes.size(); ++at) {
    const char character = bytes[at];
    if (character == '\b') {
      if (column > 0) --column;
    } else if (character == '\t') {
      column = (column / 8 + 1) * 8;
    } else if (character == '\r') {
      column = 0;
    } else if (character == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (character == '\x1b' && bytes.substr(at, 3) == "\x1b[K") {
      if (lines.back().size() > column) lines.back().resize(column);
      at += 2;
    } else if (character == '\x1b') {
      for (const char shown : std::string_view("<ESC>")) write(shown);
    } else {
      write(character);
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

}  // namespace velmor::testing
