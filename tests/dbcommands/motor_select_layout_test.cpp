// Motor > Select on the demo motors: choosing a motor, even the project's
// own, gives the drive layout that motor's defaults (every hinge at the
// origin, the short leg S, the project leg the motor's block), and the demo
// motors' leg blocks hold what such motors have.
#include <filesystem>
#include <string>

#include "db_fixture.h"
#include "dbcommands/record_commands.h"
#include "platform/dialog_script.h"
#include "records/demo_data.h"
#include "solvers/drive_layout.h"
#include "solvers/state.h"

namespace {

using platform::DialogScript;
using platform::MsgAnswer;

std::string DemoFolder()
{
    return (std::filesystem::path(BOAT_TEST_DATA_DIR).parent_path().parent_path() / "demo").string();
}

class MotorSelectLayout : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        core::ProjectOpen = true;
        std::string error;
        ASSERT_TRUE(records::ReadDemoTables(DemoFolder(), demo, error)) << error;
    }
    const records::MotorRecord& DemoMotor(const std::string& name) const
    {
        for (const records::MotorRecord& m : demo.Motors)
            if (m.Name.Utf8() == name)
                return m;
        ADD_FAILURE() << "no demo motor " << name;
        return demo.Motors.front();
    }
    records::DemoTables demo;
};

// The deep-V's layout (two drives, hinges 163 mm aft, 368 mm out, 654 mm up,
// XL leg) and Motor > Select of its own "Yamaha F150 XB", props kept: the
// defaults of that motor, as the picker's preview sets them.  With the
// record's S leg (490 mm to the prop centre) and plate 190 mm above the prop
// centre, the plate of a hinge at the origin lies 300 mm below it.
TEST_F(MotorSelectLayout, SelectingTheProjectMotorGivesItsDefaultLayout)
{
    const records::MotorRecord motor = DemoMotor("Yamaha F150 XB");
    WriteMotors(demo.Motors);
    records::CurrentMotor = motor;
    core::MotorLoaded = true;
    records::ProjectProps = {demo.Props.at(0), demo.Props.at(1)};
    records::PropCount = 2;
    core::PropLoaded = true;
    solvers::ResizeDriveArrays(2);
    solvers::DriveEntry[0].Hinge().Frame = {-0.163f, -0.368f, 0.654f};
    solvers::DriveEntry[1].Hinge().Frame = {-0.163f, 0.368f, 0.654f};
    solvers::LegSize = 3;
    solvers::ProjectLeg = motor.Leg;
    solvers::SolverState.ShaftAngle = 0;

    boxRecorder_.answers = {MsgAnswer::Yes};   // keep the props
    DialogScript s;
    s.Pick(1174, "Yamaha F150 XB").Click(1);
    const auto run = platform::PushDialogScript(160, s);
    dbcommands::MotorSelect(false);
    ASSERT_TRUE(run->ran);
    EXPECT_EQ(records::CurrentMotor.Key, motor.Key);
    EXPECT_EQ(records::PropCount, 2);

    EXPECT_EQ(solvers::LegSize, 1);
    ASSERT_EQ(solvers::DriveEntry.size(), 2u);
    for (const auto& entry : solvers::DriveEntry) {
        EXPECT_EQ(entry.Hinge().Frame.x, 0.0f);
        EXPECT_EQ(entry.Hinge().Frame.y, 0.0f);
        EXPECT_EQ(entry.Hinge().Frame.z, 0.0f);
    }
    EXPECT_FLOAT_EQ(solvers::ProjectLeg.LegPropZ[0], 0.49f);
    EXPECT_FLOAT_EQ(solvers::ProjectLeg.PlateArea, motor.Leg.PlateArea);
    EXPECT_NEAR(solvers::UpdateDriveGeometry(), -0.300, 0.0005);
}

// Every demo motor is an outboard or stern drive whose three leg sizes lie
// one shaft step (5 in, 127 mm, give or take 10 mm) apart, with the plate
// above the prop centre but below the hinge and a plate of real size.
TEST_F(MotorSelectLayout, DemoLegBlocksHoldWhatSuchMotorsHave)
{
    ASSERT_FALSE(demo.Motors.empty());
    for (const records::MotorRecord& m : demo.Motors) {
        SCOPED_TRACE(m.Name.Utf8());
        const auto& leg = m.Leg;
        EXPECT_EQ(m.Transmission, 3);
        EXPECT_NEAR(leg.LegPropZ[1] - leg.LegPropZ[0], 0.127, 0.010);
        EXPECT_NEAR(leg.LegPropZ[2] - leg.LegPropZ[1], 0.127, 0.010);
        EXPECT_GT(leg.PlateH, 0.0f);
        EXPECT_LT(leg.PlateH, leg.LegPropZ[0]);
        EXPECT_GT(leg.HingePropX, 0.0f);
        EXPECT_GT(leg.PlateArea, 0.0f);
        EXPECT_GT(leg.PlateL, 0.0f);
    }
}

}  // namespace
