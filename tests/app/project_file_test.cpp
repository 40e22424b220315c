/*
 * Checks how a project is turned into its binary file and read back, through the global state that
 * saving and loading share: the record lists, the calculation options, the solver state, the
 * environment and the file name buffer. A test either sets those globals and inspects the bytes
 * produced, or composes bytes by hand, writes them to the buffered path, loads them and inspects
 * the globals. The fixture opens the demo data first, because a project file holds keys that the
 * load looks up in the databases. Message boxes raised on the way collect in a list, which tests
 * compare along with the success flag. Later tests damage single counts, cut files short or break
 * database records to pin down what a failing load keeps.
 */
#include "app/project_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/demo_projects.h"
#include "app_fixture.h"
#include "core/status.h"
#include "platform/files.h"
#include "solvers/drive_layout.h"
#include "support/status_lines.h"

namespace {

// Builds project files by hand, value by value.
struct Bytes {
    // The image built so far. The append methods return the object itself, so a file layout reads
    // as one chain in file order.
    std::string b;
    Bytes& Text(const std::string& t) { b += t; return *this; }
    // Keeps the low eight bits, so -1 is stored as 0xFF and a logical or a negative temperature
    // can go through the same call.
    Bytes& I1(int v) { b += static_cast<char>(static_cast<std::uint8_t>(v)); return *this; }
    // Low byte first: 755 is 0x02F3 and goes out as F3 02.
    Bytes& I2(int v) { I1(v & 0xFF); return I1((v >> 8) & 0xFF); }
    // Least significant byte first, whatever the host's byte order. The shift works on the
    // unsigned value, so -1 gives four 0xFF bytes.
    Bytes& I4(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            I1(static_cast<int>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& R4(float f)
    {
        std::int32_t v;
        // Copies the bit pattern; a cast would convert the number and lose the fraction.
        std::memcpy(&v, &f, 4);
        return I4(v);
    }
};

// Fills the eight characters of a version mark up to the 24-byte header. The reader recognises a
// version with all 16 blanks present, as the test of the oldest layout shows.
const std::string kBlanks16(16, ' ');

// Header, used test, hull 1, motor 1, the prop keys, then the options up to
// and including Xg (a drive count of d).
Bytes Front(const std::string& header, std::vector<std::int32_t> props, int d)
{
    // Comes to 67 bytes plus 4 for each prop key: 24 of header, 12 for three integers, 1 for the
    // prop count, then 30 from the drive count to Xg. The size assertions of the older layouts
    // start from this sum.
    Bytes f;
    f.Text(header).I4(0).I4(1).I4(1).I1(static_cast<int>(props.size()));
    for (auto k : props)
        f.I4(k);
    // In order: drive count, optimum flag, payload count, smallest and largest payload, air
    // temperature, pressure and humidity, sea flag, water temperature, Xg. The tests that follow
    // expect several of these, such as 3 payloads, humidity 70 and Xg 1.75.
    f.I1(d).I4(-1).I4(3).R4(150.0f).R4(450.0f).I1(22).I2(755).I1(70).I4(-1).I1(19).R4(1.75f);
    return f;
}

// Gives each test the open demo databases and a project path inside the fixture's folder.
// MakeProject prepares the state for writing, Load feeds bytes to the reader.
class ProjectFileTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        OpenDemoData();
        // Saving and loading take their path from this global, not from an argument. A test that
        // calls ResetAll opens the data and sets this path again before it loads.
        records::FileNameBuffer = (Folder() / "Projects" / "p.vad").string();
    }
    // Overwrites whatever lies at the buffered path, then loads it. Boxes are emptied first, so a
    // test counts those of the latest load; the other globals stay, which lets tests see what a
    // load leaves alone.
    void Load(const std::string& bytes)
    {
        apptest::WriteFileBytes(records::FileNameBuffer, bytes);
        boxes.clear();
        app::LoadProject();
    }
    // Sets up a project of the hull 1, motor 1, the props and d drives.
    void MakeProject(std::vector<std::int32_t> propKeys, int d)
    {
        records::CurrentHull.Key = 1;
        records::CurrentMotor.Key = 1;
        records::ProjectProps.clear();
        for (auto k : propKeys) {
            // Only the key is filled in, so a project can name props that the database lacks. The
            // writer needs no more than the keys.
            records::PropRecord p;
            p.Key = k;
            records::ProjectProps.push_back(p);
        }
        // The count is held apart from the list, and both have to be set. One test makes them
        // disagree on purpose.
        records::PropCount = static_cast<int>(propKeys.size());
        solvers::ResizeDriveArrays(d);
    }
};

// The size of a 2.7 file is 106 bytes plus 4 for each prop and 12 for each drive. Two props and
// one drive give 106 + 8 + 12 = 126; three and three give 106 + 12 + 36 = 154.
TEST_F(ProjectFileTest, TwoPropsAndOneDriveMake126Bytes)
{
    MakeProject({1, 2}, 1);
    const std::string bytes = app::ProjectFileBytes();
    EXPECT_EQ(bytes.size(), 126u);
    EXPECT_EQ(bytes.substr(0, 24), "Ver. 2.7" + kBlanks16);
    MakeProject({1, 2, 3}, 3);
    EXPECT_EQ(app::ProjectFileBytes().size(), 106u + 12 + 36);
    // A count above the entries held is written as the entries' count, so
    // the fields after the keys stay at their offsets.
    MakeProject({1, 2}, 1);
    // Claims three props while two are held. Byte 36 is the prop count, after 24 bytes of header
    // and three 4-byte integers.
    records::PropCount = 3;
    const std::string fewer = app::ProjectFileBytes();
    EXPECT_EQ(fewer.size(), 126u);
    EXPECT_EQ(static_cast<int>(fewer[36]), 2);
    // The same for a drive count above the drives held.
    solvers::CalcOptions.DriveCount = 2;
    const std::string oneDrive = app::ProjectFileBytes();
    EXPECT_EQ(oneDrive.size(), 126u);
    // With two keys of 4 bytes after offset 37, the drive count sits at offset 45.
    EXPECT_EQ(static_cast<int>(oneDrive[37 + 8]), 1);
    // No drive: one is written and the layout gets one.
    MakeProject({1}, 0);
    EXPECT_EQ(app::ProjectFileBytes().size(), 106u + 4 + 12);
    // Building the bytes changes the global layout here: the project had no drive before the call
    // and has one after it.
    EXPECT_EQ(solvers::CalcOptions.DriveCount, 1);
}

// Little-endian values read back from a file image at a given offset.
std::int32_t I4At(const std::string& b, std::size_t at)
{
    // Each byte passes through unsigned char, since a plain char of 0x80 or more could be
    // sign-extended and set the higher bits. Indexing with at() throws when an image is too short,
    // so a wrong offset cannot read beyond the string.
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at + i))) << (8 * i);
    return static_cast<std::int32_t>(u);
}
float R4At(const std::string& b, std::size_t at)
{
    const std::int32_t i = I4At(b, at);
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}
// Reads the byte as signed: 0xFF comes back as -1 and 0xF9 as -7.
int I1At(const std::string& b, std::size_t at) { return static_cast<std::int8_t>(b.at(at)); }
int I2At(const std::string& b, std::size_t at)
{
    // The final cast to 16 bits restores the sign of a negative value.
    return static_cast<std::int16_t>(static_cast<unsigned char>(b.at(at)) |
                                     (static_cast<unsigned char>(b.at(at + 1)) << 8));
}

