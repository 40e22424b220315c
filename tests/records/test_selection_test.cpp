/*
 * Checks which propeller records count as matching a reference under the global DataSelection
 * settings, what ResetTestSelectionState restores, and which motor NearestMakerMotor picks for a
 * wanted power. The matching tests reset the globals first and then change a single setting, so
 * none depends on what ran before it. The motor tests write a motor file, open it, and read the
 * result from two places: the leg block passed in and the global MotorBuffer.
 */
#include "records/test_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/databases.h"
#include "records/maker_motor.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records_fixture.h"

using namespace records;

namespace {

// All values go by position, candidate first and reference second. Swapping the two would put the
// zero and NaN sizes used below on the wrong side of the comparison.
bool Matches(const PropRecord& candidate, const PropRecord& reference)
{
    return PropMatchesSelection(candidate.SurfacePiercing, candidate.Diameter, candidate.Pitch, candidate.Blades,
                                candidate.Material, candidate.Exhaust, candidate.Series,
                                reference.SurfacePiercing, reference.Diameter, reference.Pitch,
                                reference.Blades, reference.Material, reference.Exhaust, reference.Series);
}

// Blades, material and series are fixed, so two records made here differ in size only. The feature
// test relies on these values too: its changes must differ from 3, 1 and 7.
PropRecord Prop(float diameter, float pitch)
{
    PropRecord p;
    p.Diameter = diameter;
    p.Pitch = pitch;
    p.Blades = 3;
    p.Material = 1;
    p.Series = 7;
    return p;
}

}  // namespace

TEST(PropMatchesSelection, SizeMarginsAtEachLevel)
{
    // The ratios are multiplied onto the reference size. None lies exactly on a margin, where
    // float rounding could decide the outcome.
    struct Case {
        int level;
        float diameterRatio, pitchRatio;
        bool match;
    };
    // Level 2: diameter within 2 %, pitch within 1 %, both strictly.
    const Case cases[] = {
        {2, 1.0f, 1.0099f, true},  {2, 1.0f, 1.0101f, false}, {2, 1.019f, 1.0f, true},
        {2, 1.021f, 1.0f, false},  {2, 0.981f, 0.991f, true}, {1, 1.049f, 1.024f, true},
        {1, 1.051f, 1.0f, false},  {3, 1.0f, 1.0051f, false}, {3, 1.009f, 1.004f, true},
        {0, 3.0f, 0.1f, true},     {4, 3.0f, 0.1f, true},
    };
    const PropRecord reference = Prop(0.35f, 0.40f);
    for (const Case& c : cases) {
        // The reset comes before the level is set, because it puts SizeFuzziness back to 2.
        ResetTestSelectionState();
        DataSelection.SizeFuzziness = static_cast<std::int8_t>(c.level);
        // For example, pitch ratio 1.0101 gives 0.40404 against 0.40, which is 1.01 % off and
        // fails at level 2. Levels 0 and 4 accept even a diameter of 1.05 against 0.35.
        const PropRecord candidate = Prop(0.35f * c.diameterRatio, 0.40f * c.pitchRatio);
        EXPECT_EQ(Matches(candidate, reference), c.match)
            << "level " << c.level << " D x" << c.diameterRatio << " P x" << c.pitchRatio;
    }
}

TEST(PropMatchesSelection, ZeroReferenceSizeMatchesNoSizeButLevelZeroSkipsSizes)
{
    ResetTestSelectionState();
    const PropRecord candidate = Prop(0.35f, 0.40f);
    EXPECT_FALSE(Matches(candidate, Prop(0.0f, 0.40f)));
    EXPECT_FALSE(Matches(candidate, Prop(0.35f, 0.0f)));
    // Every ordered comparison with NaN is false, so a check written as "reject when the
    // difference is too large" would let this candidate through.
    EXPECT_FALSE(Matches(Prop(std::numeric_limits<float>::quiet_NaN(), 0.4f), Prop(0.35f, 0.40f)));
    DataSelection.SizeFuzziness = 0;
    EXPECT_TRUE(Matches(candidate, Prop(0.0f, 0.0f)));
}

