// The command line: options and paths, their errors, and the decoding of the settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/run_settings.h"
#include "geo/geo_functions.h"

namespace velmor {
namespace {

using Arguments = std::vector<std::string>;

// What the driver knows once the options are read: the settings decoded and the combinations
// checked, or the first error.
struct Outcome {
  // Empty when the arguments were accepted, which is what the tests of valid command lines check
  // first.
  std::string error;
  std::vector<std::string> hints;  // the error's
  CommandLine commandLine;
};

// Parses into a fresh Outcome on each call, so no row of a table can see options left by the one
// before. After an error the commandLine member may be only partly filled, which is why the tests
// of rejected arguments look at the error and its hints alone.
Outcome readOptions(const Arguments& arguments) {
  Outcome outcome;
  if (MaybeError error = parseCommandLine(arguments, linkedGeoFunctions, outcome.commandLine)) {
    outcome.error = error->message;
    outcome.hints = error->hints;
  }
  return outcome;
}

// Numbers as they stand before decoding, so that out-of-range values such as order 5 or direction
// -1 can be passed to decodeSettings.
SettingNumbers makeNumbers(int32_t order, int32_t direction, int32_t noRescale, int32_t inputLayout,
                           int32_t transform, uint32_t windowSize) {
  return SettingNumbers{order, direction, noRescale, inputLayout, transform, windowSize};
}

// Builds the expected settings directly, without decodeSettings, so an error in the decoding
// cannot creep into both sides of a comparison. Members not listed in the braces keep their
// defaults, strictInput among them, and the values must follow the order in which RunSettings
// declares its members.
RunSettings makeSettings(int32_t order, int32_t direction, int32_t noRescale, int32_t inputLayout, int32_t transform,
                         uint32_t windowSize) {
  return RunSettings{Order{order},         Direction{direction}, noRescale != 0,
                     InputLayout{inputLayout}, Transform{transform}, windowSize};
}

// Order 2, direction 0, with rescaling, layout 0, transform 0 and window 0. Many rows below expect
// exactly this, either because their options do not touch the settings or because a number falls
// back to it.
const RunSettings builtIn = makeSettings(2, 0, 0, 0, 0, 0);

// Takes the settings by value, so a row can add the flag to the result of makeSettings without
// changing anything shared.
RunSettings withStrictInput(RunSettings settings) {
  settings.strictInput = true;
  return settings;
}

// Settings are compared as text, so a failing test prints every listed field of both sides.
// builtIn gives "order 2, direction 0, noRescale 0, layout 0, transform 0, window 0". A field
// missing from this string can differ unnoticed: rasterNoData is one, and NoDataOfARaster
// therefore reads it directly. A new setting has to be added here before the tables can check it.
std::string describe(const RunSettings& s) {
  return "order " + std::to_string(s.order.number) + ", direction " + std::to_string(s.direction.number) +
         ", noRescale " + std::to_string(s.noRescale) + ", layout " + std::to_string(s.inputLayout.number) +
         ", transform " + std::to_string(s.transform.number) + ", window " + std::to_string(s.windowSize) +
         (s.strictInput ? ", strict input" : "");
}

// The brackets keep empty arguments and blanks visible in a failure message: the arguments
// "--order" and " 2" become [--order][ 2], and a single empty argument becomes [].
std::string joined(const Arguments& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

// Looks at a CommandLine that no parser has touched, so it pins the member defaults themselves.
// The tables below rely on them wherever a row leaves an option out.
TEST(CommandLine, BuiltInSettingsAreTheDefaults) {
  const CommandLine commandLine;
  EXPECT_EQ(describe(commandLine.options.settings), describe(builtIn));
  EXPECT_TRUE(commandLine.paths.empty());
  EXPECT_EQ(commandLine.options.threadCount, 0u);
  EXPECT_FALSE(commandLine.showHelp);
  EXPECT_FALSE(commandLine.showVersion);
}

// A row can stop after settings, since the remaining members have defaults. Values are positional,
// so a row that sets showHelp must also give threadCount, as the help row does with 0.
struct AcceptedCase {
  const char* name;
  Arguments arguments;
  Arguments paths;
  RunSettings settings;  // decoded
  unsigned threadCount = 0;
  bool showHelp = false;
  bool showVersion = false;
};

TEST(CommandLine, AcceptedArguments) {
  const Arguments three = {"in.txt", "out_", "link.txt"};
  // Several rows differ from a rejected one by a detail. A transform of -0 is accepted as 0
  // although an order of -0 is refused, and a lone dash is a path although -x is an unknown
  // option. A negative order stands for two settings: -04 decodes to order 4 with noRescale 1. The
  // window 4294967295 is the largest that 32 bits hold. The threads rows expect builtIn, because
  // the thread count is stored beside the settings and not in them.
  const AcceptedCase cases[] = {
      {"no arguments", {}, {}, builtIn},
      {"paths only", three, three, builtIn},
      {"more paths than needed are all kept", {"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}, builtIn},
      {"order as separate value", {"--order", "4", "in.txt", "out_", "link.txt"}, three, makeSettings(4, 0, 0, 0, 0, 0)},
      {"order with equals sign", {"--order=4", "in.txt", "out_", "link.txt"}, three, makeSettings(4, 0, 0, 0, 0, 0)},
      {"option among the paths", {"in.txt", "--order=1", "out_", "--layout", "2", "link.txt"}, three,
       makeSettings(1, 0, 0, 2, 0, 0)},
      {"option after the paths", {"in.txt", "out_", "link.txt", "--transform", "3"}, three,
       makeSettings(2, 0, 0, 0, 3, 0)},
      {"options alone give no path", {"--order", "3", "--window=40"}, {}, makeSettings(3, 0, 0, 0, 0, 40)},
      {"leading zeros", {"--order", "0003", "--direction=02", "--window", "0040"}, {}, makeSettings(3, 2, 0, 0, 0, 40)},
      {"plus sign", {"--order=+4", "--direction", "+2", "--transform", "+01"}, {}, makeSettings(4, 2, 0, 0, 1, 0)},
      {"zero with leading zeros", {"--window", "000", "--transform=-0"}, {}, builtIn},
      {"order -1 switches rescaling off", {"--order", "-1"}, {}, makeSettings(1, 0, 1, 0, 0, 0)},
      {"order -2 switches rescaling off", {"--order=-2"}, {}, makeSettings(2, 0, 1, 0, 0, 0)},
      {"order -3 switches rescaling off", {"--order", "-3"}, {}, makeSettings(3, 0, 1, 0, 0, 0)},
      {"order -4 switches rescaling off", {"--order=-04"}, {}, makeSettings(4, 0, 1, 0, 0, 0)},
      {"no-rescale flag", {"--no-rescale", "x"}, {"x"}, makeSettings(2, 0, 1, 0, 0, 0)},
      {"strict input checks", {"x", "--strict-input", "--order=1"}, {"x"},
       withStrictInput(makeSettings(1, 0, 0, 0, 0, 0))},
      {"every field", {"--order=3", "--direction=3", "--no-rescale", "--layout=1", "--transform=2", "--window=300"}, {},
       makeSettings(3, 3, 1, 1, 2, 300)},
      {"largest window", {"--window", "4294967295"}, {}, makeSettings(2, 0, 0, 0, 0, 4294967295u)},
      {"later option wins", {"--order=1", "--order", "3"}, {}, makeSettings(3, 0, 0, 0, 0, 0)},
      {"threads", {"--threads", "8"}, {}, builtIn, 8},
      {"threads zero", {"--threads=0"}, {}, builtIn, 0},
      {"double dash ends the options", {"--", "--order", "4", "-x"}, {"--order", "4", "-x"}, builtIn},
      {"double dash among the paths", {"in.txt", "--layout=2", "--", "--help", "out_"}, {"in.txt", "--help", "out_"},
       makeSettings(2, 0, 0, 2, 0, 0)},
      {"second double dash is a path", {"--", "--"}, {"--"}, builtIn},
      {"single dash is a path", {"-", "out_", "link.txt"}, {"-", "out_", "link.txt"}, builtIn},
      {"empty argument is a path", {"", "--order=1"}, {""}, makeSettings(1, 0, 0, 0, 0, 0)},
      {"help", {"--help"}, {}, builtIn, 0, true, false},
      {"version among paths", {"in.txt", "--version"}, {"in.txt"}, builtIn, 0, false, true},
      {"order 4 with weak direction", {"--order", "4", "--direction", "0"}, {}, makeSettings(4, 0, 0, 0, 0, 0)},
      {"order 4 with strict direction", {"--direction=2", "--order=4"}, {}, makeSettings(4, 2, 0, 0, 0, 0)},
      {"direction 1 with order 3", {"--order", "3", "--direction", "1"}, {}, makeSettings(3, 1, 0, 0, 0, 0)},
      {"direction 3 with order 1", {"--order", "1", "--direction", "3"}, {}, makeSettings(1, 3, 0, 0, 0, 0)},
  };
  for (const AcceptedCase& c : cases) {
    // The trace puts the row's name and arguments into each failure message. As the checks are
    // EXPECT and not ASSERT, one failing row does not keep the later ones from running.
    SCOPED_TRACE(std::string(c.name) + ": " + joined(c.arguments));
    const Outcome outcome = readOptions(c.arguments);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.commandLine.paths, c.paths);
    // Compares the decoded settings, so a row covers both the reading of the option text and the
    // meaning given to the number.
    EXPECT_EQ(describe(outcome.commandLine.options.settings), describe(c.settings));
    EXPECT_EQ(outcome.commandLine.options.threadCount, c.threadCount);
    EXPECT_EQ(outcome.commandLine.showHelp, c.showHelp);
    EXPECT_EQ(outcome.commandLine.showVersion, c.showVersion);
  }
}

// Also used by QuietAndReport for its own rejected rows. The message is compared whole, so a
// change of wording in the parser shows up here.
struct RejectedCase {
  const char* name;
  Arguments arguments;
  const char* message;
};

TEST(CommandLine, RejectedArguments) {
  // Messages repeat the value as typed and not as parsed: +005 stays +005, and an empty value
  // leaves the message ending in a blank. Errors in single options are reported in reading order,
  // as the two "first error wins" rows show. Rules between options hold whichever comes first:
  // direction 3 is refused with order 4 even when it precedes the order, and --raster is refused
  // with --grid-columns in front of it. The window 4294967296 is one more than the largest
  // accepted value.
  const RejectedCase cases[] = {
      {"unknown long option", {"in.txt", "--bogus", "out_"}, "Unknown option: --bogus"},
      {"unknown short option", {"-x"}, "Unknown option: -x"},
      {"negative number where a path stands", {"-1", "out_", "link.txt"}, "Unknown option: -1"},
      {"options are case sensitive", {"--Order", "4"}, "Unknown option: --Order"},
      {"unknown option with value", {"--colour=red"}, "Unknown option: --colour=red"},
      {"flag given a value", {"--no-rescale=1"}, "Unknown option: --no-rescale=1"},
      {"strict input flag given a value", {"--strict-input=1"}, "Unknown option: --strict-input=1"},
      {"missing order value", {"in.txt", "--order"}, "Missing value for option --order"},
      {"missing direction value", {"--direction"}, "Missing value for option --direction"},
      {"missing layout value", {"--layout"}, "Missing value for option --layout"},
      {"missing transform value", {"--transform"}, "Missing value for option --transform"},
      {"missing window value", {"--window"}, "Missing value for option --window"},
      {"missing threads value", {"--threads"}, "Missing value for option --threads"},
      {"empty value after equals sign", {"--order="}, "Invalid value for option --order: "},
      {"order 0", {"--order", "0"}, "Invalid value for option --order: 0"},
      {"order 0 with leading zeros", {"--order=000"}, "Invalid value for option --order: 000"},
      {"order minus 0", {"--order", "-0"}, "Invalid value for option --order: -0"},
      {"order 5", {"--order", "5"}, "Invalid value for option --order: 5"},
      {"order -5", {"--order=-5"}, "Invalid value for option --order: -5"},
      {"order 5 as typed", {"--order", "+005"}, "Invalid value for option --order: +005"},
      {"order not a number", {"--order", "two"}, "Invalid value for option --order: two"},
      {"order with trailing text", {"--order=4x"}, "Invalid value for option --order: 4x"},
      {"order with decimal point", {"--order", "2.0"}, "Invalid value for option --order: 2.0"},
      {"order with leading space", {"--order", " 2"}, "Invalid value for option --order:  2"},
      {"order with two signs", {"--order", "+-2"}, "Invalid value for option --order: +-2"},
      {"order with sign only", {"--order=+"}, "Invalid value for option --order: +"},
      {"order beyond 64 bits", {"--order", "99999999999999999999"},
       "Invalid value for option --order: 99999999999999999999"},
      {"direction 4", {"--direction", "4"}, "Invalid value for option --direction: 4"},
      {"direction -1", {"--direction=-1"}, "Invalid value for option --direction: -1"},
      {"layout 3", {"--layout", "3"}, "Invalid value for option --layout: 3"},
      {"layout -1", {"--layout", "-1"}, "Invalid value for option --layout: -1"},
      {"transform 4", {"--transform=4"}, "Invalid value for option --transform: 4"},
      {"window -1", {"--window", "-1"}, "Invalid value for option --window: -1"},
      {"window beyond 32 bits", {"--window=4294967296"}, "Invalid value for option --window: 4294967296"},
      {"threads -1", {"--threads", "-1"}, "Invalid value for option --threads: -1"},
      {"threads not a number", {"--threads", "many"}, "Invalid value for option --threads: many"},
      {"first error wins: unknown before invalid", {"--bogus", "--order", "0"}, "Unknown option: --bogus"},
      {"first error wins: invalid before unknown", {"--order", "0", "--bogus"}, "Invalid value for option --order: 0"},
      {"direction 1 with order 4", {"--order", "4", "--direction", "1"}, "Invalid value for option --direction: 1"},
      {"direction 3 with order 4", {"--direction=3", "--order=4"}, "Invalid value for option --direction: 3"},
      {"direction as typed with order 4", {"--direction", "+003", "--order", "4"},
       "Invalid value for option --direction: +003"},
      {"direction 1 with order -4", {"--order=-4", "--direction=01"}, "Invalid value for option --direction: 01"},
      {"raster flag given a value", {"--raster=1"}, "Unknown option: --raster=1"},
      {"raster with like", {"--raster", "--like", "t.tif"}, "Option --like cannot be combined with --raster"},
      {"raster with grid columns", {"--grid-columns", "3", "--raster"},
       "Option --grid-columns cannot be combined with --raster"},
      {"raster with cell size", {"--raster", "--cell-size", "1", "--origin", "0,0"},
       "Option --cell-size cannot be combined with --raster"},
      {"raster with origin", {"--raster", "--origin", "0,0"}, "Option --origin cannot be combined with --raster"},
      {"raster with crs", {"--raster", "--crs", "EPSG:4326"}, "Option --crs cannot be combined with --raster"},
      {"raster with a layout", {"--raster", "--layout", "1"}, "Option --layout cannot be combined with --raster"},
  };
  for (const RejectedCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + joined(c.arguments));
    // Only the message is compared; the hints that come with some of these errors are covered by
    // the next test.
    EXPECT_EQ(readOptions(c.arguments).error, c.message);
  }
}

// The lines after an error that say what would have been taken: the option nearest a mistyped
// name, the values an option takes.
TEST(CommandLine, HintsAfterRejectedArguments) {
  // Has no name member, so the trace identifies a row by its arguments alone.
  struct HintCase {
    Arguments arguments;
    const char* message;
    // An empty list is an expectation too: the error must then come without any hint.
    Arguments hints;
  };
  // The misspelt names are close to a real option: --directon lacks a letter, --stirct-input has
  // two swapped and --no-data has an extra hyphen, whose hint also drops the value that was typed.
  // --frobnicate resembles nothing and gets no hint. A flag given a value is reported as unknown,
  // yet its hint says what is wrong. With order 4 the direction hint narrows from four values to 0
  // or 2. The number 1e39 is well formed but exceeds the largest float, about 3.4e38.
  const HintCase cases[] = {
      {{"--directon", "2"}, "Unknown option: --directon", {"did you mean --direction?"}},
      {{"--direction=2", "--ordr", "1"}, "Unknown option: --ordr", {"did you mean --order?"}},
      {{"--stirct-input"}, "Unknown option: --stirct-input", {"did you mean --strict-input?"}},
      {{"--no-data=-9999"}, "Unknown option: --no-data=-9999", {"did you mean --nodata?"}},
      {{"--frobnicate"}, "Unknown option: --frobnicate", {}},
      {{"-x"}, "Unknown option: -x", {}},
      {{"--quiet=yes"}, "Unknown option: --quiet=yes", {"--quiet takes no value"}},
      {{"--direction", "5"}, "Invalid value for option --direction: 5", {"--direction takes 0, 1, 2 or 3"}},
      {{"--layout=3"}, "Invalid value for option --layout: 3", {"--layout takes 0, 1 or 2"}},
      {{"--order", "0"}, "Invalid value for option --order: 0", {"--order takes 1, 2, 3 or 4, or -1 to -4 without rescaling"}},
      {{"--window", "-1"}, "Invalid value for option --window: -1", {"--window takes a whole number from 0 to 4294967295"}},
      {{"--engine", "fast"}, "Invalid value for option --engine: fast", {"--engine takes auto, windows or sort"}},
      {{"--threads"}, "Missing value for option --threads", {"--threads takes a whole number from 0 to 4096"}},
      {{"--order", "4", "--direction", "3"}, "Invalid value for option --direction: 3",
       {"with --order 4, --direction takes 0 or 2"}},
      {{"--raster", "--nodata", "NA"}, "Invalid value for option --nodata: NA",
       {"--nodata takes a number single precision holds, such as -9999"}},
      {{"--raster", "--nodata", "1e39"}, "Invalid value for option --nodata: 1e39",
       {"--nodata takes a number single precision holds, such as -9999"}},
      {{"--nodata", "-9999"}, "Option --nodata needs --raster", {}},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const Outcome outcome = readOptions(c.arguments);
    EXPECT_EQ(outcome.error, c.message);
    // Compares the whole list, so a missing, additional or reordered hint fails as well as a
    // reworded one.
    EXPECT_EQ(outcome.hints, c.hints);
  }
}

TEST(CommandLine, NoDataOfARaster) {
  // The value is the lowest finite float, so it tests the very edge of the accepted range. It also
  // stands before --raster, which shows that the need for --raster does not depend on the order of
  // the two options.
  const Outcome outcome = readOptions({"--nodata=-3.4028235e38", "--raster", "stack.tif", "out_"});
  // Stops the test on an error, since the no-data value of a refused command line would say
  // nothing.
  ASSERT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.commandLine.options.settings.rasterNoData, std::optional<float>(-3.4028235e38f));
  // Without the option the value must be absent and not 0, because 0 could itself be given as a
  // no-data value.
  EXPECT_EQ(readOptions({"--raster", "stack.tif", "out_"}).commandLine.options.settings.rasterNoData, std::nullopt);
}

struct RunOptionCase {
  const char* name;
  Arguments arguments;
  bool quiet;
  // Empty where no report is asked for.
  std::string reportFile;
  Arguments paths;
};

TEST(CommandLine, QuietAndReport) {
  // The separate form of --report takes the next argument as its file, so run.json must not appear
  // among the paths. After the double dash both names lose their meaning: quiet stays false, the
  // report file stays empty and the two arguments are kept as paths.
  const RunOptionCase cases[] = {
      {"neither", {"in.txt", "out_", "link.txt"}, false, "", {"in.txt", "out_", "link.txt"}},
      {"quiet", {"--quiet", "in.txt"}, true, "", {"in.txt"}},
      {"report as separate value", {"in.txt", "--report", "run.json"}, false, "run.json", {"in.txt"}},
      {"report with equals sign", {"--report=out/run.json", "--quiet"}, true, "out/run.json", {}},
      {"later report wins", {"--report", "a.json", "--report=b.json"}, false, "b.json", {}},
      {"after the double dash both are paths", {"--", "--quiet", "--report"}, false, "", {"--quiet", "--report"}},
  };
  for (const RunOptionCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + joined(c.arguments));
    const Outcome outcome = readOptions(c.arguments);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.commandLine.options.quiet, c.quiet);
    EXPECT_EQ(outcome.commandLine.options.reportFile, c.reportFile);
    EXPECT_EQ(outcome.commandLine.paths, c.paths);
    // Neither option may disturb the ranking settings.
    EXPECT_EQ(describe(outcome.commandLine.options.settings), describe(builtIn));
  }
  // An empty report value has to be an error: accepted, it would leave the same empty reportFile
  // as a command line without the option.
  const RejectedCase rejected[] = {
      {"missing report value", {"in.txt", "--report"}, "Missing value for option --report"},
      {"empty report value", {"--report="}, "Invalid value for option --report: "},
      {"quiet given a value", {"--quiet=1"}, "Unknown option: --quiet=1"},
  };
  for (const RejectedCase& c : rejected) {
    SCOPED_TRACE(std::string(c.name) + ": " + joined(c.arguments));
    EXPECT_EQ(readOptions(c.arguments).error, c.message);
  }
}