TEST_F(ProjectFileTest, EveryFieldIsWrittenAtItsOwnOffset)
{
    // Keys that are out of order show that the writer keeps the order of the list and does not
    // sort it.
    MakeProject({5, 3, 4}, 2);
    core::UsedTest = 77;
    records::CurrentHull.Key = 12;
    records::CurrentMotor.Key = 13;
    auto& o = solvers::CalcOptions;
    o.OptimumCgOn = true;
    o.PayloadCount = 6;
    o.PayloadMin = 111.5f;
    o.PayloadMax = 622.25f;
    o.SpeedMinDivisor = 3;
    o.SpeedMaxFactor = 4;
    o.SpeedCount = 55;
    o.DragModel = 1;
    o.PorpoisingOn = true;
    solvers::MeshDivisions = 41;
    // The writer takes the project's own air and water, not the working Air and Water that the
    // calculations see after a load.
    auto& env = solvers::Environment;
    env.ProjectAir.Temperature = -7;
    env.ProjectAir.Pressure = 741;
    env.ProjectAir.Humidity = 83;
    env.ProjectWater.Sea = true;
    env.ProjectWater.Temperature = 21;
    solvers::SolverState.Xg = 2.125f;
    solvers::SolverState.Vcg = 0.625f;
    // Deliberately unlike Vcg. Zg has no place in the file; the check further down expects that
    // building the bytes has set it to Vcg.
    solvers::SolverState.Zg = 9.0f;
    solvers::SolverState.ShaftAngle = -1.5f;
    solvers::DriveEntry[0].Hinge().Frame = {-0.25f, -0.375f, 0.3125f};
    solvers::DriveEntry[1].Hinge().Frame = {-0.5f, 0.375f, 0.4375f};
    solvers::LegSize = 3;
    solvers::ProjectLeg.HingePropX = 0.45f;
    // Three different heights show which one is stored. With leg size 3 the third, 0.7, is
    // expected.
    solvers::ProjectLeg.LegPropZ = {0.5f, 0.6f, 0.7f};
    solvers::ProjectLeg.PlateArea = 0.0321f;

    const std::string b = app::ProjectFileBytes();
    // P is the drive-count byte, 37 + 12 = 49. Q is the leg-size byte, after 56 bytes of options
    // and two hinges of 12: 49 + 56 + 24 = 129. The leg block of 13 bytes then ends the file at
    // 142.
    const std::size_t P = 37 + 4 * 3, Q = P + 56 + 12 * 2;
    ASSERT_EQ(b.size(), 106u + 12 + 24);
    EXPECT_EQ(b.substr(0, 24), "Ver. 2.7" + kBlanks16);
    EXPECT_EQ(I4At(b, 24), 77);
    EXPECT_EQ(I4At(b, 28), 12);
    EXPECT_EQ(I4At(b, 32), 13);
    EXPECT_EQ(I1At(b, 36), 3);
    EXPECT_EQ(I4At(b, 37), 5);
    EXPECT_EQ(I4At(b, 41), 3);
    EXPECT_EQ(I4At(b, 45), 4);
    EXPECT_EQ(I1At(b, P), 2);
    EXPECT_EQ(I4At(b, P + 1), -1);   // logicals: all bits set
    EXPECT_EQ(I4At(b, P + 5), 6);
    EXPECT_FLOAT_EQ(R4At(b, P + 9), 111.5f);
    EXPECT_FLOAT_EQ(R4At(b, P + 13), 622.25f);
    EXPECT_EQ(I1At(b, P + 17), -7);
    EXPECT_EQ(I2At(b, P + 18), 741);
    EXPECT_EQ(I1At(b, P + 20), 83);
    EXPECT_EQ(I4At(b, P + 21), -1);
    EXPECT_EQ(I1At(b, P + 25), 21);
    EXPECT_FLOAT_EQ(R4At(b, P + 26), 2.125f);
    EXPECT_FLOAT_EQ(R4At(b, P + 30), 0.625f);
    EXPECT_FLOAT_EQ(R4At(b, P + 34), -1.5f);
    EXPECT_EQ(I4At(b, P + 38), 3);
    EXPECT_EQ(I4At(b, P + 42), 4);
    EXPECT_EQ(I4At(b, P + 46), 55);
    EXPECT_EQ(I4At(b, P + 50), 41);
    EXPECT_EQ(I1At(b, P + 54), 1);
    // The porpoising logical takes one byte, while the optimum and sea logicals take four, so
    // reading it with I4At would run into the first hinge.
    EXPECT_EQ(I1At(b, P + 55), -1);
    // Hinges follow drive by drive as x, y, z, not all x values first.
    const float hinges[6] = {-0.25f, -0.375f, 0.3125f, -0.5f, 0.375f, 0.4375f};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(R4At(b, P + 56 + 4 * k), hinges[k]) << k;
    EXPECT_EQ(I1At(b, Q), 3);
    EXPECT_FLOAT_EQ(R4At(b, Q + 1), 0.45f);
    EXPECT_FLOAT_EQ(R4At(b, Q + 5), 0.7f);   // the height of the XL leg
    EXPECT_FLOAT_EQ(R4At(b, Q + 9), 0.0321f);
    // Checks the side effect of the writer: the 9.0 set above has given way to Vcg.
    EXPECT_FLOAT_EQ(solvers::SolverState.Zg, 0.625f);

    // False logicals are stored as 0.
    o.OptimumCgOn = false;
    o.PorpoisingOn = false;
    env.ProjectWater.Sea = false;
    const std::string f = app::ProjectFileBytes();
    EXPECT_EQ(I4At(f, P + 1), 0);
    EXPECT_EQ(I4At(f, P + 21), 0);
    EXPECT_EQ(I1At(f, P + 55), 0);
}

