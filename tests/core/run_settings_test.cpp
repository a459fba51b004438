// What each decoded setting tells the phases.
#include "core/run_settings.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// Layout 1 is the odd one out: it alone has no header line and comes with a group file. The
// separator differs in all three.
TEST(RunSettings, InputLayouts) {
  struct Case {
    int32_t number;
    char separator;
    bool hasHeader;
    bool hasGroupFile;
  };
  for (const Case& c : {Case{0, '\t', true, false}, Case{1, ',', false, true}, Case{2, ' ', true, false}}) {
    SCOPED_TRACE(c.number);
    const InputLayout layout{c.number};
    EXPECT_EQ(layout.separator(), c.separator);
    EXPECT_EQ(layout.hasHeader(), c.hasHeader);
    EXPECT_EQ(layout.hasGroupFile(), c.hasGroupFile);
  }
}

// The strict counterpart keeps which values are better and changes only the strictness: 0 becomes
// 2 and 1 becomes 3. A direction that is strict already gives itself, so asking twice does no
// harm.
TEST(RunSettings, Directions) {
  struct Case {
    int32_t number;
    bool largerIsBetter;
    bool isStrict;
    int32_t strictCounterpart;
  };
  for (const Case& c : {Case{0, true, false, 2}, Case{1, false, false, 3}, Case{2, true, true, 2},
                        Case{3, false, true, 3}}) {
    SCOPED_TRACE(c.number);
    const Direction direction{c.number};
    EXPECT_EQ(direction.largerIsBetter(), c.largerIsBetter);
    EXPECT_EQ(direction.isStrict(), c.isStrict);
    EXPECT_EQ(direction.strictCounterpart().number, c.strictCounterpart);
  }
}

TEST(RunSettings, TransformsAndOrders) {
  struct Case {
    int32_t number;
    bool negates;
    bool addsNoise;
  };
  // The two effects are independent, and the four numbers cover their combinations: 1 negates, 2
  // adds noise, 3 does both and 0 neither.
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(Transform{c.number}.negates(), c.negates);
    EXPECT_EQ(Transform{c.number}.addsNoise(), c.addsNoise);
  }
  for (const int32_t order : {1, 2, 3, 4}) EXPECT_EQ(Order{order}.isWeighted(), order == 4) << order;
}

// The console's and the legend's names of the orders, and the legend's words for the directions.
TEST(RunSettings, Names) {
  struct Case {
    int32_t order;
    const char* consoleName;
    const char* legendName;
  };
  // Order 3 is the only one with two different names, so it is the case that notices when the
  // console's and the legend's names are mixed up.
  for (const Case& c : {Case{1, "FSD", "FSD"}, Case{2, "SSD", "SSD"}, Case{3, "SSD integrals", "SSD on integrals"},
                        Case{4, "TSD", "TSD"}}) {
    SCOPED_TRACE(c.order);
    // The names are C strings: EXPECT_STREQ compares their characters, where EXPECT_EQ would
    // compare the pointers.
    EXPECT_STREQ(Order{c.order}.consoleName(), c.consoleName);
    EXPECT_STREQ(Order{c.order}.legendName(), c.legendName);
  }
  // One direction for each word. Together with the table of the directions above, the words must
  // follow largerIsBetter (0 and 3) and isStrict (1 and 2).
  EXPECT_STREQ(Direction{0}.betterValuesName(), "larger");
  EXPECT_STREQ(Direction{3}.betterValuesName(), "smaller");
  EXPECT_STREQ(Direction{1}.dominanceName(), "weak");
  EXPECT_STREQ(Direction{2}.dominanceName(), "strict");
}

}  // namespace
}  // namespace velmor
