// The list line of a test.
#include <gtest/gtest.h>

#include "core/state.h"
#include "records/testdb_list.h"

namespace {

using records::TestRecord;

// Checks the one-line text that FormatTestListFields builds from a test record. Sample gives a
// full record, the table changes one detail of it per case, and the last test overfills the line.
// The text also depends on the global language and speed unit, so these are set before formatting
// wherever they affect the result.
TestRecord Sample()
{
    TestRecord t;
    t.I = 17;
    t.Hull.SetUtf8("H");
    t.Mot.SetUtf8("M");
    t.Prop.SetUtf8("P");
    t.User.SetUtf8("U");
    t.Mail = true;
    t.Zp = 1;
    t.PL = 350;
    t.KMH = 45.5f;
    t.RPM = 4700;
    // Day, month and year are two-character texts padded with a blank; the line shows " 5" as 05
    // and "08" as 2008.
    t.Day.Assign(" 5");
    t.Mon.Assign(" 6");
    t.Year.Assign("08");
    return t;
}

class TestDbList : public ::testing::Test {};

TEST_F(TestDbList, TheLinesOfTheTable)
{
    // Language 1 gives Russian units and 2 English ones; speed unit 1 is km/h, 2 mph and 3 knots.
    // Speed keeps one decimal unless it is whole: 30 km/h / 1.852 = 16.199 shows as 16.2, while 40
    // shows without a decimal.
    struct Case {
        const char* what;
        int language;
        int speedUnit;
        void (*change)(TestRecord&);
        const char* line;
    };
    const Case cases[] = {
        {"the example", 1, 1, [](TestRecord&) {},
         "17 H, M, P, 350кг, 45.5км/ч, 4700об/мин, U (email), 05-06-2008"},
        {"English pounds", 2, 1, [](TestRecord&) {}, "17 H, M, P, 771lb, 45.5KmPH, 4700rpm, U (email), 05-06-2008"},
        {"knots", 2, 3, [](TestRecord& t) { t.KMH = 30; }, "17 H, M, P, 771lb, 16.2Knots, 4700rpm, U (email), 05-06-2008"},
        {"whole km/h", 1, 1, [](TestRecord& t) { t.KMH = 40; },
         "17 H, M, P, 350кг, 40км/ч, 4700об/мин, U (email), 05-06-2008"},
        {"mph", 2, 2, [](TestRecord& t) { t.KMH = 50; }, "17 H, M, P, 771lb, 31.1MPH, 4700rpm, U (email), 05-06-2008"},
        // 15.55 MPH stored in km/h (25.0199509): the single-precision product
        // is 15.5500002 and shows 15.6; a double product would give 15.5.
        {"mph in single precision", 2, 2, [](TestRecord& t) { t.KMH = 25.0199509f; },
         "17 H, M, P, 771lb, 15.6MPH, 4700rpm, U (email), 05-06-2008"},
        {"rpm cut", 1, 1, [](TestRecord& t) { t.RPM = 4699.9f; },
         "17 H, M, P, 350кг, 45.5км/ч, 4699об/мин, U (email), 05-06-2008"},
        {"no index", 1, 1, [](TestRecord& t) { t.I = 0; },
         " H, M, P, 350кг, 45.5км/ч, 4700об/мин, U (email), 05-06-2008"},
        {"no speed, no rpm", 1, 1, [](TestRecord& t) { t.KMH = 0; t.RPM = 0; }, "17 H, M, P, 350кг, U (email), 05-06-2008"},
        {"two motors, no mail", 1, 1, [](TestRecord& t) { t.Zp = 2; t.Mail = false; },
         "17 H, 2 x M, P, 350кг, 45.5км/ч, 4700об/мин, U, 05-06-2008"},
        {"three motors", 1, 1, [](TestRecord& t) { t.Zp = 3; }, "17 H, 3 x M, P, 350кг, 45.5км/ч, 4700об/мин, U (email), 05-06-2008"},
        {"date fields", 1, 1, [](TestRecord& t) { t.Day.Assign(" 7"); t.Year.Assign("9 "); },
         "17 H, M, P, 350кг, 45.5км/ч, 4700об/мин, U (email), 07-06-2009"},
        {"payload halves away from zero", 1, 1, [](TestRecord& t) { t.PL = 350.5f; },
         "17 H, M, P, 351кг, 45.5км/ч, 4700об/мин, U (email), 05-06-2008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::Language = c.language;
        core::SpeedUnits = static_cast<std::int8_t>(c.speedUnit);
        // A fresh record for each case, so that one row's change cannot reach the next.
        TestRecord t = Sample();
        c.change(t);
        EXPECT_EQ(records::FormatTestListFields(t), c.line);
    }
}

TEST_F(TestDbList, ALongLineIsCutAt256Characters)
{
    core::Language = 2;  // an all-ASCII line: characters are bytes
    TestRecord t = Sample();
    // Four names of 64 characters make 256 by themselves, so the key, separators and figures push
    // the line past the limit. About 227 characters precede the user name, so the cut falls inside
    // it and the date is lost.
    const std::string name(64, 'x');
    t.Hull.SetUtf8(name);
    t.Mot.SetUtf8(name);
    t.Prop.SetUtf8(name);
    t.User.SetUtf8(name);
    const std::string line = records::FormatTestListFields(t);
    EXPECT_EQ(line.size(), 256u);
    EXPECT_EQ(line.substr(0, 4), "17 x");
}

}  // namespace
