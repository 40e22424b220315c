// A project made from a sea-trial test: the speed range of the loaded boat,
// the hinges with and without stored hinge data, the project's name, and the
// refusals and the cancel that leave the current project as it was.
#include "records/testdb_fixture.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/state.h"
#include "seatrials/project_from_test.h"
#include "seatrials/state.h"
#include "solvers/environment.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

using platform::MsgAnswer;

// SetUp writes databases that hold all the records Trial refers to, and Make runs the command on a
// test with the question answered OK. OldProject and ExpectOldProject form a pair around a command
// that must change nothing: the first sets a known project, the second checks that it is still
// there.
class ProjectFromTestFixture : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::SetLanguage(2);
        // The slash in this name and the point in the motor's name below are there for the project
        // name, where neither may stay.
        records::HullRecord hull = testsupport::MakeHull(3, "Bay/Rider");
        hull.BottomBeam = 1.8f;
        hull.Beam = 2.0f;
        hull.BeamOverall = 2.1f;
        hull.ChineLength = 5.0f;
        hull.DeadriseMidship = 16;
        hull.DeadriseTransom = 14;
        hull.MeanDeadrise = 15;
        // Hull 1 serves as the old project's hull, and no hull has key 2, which gives the refusal
        // test a key that is missing between two that exist.
        WriteHulls({testsupport::MakeHull(1, "Other hull"), hull});
        records::MotorRecord motor = testsupport::MakeMotor(5, "Drive 2.5");
        motor.MaxPower = 90;
        motor.CurveStartRpm = 1000;
        motor.CurveRpmStep = 400;
        // The power rises by 5 per point: 5 at 1000 rpm for k = 0, up to 80 at 1000 + 15 * 400 =
        // 7000 rpm for k = 15.
        for (int k = 0; k < 16; ++k)
            motor.CurvePower[static_cast<std::size_t>(k)] = 5.0f * static_cast<float>(k + 1);
        WriteMotors({motor});
        WriteProps({testsupport::MakeProp(7, "Test prop", 0.3f, 0.35f)});
    }

    // The runabout test: hull 3, motor 5, prop 7.
    static records::TestRecord Trial()
    {
        // The arguments are the keys of the test, the prop, the hull and the motor, in this order.
        records::TestRecord t = testsupport::MakeTest(57, 7, 3, 5);
        t.Zp = 1;
        t.PL = 300;
        t.KMH = 60;
        t.RPM = 5200;
        t.D = 0.3f;
        t.Xg = 1.9f;
        t.Zg = 0.45f;
        t.ShaftAngle = 3;
        // The leg size counts from one, so size 2 is entry 1 of the motor's LegPropZ.
        t.Shaft = 2;
        t.Ta = 25;
        t.Rh = 70;
        t.mmHg = 750;
        t.Tw = 20;
        t.Sea = true;
        t.User.SetUtf8("Trial tester");
        t.Mail = true;
        t.Good = true;
        return t;
    }

    // The project before the command: a distinct state that a refusal or a
    // cancel must leave alone.
    void OldProject()
    {
        // Each value differs from what Trial would bring, for example hull 1 against 3, five
        // payloads against one and Xg 2.2 against 1.9, so a partial change shows up in
        // ExpectOldProject.
        core::ProjectName = "Old project";
        core::ProjectSaved = true;
        core::UsedTest = 4;
        records::CurrentHull = testsupport::MakeHull(1, "Other hull");
        records::ProjectProps.assign(2, testsupport::MakeProp(1, "Old prop"));
        records::PropCount = 2;
        records::SelectedProp = 2;
        solvers::CalcOptions.DriveCount = 1;
        solvers::CalcOptions.PayloadCount = 5;
        solvers::SolverState.Xg = 2.2f;
    }
    void ExpectOldProject()
    {
        EXPECT_EQ(core::ProjectName, "Old project");
        EXPECT_TRUE(core::ProjectSaved);
        EXPECT_EQ(core::UsedTest, 4);
        EXPECT_EQ(records::CurrentHull.Key, 1);
        EXPECT_EQ(records::PropCount, 2);
        EXPECT_EQ(records::SelectedProp, 2);
        EXPECT_EQ(solvers::CalcOptions.PayloadCount, 5);
        EXPECT_FLOAT_EQ(solvers::SolverState.Xg, 2.2f);
        // OldProject does not set the measured entry, so this check fits only a test that has not
        // made a project before it.
        EXPECT_EQ(seatrials::MeasuredEntry.KMH, 0);
    }

    void Make(const records::TestRecord& test)
    {
        // The command takes its test from TestBuffer. The answer must be queued before the call,
        // because the question is asked inside it. Tests that expect a refusal do not use Make:
        // with no question asked, the OK would stay in the queue.
        records::TestBuffer = test;
        answers_.push_back(MsgAnswer::Ok);
        seatrials::ProjectFromTest();
    }
};