TEST_F(ProjectFileTest, Version27FieldsAreReadFromTheirOwnOffsets)
{
    // Every value distinct, so that two fields read in each other's place show.
    Bytes f;
    f.Text("Ver. 2.7" + kBlanks16).I4(31).I4(1).I4(1).I1(2).I4(2).I4(1);
    f.I1(2).I4(1).I4(7).R4(120.5f).R4(480.25f).I1(-3).I2(748).I1(66).I4(-1).I1(12);
    f.R4(2.25f).R4(0.55f).R4(2.5f).I4(3).I4(4).I4(44).I4(36).I1(1).I1(-1);
    f.R4(-0.2f).R4(-0.3f).R4(0.35f).R4(-0.4f).R4(0.3f).R4(0.45f);
    // The leg block: size 2, then three values of 9.0 as decoys. The load takes the size but fills
    // the leg from the motor record, so a 9.0 in ProjectLeg would mean that the file's values were
    // used.
    f.I1(2).R4(9.0f).R4(9.0f).R4(9.0f);
    ASSERT_EQ(f.b.size(), 106u + 8 + 24);
    // Both flags start false, so the true values checked later must come from the file.
    solvers::CalcOptions.OptimumCgOn = false;
    solvers::CalcOptions.PorpoisingOn = false;
    Load(f.b);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes.empty());
    const auto& o = solvers::CalcOptions;
    const auto& env = solvers::Environment;
    EXPECT_EQ(core::UsedTest, 31);
    ASSERT_EQ(records::PropCount, 2);
    EXPECT_EQ(records::ProjectProps[0].Key, 2);
    EXPECT_EQ(records::ProjectProps[1].Key, 1);
    EXPECT_EQ(o.DriveCount, 2);
    EXPECT_TRUE(o.OptimumCgOn);
    EXPECT_EQ(o.PayloadCount, 7);
    EXPECT_FLOAT_EQ(o.PayloadMin, 120.5f);
    EXPECT_FLOAT_EQ(o.PayloadMax, 480.25f);
    // These are the working conditions, which a load fills besides the project's own set; the
    // writer's test looks at the project's set.
    EXPECT_EQ(env.Air.Temperature, -3);
    EXPECT_EQ(env.Air.Pressure, 748);
    EXPECT_EQ(env.Air.Humidity, 66);
    EXPECT_TRUE(env.Water.Sea);
    EXPECT_EQ(env.Water.Temperature, 12);
    EXPECT_FLOAT_EQ(solvers::SolverState.Xg, 2.25f);
    EXPECT_FLOAT_EQ(solvers::SolverState.Vcg, 0.55f);
    // The file has no Zg; the load derives it from Vcg.
    EXPECT_FLOAT_EQ(solvers::SolverState.Zg, 0.55f);
    EXPECT_FLOAT_EQ(solvers::SolverState.ShaftAngle, 2.5f);
    EXPECT_EQ(o.SpeedMinDivisor, 3);
    EXPECT_EQ(o.SpeedMaxFactor, 4);
    EXPECT_EQ(o.SpeedCount, 44);
    EXPECT_EQ(solvers::MeshDivisions, 36);
    EXPECT_EQ(o.DragModel, 1);
    EXPECT_TRUE(o.PorpoisingOn);
    ASSERT_EQ(solvers::DriveEntry.size(), 2u);
    const solvers::Coord3 h1 = solvers::DriveEntry[0].Hinge().Frame;
    const solvers::Coord3 h2 = solvers::DriveEntry[1].Hinge().Frame;
    EXPECT_FLOAT_EQ(h1.x, -0.2f);
    EXPECT_FLOAT_EQ(h1.y, -0.3f);
    EXPECT_FLOAT_EQ(h1.z, 0.35f);
    EXPECT_FLOAT_EQ(h2.x, -0.4f);
    EXPECT_FLOAT_EQ(h2.y, 0.3f);
    EXPECT_FLOAT_EQ(h2.z, 0.45f);
    EXPECT_EQ(solvers::LegSize, 2);
    EXPECT_FLOAT_EQ(solvers::ProjectLeg.HingePropX, records::CurrentMotor.Leg.HingePropX);
}

