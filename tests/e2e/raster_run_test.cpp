// Runs on a raster input (--raster): the same console and the same result files, byte for byte,
// as the run on the table and link file of the same data laid out like the raster (--like), for
// every order and direction; and the errors of such runs, end to end.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "geo/georeference.h"
#include "support/raster_files.h"
#include "support/scratch_folder.h"
#include "support/velmor_process.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;
using testing::RasterContents;
using testing::readFile;

constexpr double noData = -9999;
const std::string banner = "Velmor 1.0 - SSD Ranking Utility\n";
const std::filesystem::path examples = std::filesystem::path(VELMOR_TEST_DATA) / ".." / ".." / "examples";

std::string maskTimestamps(const std::string& text) {
  static const std::regex timestamp(R"(\d+/\d+/\d+ at \d+:\d+:\d+)");
  return std::regex_replace(text, timestamp, "<time>");
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Nine columns, seven rows, six bands: nondecreasing percentile curves from a few levels, so
// that ties, repeated cases and dominance are all common. Pixel 3 lacks band 1 (NoData), pixel
// 10 band 5 (NaN), pixel 20 every band and the last pixel band 6; band 3 is the same at every
// case; band 6 has no description.
RasterContents makeTestStack() {
  RasterContents contents = testing::makeStack(9, 7, std::vector<std::vector<double>>(6), noData);
  contents.descriptions = {"P10", "P25", "P40", "P60", "P75"};
  contents.coordinateSystem = coordinateSystemWkt("EPSG:32633").value_or("");
  std::mt19937 random(7);
  std::uniform_int_distribution<int> level(0, 4);
  for (int pixel = 0; pixel < 63; ++pixel) {
    double value = level(random) * 0.5;
    for (size_t band = 0; band < 6; ++band) {
      value += level(random) * 0.25;
      contents.bands[band].push_back(band == 2 ? 4.0 : value);
    }
  }
  contents.bands[0][3] = noData;
  contents.bands[4][10] = NAN;
  for (std::vector<double>& band : contents.bands) band[20] = noData;
  contents.bands[5][62] = noData;
  return contents;
}

// The test stack as a GeoTIFF and as a NetCDF variable, by the names GDAL opens them by.
struct StackNames {
  std::string tiff;
  std::string netCdf;
};

bool writeTestStack(const testing::ScratchFolder& folder, StackNames& names) {
  const RasterContents contents = makeTestStack();
  names.tiff = folder.missing("stack.tif");
  const std::string netCdfFile = folder.missing("stack.nc");
  names.netCdf = "NETCDF:\"" + netCdfFile + "\":yield";
  return testing::writeRaster("GTiff", names.tiff, contents) &&
         testing::writeNetCdfVariables(netCdfFile, contents, {"yield"});
}

// The table and link file of the raster's data: one row per pixel that holds a value in every
// band, in row-major order, under the bands' names; the link file places each on its pixel.
void writeTableRoute(const std::string& raster, const std::vector<std::string>& names, const fs::path& table,
                     const fs::path& links, testing::ScratchFolder& folder) {
  const std::vector<std::vector<double>> bands = testing::readBands(raster);
  ASSERT_EQ(bands.size(), names.size());
  std::string tableText;
  for (const std::string& name : names) tableText += (tableText.empty() ? "" : "\t") + name;
  tableText += "\n";
  const size_t pixels = bands[0].size();
  std::string linkText = "cells\t" + std::to_string(pixels) + "\n";
  char number[32];
  for (size_t pixel = 0; pixel < pixels; ++pixel) {
    bool isCase = true;
    for (const std::vector<double>& band : bands) isCase = isCase && !std::isnan(band[pixel]);
    if (!isCase) continue;
    for (size_t band = 0; band < bands.size(); ++band) {
      std::snprintf(number, sizeof number, "%s%.9g", band > 0 ? "\t" : "", static_cast<float>(bands[band][pixel]));
      tableText += number;
    }
    tableText += "\n";
    linkText += "pixel\t" + std::to_string(pixel) + "\n";
  }
  folder.write(table.filename().string(), tableText);
  folder.write(links.filename().string(), linkText);
}

struct RouteCase {
  std::string driver;  // GTiff or netCDF
  std::vector<std::string> options;
};

TEST(RasterRun, RanksAsTheTableAndLinkFileOfTheSameData) {
  std::vector<RouteCase> cases;
  for (const int order : {1, 2, 3, 4}) {
    for (const int direction : {0, 1, 2, 3}) {
      if (order == 4 && direction % 2 == 1) continue;
      cases.push_back({"GTiff", {"--order", std::to_string(order), "--direction", std::to_string(direction)}});
    }
  }
  cases.push_back({"GTiff", {"--direction", "2", "--engine", "sort", "--no-rescale"}});
  cases.push_back({"netCDF", {"--direction", "2"}});

  testing::ScratchFolder folder;
  StackNames stack;
  ASSERT_TRUE(writeTestStack(folder, stack));
  const std::string& tiff = stack.tiff;
  const std::string& netCdf = stack.netCdf;
  const fs::path table = folder.path() / "table.txt";
  const fs::path links = folder.path() / "links.txt";
  for (const RouteCase& test : cases) {
    const std::string raster = test.driver == "GTiff" ? tiff : netCdf;
    std::string trace = test.driver;
    for (const std::string& option : test.options) trace += " " + option;
    SCOPED_TRACE(trace);
    const std::vector<std::string> names = test.driver == "GTiff"
                                               ? std::vector<std::string>{"P10", "P25", "P40", "P60", "P75", "band6"}
                                               : std::vector<std::string>{"band1", "band2", "band3", "band4", "band5", "band6"};
    writeTableRoute(raster, names, table, links, folder);
    const fs::path rasterOut = folder.path() / "raster";
    const fs::path tableOut = folder.path() / "table";
    for (const fs::path& out : {rasterOut, tableOut}) {
      fs::remove_all(out);
      fs::create_directory(out);
    }
    std::vector<std::string> rasterRun = test.options;
    rasterRun.insert(rasterRun.end(), {"--raster", raster, (rasterOut / "run_").string()});
    std::vector<std::string> tableRun = test.options;
    tableRun.insert(tableRun.end(), {"--like", raster, table.string(), (tableOut / "run_").string(), links.string()});
    const testing::ProcessResult fromRaster = testing::runVelmor(rasterRun, folder.path());
    const testing::ProcessResult fromTable = testing::runVelmor(tableRun, folder.path());
    ASSERT_EQ(fromRaster.exitCode, 0) << fromRaster.errors;
    ASSERT_EQ(fromTable.exitCode, 0) << fromTable.errors;
    EXPECT_EQ(maskTimestamps(fromRaster.output), replaceAll(maskTimestamps(fromTable.output), links.string(), raster));
    // The NetCDF variable declares no NoData, so the pixel that holds -9999 in every band is a case of
    // both routes, and it has no georeference: the raster route says both.
    const std::string rasterWarnings =
        test.driver == "GTiff"
            ? ""
            : "Warning: value -9999 fills the same 1 pixel of every band of " + raster +
                  " (ranked as values, as no NoData is declared for it; a usual fill value: see --nodata)\n"
                  "Hint: --nodata -9999 makes those pixels no cases\n"
                  "Warning: the input raster " + raster +
                  " has no geotransform (the results lie on its grid of pixels, not on the map)\n";
    EXPECT_EQ(fromRaster.errors, rasterWarnings + fromTable.errors);
    const std::vector<std::string> files = testing::filesIn(rasterOut);
    ASSERT_EQ(files, testing::filesIn(tableOut));
    // The NetCDF variable has no georeference: no .prj, and no world file or .aux.xml for the picture.
    EXPECT_EQ(files.size(), test.driver == "GTiff" ? 11u : 8u);
    for (const std::string& name : files) {
      EXPECT_TRUE(readFile(rasterOut / name) == readFile(tableOut / name)) << name;
    }
  }
}

TEST(RasterRun, TheReportNamesTheRasterAndNoLinkFile) {
  testing::ScratchFolder folder;
  StackNames stack;
  ASSERT_TRUE(writeTestStack(folder, stack));
  for (const std::string& raster : {stack.tiff, stack.netCdf}) {
    SCOPED_TRACE(raster);
    const std::string report = folder.missing("report.json");
    const testing::ProcessResult result =
        testing::runVelmor({"--quiet", "--report", report, "--raster", raster, "run_"}, folder.path());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const nlohmann::json read = nlohmann::json::parse(readFile(report), nullptr, false);
    EXPECT_EQ(read["files"]["input"]["path"], raster);
    EXPECT_EQ(read["files"]["input"]["bytes"].is_null(), raster != stack.tiff);
    EXPECT_TRUE(read["files"]["link"].is_null());
    EXPECT_EQ(read["counts"]["variablesRead"], 6);
    // The NetCDF variable's NoData value is its fill value, which only the NaN value became: its
    // -9999 values are values, so band 3 varies and only pixel 10 is no case.
    const int cases = raster == stack.tiff ? 59 : 62;
    EXPECT_EQ(read["counts"]["variablesKept"], raster == stack.tiff ? 5 : 6);
    EXPECT_EQ(read["counts"]["cases"], cases);
    EXPECT_EQ(read["counts"]["gridCells"], 63);
    EXPECT_EQ(read["counts"]["cellsWithValue"], cases);
  }
}

TEST(RasterRun, ErrorsEndTheRunBeforeAnyResultFile) {
  testing::ScratchFolder folder;
  const std::string stack = folder.missing("stack.tif");
  ASSERT_TRUE(testing::writeRaster("GTiff", stack, makeTestStack()));
  const std::string wide = folder.missing("wide.tif");
  ASSERT_TRUE(testing::writeRaster("GTiff", wide, testing::makeStack(2, 1, {{1, 1e39}}, std::nullopt, GDT_Float64)));
  const std::string empty = folder.missing("empty.tif");
  ASSERT_TRUE(testing::writeRaster("GTiff", empty, testing::makeStack(1, 1, {{NAN}})));
  const std::string table = folder.write("table.txt", "P10\tP90\n1\t2\n");
  const std::string started = banner + "\nStarted on \t<time>\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    std::string errors;
  };
  const Case cases[] = {
      {{"--raster", stack}, banner + "Insufficient number of arguments:\nvelmor.exe --raster InputFile OutputPrefix\n", ""},
      {{"--raster", stack, "run_", "links.txt"}, banner,
       "Option --raster takes no link file: each case lies on its own pixel of the raster (remove links.txt)\n"},
      {{"--raster", "--like", stack, stack, "run_"}, banner, "Option --like cannot be combined with --raster\n"},
      {{"--raster", table, "run_"}, started, "Unable to open the input raster " + table + "\n"},
      {{"--raster", wide, "run_"}, started, "Value out of range in " + wide + ", band 1, row 1, column 2: 1e+39\n"},
      {{"--raster", empty, "run_"}, started, "No pixel of the input raster " + empty + " holds a value in every band\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.errors);
    const testing::ProcessResult result = testing::runVelmor(test.arguments, folder.path());
    EXPECT_EQ(result.exitCode, 8);
    EXPECT_EQ(maskTimestamps(result.output), test.output);
    EXPECT_EQ(result.errors, test.errors);
    for (const std::string& name : testing::filesIn(folder.path())) EXPECT_EQ(name.rfind("run_", 0), std::string::npos) << name;
  }
}

// A listening socket on 127.0.0.1 that nothing should reach.
class UnusedServer {
 public:
  UnusedServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(socket_, 4) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  UnusedServer(const UnusedServer&) = delete;
  UnusedServer& operator=(const UnusedServer&) = delete;
  ~UnusedServer() { ::close(socket_); }

  std::string url(const std::string& file) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + file; }
  bool listening() const { return port_ != 0; }
  // Whether a connection waits to be accepted.
  bool reached() const {
    pollfd waiting{.fd = socket_, .events = POLLIN, .revents = 0};
    return ::poll(&waiting, 1, 0) > 0;
  }

 private:
  int socket_ = -1;
  int port_ = 0;
};