TEST_F(ProjectFromTestFixture, TheProjectTakesTheTestsRecordsLoadAndConditions)
{
    OldProject();
    Make(Trial());

    // OkFlag carries the outcome of the command: true once the project is made, false after a
    // refusal or a cancel.
    ASSERT_TRUE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    // The question comes although OldProject marks the project as saved, so it does not depend on
    // ProjectSaved.
    EXPECT_EQ(boxes_[0].text, "Unsaved data of the current project will be lost");
    EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::OkCancel);
    // Button 2 of OK and Cancel is Cancel, so a hasty Enter keeps the current project.
    EXPECT_EQ(boxes_[0].defaultButton, 2);

    EXPECT_EQ(records::CurrentHull.Key, 3);
    EXPECT_EQ(records::CurrentMotor.Key, 5);
    ASSERT_EQ(records::ProjectProps.size(), 1u);
    EXPECT_EQ(records::ProjectProps[0].Key, 7);
    EXPECT_EQ(records::PropCount, 1);
    // The old selection, 2, would point past the end of a list that now holds one prop.
    EXPECT_EQ(records::SelectedProp, 1);
    ASSERT_EQ(solvers::PerformanceCurvePoints.size(), 16u);
    // The last point checks both the rpm steps and the powers: 1000 + 15 * 400 = 7000 rpm and 5 *
    // 16 = 80.
    EXPECT_FLOAT_EQ(solvers::PerformanceCurvePoints[15].Rpm, 7000);
    EXPECT_FLOAT_EQ(solvers::PerformanceCurvePoints[15].Power, 80);

    EXPECT_EQ(core::UsedTest, 57);
    EXPECT_EQ(core::SelectedTestKey, 57);
    EXPECT_EQ(solvers::CalcOptions.PayloadCount, 1);
    // One payload makes the range a single value, so both its ends are the test's 300 kg.
    EXPECT_FLOAT_EQ(solvers::CalcOptions.PayloadMin, 300);
    EXPECT_FLOAT_EQ(solvers::CalcOptions.PayloadMax, 300);
    ASSERT_EQ(solvers::PayloadList.size(), 1u);
    EXPECT_FLOAT_EQ(solvers::PayloadList[0].Payload, 300);
    // The range ends 20 % above the measured speed: 1.2 * 60 = 72 km/h.
    EXPECT_FLOAT_EQ(solvers::CalcOptions.SpeedMaxKmh, 72);
    EXPECT_FLOAT_EQ(solvers::SolverState.Xg, 1.9f);
    // The test's one height of the centre of gravity goes to both Vcg and Zg, which must agree.
    EXPECT_FLOAT_EQ(solvers::SolverState.Vcg, 0.45f);
    EXPECT_FLOAT_EQ(solvers::SolverState.Zg, 0.45f);
    EXPECT_FLOAT_EQ(solvers::SolverState.ShaftAngle, 3);
    EXPECT_EQ(solvers::LegSize, 2);
    EXPECT_EQ(solvers::Environment.Air.Temperature, 25);
    EXPECT_EQ(solvers::Environment.Air.Pressure, 750);
    EXPECT_EQ(solvers::Environment.Water.Temperature, 20);
    EXPECT_TRUE(solvers::Environment.Water.Sea);

    EXPECT_FLOAT_EQ(seatrials::MeasuredEntry.KMH, 60);
    EXPECT_FLOAT_EQ(seatrials::MeasuredEntry.RPM, 5200);
    EXPECT_EQ(seatrials::MeasuredEntry.User.Trimmed(), "Trial tester");
    EXPECT_TRUE(seatrials::MeasuredEntry.Mail);

    EXPECT_TRUE(core::ProjectOpen && core::HullLoaded && core::MotorLoaded && core::PropLoaded);
    // The new project exists only in memory, so it counts as unsaved even though the old one was
    // saved.
    EXPECT_FALSE(core::ProjectSaved);
    EXPECT_FALSE(core::SeriesSampleLoaded);
}