TEST(PropMatchesSelection, OnlySwitchedOnFeaturesAreCompared)
{
    // The member pointer names the switch that belongs to the changed field, so one loop can
    // toggle each of them.
    struct Case {
        const char* what;
        void (*change)(PropRecord&);
        bool DataSelectionSettings::*feature;
    };
    const Case cases[] = {
        {"material", [](PropRecord& p) { p.Material = 2; }, &DataSelectionSettings::SameMaterial},
        {"blades", [](PropRecord& p) { p.Blades = 4; }, &DataSelectionSettings::SameBlades},
        {"exhaust", [](PropRecord& p) { p.Exhaust = 1; }, &DataSelectionSettings::SameExhaust},
        {"series above 127", [](PropRecord& p) { p.Series = 300; }, &DataSelectionSettings::SameSeries},
        {"surface piercing", [](PropRecord& p) { p.SurfacePiercing = true; },
         &DataSelectionSettings::SameSurfacePiercing},
    };
    const PropRecord reference = Prop(0.35f, 0.40f);
    for (const Case& c : cases) {
        // Sizes stay identical, so a mismatch can come only from the changed feature.
        PropRecord candidate = reference;
        c.change(candidate);
        ResetTestSelectionState();
        DataSelection.*c.feature = true;
        EXPECT_FALSE(Matches(candidate, reference)) << c.what;
        DataSelection.*c.feature = false;
        EXPECT_TRUE(Matches(candidate, reference)) << c.what;
    }
}

TEST(TestSelectionState, StartValues)
{
    // Values other than the start values, so that the reset has something to undo.
    DataSelection.AnyTest = false;
    TestSigma[1] = 0.5f;
    TestListFilter.MotorChoice = 3;
    ResetTestSelectionState();
    EXPECT_TRUE(DataSelection.AnyTest);
    EXPECT_TRUE(DataSelection.SizeAndStructure);
    EXPECT_EQ(DataSelection.SizeFuzziness, 2);
    EXPECT_FALSE(DataSelection.SameSeries);
    for (float s : TestSigma)
        EXPECT_EQ(s, 1.0e8f);
    EXPECT_EQ(TestListFilter.MotorChoice, 0);
    EXPECT_EQ(TestListFilter.EarliestYear, 2000);
}

namespace {

class NearestMakerMotorTest : public records_test::RecordsFixture {
protected:
    struct Motor {
        const char* name;
        float power;
        float plateArea;
    };
    // Keys count from 1 in list order and the leg values are multiples of the key, so the block
    // shows which motor was copied: key 2 gives HingePropX 0.02 and LegPropZ[2] 0.6.
    void WriteMotors(std::initializer_list<Motor> motors)
    {
        std::vector<std::uint8_t> all;
        int key = 0;
        for (const Motor& m : motors) {
            MotorRecord r;
            r.Key = ++key;
            r.Name.SetUtf8(m.name);
            r.MaxPower = m.power;
            r.Leg.LegPropZ = {0.1f * key, 0.2f * key, 0.3f * key};
            r.Leg.HingePropX = 0.01f * key;
            r.Leg.PlateArea = m.plateArea;
            r.Leg.PlateL = 0.5f;
            const auto bytes = PackMotor(r);
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        WriteBytes(Path("Motors/AllMotors.mob"), all);
        OpenMotorBase();
        ASSERT_TRUE(core::OkFlag);
    }
};

}  // namespace

TEST_F(NearestMakerMotorTest, NearestByPowerFirstOfEqualsOnlyTheExactPrefix)
{
    WriteMotors({{"YAMAHA 100", 100, 1}, {"Yamaha F90", 90, 2}, {"Other 100", 100, 3},
                 {"Yamaha110", 110, 4}, {"Yamaha F110", 110, 5}});
    LegDimensions block;
    NearestMakerMotor(100.0f, block);
    // 90 and 110 are equally near: the first in list order wins.
    EXPECT_FLOAT_EQ(block.PlateArea, 2.0f);
    EXPECT_FLOAT_EQ(block.HingePropX, 0.02f);
    EXPECT_FLOAT_EQ(block.LegPropZ[2], 0.6f);
    EXPECT_EQ(MotorBuffer.Name.Utf8(), "Yamaha F90");
    // From 108 the F90 is 18 away and both 110s are 2 away. Yamaha110 comes first, and needs no
    // space after the prefix.
    NearestMakerMotor(108.0f, block);
    EXPECT_FLOAT_EQ(block.PlateArea, 4.0f);
}

TEST_F(NearestMakerMotorTest, NoMakerMotorZeroesThePropPositionsAndReadsNothing)
{
    WriteMotors({{"Other 100", 100, 3}});
    // Key 99 marks the buffer: it survives only if no motor record is read into it.
    MotorBuffer = MotorRecord{};
    MotorBuffer.Key = 99;
    LegDimensions block;
    block.LegPropZ = {1, 2, 3};
    block.HingePropX = 4;
    block.PlateArea = 5;
    block.PlateO = 6;
    NearestMakerMotor(100.0f, block);
    EXPECT_EQ(block.LegPropZ[0], 0.0f);
    EXPECT_EQ(block.LegPropZ[2], 0.0f);
    EXPECT_EQ(block.HingePropX, 0.0f);
    EXPECT_EQ(block.PlateArea, 5.0f);
    EXPECT_EQ(block.PlateO, 6.0f);
    EXPECT_EQ(MotorBuffer.Key, 99);
}
