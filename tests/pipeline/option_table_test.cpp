// The option table: what --help lists, and one route of checks for the command line's text and
// the Python module's numbers.
#include "pipeline/option_table.h"

#include <gtest/gtest.h>

#include <string>

#include "geo/geo_functions.h"

namespace velmor {
namespace {

TEST(OptionTable, HelpListsEveryOptionOnceInTableOrder) {
  const std::string help = optionHelpText();
  size_t previous = 0;
  for (const OptionSpec& option : optionTable()) {
    SCOPED_TRACE(std::string(option.name));
    const std::string heading = "\n  " + std::string(option.name) + (option.valueName.empty() ? "" : " ");
    const size_t position = help.find(heading);
    ASSERT_NE(position, std::string::npos);
    EXPECT_EQ(help.find(heading, position + 1), std::string::npos);
    EXPECT_GT(position, previous);
    previous = position;
    EXPECT_EQ(findOption(option.name), &option);
  }
  EXPECT_EQ(findOption("--bogus"), nullptr);
}

// A number typed on the command line and the same number given by the Python module meet the same
// range and the same message, at either end of the range and just beyond.
TEST(OptionTable, NumbersAndTheirTextAreCheckedAlike) {
  for (const OptionSpec& option : optionTable()) {
    if (option.setNumber == nullptr) continue;
    for (const int64_t value : {option.minimum - 1, option.minimum, int64_t{0}, option.maximum, option.maximum + 1}) {
      SCOPED_TRACE(std::string(option.name) + " " + std::to_string(value));
      OptionDraft fromText;
      OptionDraft fromNumber;
      const MaybeError textError = applyOptionText(fromText, option, std::to_string(value), linkedGeoFunctions);
      const MaybeError numberError = applyOptionNumber(fromNumber, option.name, value);
      EXPECT_EQ(textError ? textError->message : "", numberError ? numberError->message : "");
      const bool inRange = value >= option.minimum && value <= option.maximum && !(option.name == "--order" && value == 0);
      EXPECT_EQ(!textError, inRange);
    }
  }
}

TEST(OptionTable, FinishingDecodesTheLastValues) {
  OptionDraft draft;
  ASSERT_FALSE(applyOptionNumber(draft, "--order", -2));
  ASSERT_FALSE(applyOptionNumber(draft, "--order", 3));  // a later order replaces the rescaling too
  ASSERT_FALSE(applyOptionNumber(draft, "--direction", 1));
  RunOptions options;
  ASSERT_FALSE(finishOptions(draft, options));
  EXPECT_EQ(options.settings.order.number, 3);
  EXPECT_FALSE(options.settings.noRescale);
  EXPECT_EQ(options.rankMap.order.number, 3);
  EXPECT_EQ(options.rankMap.direction.number, 1);

  findOption("--no-rescale")->setSwitch(draft);
  ASSERT_FALSE(applyOptionNumber(draft, "--order", 4));
  const MaybeError error = finishOptions(draft, options);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Invalid value for option --direction: 1");
}

}  // namespace
}  // namespace velmor