TEST_F(ProjectFromTestFixture, TheSpeedRangeCountsEveryMotorAndNeverEndsBelowItsStart)
{
    struct Case {
        int drives;
        float kmh;
    };
    // The last case has no measured speed. 1.2 times 0 would put the end of the range below its
    // start, so the end has to come from elsewhere; the test asks only that it lies above the
    // start.
    for (const Case& c : {Case{1, 60}, Case{2, 60}, Case{2, 0}}) {
        SCOPED_TRACE(std::to_string(c.drives) + " motors at " + std::to_string(c.kmh) + " km/h");
        records::TestRecord t = Trial();
        t.Zp = static_cast<std::int8_t>(c.drives);
        t.KMH = c.kmh;
        Make(t);
        ASSERT_TRUE(core::OkFlag);
        // Hull 500 kg, payload 300 kg and 100 kg per motor.
        const double vmin = solvers::MinPlaningSpeed(800.0 + 100.0 * c.drives, 5.0, 1.8, 1000);
        // The loaded mass is 900 kg with one motor and 1000 kg with two, so leaving out the second
        // motor would give a different Vmin.
        EXPECT_NEAR(solvers::SolverState.Vmin, vmin, 1e-5);
        // Vmin is in m/s and the factor 3.6 turns it into km/h. The range starts at three quarters
        // of it: a Vmin of 5 m/s would give 13.5 km/h.
        EXPECT_NEAR(solvers::CalcOptions.SpeedMinKmh, 0.75 * vmin * 3.6, 1e-4);
        EXPECT_GT(solvers::CalcOptions.SpeedMaxKmh, solvers::CalcOptions.SpeedMinKmh);
        if (c.kmh > 0) {
            EXPECT_FLOAT_EQ(solvers::CalcOptions.SpeedMaxKmh, 1.2f * c.kmh);
        }
        EXPECT_EQ(solvers::CalcOptions.DriveCount, c.drives);
        // The list of drives has to follow the drive count, one entry for each motor.
        EXPECT_EQ(solvers::DriveEntry.size(), static_cast<std::size_t>(c.drives));
    }
}

