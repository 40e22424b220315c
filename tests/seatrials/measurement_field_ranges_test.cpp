// The number fields of the Measurement data dialog at both ends of what they
// take: the largest and the smallest rpm and speed (in each speed unit) are
// taken by OK, shown as typed when the dialog opens again and taken again
// unchanged by an OK with nothing typed; the next value beyond is refused
// and keeps the dialog open with the value as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "platform/dialog_script.h"
#include "records/testdb_fixture.h"
#include "seatrials/measurement_dialog.h"
#include "seatrials/state.h"
#include "support/sample_records.h"

namespace {

using platform::Dialog;
using platform::DialogScript;
using seatrials::MeasuredEntry;

// One field in one speed unit: the texts of its ends and of the value past
// the top, and the box that refuses it (none: the speed is refused as the
// dialog refuses every speed from 500 km/h, by staying open).
struct FieldCase {
    int field;
    int speedUnit;   // 1 km/h, 2 mph, 3 knots
    float* (*value)();
    const char* largest;
    const char* smallest;
    const char* aboveTop;
    const char* refusal;
};

float* Rpm() { return &MeasuredEntry.RPM; }
float* Kmh() { return &MeasuredEntry.KMH; }

const char* const kRpmTooLong = "Max. RPM: a whole number of at most 5 digits";

// A speed of none shows "0", the dialog's way of writing a number with
// nothing after its point.
const FieldCase kCases[] = {
    {1022, 1, Rpm, "99999", "0", "100000", kRpmTooLong},
    {1548, 1, Kmh, "499.9", "0", "500.0", nullptr},
    {1548, 2, Kmh, "310.7", "0", "310.8", nullptr},
    {1548, 3, Kmh, "269.9", "0", "270.0", nullptr},
};

class MeasurementFieldRangesTest : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::SetLanguage(2);
        records::ProjectProps = {testsupport::MakeProp(4, "Project prop")};
        records::PropCount = 1;
        records::SelectedProp = 1;
    }
    void TearDown() override
    {
        core::SpeedUnits = 1;
        TestDbFixture::TearDown();
        core::SetLanguage(1);
    }
    void Run(const DialogScript& script, bool expectOk)
    {
        auto run = platform::PushDialogScript(seatrials::kMeasurementDialogEn, script);
        seatrials::EditTestData();
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty()) << (run->errors.empty() ? "" : run->errors.front());
        EXPECT_EQ(core::OkFlag.load(), expectOk);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes_)
            texts.push_back(b.text);
        return texts;
    }
};

TEST_F(MeasurementFieldRangesTest, EachEndIsTakenShownAndTakenAgainAndTheNextBeyondIsRefused)
{
    for (const FieldCase& c : kCases) {
        for (const bool top : {true, false}) {
            const char* end = top ? c.largest : c.smallest;
            SCOPED_TRACE(std::to_string(c.field) + " " + end + " in unit " + std::to_string(c.speedUnit));
            core::SpeedUnits = static_cast<std::int8_t>(c.speedUnit);
            MeasuredEntry = {};
            MeasuredEntry.User.SetUtf8("Old tester");
            MeasuredEntry.PropName.SetUtf8("Old prop");
            MeasuredEntry.Day.Assign("12");
            MeasuredEntry.Mon.Assign(" 7");
            MeasuredEntry.Year.Assign(" 4");
            boxes_.clear();
            DialogScript typed;
            typed.Set(c.field, end).Click(1);
            Run(typed, true);
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            const float stored = *c.value();

            DialogScript again;
            again.Step([&](Dialog& d) { EXPECT_EQ(d.Text(c.field), end); }).Click(1);
            Run(again, true);
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            EXPECT_EQ(*c.value(), stored);

            if (!top)
                continue;
            DialogScript refused;
            refused.Set(c.field, c.aboveTop).Click(1).Step([&](Dialog& d) {
                EXPECT_TRUE(d.IsRunning());
            }).Click(2);
            Run(refused, false);
            EXPECT_EQ(*c.value(), stored);
            if (c.refusal != nullptr)
                EXPECT_EQ(Texts(), std::vector<std::string>{c.refusal});
            else
                EXPECT_EQ(Texts(), std::vector<std::string>{});
        }
    }
}

}  // namespace
