/*
 * Extracts the file part of a raster name by trying quotes first, then colons, and falls back to
 * the whole name.
 */
#include "core/raster_name.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <system_error>

namespace velmor {

std::string fileOfRasterName(const std::string& name) {
  const size_t open = name.find('"');
  const size_t close = open == std::string::npos ? std::string::npos : name.find('"', open + 1);
  if (close != std::string::npos) return name.substr(open + 1, close - open - 1);
  std::error_code error;
  const size_t colon = name.find(':');
  // An existing file wins over the colon reading, and a prefix with other characters, such as the
  // slash in "/data/a:b", is no driver name.
  if (colon == std::string::npos || std::filesystem::exists(name, error) ||
      !std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(colon),
                   [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; })) {
    return name;
  }
  const size_t next = name.find(':', colon + 1);
  return name.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
}

}  // namespace velmor
