// The paths of a run on the command line: the usage text, how many are needed and which are taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_paths.h"

namespace velmor {
namespace {

using Paths = std::vector<std::string>;

// The whole text is compared, so the uneven blanks before the dashes and the last line end are
// part of what printUsage must keep.
TEST(RunPaths, UsageText) {
  std::ostringstream out;
  printUsage(out);
  EXPECT_EQ(out.str(),
            "Usage:   velmor.exe InputFile OutputPrefix LinkFile\n"
            "InputFile   - input table with percentiles\n"
            "OutputPrefix- output file prefix\n"
            "LinkFile - file to link the data with the geographical positions\n");
}

// The fewest paths that suffice depend on the layout: four in layout 1, three in layouts 0 and 2.
// Paths beyond that number are no error, so six in layout 0 still pass.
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
    // The vector holds pathCount copies of "p", so the answer can rest on the count and the layout
    // alone.
    EXPECT_EQ(hasEnoughPaths(Paths(c.pathCount, "p"), InputLayout{c.inputLayout}), c.enough);
  }
}

struct TakeCase {
  const char* name;
  Paths paths;
  int32_t inputLayout;
  RunPaths expected;
};

// takePaths does not insist on enough paths: those not given come back as empty strings, as {"in",
// "out"} leaves linkFile and groupFile empty. Surplus paths are dropped, and the fourth is kept in
// layout 1 alone.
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
    // Compared field by field, so that a failure names the path that went to the wrong place.
    EXPECT_EQ(taken.inputFile, c.expected.inputFile);
    EXPECT_EQ(taken.outputPrefix, c.expected.outputPrefix);
    EXPECT_EQ(taken.linkFile, c.expected.linkFile);
    EXPECT_EQ(taken.groupFile, c.expected.groupFile);
  }
}

}  // namespace
}  // namespace velmor
