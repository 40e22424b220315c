/*
 * Writes hull, motor, prop and test records through the record routines, then checks the stored
 * bytes, the values read back, and the flags, message boxes and log lines left behind. The global
 * buffers are the meeting point: a write packs the buffer to a unit, a read unpacks into the same
 * buffer, so a test resets it in between where old values could pass for read ones. The writers
 * take a unit as argument, while the hull, motor and prop readers use HullUnit, MotorUnit and
 * PropUnit, which must be set first. Reading a test also looks its prop up in PropList and reads
 * it from PropUnit. The last two tests hold TestRecordReader to exactly what ReadTestRecord
 * leaves, record for record.
 */
#include "records/record_io.h"

#include <fstream>
#include <functional>

#include "core/log.h"
#include "records_fixture.h"

namespace {

using namespace records;
using records_test::Image;

// Shared by the plain record tests and, through RecordIoReader, by the tests of the sequential
// reader. OpenOn hands the unit number back so that a call can be assigned straight to HullUnit
// and its like.
class RecordIo : public records_test::RecordsFixture {
protected:
    // A direct-access file of the given record length on a unit.
    int OpenOn(int unit, const std::string& name, int length)
    {
        // EXPECT rather than ASSERT, because a function that returns a value cannot hold a fatal
        // assertion: a failed open is reported here and the test runs on with the unit.
        EXPECT_TRUE(platform::OpenDirectFile(unit, Path(name), length, platform::FileAccess::ReadWrite));
        return unit;
    }
};

// Fills both halves of a hull record, HullBuffer and HullSpecs. The same quantity gets a different
// value in each, such as a beam of 2.3 and 2.35, so that exchanged offsets show up in the byte
// comparison.
void FillHull()
{
    HullBuffer = HullRecord{};
    HullBuffer.Key = 0x01020304;
    HullBuffer.Deleted = false;
    HullBuffer.Protected = true;
    HullBuffer.Name.Assign("Hull \xC6\xE5");  // code page 1251 bytes kept as they are
    HullBuffer.SaveTime = 1700000001;
    HullBuffer.EmptyWeight = 850.5f;
    HullBuffer.Displacement = 1450.25f;
    HullBuffer.BottomBeam = 1.9f;
    HullBuffer.ChineLength = 5.2f;
    HullBuffer.Lcg = 2.1f;
    HullBuffer.MeanDeadrise = 15.5f;
    HullBuffer.DeadriseMidship = 18.0f;
    HullBuffer.DeadriseTransom = 13.0f;
    HullBuffer.HasAppendages = true;
    HullBuffer.RigidBottom = true;
    HullBuffer.Material = 3;
    // The third decimal is deliberate: the file keeps this field and Length as whole hundredths,
    // so 12.346 is stored as 1235 and 6.274 as 627.
    HullBuffer.TransomAngle = 12.346f;
    HullBuffer.Length = 6.274f;
    HullBuffer.HullCount = 2;
    HullBuffer.BeamOverall = 2.45f;
    HullBuffer.Beam = 2.3f;
    // Set so that a write can be seen to clear it; after a failed write it has to stay set.
    HullBuffer.Edited = true;
    HullSpecs.SpecHullCount = 2;
    HullSpecs.SpecEmptyWeight = 901.0f;
    HullSpecs.SpecDisplacement = 1501.0f;
    HullSpecs.SpecBeamOverall = 2.5f;
    HullSpecs.SpecBeam = 2.35f;
    HullSpecs.SpecLength = 6.3f;
    HullSpecs.SpecDeadriseMidship = 19.0f;
    HullSpecs.SpecDeadriseTransom = 14.0f;
    HullSpecs.SpecTransomAngle = 12.5f;
}

// Checks the layout first against a hand-built byte image, then by reading back. A round trip
// alone would not notice a writer and a reader that share the same wrong offset.
TEST_F(RecordIo, HullIsWrittenInTheStoredLayoutAndReadBackWithItsFixUps)
{
    FillHull();
    const int unit = OpenOn(5, "hull.bin", kHullRecordLength);
    WriteHullRecord(1, unit);
    EXPECT_FALSE(HullBuffer.Edited);

    // The four-byte logicals hold -1 for true and 0 for false. Fields follow one another without
    // padding, so the one-byte material at 120 puts the two-byte angle at the odd offset 121. The
    // specs start at 134 with their own hull count.
    Image img(kHullRecordLength);
    img.i32(0, 0x01020304).i32(4, 0).i32(8, -1).text(12, "Hull \xC6\xE5", 64).i32(76, 1700000001)
        .f32(80, 850.5f).f32(84, 1450.25f).f32(88, 1.9f).f32(92, 5.2f).f32(96, 2.1f).f32(100, 15.5f)
        .f32(104, 18.0f).f32(108, 13.0f).i32(112, -1).i32(116, -1).i8(120, 3).i16(121, 1235).i16(123, 627)
        .i8(125, 2).f32(126, 2.45f).f32(130, 2.3f).i8(134, 2).f32(135, 901.0f).f32(139, 1501.0f)
        .f32(143, 2.5f).f32(147, 2.35f).f32(151, 6.3f).f32(155, 19.0f).f32(159, 14.0f).f32(163, 12.5f);
    platform::CloseUnit(unit);
    EXPECT_EQ(FileBytes(Path("hull.bin")), img.b);

    // The reader takes its unit from HullUnit, so this must be set before ReadHullRecord is
    // called.
    HullUnit = OpenOn(6, "hull.bin", kHullRecordLength);
    // Both halves are emptied so that the values checked below can only come from the file. Edited
    // is then set to show that a read clears it too.
    HullBuffer = HullRecord{};
    HullBuffer.Edited = true;
    HullSpecs = HullSpecsData{};
    core::OkFlag = true;
    ReadHullRecord(1);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(HullBuffer.Key, 0x01020304);
    EXPECT_TRUE(HullBuffer.Protected);
    EXPECT_FALSE(HullBuffer.Deleted);
    EXPECT_EQ(HullBuffer.Name.View().substr(0, 8), "Hull \xC6\xE5 ");
    EXPECT_EQ(HullBuffer.SaveTime, 1700000001);
    EXPECT_FLOAT_EQ(HullBuffer.Displacement, 1450.25f);
    EXPECT_FLOAT_EQ(HullBuffer.Beam, 2.3f);
    // 6.274 went to the file as 627 hundredths and returns as 6.27; the angle likewise returns as
    // 12.35. The plain float fields come back unrounded.
    EXPECT_FLOAT_EQ(HullBuffer.Length, 6.27f);
    EXPECT_FLOAT_EQ(HullBuffer.TransomAngle, 12.35f);
    EXPECT_EQ(HullBuffer.HullCount, 1);          // forced, whatever the file holds
    EXPECT_EQ(HullSpecs.SpecHullCount, 2);       // the data sheet keeps its count
    EXPECT_EQ(HullBuffer.Material, 3);
    EXPECT_TRUE(HullBuffer.HasAppendages);
    EXPECT_FALSE(HullBuffer.Edited);
    EXPECT_FLOAT_EQ(HullSpecs.SpecTransomAngle, 12.5f);
}

// The stored material byte is taken over only when the logical at offset 116 is true: a stored 3
// without a rigid bottom reads as 0. The records are built as raw bytes, so the writer has no part
// in the result.
TEST_F(RecordIo, HullMaterialCountsOnlyWithARigidBottom)
{
    struct Case { bool rigid; int stored; int read; } cases[] = {{false, 3, 0}, {true, 3, 3}, {false, 0, 0}};
    for (const Case& c : cases) {
        Image img(kHullRecordLength);
        img.i32(0, 1).i32(116, c.rigid ? -1 : 0).i8(120, c.stored);
        WriteBytes(Path("h.bin"), img.b);
        HullUnit = OpenOn(3, "h.bin", kHullRecordLength);
        ReadHullRecord(1);
        EXPECT_EQ(HullBuffer.Material, c.read) << "rigid " << c.rigid;
        // The next case replaces the file and opens unit 3 again, so the unit has to be free by
        // then.
        platform::CloseUnit(HullUnit);
    }
}

TEST_F(RecordIo, HundredthsRoundHalfAwayFromZeroAndClampInsteadOfWrapping)
{
    struct Case { float value; int stored; } cases[] = {
        {6.274f, 627}, {12.346f, 1235}, {0.125f, 13}, {-0.125f, -13}, {327.67f, 32767},
        {-327.68f, -32768}, {400.0f, 32767}, {-1000.0f, -32768}, {0.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(ToHundredths(c.value), c.stored) << c.value;
    EXPECT_FLOAT_EQ(FromHundredths(627), 6.27f);
    EXPECT_FLOAT_EQ(FromHundredths(1235), 12.35f);
    EXPECT_FLOAT_EQ(FromHundredths(-32768), -327.68f);

    // A length beyond the range keeps the largest storable value and the rest
    // of the record as written.
    FillHull();
    // 500.0 would be 50000 hundredths, so 32767 is stored and 327.67 read back. The angle just
    // before it and the beam after it show that the neighbouring fields are untouched.
    HullBuffer.Length = 500.0f;
    const int unit = OpenOn(4, "big.bin", kHullRecordLength);
    WriteHullRecord(1, unit);
    HullUnit = unit;
    ReadHullRecord(1);
    EXPECT_FLOAT_EQ(HullBuffer.Length, 327.67f);
    EXPECT_FLOAT_EQ(HullBuffer.TransomAngle, 12.35f);
    EXPECT_FLOAT_EQ(HullBuffer.Beam, 2.3f);
}

// Bytes 150 and 151, between the strokes and the rated speed, and the tail from 282 on belong to
// no field. They must be written as zero, whatever the file held there before.
TEST_F(RecordIo, MotorReservedBytesAndTailAreWrittenAsZero)
{
    MotorBuffer = MotorRecord{};
    MotorBuffer.Key = 77;
    MotorBuffer.Deleted = true;
    MotorBuffer.Protected = false;
    MotorBuffer.Name.Assign("Motor 90");
    MotorBuffer.Description.Assign("two-stroke, oil injection");
    MotorBuffer.GearRatio = 0.5f;
    MotorBuffer.Weight = 140.0f;
    MotorBuffer.Transmission = 2;
    MotorBuffer.Strokes = 4;
    MotorBuffer.RatedRpm = 5500;
    MotorBuffer.MinRpm = 5000;
    MotorBuffer.MaxRpm = 6000;
    MotorBuffer.MaxPower = 90;
    MotorBuffer.FuelRate = 25.5f;
    MotorBuffer.FuelKind = 2;
    MotorBuffer.SaveTime = -5;
    // Sixteen different powers, 10 to 25, so that a shifted or shortened curve cannot match the
    // image.
    for (int k = 0; k < 16; ++k) MotorBuffer.CurvePower[static_cast<std::size_t>(k)] = 10.0f + k;
    MotorBuffer.CurveRpmStep = 400;
    MotorBuffer.CurveStartRpm = 1000;
    MotorBuffer.HubExhaust = true;
    MotorBuffer.Leg.LegPropZ = {0.41f, 0.54f, 0.67f};
    MotorBuffer.Leg.HingePropX = 0.33f;
    MotorBuffer.Leg.PlateArea = 0.05f;
    MotorBuffer.Leg.PlateL = 0.3f;
    MotorBuffer.Leg.PlateH = 0.12f;
    MotorBuffer.Leg.PlateO = 0.04f;

    // The file held other bytes before: the writer must not keep any of them.
    WriteBytes(Path("m.bin"), std::vector<std::uint8_t>(kMotorRecordLength, 0xAB));
    // Opened over the existing record filled with 0xAB, so a byte that the writer skips keeps that
    // value and breaks the comparison with the image.
    const int unit = OpenOn(2, "m.bin", kMotorRecordLength);
    WriteMotorRecord(1, unit);

    // Only the offsets of real fields are set, so the image stays zero at 150, 151 and in the
    // tail, which is what the writer has to produce.
    Image img(kMotorRecordLength);
    img.i32(0, 77).i32(4, -1).i32(8, 0).text(12, "Motor 90", 64).text(76, "two-stroke, oil injection", 64)
        .f32(140, 0.5f).f32(144, 140.0f).i8(148, 2).i8(149, 4).f32(152, 5500).f32(156, 5000).f32(160, 6000)
        .f32(164, 90).f32(168, 25.5f).i8(172, 2).i32(173, -5);
    // The curve takes 16 floats of four bytes from offset 177: the last sits at 237, and the rpm
    // step follows at 241.
    for (int k = 0; k < 16; ++k) img.f32(177 + 4 * static_cast<std::size_t>(k), 10.0f + k);
    img.f32(241, 400).f32(245, 1000).i8(249, 0xFF).f32(250, 0.41f).f32(254, 0.54f).f32(258, 0.67f)
        .f32(262, 0.33f).f32(266, 0.05f).f32(270, 0.3f).f32(274, 0.12f).f32(278, 0.04f);
    EXPECT_EQ(FileBytes(Path("m.bin")), img.b);

    // The motor reader has no unit argument, so the unit just written is handed over through
    // MotorUnit. The buffer is emptied to make sure the checks see values from the file.
    MotorUnit = unit;
    MotorBuffer = MotorRecord{};
    ReadMotorRecord(1);
    EXPECT_EQ(MotorBuffer.Key, 77);
    EXPECT_TRUE(MotorBuffer.Deleted);
    EXPECT_EQ(MotorBuffer.Description.Trimmed(), "two-stroke, oil injection");
    EXPECT_FLOAT_EQ(MotorBuffer.CurvePower[15], 25.0f);
    EXPECT_FLOAT_EQ(MotorBuffer.Leg.LegPropZ[2], 0.67f);
    EXPECT_FLOAT_EQ(MotorBuffer.Leg.PlateO, 0.04f);
    EXPECT_TRUE(MotorBuffer.HubExhaust);
    EXPECT_EQ(MotorBuffer.FuelKind, 2);
}

// RewriteMotorBase takes no arguments: the unit, the record count and OkFlag are set as globals
// beforehand. Stray bytes are planted in the gap of both records and in the last byte of the
// second, and the keys must survive the rewrite.
TEST_F(RecordIo, RewriteMotorBaseClearsTheReservedBytesOfEveryRecord)
{
    std::vector<std::uint8_t> bytes(2 * kMotorRecordLength, 0);
    // The first byte of each record is the low byte of its key, so the records have keys 1 and 2,
    // and a record lost or moved by the rewrite would show.
    bytes[0] = 1;
    bytes[kMotorRecordLength] = 2;
    bytes[150] = bytes[151] = 0x5A;
    bytes[kMotorRecordLength + 151] = 0x77;
    bytes[kMotorRecordLength + 299] = 0x13;
    WriteBytes(Path("Motors/AllMotors.mob"), bytes);
    MotorUnit = OpenOn(7, "Motors/AllMotors.mob", kMotorRecordLength);
    MotorRecordCount = 2;
    core::OkFlag = true;
    RewriteMotorBase();
    EXPECT_TRUE(core::OkFlag);
    platform::CloseUnit(MotorUnit);
    const auto after = FileBytes(Path("Motors/AllMotors.mob"));
    // The same size means that the records were rewritten in place, with none appended or cut off.
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_EQ(after[0], 1);
    EXPECT_EQ(after[kMotorRecordLength], 2);
    EXPECT_EQ(after[150], 0);
    EXPECT_EQ(after[151], 0);
    EXPECT_EQ(after[kMotorRecordLength + 151], 0);
    EXPECT_EQ(after[kMotorRecordLength + 299], 0);
}

// Unlike the hull and motor records, a prop keeps Deleted in a single byte at offset 4, which
// moves the four-byte Protected to 5 and the name to 9.
TEST_F(RecordIo, PropProtectedSitsAtTheOddOffsetFive)
{
    PropBuffer = PropRecord{};
    PropBuffer.Key = 4242;
    PropBuffer.Deleted = false;
    PropBuffer.Protected = true;
    PropBuffer.Name.Assign("SS 3x14x19");
    PropBuffer.Diameter = 0.3556f;
    PropBuffer.Pitch = 0.4826f;
    PropBuffer.Blades = 3;
    PropBuffer.Material = 1;
    PropBuffer.Exhaust = 0;
    PropBuffer.SurfacePiercing = true;
    PropBuffer.P = 1.02f;
    PropBuffer.C0 = 0.98f;
    PropBuffer.C1 = 0.11f;
    PropBuffer.SaveTime = 1600000000;
    PropBuffer.C4 = 1.01f;
    PropBuffer.C2 = 0.02f;
    PropBuffer.C3 = 0.91f;
    PropBuffer.DiameterInches = 14;
    PropBuffer.DiameterNum = 1;
    PropBuffer.DiameterDen = 4;
    PropBuffer.PitchInches = 19;
    PropBuffer.PitchNum = 0;
    PropBuffer.PitchDen = 0;
    PropBuffer.Series = 12;
    PropBuffer.MinMotorPower = 90;
    PropBuffer.MaxMotorPower = 300;
    PropBuffer.Coaxial = true;
    PropBuffer.CoaxialKey1 = 5;
    PropBuffer.CoaxialKey2 = 6;
    // A working field with no place in the record. It is set here and again before the read, to
    // show that reading leaves it alone.
    PropBuffer.HasWorkingPoint = true;
    const int unit = OpenOn(8, "p.bin", kPropRecordLength);
    WritePropRecord(1, unit);

    // Offsets 117 and 118 are left at zero in the image, so the file has to hold zero there as
    // well; the series follows at 119.
    Image img(kPropRecordLength);
    img.i32(0, 4242).i8(4, 0).i32(5, -1).text(9, "SS 3x14x19", 64).f32(73, 0.3556f).f32(77, 0.4826f)
        .i8(81, 3).i8(82, 1).i8(83, 0).i8(84, 0xFF).f32(85, 1.02f).f32(89, 0.98f).f32(93, 0.11f)
        .i32(97, 1600000000).f32(101, 1.01f).f32(105, 0.02f).f32(109, 0.91f).i8(113, 14).i8(114, 1)
        .i8(115, 4).i8(116, 19).i32(119, 12).i16(123, 90).i16(125, 300).i8(127, 0xFF).i32(128, 5).i32(132, 6);
    EXPECT_EQ(FileBytes(Path("p.bin")), img.b);

    // Logicals are read by bit 0 of the stored value.
    img.i32(5, 0x00000001).i8(4, 0xFE).i8(127, 0x02);
    WriteBytes(Path("p2.bin"), img.b);
    PropUnit = OpenOn(9, "p2.bin", kPropRecordLength);
    PropBuffer = PropRecord{};
    PropBuffer.HasWorkingPoint = true;
    ReadPropRecord(1);
    EXPECT_TRUE(PropBuffer.Protected);
    EXPECT_FALSE(PropBuffer.Deleted);
    EXPECT_FALSE(PropBuffer.Coaxial);
    EXPECT_TRUE(PropBuffer.SurfacePiercing);
    EXPECT_TRUE(PropBuffer.HasWorkingPoint);  // not a stored field
    EXPECT_EQ(PropBuffer.Series, 12);
    EXPECT_EQ(PropBuffer.MaxMotorPower, 300);
    EXPECT_FLOAT_EQ(PropBuffer.C4, 1.01f);
    EXPECT_FLOAT_EQ(PropBuffer.C3, 0.91f);
}

// Supplies a test record whose measured and calculated values differ, such as 5600 against 5550
// rpm, so that swapped fields are noticed. Tw, RpmClass, Zg and HingeX are negative to check that
// signs survive their storage sizes.
TestRecord DistinctTest()
{
    TestRecord t;
    t.I = 31;
    t.Del = false;
    t.Hid = true;
    t.Zp = 2;
    t.PL = 320.0f;
    t.RPM = 5600.0f;
    t.KMH = 61.5f;
    t.CalcRPM = 5550.0f;
    t.CalcKMH = 60.25f;
    t.Hull.Assign("Hull A");
    t.HullKey = 3;
    t.Mot.Assign("Motor B");
    t.MotKey = 4;
    t.Prop.Assign("Prop C");
    t.PropKey = 5;
    t.User.Assign("Tester D");
    t.Year.Assign("24");
    t.Mon.Assign(" 7");
    t.Day.Assign("19");
    t.Ta = 24;
    t.Rh = 65;
    t.mmHg = 758;
    t.Tw = -2;
    t.Sea = true;
    t.B = 3;
    t.M = 4;
    t.E = 1;
    t.S = false;
    t.Duo = true;
    t.D = 0.35f;
    t.H = 0.48f;
    t.RigidBottom = true;
    t.CalcSlip = 0.12f;
    t.HullMaterial = 2;
    t.Good = true;
    // Xg, Zg and ShaftAngle are stored in hundredths: 2.346 becomes 235, -0.455 becomes -46 and
    // 4.125 becomes 413, so both roundings away from zero are covered.
    t.Xg = 2.346f;
    t.Zg = -0.455f;
    t.RpmClass = -3;
    t.SpeedClass = 7;
    t.ShaftAngle = 4.125f;
    t.Mail = true;
    t.Shaft = 3;
    t.HingeX = -0.1f;
    t.DriveSpacing = 0.7f;
    t.HingeZ = 0.2f;
    t.J = 0.81f;
    t.KT = 0.19f;
    t.KQ = 0.031f;
    return t;
}

TEST_F(RecordIo, TestRecordIsWrittenInTheStoredLayout)
{
    TestBuffer = DistinctTest();
    // Slip and Series are not stored. They get values here so that a writer that did put them into
    // the record would no longer match the image.
    TestBuffer.Slip = 0.5f;
    TestBuffer.Series = 99;
    const int unit = OpenOn(11, "t.bin", kTestRecordLength);
    WriteTestRecord(1, unit);

    Image img(kTestRecordLength);
    img.i32(0, 31).i8(4, 0).i8(5, 0xFF).i8(6, 2).f32(7, 320.0f).f32(11, 5600.0f).f32(15, 61.5f)
        .f32(19, 5550.0f).f32(23, 60.25f).text(27, "Hull A", 64).i32(91, 3).text(95, "Motor B", 64)
        .i32(159, 4).text(163, "Prop C", 64).i32(227, 5).text(231, "Tester D", 64).text(295, "24", 2)
        .text(297, " 7", 2).text(299, "19", 2).i8(301, 24).i8(302, 65).i16(303, 758).i8(305, -2).i8(306, 0xFF)
        .i8(307, 3).i8(308, 4).i8(309, 1).i8(310, 0).i8(311, 0xFF).f32(312, 0.35f).f32(316, 0.48f)
        .i8(320, 0xFF).f32(321, 0.12f).i8(325, 2).i8(326, 0xFF).i16(327, 235).i16(329, -46).i16(331, -3)
        .i16(333, 7).i16(335, 413).i8(337, 0xFF).i8(338, 3).f32(339, -0.1f).f32(343, 0.7f).f32(347, 0.2f)
        .f32(351, 0.81f).f32(355, 0.19f).f32(359, 0.031f);
    EXPECT_EQ(FileBytes(Path("t.bin")), img.b);
}

// Follows the chain from a test to its prop: PropKey 5 is found as the second key in PropList, its
// record number 2 is read from PropUnit into PropBuffer, and that prop's Series, 17, is copied
// into the test.
TEST_F(RecordIo, TestRecordReadBackTakesTheSeriesOfItsPropAndKeepsWorkingFields)
{
    // The prop database with the test's prop as record 2.
    PropUnit = OpenOn(12, "Props/AllProps.prb", kPropRecordLength);
    PropBuffer = PropRecord{};
    PropBuffer.Key = 5;
    PropBuffer.Series = 17;
    PropBuffer.Name.Assign("Prop C");
    WritePropRecord(2, PropUnit);
    // Keys and RecordNumbers run in parallel: the entry at an index in one belongs to the entry at
    // the same index in the other. Record numbers start at 1, and need not match the place in the
    // list.
    PropList.Keys = {9, 5};
    PropList.RecordNumbers = {1, 2};
    PropList.Names.resize(2);

    TestUnit = OpenOn(13, "Test/test.dat", kTestRecordLength);
    TestBuffer = DistinctTest();
    WriteTestRecord(1, TestUnit);
    // These three are not in the file. The read must keep Slip and CalcEfficiency but set
    // CalcShaftAngle to zero, hence a starting value of 9.
    TestBuffer.Slip = 0.33f;
    TestBuffer.CalcShaftAngle = 9.0f;
    TestBuffer.CalcEfficiency = 0.6f;
    // PropBuffer, OkFlag and missing all start opposite to the expected result, so the read itself
    // has to set them.
    PropBuffer = PropRecord{};
    core::OkFlag = false;
    bool missing = true;
    ReadTestRecord(1, TestUnit, missing);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_FALSE(missing);
    EXPECT_EQ(PropBuffer.Key, 5);
    EXPECT_EQ(TestBuffer.Series, 17);
    EXPECT_FLOAT_EQ(TestBuffer.Xg, 2.35f);
    EXPECT_FLOAT_EQ(TestBuffer.Zg, -0.46f);
    EXPECT_FLOAT_EQ(TestBuffer.ShaftAngle, 4.13f);
    EXPECT_FLOAT_EQ(TestBuffer.Slip, 0.33f);
    EXPECT_FLOAT_EQ(TestBuffer.CalcEfficiency, 0.6f);
    EXPECT_FLOAT_EQ(TestBuffer.CalcShaftAngle, 0.0f);
    EXPECT_EQ(TestBuffer.User.Trimmed(), "Tester D");
    EXPECT_EQ(TestBuffer.Mon.View(), " 7");
    EXPECT_FLOAT_EQ(TestBuffer.KQ, 0.031f);
    EXPECT_TRUE(boxes_.empty());
}

// A missing prop is no read failure: OkFlag is true, while missing reports it to the caller.
// PropBuffer and Series keep what they held, so a caller that ignores missing would go on with the
// previous prop.
TEST_F(RecordIo, TestWhosePropIsMissingLeavesThePropBufferAndLogsOneLine)
{
    core::LogEnabled = true;
    ASSERT_TRUE(core::OpenLog());
    TestUnit = OpenOn(14, "Test/test.dat", kTestRecordLength);
    TestBuffer = DistinctTest();
    // Key 0 and an unknown key, 88, both count as missing, but only the second is logged.
    TestBuffer.PropKey = 0;
    WriteTestRecord(1, TestUnit);
    TestBuffer = DistinctTest();
    TestBuffer.PropKey = 88;
    WriteTestRecord(2, TestUnit);
    PropList.Keys = {5};
    PropList.RecordNumbers = {1};
    PropList.Names.resize(1);
    PropBuffer = PropRecord{};
    PropBuffer.Key = 1234;

    for (int n : {1, 2}) {
        bool missing = false;
        TestBuffer.Series = 55;
        ReadTestRecord(n, TestUnit, missing);
        EXPECT_TRUE(missing) << n;
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(PropBuffer.Key, 1234);
        EXPECT_EQ(TestBuffer.Series, 55);
    }
    // Closed before the file is read, so that the lines are complete on disk.
    core::CloseLog();
    std::ifstream log("Log.txt", std::ios::binary);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(log, line)) lines.push_back(line);
    // Two reads with a missing prop add a single line between them, the one for key 88 at index 1;
    // the read with key 0 adds none.
    ASSERT_EQ(lines.size(), 2u);
    // Code page 1251 in the file.
    EXPECT_EQ(lines[1].substr(0, lines[1].find_last_not_of("\r") + 1),
              platform::Utf8ToCp1251(" Замер: 31  В базе винтов не найден: Prop C инд. 88"));
}

// Valid record numbers run from 1 to the count, here 1. Zero, a negative number and one past the
// end must all give the message with the number asked for, clear OkFlag and leave the buffer as it
// was.
TEST_F(RecordIo, RecordsOutsideTheFileGiveTheCorruptRecordMessage)
{
    FillHull();
    HullUnit = OpenOn(3, "Hulls/AllHulls.hub", kHullRecordLength);
    WriteHullRecord(1, HullUnit);
    // Changed in the buffer only, after the write. The file still holds the old name, so "kept"
    // surviving shows that the failed read did not touch the buffer.
    HullBuffer.Name.Assign("kept");
    struct Case { int n; int language; std::string text; } cases[] = {
        {0, 2, "Wrong format or file is corrupted @ REC=0"},
        {2, 2, "Wrong format or file is corrupted @ REC=2"},
        {2, 1, "Неверный формат или файл повреждён @ REC=2"},
        {2, 3, "Неверный формат или файл повреждён @ REC=2"},  // 3 is Russian too
        {-5, 2, "Wrong format or file is corrupted @ REC=-5"},
    };
    for (const Case& c : cases) {
        boxes_.clear();
        core::Language = c.language;
        core::OkFlag = true;
        ReadHullRecord(c.n);
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.text);
        EXPECT_EQ(boxes_[0].caption, "HUnit=3");
        EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);
        EXPECT_EQ(HullBuffer.Name.Trimmed(), "kept");
    }