struct NormaliseCase {
  const char* name;
  SettingNumbers before;
  RunSettings after;
};

// Calls decodeSettings directly, because the command line refuses most of these numbers before
// they would get this far. Here a number out of range gives no error and falls back to the
// built-in value.
TEST(CommandLine, DecodeSettingsNormalises) {
  // The smallest int32_t has no positive counterpart, so a decoder that simply negated it would
  // overflow. The expected result is the same as for -5: order 2 without rescaling.
  constexpr int32_t smallest = std::numeric_limits<int32_t>::min();
  constexpr int32_t largest = std::numeric_limits<int32_t>::max();
  // The sign of the order is handled before its range: -5 first sets noRescale and then falls back
  // to order 2, while 5 falls back with rescaling still on. Each number is decoded by itself, so
  // order 4 with direction 3 stays as it is here although parseCommandLine refuses the pair. A
  // noRescale already set is kept when the order is positive.
  const NormaliseCase cases[] = {
      {"built-in values stay", SettingNumbers{}, builtIn},
      {"order 1..4 and direction 0..3 stay", makeNumbers(4, 3, 0, 1, 3, 7), makeSettings(4, 3, 0, 1, 3, 7)},
      {"order -1", makeNumbers(-1, 0, 0, 0, 0, 0), makeSettings(1, 0, 1, 0, 0, 0)},
      {"order -2", makeNumbers(-2, 0, 0, 0, 0, 0), makeSettings(2, 0, 1, 0, 0, 0)},
      {"order -3", makeNumbers(-3, 0, 0, 0, 0, 0), makeSettings(3, 0, 1, 0, 0, 0)},
      {"order -4", makeNumbers(-4, 0, 0, 0, 0, 0), makeSettings(4, 0, 1, 0, 0, 0)},
      {"order -5 switches rescaling off, then falls back to 2", makeNumbers(-5, 0, 0, 0, 0, 0),
       makeSettings(2, 0, 1, 0, 0, 0)},
      {"smallest order", makeNumbers(smallest, 0, 0, 0, 0, 0), makeSettings(2, 0, 1, 0, 0, 0)},
      {"order 0", makeNumbers(0, 0, 0, 0, 0, 0), builtIn},
      {"order 5", makeNumbers(5, 0, 0, 0, 0, 0), builtIn},
      {"largest order", makeNumbers(largest, 0, 0, 0, 0, 0), builtIn},
      {"direction -1", makeNumbers(2, -1, 0, 0, 0, 0), builtIn},
      {"direction 4", makeNumbers(2, 4, 0, 0, 0, 0), builtIn},
      {"smallest direction", makeNumbers(2, smallest, 0, 0, 0, 0), builtIn},
      {"noRescale already set stays", makeNumbers(3, 1, 1, 2, 0, 0), makeSettings(3, 1, 1, 2, 0, 0)},
  };
  for (const NormaliseCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(decodeSettings(c.before)), describe(c.after));
  }
}

}  // namespace
}  // namespace velmor