// A round trip through the disk: values are set, saved, wiped from memory and loaded again, so a
// mistake that the writer and the reader share would pass here. The two tests with fixed offsets
// cover that case.
TEST_F(ProjectFileTest, SavedProjectReadsBackWithItsRecordsAndOptions)
{
    MakeProject({2, 1}, 2);
    core::UsedTest = 7;
    solvers::CalcOptions.PayloadCount = 4;
    solvers::CalcOptions.PayloadMax = 420.0f;
    solvers::CalcOptions.DragModel = 1;
    solvers::CalcOptions.PorpoisingOn = false;
    solvers::SolverState.Xg = 1.6f;
    solvers::SolverState.Vcg = 0.5f;
    solvers::SolverState.ShaftAngle = 3.0f;
    solvers::MeshDivisions = 40;
    solvers::Environment.ProjectWater.Sea = true;
    solvers::Environment.ProjectAir.Pressure = 745;
    solvers::DriveEntry[1].Hinge().Frame = {-0.1f, 0.35f, 0.3f};
    solvers::LegSize = 2;
    ASSERT_TRUE(app::SaveProject());
    EXPECT_EQ(platform::FileSize(records::FileNameBuffer), 106 + 8 + 24);

    // Without this the values set above would still be in memory and the checks would pass even if
    // the load did nothing.
    ResetAll();
    OpenDemoData();
    records::FileNameBuffer = (Folder() / "Projects" / "p.vad").string();
    // Calls the loader directly, because Load would overwrite the file that was just saved.
    app::LoadProject();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(core::UsedTest, 7);
    EXPECT_TRUE(core::HullLoaded);
    EXPECT_TRUE(core::MotorLoaded);
    EXPECT_TRUE(core::PropLoaded);
    EXPECT_EQ(records::CurrentHull.Key, 1);
    // The file stores just the hull's key, so a name proves that the record was fetched from the
    // database.
    EXPECT_FALSE(records::CurrentHull.Name.Trimmed().empty());
    ASSERT_EQ(records::PropCount, 2);
    EXPECT_EQ(records::ProjectProps[0].Key, 2);
    EXPECT_EQ(records::ProjectProps[1].Key, 1);
    EXPECT_EQ(solvers::CalcOptions.PayloadCount, 4);
    EXPECT_FLOAT_EQ(solvers::CalcOptions.PayloadMax, 420.0f);
    EXPECT_EQ(solvers::CalcOptions.DragModel, 1);
    EXPECT_FALSE(solvers::CalcOptions.PorpoisingOn);
    EXPECT_EQ(solvers::CalcOptions.DriveCount, 2);
    ASSERT_EQ(solvers::DriveEntry.size(), 2u);
    EXPECT_FLOAT_EQ(solvers::DriveEntry[1].Hinge().Frame.y, 0.35f);
    EXPECT_FLOAT_EQ(solvers::SolverState.Zg, 0.5f);
    EXPECT_EQ(solvers::MeshDivisions, 40);
    EXPECT_EQ(solvers::LegSize, 2);
    EXPECT_TRUE(solvers::Environment.Water.Sea);
    EXPECT_EQ(solvers::Environment.Air.Pressure, 745);
    // The leg values come from the motor, not from the file.
    EXPECT_FLOAT_EQ(solvers::ProjectLeg.PlateArea, records::CurrentMotor.Leg.PlateArea);
    EXPECT_EQ(solvers::MotorCurvePoints, 16);
    // Point 1 lies one step above the starting speed, which shows that the curve was rebuilt from
    // the loaded motor.
    EXPECT_FLOAT_EQ(solvers::PerformanceCurvePoints[1].Rpm,
                    records::CurrentMotor.CurveStartRpm + records::CurrentMotor.CurveRpmStep);
}