TEST_F(ProjectFromTestFixture, HingesStandWhereTheTestSaysOrTwoDiametersApart)
{
    struct Case {
        const char* what;
        // A hingeZ of 0 means that the test holds no hinge data. The second case then ignores the
        // other two values, 0.7 and 0.8, although they are set: x becomes 0, z is 0.52 - 0.21 =
        // 0.31 m, and two diameters of 0.3 m put the drives 0.6 m apart, 0.3 m on each side.
        float hingeX, hingeZ, spacing;
        float x, z, y;  // drive 1's hinge; drive 2 at -y
    };
    // Leg size 2 of the motor: prop 0.52 m below the hinge; prop D 0.3 m.
    const Case cases[] = {
        {"stored hinges, 0.8 m apart", 0.05f, 0.3f, 0.8f, 0.05f, 0.3f, 0.4f},
        {"no hinge data", 0.7f, 0.0f, 0.8f, 0.0f, 0.52f - 0.21f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records::TestRecord t = Trial();
        t.Zp = 2;
        t.HingeX = c.hingeX;
        t.HingeZ = c.hingeZ;
        t.DriveSpacing = c.spacing;
        Make(t);
        ASSERT_TRUE(core::OkFlag);
        ASSERT_EQ(solvers::DriveEntry.size(), 2u);
        // Both drives share x and z; only the sideways position sets them apart.
        for (int j = 0; j < 2; ++j) {
            const solvers::Coord3& h = solvers::DriveEntry[static_cast<std::size_t>(j)].Hinge().Frame;
            EXPECT_NEAR(h.x, c.x, 1e-6);
            EXPECT_NEAR(h.z, c.z, 1e-6);
        }
        const float y1 = solvers::DriveEntry[0].Hinge().Frame.y;
        const float y2 = solvers::DriveEntry[1].Hinge().Frame.y;
        // Which drive stands on which side is left open: the distance from the centre line is
        // checked without its sign, and the sum of zero shows that the two mirror each other.
        EXPECT_NEAR(std::fabs(y1), c.y, 1e-6);
        EXPECT_NEAR(y1 + y2, 0.0f, 1e-6);
    }
}

TEST_F(ProjectFromTestFixture, ASternDriveWithoutThisLegSizeTakesTheMakersLeg)
{
    records::MotorRecord drive = testsupport::MakeMotor(5, "Stern drive", 3);
    drive.MaxPower = 150;
    // Only leg size 1 has a length. The zeros mean that sizes 2 and 3 are missing, and the trial
    // asks for size 2.
    drive.Leg.LegPropZ = {0.4f, 0.0f, 0.0f};
    // The second motor is like the first in the last argument of MakeMotor and in its power of
    // 150, but has a length for all three leg sizes.
    records::MotorRecord maker = testsupport::MakeMotor(6, "Yamaha 150", 3);
    maker.MaxPower = 150;
    maker.Leg.LegPropZ = {0.45f, 0.58f, 0.7f};
    maker.Leg.HingePropX = 0.65f;
    // This replaces the motor that SetUp wrote. Key 5 stays in use, so Trial still finds its
    // motor.
    WriteMotors({drive, maker});
    records::TestRecord t = Trial();
    t.Shaft = 2;
    Make(t);
    ASSERT_TRUE(core::OkFlag);
    EXPECT_FLOAT_EQ(solvers::ProjectLeg.LegPropZ[1], 0.58f);
    // The distance to the prop comes from the same leg as the length, so the project does not mix
    // the measures of two legs.
    EXPECT_FLOAT_EQ(solvers::ProjectLeg.HingePropX, 0.65f);
    // The buffer holds the project's motor again, with the leg found.
    EXPECT_EQ(records::MotorBuffer.Key, 5);
    EXPECT_FLOAT_EQ(records::MotorBuffer.Leg.LegPropZ[1], 0.58f);
    // Only the leg is borrowed; the project keeps the motor named by the test.
    EXPECT_EQ(records::CurrentMotor.Key, 5);
    // The hinge height is worked out from the leg found: 0.58 - 0.21 = 0.37 m.
    EXPECT_NEAR(solvers::DriveEntry[0].Hinge().Frame.z, 0.58f - 0.21f, 1e-6);
}

TEST_F(ProjectFromTestFixture, TheNameJoinsTheSanitisedHullAndMotorParts)
{
    struct Case {
        int drives;
        const char* name;
    };
    // The slash of "Bay/Rider" becomes a space and the point of "Drive 2.5" a comma. An underscore
    // joins the two parts, and the motor part gets the drive count in front only when there is
    // more than one drive.
    for (const Case& c : {Case{1, "Bay Rider_Drive 2,5"}, Case{2, "Bay Rider_2xDrive 2,5"}}) {
        records::TestRecord t = Trial();
        t.Zp = static_cast<std::int8_t>(c.drives);
        Make(t);
        ASSERT_TRUE(core::OkFlag);
        EXPECT_EQ(core::ProjectName, c.name);
    }
}

TEST_F(ProjectFromTestFixture, ATestThatCannotMakeAProjectIsRefusedBeforeAnythingChanges)
{
    struct Case {
        const char* what;
        // Each case changes one field of an otherwise valid trial, so the refusal can have no
        // other cause. The lambdas capture nothing, which lets them convert to this plain function
        // pointer.
        void (*spoil)(records::TestRecord&);
    };
    // Hull 2, motor 1 and prop 8 are keys that the databases lack. Drive counts must be above
    // zero, and leg sizes run from 1 to 3, so 0 and 4 lie just outside.
    const Case cases[] = {
        {"hull", [](records::TestRecord& t) { t.HullKey = 2; }},
        {"motor", [](records::TestRecord& t) { t.MotKey = 1; }},
        {"prop", [](records::TestRecord& t) { t.PropKey = 8; }},
        {"motors", [](records::TestRecord& t) { t.Zp = 0; }},
        {"motors", [](records::TestRecord& t) { t.Zp = -3; }},
        {"leg size", [](records::TestRecord& t) { t.Shaft = 0; }},
        {"leg size", [](records::TestRecord& t) { t.Shaft = 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OldProject();
        // Boxes add up over the loop, so they are cleared for the count of one below to mean this
        // case alone.
        boxes_.clear();
        records::TestRecord t = Trial();
        c.spoil(t);
        records::TestBuffer = t;
        seatrials::ProjectFromTest();
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 1u);  // the refusal, never the question
        EXPECT_NE(boxes_[0].text.find(c.what), std::string::npos) << boxes_[0].text;
        ExpectOldProject();
    }
}

TEST_F(ProjectFromTestFixture, CancellingTheQuestionKeepsTheProject)
{
    OldProject();
    records::TestBuffer = Trial();
    // The trial is valid, so the command gets as far as the question and only this answer stops
    // it.
    answers_.push_back(MsgAnswer::Cancel);
    seatrials::ProjectFromTest();
    EXPECT_FALSE(core::OkFlag);
    ExpectOldProject();
}

// Select/Edit OK on a test whose hull, motor or prop holds a value no field
// can: the record and the field are named in one box, never the question,
// and the project and the buffers stay as they were.
TEST_F(ProjectFromTestFixture, ATestWhoseRecordIsOutOfRangeIsRefusedBeforeAnythingChanges)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        // The text has two uses: it picks the field to spoil further down, and it is the field
        // name that the message must contain.
        const char* what;
        float value;
    };
    // The values cover different ways to be out of range: infinity, a finite number far too large,
    // a negative one, and NaN, for which every ordered comparison is false, so a plain test
    // against an upper limit would let it pass.
    for (const Case& c : {Case{"Bottom breadth amidships", inf}, Case{"Bottom breadth amidships", 1e30f},
                          Case{"Length along chine", nan}, Case{"Motor weight", inf}, Case{"C4", -1.0f}}) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.value));
        // The records are built and written anew for each case, so the value spoilt in one case
        // does not reach the next.
        records::HullRecord hull = testsupport::MakeHull(3, "Bay/Rider");
        hull.BottomBeam = 1.8f;
        hull.ChineLength = 5.0f;
        records::MotorRecord motor = testsupport::MakeMotor(5, "Drive 2.5");
        records::PropRecord prop = testsupport::MakeProp(7, "Test prop", 0.3f, 0.35f);
        const std::string what = c.what;
        if (what == "Bottom breadth amidships") hull.BottomBeam = c.value;
        if (what == "Length along chine") hull.ChineLength = c.value;
        if (what == "Motor weight") motor.Weight = c.value;
        if (what == "C4") prop.C4 = c.value;
        WriteHulls({testsupport::MakeHull(1, "Other hull"), hull});
        WriteMotors({motor});
        WriteProps({prop});
        OldProject();
        // OldProject does not set the hull buffer, so its key is noted here, after the files are
        // written and before the command, which must not leave the refused hull in it.
        const std::int32_t hullBufferKey = records::HullBuffer.Key;
        boxes_.clear();
        records::TestBuffer = Trial();
        seatrials::ProjectFromTest();
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].text.find(c.what), std::string::npos) << boxes_[0].text;
        // The message quotes the record's name as stored, with its slash or point, not in the form
        // used for a project name.
        const std::string record = what == "C4" ? "\"Test prop\"" : what == "Motor weight" ? "\"Drive 2.5\"" : "\"Bay/Rider\"";
        EXPECT_NE(boxes_[0].text.find(record), std::string::npos) << boxes_[0].text;
        EXPECT_EQ(records::HullBuffer.Key, hullBufferKey);
        ExpectOldProject();
    }
}

}  // namespace
