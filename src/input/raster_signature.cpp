/*
 * Recognises a raster file by comparing its first bytes with a table of signatures; the variant
 * for a path reads up to 8 bytes and hands them to the same comparison.
 */
#include "input/raster_signature.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace velmor {

std::optional<std::string_view> rasterFormatOf(std::string_view firstBytes) {
  using namespace std::string_view_literals;
  struct Signature {
    std::string_view bytes;
    std::string_view format;
  };
  // The sv suffix counts embedded zero bytes; without it MM\0* would be cut to MM and match any
  // text starting so.
  static constexpr Signature signatures[] = {
      {"II*\0"sv, "TIFF"},    {"MM\0*"sv, "TIFF"},     {"II+\0"sv, "BigTIFF"},
      {"MM\0+"sv, "BigTIFF"}, {"CDF\x01"sv, "NetCDF"}, {"CDF\x02"sv, "NetCDF"},
      {"CDF\x05"sv, "NetCDF"}, {"\x89HDF\r\n\x1a\n"sv, "HDF5"},
  };
  for (const Signature& signature : signatures) {
    if (firstBytes.starts_with(signature.bytes)) return signature.format;
  }
  return std::nullopt;
}

std::optional<std::string_view> rasterFormatOfFile(const std::string& path) {
  // A pipe would lose to this look the bytes that the table's reader needs.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  char bytes[8] = {};
  file.read(bytes, sizeof bytes);
  // Only the bytes really read are compared; an unopened or empty file gives 0 of them and so no
  // format.
  return rasterFormatOf(std::string_view(bytes, static_cast<size_t>(file.gcount())));
}

}  // namespace velmor
