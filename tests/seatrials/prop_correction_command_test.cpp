// Tests > Prop Correction up to the start of the run: the surface-prop
// refusal, the selection it sets, and the correction mode after every way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_fixture.h"
#include "seatrials/prop_correction_command.h"
#include "seatrials/slots.h"
#include "seatrials/state.h"
#include "solvers/state.h"

namespace {

using records::DataSelection;
using records::TestRecord;
using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;
using testsupport::MakeTest;

// The fixture prepares all that the command needs to reach the start of a run: a loaded hull, one
// project prop, and an open tests database with a test of that prop. It also sets modes, a
// selection and a speed grid that the command has to replace, switch off or save.
class CorrectionCommand : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::SetLanguage(2);
        StandardDatabases();
        // A project with a hull that gives the speed range its bounds, as the
        // command asks before its dialogs.
        core::HullLoaded = true;
        records::CurrentHull.ChineLength = 4.2f;
        records::CurrentHull.BottomBeam = 1.6f;
        records::ProjectProps = {MakeProp(1, "Prop 1")};
        records::PropCount = 1;
        records::SelectedProp = 1;
        // The two tests use props 1 and 3, so the sample can hold a test of the project's own prop
        // and one of another prop.
        TestRecord good = MakeTest(1, 1);
        good.Good = true;
        TestRecord other = MakeTest(2, 3);
        other.Good = true;
        WriteTests("Test/test.dat", {good, other});
        UseTestDb();
        records::OpenTestBase();
        // Opening the base reports through OkFlag; without an open base, the cases below would end
        // for the wrong reason.
        ASSERT_TRUE(core::OkFlag);
        // A selection the command must replace.
        DataSelection.SpeedAndRpm = true;
        DataSelection.CurrentHullOnly = true;
        DataSelection.SizeFuzziness = 2;
        // The four values of the speed grid are distinct, so a mix-up between them would show in
        // SavedSpeedGrid.
        solvers::CalcOptions.DriveCount = 2;
        solvers::CalcOptions.SpeedCount = 40;
        solvers::CalcOptions.SpeedMaxKmh = 80;
        solvers::CalcOptions.SpeedMinKmh = 15;
        core::PayloadSeriesMode = true;
    }
};