// The 2.6 layout puts the plate area between Vcg and the shaft angle and has no leg-size byte. The
// area from the file must win over the motor's, and the leg size set before the load must stay 3.
TEST_F(ProjectFileTest, Version26RestoresThePlateAreaOverTheMotors)
{
    Bytes f = Front("Ver. 2.6" + kBlanks16, {1}, 1);
    f.R4(0.48f).R4(0.0123f).R4(4.0f).I4(2).I4(2).I4(60).I4(30).I1(2).I1(-1);
    f.R4(-0.05f).R4(0.0f).R4(0.32f).R4(9.0f).R4(9.0f);
    // 67 bytes of front part, 30 of options, and 8 for the two closing values make 105; one prop
    // key adds 4 and one hinge 12.
    ASSERT_EQ(f.b.size(), 105u + 4 + 12);
    solvers::LegSize = 3;
    Load(f.b);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FLOAT_EQ(solvers::ProjectLeg.PlateArea, 0.0123f);
    EXPECT_FLOAT_EQ(solvers::SolverState.Vcg, 0.48f);
    EXPECT_FLOAT_EQ(solvers::SolverState.ShaftAngle, 4.0f);
    EXPECT_EQ(solvers::LegSize, 3);
    EXPECT_EQ(solvers::CalcOptions.PayloadCount, 3);
    EXPECT_EQ(solvers::Environment.ProjectAir.Humidity, 70);
    EXPECT_FLOAT_EQ(solvers::DriveEntry[0].Hinge().Frame.z, 0.32f);
}

// The 2.5 layout stores a single hinge as x and z, with no y, however many drives there are. Each
// drive gets that x and z, and the load works out y from the prop diameter.
TEST_F(ProjectFileTest, Version25SpreadsOneHingeOverThreeDrives)
{
    Bytes f = Front("Ver. 2.5" + kBlanks16, {1}, 3);
    f.R4(0.48f).R4(0.0123f).R4(4.0f).I4(2).I4(2).I4(60).I4(30).I1(2).I1(-1);
    f.R4(-0.05f).R4(0.33f).R4(9.0f).R4(9.0f);
    // The size does not depend on the drive count: 67 + 30 + 16 = 113, plus 4 for the one key.
    ASSERT_EQ(f.b.size(), 113u + 4);
    Load(f.b);
    EXPECT_TRUE(core::OkFlag);
    ASSERT_EQ(solvers::DriveEntry.size(), 3u);
    // Has to follow the load, which brings in the prop record and its diameter.
    const float spacing = 2.0f * records::ProjectProps[0].Diameter;
    for (const auto& d : solvers::DriveEntry) {
        EXPECT_FLOAT_EQ(d.Hinge().Frame.x, -0.05f);
        EXPECT_FLOAT_EQ(d.Hinge().Frame.z, 0.33f);
    }
    // 0, then -s and +s about the centre line.
    EXPECT_NEAR(solvers::DriveEntry[0].Hinge().Frame.y, 0.0, 1e-6);
    EXPECT_NEAR(solvers::DriveEntry[1].Hinge().Frame.y + solvers::DriveEntry[2].Hinge().Frame.y, 0.0, 1e-6);
    EXPECT_NEAR(std::abs(solvers::DriveEntry[2].Hinge().Frame.y), spacing, 1e-5);
    // With a diameter of zero all three drives would sit on the centre line and the checks above
    // would pass without proving any spacing.
    EXPECT_GT(spacing, 0.0f);
    EXPECT_FLOAT_EQ(solvers::ProjectLeg.PlateArea, 0.0123f);
}

// This layout stops after Xg, so a file of 75 bytes with two props is complete and not cut short.
// Vcg and the mesh are set beforehand to show that what the layout lacks keeps its value.
TEST_F(ProjectFileTest, OldestLayoutEndsAfterXgAndKeepsTheRest)
{
    Bytes f = Front("Zavrion project file    ", {1, 2}, 2);
    ASSERT_EQ(f.b.size(), 67u + 8);
    solvers::SolverState.Vcg = 0.77f;
    solvers::MeshDivisions = 33;
    Load(f.b);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FLOAT_EQ(solvers::SolverState.Xg, 1.75f);
    EXPECT_FLOAT_EQ(solvers::SolverState.Vcg, 0.77f);
    EXPECT_EQ(solvers::MeshDivisions, 33);
    ASSERT_EQ(solvers::DriveEntry.size(), 2u);
    EXPECT_FLOAT_EQ(solvers::DriveEntry[1].Hinge().Frame.x, 0.0f);
    EXPECT_FLOAT_EQ(solvers::DriveEntry[1].Hinge().Frame.z, 0.4f);
    // "Ver. 2.7" followed by other than 16 blanks is the oldest layout too.
    Load(Front("Ver. 2.7  old           ", {1}, 1).b);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProjectFileTest, MissingPropKeysGiveRussianBoxesAndTheOthersLoad)
{
    MakeProject({1, 999, 2}, 1);
    const std::string bytes = app::ProjectFileBytes();
    // Language 2 is English, yet the boxes are expected in Russian: their text does not follow the
    // session's language.
    core::Language = 2;
    Load(bytes);
    EXPECT_TRUE(core::OkFlag);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Не найден винт 999 в базе");
    EXPECT_EQ(boxes[0].caption, "Предупреждение");
    EXPECT_EQ(records::PropCount, 2);
    EXPECT_TRUE(core::PropLoaded);

    MakeProject({998, 999}, 1);
    Load(app::ProjectFileBytes());
    // One box for each key not found, then a third saying that no prop is left.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].text, "Не найдено винтов в базе");
    EXPECT_FALSE(core::PropLoaded);
    EXPECT_EQ(records::PropCount, 0);
}

