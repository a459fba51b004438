// A raster named as a text table is known by its first bytes.
#include "input/raster_signature.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_folder.h"

namespace velmor {
namespace {

using namespace std::string_view_literals;

// Each case runs the raw bytes through rasterFormatOf. The last five rows give no format: text
// that merely begins with the same letters, a cut-off signature and no bytes at all.
TEST(RasterSignature, FirstBytesNameTheFormat) {
  struct Case {
    // The sv suffix keeps the zero bytes inside a signature; a view built from a plain char
    // pointer would end at the first one.
    std::string_view bytes;
    const char* format;  // empty for none
  };
  const Case cases[] = {
      {"II*\0\x08\0\0\0"sv, "TIFF"},
      {"MM\0*\0\0\0\x08"sv, "TIFF"},
      {"II+\0\x08\0\0\0"sv, "BigTIFF"},
      {"MM\0+\0\x08\0\0"sv, "BigTIFF"},
      {"CDF\x01\0\0\0\0"sv, "NetCDF"},
      {"CDF\x02\0\0\0\0"sv, "NetCDF"},
      {"CDF\x05\0\0\0\0"sv, "NetCDF"},
      {"\x89HDF\r\n\x1a\n"sv, "HDF5"},
      {"P10\tP50\tP90\n"sv, ""},
      {"II\tMM\n"sv, ""},
      {"CDF\n"sv, ""},
      {"II*"sv, ""},  // a file shorter than the signature
      {""sv, ""},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> format = rasterFormatOf(c.bytes);
    // No format becomes the empty text here, which is how the rows above write it.
    EXPECT_EQ(format.value_or(""), c.format) << c.format;
  }
}

TEST(RasterSignature, ReadsTheFilesFirstBytes) {
  testing::ScratchFolder folder;
  // The bytes after the signature have no part in the answer.
  EXPECT_EQ(rasterFormatOfFile(folder.write("stack.tif", "II*\0\x08\0\0\0rest"sv)), std::optional("TIFF"sv));
  EXPECT_EQ(rasterFormatOfFile(folder.write("table.txt", "a\tb\n1\t2\n")), std::nullopt);
  EXPECT_EQ(rasterFormatOfFile(folder.write("empty.txt", "")), std::nullopt);
  EXPECT_EQ(rasterFormatOfFile(folder.missing("missing.txt")), std::nullopt);
}

}  // namespace
}  // namespace velmor
