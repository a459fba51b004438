// The checks of a run's options that no front end's parsing makes: the lengths of the paths.
#include "pipeline/run_options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace velmor {
namespace {

// The paths stand in the order input file, output prefix, link file, group file; message holds the
// whole expected text, the refused path included.
struct LengthCase {
  const char* name;
  RunPaths paths;
  int32_t inputLayout;
  std::string message;  // empty when accepted
};

TEST(RunOptions, CheckPathLengths) {
  // The lengths lie on either side of each limit, and each path has its own letter, so a message
  // shows which path was refused.
  const std::string p179(179, 'i');
  const std::string p180(180, 'i');
  const std::string o180(180, 'o');
  const std::string l255(255, 'l');
  const std::string l256(256, 'l');
  const std::string g180(180, 'g');
  const std::string limit = "Path too long (at most 179 characters): ";
  const std::string linkLimit = "Path too long (at most 255 characters): ";
  // Where several paths are too long, only the first is told, in the order input, prefix, link,
  // group: with all four over their limits the message ends in the 180 letters i.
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
    // An accepted run has no error to read, so it is turned into the empty string that the
    // accepted cases hold.
    EXPECT_EQ(error ? error->message : std::string(), c.message);
  }
}

}  // namespace
}  // namespace velmor