TEST_F(ProjectFileTest, CutAndDamagedFilesGiveAMessageAndKeepWhatTheyLack)
{
    MakeProject({1, 2}, 1);
    const std::string whole = app::ProjectFileBytes();
    // The whole file has 126 bytes. The cuts fall in the header (0 and 10), the hull key (30), the
    // first prop key (40), the largest payload (60), just before the porpoising byte (100) and one
    // byte before the end (125). Even that last byte counts, although the leg values it belongs to
    // are not used.
    for (std::size_t length : {0u, 10u, 30u, 40u, 60u, 100u, 125u}) {
        solvers::SolverState.ShaftAngle = 9.5f;
        Load(whole.substr(0, length));
        EXPECT_FALSE(core::OkFlag) << length;
        // Cut inside the prop keys, the empty prop list is reported too.
        ASSERT_FALSE(boxes.empty()) << length;
        EXPECT_EQ(boxes.back().text, "Неверный формат или файл повреждён");
        // With two props the shaft angle lies at bytes 79 to 82. The shorter cuts end before it
        // and must leave 9.5; the files of 100 and 125 bytes do contain it.
        if (length < 100)
            EXPECT_FLOAT_EQ(solvers::SolverState.ShaftAngle, 9.5f) << length;
        EXPECT_LE(records::PropCount, 2);
    }
    // A count byte of 200 (negative) adds no props.
    std::string negative = whole;
    // The count byte is signed, so 200 reads as -56.
    negative[36] = static_cast<char>(200);
    Load(negative);
    EXPECT_EQ(records::PropCount, 0);
    // A missing file: the open-error box with the path as its caption, and
    // the system's reason below the message.
    records::FileNameBuffer = (Folder() / "Projects" / "none.vad").string();
    boxes.clear();
    app::LoadProject();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Ошибка открытия файла\r" + platform::SystemErrorText(ENOENT, core::Language));
    EXPECT_EQ(boxes[0].caption, records::FileNameBuffer + " ");
}

// The count bytes of a 2.7 file of two props and one drive: a drive count
// that reads negative is a damaged file (read up to it, nothing after it), 0
// drives is an ordinary project, a negative prop count means no props.
TEST_F(ProjectFileTest, CountBytesAreTakenOrRefusedByTheirSign)
{
    MakeProject({1, 2}, 1);
    solvers::CalcOptions.PayloadCount = 3;
    const std::string whole = app::ProjectFileBytes();
    const std::size_t P = 37 + 4 * 2;   // the drive-count byte
    std::string noDrives = whole;
    noDrives[P] = 0;
    // Removes the one hinge so that the file matches its new count of 0 drives and ends where the
    // reader expects.
    noDrives.erase(P + 56, 12);         // no hinge follows
    std::string negativeDrives = whole;
    negativeDrives[P] = static_cast<char>(0xC8);
    std::string negativeProps = whole;
    negativeProps[36] = static_cast<char>(0xC8);

    // Holds what each damaged image must lead to. The images are held by reference, so the strings
    // above have to outlive the table.
    struct Case {
        const char* name;
        const std::string& bytes;
        bool ok;
        int driveCount;
        int props;
    };
    // A refused drive count leaves the 4 drives set before the load, but the two props, which come
    // earlier in the file, are already taken.
    const Case cases[] = {
        {"drive count 0xC8", negativeDrives, false, 4, 2},
        {"drive count 0", noDrives, true, 0, 2},
        {"prop count 0xC8", negativeProps, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeProject({}, 4);
        solvers::CalcOptions.PayloadCount = 7;
        core::UsedTest = 0;
        // Must come after MakeProject, which sets this key to 1. Finding 1 after the load then
        // proves that the hull key was read from the file.
        records::CurrentHull.Key = 99;
        Load(c.bytes);
        EXPECT_EQ(records::PropCount, c.props);
        if (c.props == 0) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes[0].text, "Не найдено винтов в базе");
            // With no props the check ends at the message, so the ok and driveCount of that row
            // are not compared.
            continue;
        }
        EXPECT_EQ(core::OkFlag, c.ok);
        EXPECT_EQ(records::CurrentHull.Key, 1);
        EXPECT_EQ(solvers::CalcOptions.DriveCount, c.driveCount);
        EXPECT_EQ(static_cast<int>(solvers::DriveEntry.size()), c.driveCount);
        if (c.ok) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(solvers::CalcOptions.PayloadCount, 3);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "Неверный формат или файл повреждён");
            EXPECT_EQ(boxes[0].caption, records::FileNameBuffer + " ");
            // Nothing after the refused count is read.
            EXPECT_EQ(solvers::CalcOptions.PayloadCount, 7);
        }
    }
}