TEST_F(CorrectionCommand, EveryWayOutButAStartedRunLeavesTheCorrectionModeOff)
{
    enum class Design { Cancel, Accept };
    enum class Slot { Empty, Cancels, Starts };
    struct Case {
        const char* name;
        Design design;
        bool tests;  // a sample can be found
        Slot slot;
        bool modeAfter;
        bool slotCalled;
        const char* box;  // the box shown, empty: none
    };
    // The rows follow the order of the command: feature dialog, sample, then the slot. The first
    // two have a slot that would start a run, so a slot not called proves that the command stopped
    // earlier.
    const Case cases[] = {
        {"feature dialog cancelled", Design::Cancel, true, Slot::Starts, false, false, ""},
        {"no tests", Design::Accept, false, Slot::Starts, false, false, "No test records for this hull/motor/prop"},
        {"no correction routine connected", Design::Accept, true, Slot::Empty, false, false,
         "No prop correction routine is connected"},
        {"fit dialogs cancelled", Design::Accept, true, Slot::Cancels, false, true, ""},
        {"run started", Design::Accept, true, Slot::Starts, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        core::CorrectionMode = false;
        // RunFlag starts on and CorrectionMode off, so the command itself must clear the first and
        // set the second.
        core::RunFlag = true;
        // The dialog has no return value; it tells OK from cancel through OkFlag, and so does this
        // stub.
        records::Slots.Design = [&c] { core::OkFlag = c.design == Design::Accept; };
        // With 5 blades the project's prop shares its structure with no test, which leaves the
        // sample empty. The 3 must be set again for the other cases, since the prop is kept from
        // one case to the next.
        records::ProjectProps[0].Blades = c.tests ? 3 : 5;  // no test has 5 blades
        bool called = false;
        bool modeInSlot = false;
        if (c.slot == Slot::Empty)
            seatrials::Slots.StartPropCorrection = nullptr;
        else
            seatrials::Slots.StartPropCorrection = [&] {
                called = true;
                // The mode is noted during the call because it is off again afterwards when the
                // slot cancels.
                modeInSlot = core::CorrectionMode;
                return c.slot == Slot::Starts;
            };

        seatrials::PropCorrectionCommand(false);

        // CorrectionMode is atomic and cannot be copied, so load() takes its plain value for the
        // comparison.
        EXPECT_EQ(core::CorrectionMode.load(), c.modeAfter);
        EXPECT_EQ(called, c.slotCalled);
        if (called) {
            EXPECT_TRUE(modeInSlot);
        }
        // After a started run the flag is left unchecked; it must be off only where no run goes
        // on.
        if (!c.modeAfter) {
            EXPECT_FALSE(core::RunFlag);
        }
        if (std::string(c.box).empty()) {
            EXPECT_TRUE(boxes_.empty());
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_NE(boxes_[0].text.find(c.box), std::string::npos) << boxes_[0].text;
        }
        // The selection set for the correction stays after every way out.
        EXPECT_TRUE(DataSelection.AnyTest && !DataSelection.SpeedAndRpm);
        // The choices come in pairs that exclude each other, so setting one must also clear the
        // other, which SetUp had switched on for the hull and for speed and rpm.
        EXPECT_TRUE(DataSelection.AnyHull && !DataSelection.CurrentHullOnly);
        EXPECT_TRUE(DataSelection.StructureOnly && !DataSelection.SizeAndStructure);
        EXPECT_EQ(DataSelection.SizeFuzziness, 0);
    }
}

TEST_F(CorrectionCommand, AStartedRunFindsTheSampleTheReferencePropAndTheSavedSpeedGrid)
{
    records::Slots.Design = [] { core::OkFlag = true; };
    seatrials::Slots.StartPropCorrection = [] { return true; };

    seatrials::PropCorrectionCommand(false);

    ASSERT_EQ(records::TestSampleCount, 2);  // props 1 and 3 share the structure
    // The reference prop is the project's selected one, key 1, even though the sample also holds a
    // test of prop 3.
    EXPECT_EQ(records::PropBuffer.Key, 1);
    // SetUp switched the payload series on; the correction has to end it.
    EXPECT_FALSE(core::PayloadSeriesMode);
    // These are the values from SetUp: 2 drives, 40 speeds, 80 and 15 km/h.
    EXPECT_EQ(seatrials::SavedSpeedGrid.DriveCount, 2);
    EXPECT_EQ(seatrials::SavedSpeedGrid.SpeedCount, 40);
    EXPECT_EQ(seatrials::SavedSpeedGrid.SpeedMaxKmh, 80.0f);
    EXPECT_EQ(seatrials::SavedSpeedGrid.SpeedMinKmh, 15.0f);
}

TEST_F(CorrectionCommand, ASurfacePropIsRefusedAndNothingChanges)
{
    records::ProjectProps[0].SurfacePiercing = true;
    bool designShown = false;
    // The stub would accept the dialog, so a command that went past the refusal would be noticed.
    records::Slots.Design = [&] { designShown = true; core::OkFlag = true; };

    seatrials::PropCorrectionCommand(false);

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Disabled for surface propellers");
    EXPECT_EQ(boxes_[0].caption, "Error");
    EXPECT_FALSE(designShown);
    EXPECT_FALSE(core::CorrectionMode);
    // Here SetUp's selection survives, unlike after the other ways out: the refusal comes before
    // the command sets its own.
    EXPECT_TRUE(DataSelection.SpeedAndRpm);
    EXPECT_EQ(DataSelection.SizeFuzziness, 2);
}

}  // namespace
