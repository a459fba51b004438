// What the output prefix may do that the user did not mean: a dot that hides the raster header,
// a folder's name without its '/', a folder that does not exist.
#include "output/output_prefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace velmor {
namespace {

TEST(OutputPrefix, DoubtfulPrefixes) {
  testing::ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "results");
  const std::string in = folder.path().string();
  struct Case {
    std::string prefix;
    bool writesRasterHeader;
    std::vector<std::string> lines;  // the warnings and hints
  };
  const Case cases[] = {
      {"run_", true, {}},
      {"out/run_", true, {}},
      {"run.v1_", false, {}},  // without a raster header a dot does no harm
      {"run.v1_", true,
       {"Warning: output prefix run.v1_ holds a dot in its file name (GDAL looks for the header of run.v1_rank as "
        "run.hdr)",
        "Hint: a prefix without a dot there, such as run_v1_, keeps the grid readable"}},
      {"out.d/run_", true, {}},  // a dot in a folder's name is no part of the file name
      {"out.d/a.b.", true,
       {"Warning: output prefix out.d/a.b. holds a dot in its file name (GDAL looks for the header of out.d/a.b.rank "
        "as out.d/a.b.hdr)",
        "Hint: a prefix without a dot there, such as out.d/a_b_, keeps the grid readable"}},
      {in + "/results/", false, {}},
      {in + "/results", false,
       {"Warning: output prefix " + in + "/results names a folder (the result files go beside it, as " + in +
            "/resultsranked.txt)",
        "Hint: " + in + "/results/ puts them into the folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    std::vector<std::string> lines;
    ASSERT_FALSE(giveFindings(outputPrefixReports(c.prefix, c.writesRasterHeader), false, lines));
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(OutputPrefix, MissingFolderHint) {
  testing::ScratchFolder folder;
  const std::string in = folder.path().string();
  EXPECT_EQ(missingFolderHint("run_"), "");
  EXPECT_EQ(missingFolderHint(in + "/run_"), "");
  EXPECT_EQ(missingFolderHint(in + "/missing/run_"),
            "the folder " + in + "/missing/ does not exist: create it first (mkdir -p " + in + "/missing/)");
}

}  // namespace
}  // namespace velmor