// Load and speed-point counts beyond what the options dialogs offer (50
// loads, 200 speed points) or negative are a damaged file: the count keeps
// its value, so a Drag run never sizes its tables from it; the ends of the
// ranges are taken.
TEST_F(ProjectFileTest, LoadAndSpeedCountsBeyondTheDialogsAreRefused)
{
    MakeProject({1, 2}, 1);
    solvers::CalcOptions.PayloadCount = 3;
    solvers::CalcOptions.SpeedCount = 60;
    const std::string whole = app::ProjectFileBytes();
    const std::size_t P = 37 + 4 * 2;   // the drive-count byte
    const std::size_t payloads = P + 5;
    const std::size_t speeds = P + 46;
    // Confirms that the offsets really point at the two counts before the cases patch them. The
    // explicit length of 4 keeps the zero bytes, at which a plain literal would end.
    ASSERT_EQ(whole.substr(payloads, 4), std::string("\3\0\0\0", 4));
    ASSERT_EQ(whole.substr(speeds, 4), std::string("\x3c\0\0\0", 4));

    struct Case {
        std::size_t offset;
        std::int32_t stored;
        bool ok;
    };
    // Values on both sides of each limit: 50 loads pass and 51 fail, 200 speed points pass and 201
    // fail. No loads at all is accepted, and so are 2 speed points.
    const Case cases[] = {
        {payloads, 51, false}, {payloads, -1, false}, {payloads, 0x7fffffff, false},
        {payloads, 50, true},  {payloads, 0, true},
        {speeds, 201, false},  {speeds, -5, false},   {speeds, 0x40000000, false},
        {speeds, 200, true},   {speeds, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + ": " + std::to_string(c.stored));
        std::string bytes = whole;
        // Patches the count in place, low byte first: 201 becomes C9 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + i] = static_cast<char>((static_cast<std::uint32_t>(c.stored) >> (8 * i)) & 0xFF);
        MakeProject({}, 4);
        // 7 and 70 differ from the file's own 3 and 60, so a count that was kept can be told from
        // one that was read.
        solvers::CalcOptions.PayloadCount = 7;
        solvers::CalcOptions.SpeedCount = 70;
        Load(bytes);
        EXPECT_EQ(core::OkFlag, c.ok);
        const int payloadCount = solvers::CalcOptions.PayloadCount;
        const int speedCount = solvers::CalcOptions.SpeedCount;
        if (c.ok) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(c.offset == payloads ? payloadCount : speedCount, c.stored);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "Неверный формат или файл повреждён");
            EXPECT_EQ(c.offset == payloads ? payloadCount : speedCount, c.offset == payloads ? 7 : 70);
        }
    }
}

// Mesh divisions outside the 10..100 of the options dialog: the demo
// runabout with 768 stored builds its model with the mesh it had (the default
// 30 here) and is reported as damaged.
TEST_F(ProjectFileTest, MeshDivisionsOutsideTheDialogsRangeAreRefused)
{
    std::string error;
    ASSERT_TRUE(app::WriteDemoProjects(Folder().string(), error)) << error;
    records::FileNameBuffer = (Folder() / "Projects" / "Riveted aluminium runabout 4,5_Norvik 40 2T.vad").string();
    const std::string clean = apptest::ReadFileBytes(records::FileNameBuffer);
    // The drive-count byte follows three keys at 49, and the mesh lies 50 bytes further, at 99.
    const std::size_t mesh = 37 + 4 * 3 + 50;   // three props
    ASSERT_EQ(clean.substr(mesh, 4), std::string("\x1e\0\0\0", 4));

    ResetAll();
    OpenDemoData();
    records::FileNameBuffer = (Folder() / "Projects" / "p.vad").string();
    Load(clean);
    ASSERT_TRUE(core::OkFlag);
    ASSERT_TRUE(core::HullLoaded);
    // The number of panels that the undamaged file gives, against which each damaged load is
    // compared.
    const int defaultPanels = solvers::PanelCount;
    ASSERT_GT(defaultPanels, 0);

    // The stored bytes are 768, then 9 and 101, each one step outside the range, and -1.
    for (const std::string stored : {std::string("\0\3\0\0", 4), std::string("\x09\0\0\0", 4),
                                     std::string("\x65\0\0\0", 4), std::string("\xff\xff\xff\xff", 4)}) {
        ResetAll();
        OpenDemoData();
        records::FileNameBuffer = (Folder() / "Projects" / "p.vad").string();
        std::string damaged = clean;
        damaged.replace(mesh, 4, stored);
        Load(damaged);
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Неверный формат или файл повреждён");
        EXPECT_EQ(solvers::MeshDivisions, 30);
        EXPECT_TRUE(core::HullLoaded);
        // Refusing the mesh must not stop the hull model from being built: the panel count equals
        // that of the clean file.
        EXPECT_EQ(solvers::PanelCount, defaultPanels);
    }
    // The ends of the range are taken.
    for (int divisions : {10, 100}) {
        std::string edge = clean;
        // Changing the low byte is enough, since the other three are zero and both ends of the
        // range fit in one byte.
        edge[mesh] = static_cast<char>(divisions);
        Load(edge);
        EXPECT_TRUE(core::OkFlag) << divisions;
        EXPECT_EQ(solvers::MeshDivisions, divisions);
    }
}

TEST_F(ProjectFileTest, AFileThatCannotBeOpenedLeavesTheWorkingConditionsAlone)
{
    // The project's set and the working set are made to differ, so a load that copied one over the
    // other before failing would show.
    auto& env = solvers::Environment;
    env.ProjectWater.Sea = false;
    env.ProjectAir.Pressure = 760;
    env.Water.Sea = true;
    env.Air.Pressure = 742;
    records::FileNameBuffer = (Folder() / "Projects" / "none.vad").string();
    app::LoadProject();
    EXPECT_FALSE(core::OkFlag);
    EXPECT_TRUE(env.Water.Sea);
    EXPECT_EQ(env.Air.Pressure, 742);
    // Nor does a file shorter than its header.
    Load("Ver. 2.7");
    EXPECT_FALSE(core::OkFlag);
    EXPECT_TRUE(env.Water.Sea);
    EXPECT_EQ(env.Air.Pressure, 742);
}

