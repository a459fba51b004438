/*
 * Writes the local date and time to a stream and tells whether standard output is a terminal.
 */
#include "app/console.h"

#include <unistd.h>

#include <ctime>

namespace velmor {

void printTimestamp(std::ostream& out, std::string_view text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  out.unsetf(std::ios::showpos);
  // tm_year counts from 1900 and tm_mon from 0: 113 and 2 print as 2013/3.
  out << text << local.tm_year + 1900 << '/' << local.tm_mon + 1 << '/' << local.tm_mday << " at "
      << local.tm_hour << ':' << local.tm_min << ':' << local.tm_sec;
}

ConsoleKind standardOutputKind() {
  return isatty(STDOUT_FILENO) == 1 ? ConsoleKind::terminal : ConsoleKind::fileOrPipe;
}

}  // namespace velmor
