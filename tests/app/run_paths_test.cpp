// The paths of a run: the usage text, how many are needed, which are taken and their lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_paths.h"

namespace velmor {
namespace {

using Paths = std::vector<std::string>;

TEST(RunPaths, UsageText) {
  std::ostringstream out;
  printUsage(out);
  EXPECT_EQ(out.str(),
            "Usage:   velmor.exe InputFile OutputPrefix LinkFile\n"
            "InputFile   - input table with percentiles\n"
            "OutputPrefix- output file prefix\n"
            "LinkFile - file to link the data with the geographical positions\n");
}

struct EnoughCase {
  size_t pathCount;
  int32_t inputLayout;
  bool enough;
};

TEST(RunPaths, HasEnoughPaths) {
  const EnoughCase cases[] = {
      {0, 0, false}, {2, 0, false}, {3, 0, true}, {4, 0, true}, {6, 0, true},
      {0, 1, false}, {3, 1, false}, {4, 1, true}, {5, 1, true},
      {2, 2, false}, {3, 2, true},  {4, 2, true},
  };
  for (const EnoughCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.pathCount) + " paths in layout " + std::to_string(c.inputLayout));
    EXPECT_EQ(hasEnoughPaths(Paths(c.pathCount, "p"), InputLayout{c.inputLayout}), c.enough);
  }
}

struct TakeCase {
  const char* name;
  Paths paths;
  int32_t inputLayout;
  RunPaths expected;
};

TEST(RunPaths, TakePaths) {
  const Paths five = {"in", "out", "link", "group", "extra"};
  const TakeCase cases[] = {
      {"none", {}, 0, {"", "", "", ""}},
      {"two", {"in", "out"}, 0, {"in", "out", "", ""}},
      {"layout 0 ignores the fourth", five, 0, {"in", "out", "link", ""}},
      {"layout 2 ignores the fourth", five, 2, {"in", "out", "link", ""}},
      {"layout 1 takes the fourth as group file", five, 1, {"in", "out", "link", "group"}},
      {"layout 1 with three paths", {"in", "out", "link"}, 1, {"in", "out", "link", ""}},
  };
  for (const TakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunPaths taken = takePaths(c.paths, InputLayout{c.inputLayout});
    EXPECT_EQ(taken.inputFile, c.expected.inputFile);
    EXPECT_EQ(taken.outputPrefix, c.expected.outputPrefix);
    EXPECT_EQ(taken.linkFile, c.expected.linkFile);
    EXPECT_EQ(taken.groupFile, c.expected.groupFile);
  }
}

struct LengthCase {
  const char* name;
  RunPaths paths;
  int32_t inputLayout;
  std::string message;  // empty when accepted
};

TEST(RunPaths, CheckPathLengths) {
  const std::string p179(179, 'i');
  const std::string p180(180, 'i');
  const std::string o180(180, 'o');
  const std::string l255(255, 'l');
  const std::string l256(256, 'l');
  const std::string g180(180, 'g');
  const std::string limit = "Path too long (at most 179 characters): ";
  const std::string linkLimit = "Path too long (at most 255 characters): ";
  const LengthCase cases[] = {
      {"short paths", {"in", "out", "link", ""}, 0, ""},
      {"every path at its limit", {p179, std::string(179, 'o'), l255, std::string(179, 'g')}, 1, ""},
      {"input file one too long", {p180, "out", "link", ""}, 0, limit + p180},
      {"output prefix one too long", {"in", o180, "link", ""}, 0, limit + o180},
      {"link file of 180 is fine", {"in", "out", std::string(180, 'l'), ""}, 0, ""},
      {"link file one too long", {"in", "out", l256, ""}, 0, linkLimit + l256},
      {"group file one too long in layout 1", {"in", "out", "link", g180}, 1, limit + g180},
      {"group file not checked in layout 0", {"in", "out", "link", g180}, 0, ""},
      {"group file not checked in layout 2", {"in", "out", "link", g180}, 2, ""},
      {"input checked before prefix", {p180, o180, l256, g180}, 1, limit + p180},
      {"prefix checked before link", {"in", o180, l256, g180}, 1, limit + o180},
      {"link checked before group", {"in", "out", l256, g180}, 1, linkLimit + l256},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MaybeError error = checkPathLengths(c.paths, InputLayout{c.inputLayout});
    EXPECT_EQ(error ? error->message : std::string(), c.message);
  }
}

TEST(RunPaths, OrderLabel) {
  EXPECT_STREQ(orderLabel(Order{1}), "FSD ...");
  EXPECT_STREQ(orderLabel(Order{2}), "SSD ...");
  EXPECT_STREQ(orderLabel(Order{3}), "SSD integrals ...");
  EXPECT_STREQ(orderLabel(Order{4}), "TSD ...");
}

}  // namespace
}  // namespace velmor