// A project file that cannot be opened: the message as it stands (Russian in
// both languages), the file's path as the caption, and the system's reason on
// a line of its own in the session's language.
TEST_F(ProjectFileTest, AFileThatCannotBeOpenedNamesTheSystemsReason)
{
    struct Case {
        const char* what;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {"missing", "No such file or directory", "Нет такого файла или папки"},
        {"folder", "Is a directory", "Это папка"},
    };
    const std::filesystem::path folder = Folder() / "Projects" / "folder.vad";
    // A folder with the name of a project file exists but cannot be read as one, which gives a
    // second system reason besides a path that does not exist.
    std::filesystem::create_directory(folder);
    for (const Case& c : cases) {
        for (int language : {2, 1}) {
            SCOPED_TRACE(std::string(c.what) + (language == 2 ? " English" : " Russian"));
            core::SetLanguage(language);
            const std::filesystem::path path =
                std::string(c.what) == "folder" ? folder : Folder() / "Projects" / "missing.vad";
            records::FileNameBuffer = path.string();
            boxes.clear();
            app::LoadProject();
            EXPECT_FALSE(core::OkFlag);
            ASSERT_EQ(boxes.size(), 1u);
            // A carriage return parts the fixed message from the system's reason, and just the
            // reason changes with the language.
            EXPECT_EQ(boxes[0].text, std::string("Ошибка открытия файла\r") + (language == 2 ? c.english : c.russian));
            EXPECT_EQ(boxes[0].caption, path.string() + " ");
            EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Stop);
        }
    }
}

TEST_F(ProjectFileTest, SaveRefusesTooManyPropsAndSurvivesAFailedWrite)
{
    MakeProject({1}, 1);
    ASSERT_TRUE(app::SaveProject());
    const std::string before = apptest::ReadFileBytes(records::FileNameBuffer);
    // The prop count is stored in one signed byte, which holds at most 127; 128 would read back as
    // -128. The save has to refuse and leave the earlier file byte for byte as it was.
    std::vector<std::int32_t> many(128, 1);
    MakeProject(many, 1);
    EXPECT_FALSE(app::SaveProject());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(apptest::ReadFileBytes(records::FileNameBuffer), before);

    boxes.clear();
    MakeProject({1}, 1);
    // The folder does not exist, so the write itself fails; the save must return false with one
    // box.
    records::FileNameBuffer = (Folder() / "NoSuchFolder" / "p.vad").string();
    EXPECT_FALSE(app::SaveProject());
    EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace

namespace {

// Adds a way to make chosen database records unreadable, and captures the status lines in which
// such failures are reported instead of boxes.
class ProjectRecordErrorTest : public ProjectFileTest {
protected:
    // A record number past the end of its database: the record reader fails.
    static void BreakRecord(records::RecordList& list, std::int32_t key)
    {
        // Find gives a position counted from 1, hence the subtraction. The key must be in the
        // list; it stays findable, and reading its record is what fails.
        list.RecordNumbers[static_cast<std::size_t>(list.Find(key) - 1)] = 9999;
    }
    testsupport::StatusRecorder status;
    // Refers into the recorder above, so it must be declared after it: members are initialised in
    // the order of their declaration.
    std::vector<std::string>& lines = status.lines;
};

TEST_F(ProjectRecordErrorTest, UnreadableRecordsAreReportedInStatusLinesAndNotTaken)
{
    MakeProject({1, 2}, 1);
    records::CurrentHull.Key = 1;
    records::CurrentMotor.Key = 1;
    const std::string bytes = app::ProjectFileBytes();
    BreakRecord(records::HullList, 1);
    BreakRecord(records::MotorList, 1);
    BreakRecord(records::PropList, 2);
    struct Case {
        int language;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {2, {" Hull     1 loading error", " Motor     1 loading error", " Prop     2 loading error"}},
        {1, {" Ошибка загрузки корпуса     1", " Ошибка загрузки мотора     1", " Ошибка загрузки винта    2"}},
    };
    for (const Case& c : cases) {
        core::Language = c.language;
        // The two flags start with opposite values, so a load that set or cleared both on failure
        // would be caught in one of them.
        core::HullLoaded = true;
        core::MotorLoaded = false;
        lines.clear();
        Load(bytes);
        EXPECT_FALSE(core::OkFlag);
        // The flags keep the values they had; the prop that could be read is taken.
        EXPECT_TRUE(core::HullLoaded);
        EXPECT_FALSE(core::MotorLoaded);
        ASSERT_EQ(records::PropCount, 1);
        EXPECT_EQ(records::ProjectProps[0].Key, 1);
        // Blank status lines are left out, so the comparison covers the reported errors and their
        // order: hull, motor, prop.
        std::vector<std::string> errors;
        for (const std::string& l : lines)
            if (!l.empty())
                errors.push_back(l);
        EXPECT_EQ(errors, c.expected) << c.language;
    }
}

}  // namespace
