// The Measurement data dialog's rpm and speed keep the value they were
// shown for only while their texts are exactly what the dialog put there:
// a speed typed, an OK that stops, and the speed typed again to its
// rounding is what the user typed the second time, in every speed unit.
// The OK that stops for want of a project prop says so.
#include "records/testdb_fixture.h"

#include <string>

#include "core/speed_units.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "seatrials/measurement_dialog.h"
#include "seatrials/state.h"
#include "support/sample_records.h"

namespace {

using seatrials::MeasuredEntry;

class MeasurementLeftAsShown : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::SetLanguage(2);
        records::ProjectProps = {testsupport::MakeProp(4, "Project prop")};
        records::PropCount = 1;
        records::SelectedProp = 0;   // none selected
        MeasuredEntry = {};
        MeasuredEntry.User.SetUtf8("Tester");
    }
    void Run(const platform::DialogScript& script)
    {
        auto run = platform::PushDialogScript(seatrials::kMeasurementDialogEn, script);
        seatrials::EditTestData();
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty()) << (run->errors.empty() ? "" : run->errors.front());
    }
};

TEST_F(MeasurementLeftAsShown, ASpeedTypedAgainToItsRoundingIsWhatWasTyped)
{
    const char* const kNoProp =
        "No project prop is selected: choose one with Prop > Select, or type the prop name.";
    struct Case {
        int unit;            // 1 km/h, 3 knots
        const char* first;   // typed before the OK that stops
        const char* again;   // typed after it
        float typed;         // its number
        const char* shown;   // the next opening
    } const cases[] = {
        {1, "45.67", "45.7", 45.7f, "45.7"},
        {3, "24.66", "24.7", 24.7f, "24.7"},
        {1, "45.67", "45,67", 45.67f, "45.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.again + " in unit " + std::to_string(c.unit));
        SetUp();
        core::SpeedUnits = static_cast<std::int8_t>(c.unit);
        boxes_.clear();
        platform::DialogScript s;
        s.Set(1548, c.first)
            .Click(1)
            .Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); })
            .Set(1548, c.again)
            .Click(1455)
            .Set(1002, "Typed prop")
            .Click(1);
        Run(s);
        ASSERT_TRUE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, kNoProp);
        EXPECT_EQ(boxes_[0].caption, "Error");
        // As the dialog reads a typed speed: the number in the unit, to km/h.
        const float kmh = static_cast<float>(c.typed / static_cast<double>(core::CurrentSpeedUnit().factor));
        EXPECT_EQ(MeasuredEntry.KMH, kmh);

        // Opened again, the speed shows rounded and is kept as it is.
        platform::DialogScript again;
        again.Step([&c](platform::Dialog& d) { EXPECT_EQ(d.Text(1548), c.shown); }).Click(1455).Click(1);
        Run(again);
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(MeasuredEntry.KMH, kmh);
        TearDown();
    }
}

// An rpm or a speed of a fraction (a test record's, a speed typed in
// another unit) left as shown is kept, the rounding it shows is not read.
TEST_F(MeasurementLeftAsShown, ValuesOfFractionsLeftAsShownAreKept)
{
    MeasuredEntry.KMH = 45.67f;
    MeasuredEntry.RPM = 5200.4f;
    records::SelectedProp = 1;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Text(1548), "45.7");
         EXPECT_EQ(d.Text(1022), "5200");
     })
        .Click(1);
    Run(s);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(MeasuredEntry.KMH, 45.67f);
    EXPECT_EQ(MeasuredEntry.RPM, 5200.4f);
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