std::string vrtOf(const std::string& source, bool relative, const std::string& bandClass = "") {
  return "<VRTDataset rasterXSize=\"7\" rasterYSize=\"5\">\n  <VRTRasterBand dataType=\"Float32\" band=\"1\"" +
         (bandClass.empty() ? "" : " subClass=\"" + bandClass + "\"") +
         ">\n    <SimpleSource>\n      <SourceFilename relativeToVRT=\"" + (relative ? "1" : "0") + "\">" + source +
         "</SourceFilename>\n      <SourceBand>1</SourceBand>\n    </SimpleSource>\n  </VRTRasterBand>\n"
         "</VRTDataset>\n";
}

// Rasters are read from local files of raster formats only: a name that points at memory, the
// network or a file read as raw pixels is refused before anything is read, with no request sent,
// while a VRT of local rasters and a driver-prefixed name of a local file still read.
TEST(RasterRun, ReadsLocalRasterFilesOnly) {
  testing::ScratchFolder folder;
  const UnusedServer server;
  ASSERT_TRUE(server.listening());
  const std::string stack = folder.missing("stack.tif");
  ASSERT_TRUE(testing::writeRaster("GTiff", stack, makeTestStack()));
  const std::string local = folder.write("local.vrt", vrtOf("stack.tif", true));
  const std::string remote = folder.write("remote.vrt", vrtOf("/vsicurl/" + server.url("stack.tif"), false));
  const std::string viaVrt = folder.write("via.vrt", vrtOf("remote.vrt", true));
  const std::string raw = folder.write("raw.vrt", vrtOf("/etc/passwd", false, "VRTRawRasterBand"));
  const std::string url = "/vsicurl/" + server.url("stack.tif");
  const std::string memory = "MEM:::DATAPOINTER=0x1000,PIXELS=100,LINES=100,BANDS=2,DATATYPE=Float32";
  const std::string started = banner + "\nStarted on \t<time>\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;  // empty: the run succeeds
  };
  const Case cases[] = {
      // The VRT's one band declares no NoData and no geotransform: the run says so.
      {{"--raster", local, "--direction", "2", "run_"},
       "Warning: value -9999 fills the same 2 pixels of every band of " + local +
           " (ranked as values, as no NoData is declared for it; a usual fill value: see --nodata)\n"
           "Hint: --nodata -9999 makes those pixels no cases\n"
           "Warning: the input raster " + local +
           " has no geotransform (the results lie on its grid of pixels, not on the map)\n"
           "Warning: only one variable varies in " + local + " (the levels are the order of its values)\n"},
      {{"--raster", "GTIFF_DIR:1:" + stack, "run_"}, ""},
      {{"--raster", memory, "run_"}, "Unable to open the input raster " + memory + "\n"},
      {{"--raster", url, "run_"}, "Unable to open the input raster " + url + ": " + url + " is not a local file\n"},
      {{"--raster", server.url("stack.tif"), "run_"},
       "Unable to open the input raster " + server.url("stack.tif") + ": " + server.url("stack.tif") +
           " is not a local file\n"},
      {{"--raster", remote, "run_"},
       "Unable to open the input raster " + remote + ": " + url + " is not a local file\n"},
      {{"--raster", viaVrt, "run_"},
       "Unable to open the input raster " + viaVrt + ": " + url + " is not a local file\n"},
      {{"--raster", raw, "run_"}, "Unable to open the input raster " + raw + ": the VRT " + raw +
                                       " reads a file as raw pixels\n"},
      {{"--raster", "/dev/zero", "run_"}, "Unable to open the input raster /dev/zero: /dev/zero is not a regular file\n"},
      {{"--like", url, "--quiet", (examples / "yields.txt").string(), "run_", (examples / "links.txt").string()},
       "Unable to open raster " + url + ": " + url + " is not a local file\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.arguments[1]);
    const testing::ProcessResult result = testing::runVelmor(test.arguments, folder.path());
    EXPECT_EQ(result.errors, test.errors);
    EXPECT_EQ(result.exitCode, test.errors.empty() || test.errors.starts_with("Warning: ") ? 0 : 8);
    EXPECT_FALSE(server.reached()) << "a request was sent";
  }
}

}  // namespace
}  // namespace velmor