    // Motor and prop captions; a test read from another file names TestUnit.
    core::Language = 2;
    boxes_.clear();
    // This test opens nothing on units 21 and 22, so reading from a unit without a file is
    // reported with a box as well, and the caption names the unit.
    MotorUnit = 21;
    PropUnit = 22;
    ReadMotorRecord(1);
    ReadPropRecord(1);
    // The read goes to unit 9 but the caption says 17: it is made from TestUnit, not from the unit
    // passed in. Since the test record itself could not be read, missing ends as false.
    TestUnit = 17;
    const int reference = OpenOn(9, "Test/testref.dat", kTestRecordLength);
    bool missing = true;
    ReadTestRecord(1, reference, missing);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_FALSE(missing);
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[0].caption, "MUnit=21");
    EXPECT_EQ(boxes_[1].caption, "PUnit=22");
    EXPECT_EQ(boxes_[2].caption, "TUnit=17");
}

// Writing to the number after the last record extends the file. A failed write differs from a
// failed read: it clears OkFlag but shows no box, so callers have to check the flag themselves.
TEST_F(RecordIo, WritingCountPlusOneAppendsAndAFailedWriteIsSilent)
{
    FillHull();
    const int unit = OpenOn(4, "h.bin", kHullRecordLength);
    WriteHullRecord(1, unit);
    WriteHullRecord(2, unit);
    EXPECT_EQ(platform::DirectRecordCount(unit), 2);
    core::OkFlag = true;
    HullBuffer.Edited = true;
    WriteHullRecord(1, 29);  // nothing open there
    EXPECT_FALSE(core::OkFlag);
    // Edited is cleared only by a write that succeeded; otherwise the unsaved change would be
    // taken for saved.
    EXPECT_TRUE(HullBuffer.Edited);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(RecordIo, SuccessLeavesOkFlagAsTheCallerSetIt)
{
    // Only the test reader sets OkFlag at its start; the others clear it on
    // failure and otherwise leave a failure reported before them in place.
    HullUnit = OpenOn(1, "h.bin", kHullRecordLength);
    MotorUnit = OpenOn(2, "m.bin", kMotorRecordLength);
    PropUnit = OpenOn(3, "p.bin", kPropRecordLength);
    TestUnit = OpenOn(4, "t.bin", kTestRecordLength);
    // The order matters: each write comes before the read of the same kind, because the files
    // start without the record to be read. ReadTestRecord is left out since it sets OkFlag to true
    // itself.
    const std::function<void()> routines[] = {
        [] { WriteHullRecord(1, HullUnit); }, [] { ReadHullRecord(1); },
        [] { WriteMotorRecord(1, MotorUnit); }, [] { ReadMotorRecord(1); },
        [] { WritePropRecord(1, PropUnit); }, [] { ReadPropRecord(1); },
        [] { WriteTestRecord(1, TestUnit); },
    };
    for (std::size_t k = 0; k < std::size(routines); ++k) {
        // Run once with the flag false and once with it true. A routine that set the flag on
        // success would fail the first check, and one that cleared it would fail the second.
        core::OkFlag = false;
        routines[k]();
        EXPECT_FALSE(core::OkFlag) << k;
        core::OkFlag = true;
        routines[k]();
        EXPECT_TRUE(core::OkFlag) << k;
    }
    EXPECT_TRUE(boxes_.empty());
}

// The files both reader tests read: three props (key 11's entry points past
// the end of the prop file) and tests keyed 1..300, every ninth removed,
// their props cycling through known, missing and unreadable ones, then half
// a record, so that runs of the reader end within the file.
class RecordIoReader : public RecordIo {
protected:
    static constexpr int kWholeTests = 300;

    // Builds the prop and test files and leaves them open on PropUnit and TestUnit. It returns
    // false only when the test unit cannot be closed, so callers assert the result before reading.
    bool WriteReaderFiles()
    {
        PropUnit = OpenOn(12, "Props/AllProps.prb", kPropRecordLength);
        for (int r = 1; r <= 3; ++r) {
            PropBuffer = PropRecord{};
            PropBuffer.Key = 4 + r;
            // Series 10, 20 and 30 identify records 1, 2 and 3, so the series copied into a test
            // tells which prop record was used.
            PropBuffer.Series = 10 * r;
            PropBuffer.Name.Assign("Prop " + std::to_string(r));
            WritePropRecord(r, PropUnit);
        }
        // Key 6 is listed twice, for records 2 and 3. The first entry must win, giving series 20
        // and not 30. Key 11 leads to record 9 of a file with three records, so it is found in the
        // list but cannot be read.
        PropList.Keys = {5, 6, 7, 6, 11};
        PropList.RecordNumbers = {1, 2, 3, 3, 9};
        PropList.Names.resize(5);

        TestUnit = OpenOn(13, "Test/test.dat", kTestRecordLength);
        // Picked by n % 7: test 1 has prop key 6, test 3 key 0, test 4 the unknown 88, test 5 the
        // unreadable 11 and test 7 key 5.
        const std::int32_t propKeys[] = {5, 6, 7, 0, 88, 11, 6};
        for (int n = 1; n <= kWholeTests; ++n) {
            TestBuffer = DistinctTest();
            TestBuffer.I = n;
            TestBuffer.Del = n % 9 == 0;
            TestBuffer.PropKey = propKeys[n % 7];
            TestBuffer.KMH = 0.25f * static_cast<float>(n);
            WriteTestRecord(n, TestUnit);
        }
        // The unit is released before a plain stream appends to the same file, and opened again
        // afterwards.
        if (!platform::CloseUnit(TestUnit))
            return false;
        {
            // The stream lives in its own block so that it is flushed and closed before the unit
            // is reopened. The half record becomes number 301, which exists only in part.
            std::ofstream out(Path("Test/test.dat"), std::ios::binary | std::ios::app);
            out << std::string(kTestRecordLength / 2, 'x');
        }
        TestUnit = OpenOn(13, "Test/test.dat", kTestRecordLength);
        return true;
    }
};

// A pass of the reader leaves after each record what ReadTestRecord leaves:
// the test and its prop in the buffers, the flags, the boxes; across runs
// of records, a short last record, records beyond the file, tests without a
// prop, and a prop record that cannot be read (asked for again and again).
TEST_F(RecordIoReader, ReaderGivesWhatRecordByRecordReadingGives)
{
    ASSERT_TRUE(WriteReaderFiles());
    const int whole = kWholeTests;

    // First 1 to 302 in order, where 301 is the half record and 302 lies beyond the file. Then
    // jumps backwards and forwards, an invalid 0, and record 5 with its unreadable prop again, so
    // the reader cannot rely on rising numbers.
    std::vector<int> order;
    for (int n = 1; n <= whole + 2; ++n) order.push_back(n);
    for (int n : {129, 128, 0, 5, 300, 256, 257}) order.push_back(n);

    // All that a read can leave behind. Series and CalcShaftAngle are kept separately because the
    // packed test bytes do not contain them.
    struct After {
        bool ok, missing;
        TestBytes test;
        std::int32_t series;
        float calcShaftAngle;
        PropBytes prop;
        std::size_t boxes;
        std::string lastBox;
    };
    // Runs one way of reading over the whole order from the same starting state. PropBuffer is
    // reset only at the start, so after a test without a prop it must still hold the prop read
    // before.
    auto pass = [&](const std::function<void(int, bool&)>& read) {
        std::vector<After> states;
        boxes_.clear();
        TestBuffer = DistinctTest();
        PropBuffer = PropRecord{};
        for (int n : order) {
            // Marker values set again before each read, so the snapshot shows whether the read
            // changed Series and CalcShaftAngle or left them.
            TestBuffer.Series = 55;
            TestBuffer.CalcShaftAngle = 3.0f;
            bool missing = false;
            read(n, missing);
            states.push_back({core::OkFlag, missing, PackTest(TestBuffer), TestBuffer.Series,
                              TestBuffer.CalcShaftAngle, PackProp(PropBuffer), boxes_.size(),
                              boxes_.empty() ? "" : boxes_.back().caption + ": " + boxes_.back().text});
        }
        return states;
    };
    core::Language = 2;
    const std::vector<After> byRecord = pass([](int n, bool& missing) { ReadTestRecord(n, TestUnit, missing); });
    // The count of 301 includes the half record, so reaching it must fail in the same way as a
    // direct read, and 302 lies past the count.
    TestRecordReader reader(TestUnit, whole + 1);
    const std::vector<After> byReader = pass([&reader](int n, bool& missing) { reader.Read(n, missing); });

    ASSERT_EQ(byReader.size(), byRecord.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        SCOPED_TRACE("record " + std::to_string(order[k]));
        const After& a = byRecord[k];
        const After& b = byReader[k];
        EXPECT_EQ(b.ok, a.ok);
        EXPECT_EQ(b.missing, a.missing);
        EXPECT_EQ(b.test, a.test);
        EXPECT_EQ(b.series, a.series);
        EXPECT_EQ(b.calcShaftAngle, a.calcShaftAngle);
        EXPECT_EQ(b.prop, a.prop);
        EXPECT_EQ(b.boxes, a.boxes);
        EXPECT_EQ(b.lastBox, a.lastBox);
    }
    // The cases the table must hold to mean anything.
    EXPECT_FALSE(byRecord[whole].ok) << "half a record";
    EXPECT_EQ(byRecord[whole].lastBox, "TUnit=13: Wrong format or file is corrupted @ REC=301");
    EXPECT_FALSE(byRecord[4].ok) << "unreadable prop";
    EXPECT_EQ(byRecord[4].lastBox, "PUnit=12: Wrong format or file is corrupted @ REC=9");
    EXPECT_TRUE(byRecord[3].missing && byRecord[2].missing) << "no prop key, unknown key";
    EXPECT_EQ(byRecord[0].series, 20) << "key 6: its first entry";
}

// Reading until a key leaves what reading record by record from record 1
// until TestBuffer holds the key leaves, and stops at the same record: keys
// early, across runs, of a removed record, of a test without a prop, and a
// key that is gone (the reading then meets an unreadable prop, half a record
// and a buffer that held the key before), with logging off and on.
TEST_F(RecordIoReader, ReadingUntilAKeyLeavesWhatReadingRecordByRecordLeaves)
{
    ASSERT_TRUE(WriteReaderFiles());
    const int whole = kWholeTests;
    core::Language = 2;
    core::LogEnabled = true;
    // Opened once for all keys; the passes then only switch LogEnabled.
    ASSERT_TRUE(core::OpenLog());

    struct After {
        int stop;
        bool ok;
        TestBytes test;
        std::int32_t series;
        float calcShaftAngle;
        PropBytes prop;
        std::vector<std::string> boxes;
        std::vector<std::string> logged;
    };
    // 4: unknown prop; 5: the unreadable prop; 7: prop 6 (its first entry);
    // 130: the second run; 162: removed; 5000: gone.
    for (const std::int32_t key : {1, 4, 5, 7, 130, 162, 5000}) {
        for (const bool logging : {false, true}) {
            SCOPED_TRACE(std::to_string(key) + (logging ? " logging" : ""));
            // Puts the buffers and flags into the same state before either way of reading, then
            // records the stopping place and everything left behind, including all boxes and log
            // lines in order.
            auto pass = [&](const std::function<int()>& read) {
                boxes_.clear();
                TestBuffer = DistinctTest();
                // With the key already in the buffer, a search that looked there before reading
                // anything would stop too early.
                TestBuffer.I = key;   // a buffer that held the key before
                TestBuffer.Series = 55;
                TestBuffer.CalcShaftAngle = 3.0f;
                PropBuffer = PropRecord{};
                core::OkFlag = false;
                core::LogEnabled = logging;
                After after;
                {
                    // Collects the log lines of this pass in after.logged. The block ends the
                    // recorder before after is returned.
                    core::LogRecorder recorder(after.logged);
                    after.stop = read();
                }
                after.ok = core::OkFlag;
                after.test = PackTest(TestBuffer);
                after.series = TestBuffer.Series;
                after.calcShaftAngle = TestBuffer.CalcShaftAngle;
                after.prop = PackProp(PropBuffer);
                for (const auto& box : boxes_) after.boxes.push_back(box.caption + ": " + box.text);
                return after;
            };
            // The reference behaviour: the key is compared after each read, failed or not, and 0
            // means that no record up to 301 had it.
            const After byRecord = pass([key] {
                for (int n = 1; n <= whole + 1; ++n) {
                    bool missing = false;
                    ReadTestRecord(n, TestUnit, missing);
                    if (TestBuffer.I == key) return n;
                }
                return 0;
            });
            const After byReader = pass([key] {
                // A new reader for each pass, so nothing kept from an earlier search can affect
                // this one.
                TestRecordReader reader(TestUnit, whole + 1);
                return reader.ReadUntilKey(key, whole + 1);
            });
            EXPECT_EQ(byReader.stop, byRecord.stop);
            EXPECT_EQ(byReader.ok, byRecord.ok);
            EXPECT_EQ(byReader.test, byRecord.test);
            EXPECT_EQ(byReader.series, byRecord.series);
            EXPECT_EQ(byReader.calcShaftAngle, byRecord.calcShaftAngle);
            EXPECT_EQ(byReader.prop, byRecord.prop);
            EXPECT_EQ(byReader.boxes, byRecord.boxes);
            EXPECT_EQ(byReader.logged, byRecord.logged);
            if (key == 5000) {
                EXPECT_EQ(byRecord.stop, 0);
                EXPECT_EQ(byRecord.boxes.back(), "TUnit=13: Wrong format or file is corrupted @ REC=301");
                // Prop key 11 belongs to tests 5, 12, 19 and so on to 299, which makes 43 boxes;
                // the half record adds one more. A reader that remembered the failure and reported
                // it once would fall far short of 40.
                EXPECT_GE(byRecord.boxes.size(), 40u) << "the unreadable prop, each time it is asked for";
            }
            // 162 is 18 times 9, so that test was written as removed. The search must stop at it
            // all the same, and the unpacked bytes confirm that the record found carries the mark.
            if (key == 162) {
                TestRecord stopped;
                UnpackTest(byRecord.test, stopped);
                EXPECT_TRUE(stopped.Del);
            }
        }
    }
    // The last pass leaves logging on, and the flag is global, so it is switched off before the
    // log is closed.
    core::LogEnabled = false;
    core::CloseLog();
}

}  // namespace
