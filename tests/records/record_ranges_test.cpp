// The ranges of the hull, motor and prop records: every demo record, a blank
// record and the maker's leg of any power lie within them; a value no field
// can hold (NaN, an infinity, 1e30, a negative size, a coefficient below the
// correction's reach) is caught and named as its field is labelled.
#include "records/record_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/text.h"
#include "records/demo_data.h"
#include "records/maker_motor.h"
#include "records/state.h"
#include "support/message_boxes.h"

namespace {

using namespace records;

std::string DemoFolder()
{
    std::string data = BOAT_TEST_DATA_DIR;
    return data.substr(0, data.rfind("/tests/")) + "/demo";
}

TEST(RecordRanges, EveryDemoRecordABlankRecordAndTheMakersLegsLieWithin)
{
    DemoTables tables;
    std::string error;
    ASSERT_TRUE(ReadDemoTables(DemoFolder(), tables, error)) << error;
    ASSERT_FALSE(tables.Hulls.empty());
    for (const HullRecord& h : tables.Hulls)
        EXPECT_FALSE(HullFieldOutOfRange(h)) << h.Name.Utf8();
    for (const MotorRecord& m : tables.Motors)
        EXPECT_FALSE(MotorFieldOutOfRange(m)) << m.Name.Utf8();
    for (const PropRecord& p : tables.Props)
        EXPECT_FALSE(PropFieldOutOfRange(p)) << p.Name.Utf8();
    EXPECT_FALSE(HullFieldOutOfRange(HullRecord{}));
    EXPECT_FALSE(MotorFieldOutOfRange(MotorRecord{}));
    EXPECT_FALSE(PropFieldOutOfRange(PropRecord{}));
    for (float hp : {1.0f, 40.0f, 150.0f, 300.0f, 600.0f}) {
        MotorRecord m = tables.Motors.front();
        NearestMakerMotor(hp, m.Leg);
        EXPECT_FALSE(MotorFieldOutOfRange(m)) << hp << " hp";
    }
}

// A correction moves a coefficient as far as its Fit Variables bounds let
// it, one correction after another: such a prop stays usable, however far
// from the defaults.
TEST(RecordRanges, APropFittedFarFromTheDefaultsLiesWithin)
{
    PropRecord prop;
    prop.C0 = 3.7f;
    prop.C1 = -2.4f;
    prop.C2 = 1.6f;
    prop.C3 = 1.25f;
    prop.C4 = 2.8f;
    prop.P = 2.1f;
    EXPECT_FALSE(PropFieldOutOfRange(prop));
    prop.C0 = -0.05f;
    ASSERT_TRUE(PropFieldOutOfRange(prop));
    EXPECT_EQ(PropFieldOutOfRange(prop)->field.en, std::string("C0"));
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct BadValue {
    const char* name;
    std::function<void(HullRecord&, MotorRecord&, PropRecord&)> set;
    RecordKind kind;
    const char* field;   // the English label
};

const BadValue kBadValues[] = {
    {"bottom breadth +inf", [](HullRecord& h, MotorRecord&, PropRecord&) { h.BottomBeam = kInf; }, RecordKind::Hull,
     "Bottom breadth amidships, m"},
    {"bottom breadth 1e30", [](HullRecord& h, MotorRecord&, PropRecord&) { h.BottomBeam = 1e30f; },
     RecordKind::Hull, "Bottom breadth amidships, m"},
    {"bottom breadth -2.5", [](HullRecord& h, MotorRecord&, PropRecord&) { h.BottomBeam = -2.5f; },
     RecordKind::Hull, "Bottom breadth amidships, m"},
    {"chine length NaN", [](HullRecord& h, MotorRecord&, PropRecord&) { h.ChineLength = kNaN; }, RecordKind::Hull,
     "Length along chine, m"},
    {"chine length 1e30", [](HullRecord& h, MotorRecord&, PropRecord&) { h.ChineLength = 1e30f; },
     RecordKind::Hull, "Length along chine, m"},
    {"beam -inf", [](HullRecord& h, MotorRecord&, PropRecord&) { h.Beam = -kInf; }, RecordKind::Hull, "Beam, m"},
    {"empty weight 1e30", [](HullRecord& h, MotorRecord&, PropRecord&) { h.EmptyWeight = 1e30f; },
     RecordKind::Hull, "Empty equipped hull weight, kG"},
    {"deadrise 60", [](HullRecord& h, MotorRecord&, PropRecord&) { h.DeadriseTransom = 60; }, RecordKind::Hull,
     "Deadrise at transom, deg"},
    {"motor weight +inf", [](HullRecord&, MotorRecord& m, PropRecord&) { m.Weight = kInf; }, RecordKind::Motor,
     "Motor weight, kG"},
    {"motor weight NaN", [](HullRecord&, MotorRecord& m, PropRecord&) { m.Weight = kNaN; }, RecordKind::Motor,
     "Motor weight, kG"},
    {"max power -40", [](HullRecord&, MotorRecord& m, PropRecord&) { m.MaxPower = -40; }, RecordKind::Motor,
     "Maximum power, hp"},
    {"fuel rate NaN", [](HullRecord&, MotorRecord& m, PropRecord&) { m.FuelRate = kNaN; }, RecordKind::Motor,
     "Fuel consumption, kG/h"},
    {"curve point +inf", [](HullRecord&, MotorRecord& m, PropRecord&) { m.CurvePower[7] = kInf; },
     RecordKind::Motor, "Performance curve: power, hp"},
    {"curve rpm step 1e30", [](HullRecord&, MotorRecord& m, PropRecord&) { m.CurveRpmStep = 1e30f; },
     RecordKind::Motor, "Performance curve: rpm step"},
    {"max rpm 1e30", [](HullRecord&, MotorRecord& m, PropRecord&) { m.MaxRpm = 1e30f; }, RecordKind::Motor,
     "Upper rpm limit"},
    {"plate area NaN", [](HullRecord&, MotorRecord& m, PropRecord&) { m.Leg.PlateArea = kNaN; }, RecordKind::Motor,
     "Anti-ventilation plate area, m2"},
    {"prop C0 NaN", [](HullRecord&, MotorRecord&, PropRecord& p) { p.C0 = kNaN; }, RecordKind::Prop, "C0"},
    {"prop P +inf", [](HullRecord&, MotorRecord&, PropRecord& p) { p.P = kInf; }, RecordKind::Prop, "P"},
    {"prop C2 1e30", [](HullRecord&, MotorRecord&, PropRecord& p) { p.C2 = 1e30f; }, RecordKind::Prop, "C2"},
    {"prop C3 -1", [](HullRecord&, MotorRecord&, PropRecord& p) { p.C3 = -1; }, RecordKind::Prop, "C3"},
    {"prop C4 -1", [](HullRecord&, MotorRecord&, PropRecord& p) { p.C4 = -1; }, RecordKind::Prop, "C4"},
    {"prop diameter NaN", [](HullRecord&, MotorRecord&, PropRecord& p) { p.Diameter = kNaN; }, RecordKind::Prop,
     "Diameter, m"},
};

TEST(RecordRanges, AValueNoFieldHoldsIsNamedByItsField)
{
    DemoTables tables;
    std::string error;
    ASSERT_TRUE(ReadDemoTables(DemoFolder(), tables, error)) << error;
    core::SetLanguage(2);
    for (const BadValue& bad : kBadValues) {
        SCOPED_TRACE(bad.name);
        HullRecord hull = tables.Hulls.front();
        MotorRecord motor = tables.Motors.front();
        PropRecord prop = tables.Props.front();
        bad.set(hull, motor, prop);
        const auto hullField = HullFieldOutOfRange(hull);
        const auto motorField = MotorFieldOutOfRange(motor);
        const auto propField = PropFieldOutOfRange(prop);
        EXPECT_EQ(hullField.has_value(), bad.kind == RecordKind::Hull);
        EXPECT_EQ(motorField.has_value(), bad.kind == RecordKind::Motor);
        EXPECT_EQ(propField.has_value(), bad.kind == RecordKind::Prop);
        const auto& field = bad.kind == RecordKind::Hull ? hullField : bad.kind == RecordKind::Motor ? motorField : propField;
        ASSERT_TRUE(field.has_value());
        EXPECT_EQ(field->field.en, bad.field);
        const Name64& name = bad.kind == RecordKind::Hull ? hull.Name : bad.kind == RecordKind::Motor ? motor.Name : prop.Name;
        const std::string text = OutOfRangeText(bad.kind, name, *field);
        EXPECT_NE(text.find("\"" + name.Utf8() + "\""), std::string::npos) << text;
        EXPECT_NE(text.find(bad.field), std::string::npos) << text;
        for (const char* number : {"nan", "NaN", "inf", "Inf"})
            EXPECT_EQ(text.find(number), std::string::npos) << text;
    }
    core::SetLanguage(1);
}

}  // namespace

namespace {

// One field of a record and the two ends of its range as the Data fields
// write them.
struct FieldEnds {
    const char* name;
    std::function<void(HullRecord&, MotorRecord&, PropRecord&, float)> set;
    double low;
    double high;
};

using H = HullRecord;
using M = MotorRecord;
using P = PropRecord;

const FieldEnds kFieldEnds[] = {
    {"displacement", [](H& h, M&, P&, float v) { h.Displacement = v; }, 0, 999999.9},
    {"empty weight", [](H& h, M&, P&, float v) { h.EmptyWeight = v; }, 0, 999999.9},
    {"hull length", [](H& h, M&, P&, float v) { h.Length = v; }, 0, 327.67},
    {"chine length", [](H& h, M&, P&, float v) { h.ChineLength = v; }, 0, 99999.99},
    {"beam overall", [](H& h, M&, P&, float v) { h.BeamOverall = v; }, 0, 99999.99},
    {"beam", [](H& h, M&, P&, float v) { h.Beam = v; }, 0, 99999.99},
    {"bottom breadth", [](H& h, M&, P&, float v) { h.BottomBeam = v; }, 0, 5151.50},
    {"hull Lcg", [](H& h, M&, P&, float v) { h.Lcg = v; }, 0, 999.99},
    {"deadrise amidships", [](H& h, M&, P&, float v) { h.DeadriseMidship = v; }, 0, 45},
    {"deadrise at transom", [](H& h, M&, P&, float v) { h.DeadriseTransom = v; }, 0, 45},
    {"transom angle", [](H& h, M&, P&, float v) { h.TransomAngle = v; }, -327.6, 327.6},
    {"maximum power", [](H&, M& m, P&, float v) { m.MaxPower = v; }, 0, 999999.9},
    {"rated rpm", [](H&, M& m, P&, float v) { m.RatedRpm = v; }, 0, 999999},
    {"gear ratio", [](H&, M& m, P&, float v) { m.GearRatio = v; }, 0, 999.99},
    {"motor weight", [](H&, M& m, P&, float v) { m.Weight = v; }, 0, 999999.9},
    // 999.99 l/h of petrol, and of diesel.
    {"petrol rate", [](H&, M& m, P&, float v) { m.FuelKind = 1; m.FuelRate = v; }, 0, 999.99 * 0.725},
    {"diesel rate", [](H&, M& m, P&, float v) { m.FuelKind = 2; m.FuelRate = v; }, 0, 999.99 * 0.84},
    {"curve power", [](H&, M& m, P&, float v) { m.CurvePower[3] = v; }, 0, 999999.9},
    {"leg size XL", [](H&, M& m, P&, float v) { m.Leg.LegPropZ[2] = v; }, -99.999, 999.999},
    {"hinge to prop X", [](H&, M& m, P&, float v) { m.Leg.HingePropX = v; }, 0, 999.999},
    {"plate offset", [](H&, M& m, P&, float v) { m.Leg.PlateO = v; }, 0, 999.999},
    {"plate area", [](H&, M& m, P&, float v) { m.Leg.PlateArea = v; }, 0, 99.9999},
    {"prop diameter", [](H&, M&, P& p, float v) { p.Diameter = v; }, 0, 999.999},
    {"prop pitch", [](H&, M&, P& p, float v) { p.Pitch = v; }, 0, 999.999},
    {"C0", [](H&, M&, P& p, float v) { p.C0 = v; }, 0, 99999.999},
    {"C1", [](H&, M&, P& p, float v) { p.C1 = v; }, -9999.999, 99999.999},
    {"C2", [](H&, M&, P& p, float v) { p.C2 = v; }, -9999.999, 99999.999},
    {"P", [](H&, M&, P& p, float v) { p.P = v; }, 0, 99999.999},
};

bool AnyOutOfRange(const HullRecord& h, const MotorRecord& m, const PropRecord& p)
{
    return HullFieldOutOfRange(h) || MotorFieldOutOfRange(m) || PropFieldOutOfRange(p);
}

}  // namespace

// A field's largest (or smallest) text is stored as the float nearest it,
// which may lie beyond the decimal end (999.999 is stored as 999.9990234):
// that value is what the field gave, so it lies within; the next float
// beyond it does not.
TEST(RecordRanges, TheFloatAFieldStoresForEitherEndLiesWithinAndTheNextBeyondDoesNot)
{
    DemoTables tables;
    std::string error;
    ASSERT_TRUE(ReadDemoTables(DemoFolder(), tables, error)) << error;
    for (const FieldEnds& f : kFieldEnds) {
        for (const double end : {f.low, f.high}) {
            SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(end));
            const float stored = static_cast<float>(end);
            const float beyond = std::nextafter(stored, end == f.low ? -std::numeric_limits<float>::infinity()
                                                                     : std::numeric_limits<float>::infinity());
            HullRecord hull = tables.Hulls.front();
            MotorRecord motor = tables.Motors.front();
            PropRecord prop = tables.Props.front();
            f.set(hull, motor, prop, stored);
            EXPECT_FALSE(AnyOutOfRange(hull, motor, prop));
            f.set(hull, motor, prop, beyond);
            EXPECT_TRUE(AnyOutOfRange(hull, motor, prop));
        }
    }
    // The hull sizes the Drives dialog and Hull Data check alike.
    EXPECT_TRUE(HullSizeInRange(static_cast<float>(99999.99)));
    EXPECT_FALSE(HullSizeInRange(std::nextafter(static_cast<float>(99999.99), 2e6f)));
}

// A prop whose size is negative, or whose sizes lie on both sides of 0, is no
// prop: the first size below 0 is named.
TEST(RecordRanges, ANegativeOrZeroCrossingPropSizeIsNamed)
{
    DemoTables tables;
    std::string error;
    ASSERT_TRUE(ReadDemoTables(DemoFolder(), tables, error)) << error;
    core::SetLanguage(2);
    struct Sizes {
        float diameter;
        float pitch;
        const char* field;
    };
    for (const Sizes& s : {Sizes{-0.3f, 0.25f, "Diameter, m"}, Sizes{0.3f, -0.25f, "Pitch, m"},
                           Sizes{-0.001f, 0.001f, "Diameter, m"}, Sizes{0.001f, -0.001f, "Pitch, m"},
                           Sizes{-0.0f, 0.0f, nullptr}}) {
        SCOPED_TRACE(std::to_string(s.diameter) + " / " + std::to_string(s.pitch));
        PropRecord prop = tables.Props.front();
        prop.Diameter = s.diameter;
        prop.Pitch = s.pitch;
        const auto field = PropFieldOutOfRange(prop);
        ASSERT_EQ(field.has_value(), s.field != nullptr);
        if (field) {
            EXPECT_EQ(field->field.en, s.field);
        }
    }
    core::SetLanguage(1);
}

namespace {

// What a field shows for a stored value: the value times the field's scale
// in its decimals (a field of whole numbers without a point).
std::string ShownFor(const RangedField& f, float stored)
{
    const double shown = static_cast<double>(stored) * f.scale;
    if (f.decimals == 0)
        return platform::FormatFixed(std::round(shown) + 0.0, 0);
    return platform::TrimBoth(platform::FormatF(shown, f.width, f.decimals));
}

// The text of n steps of the field's last decimal.
std::string StepsText(long long n, int decimals)
{
    return platform::FormatFixed(static_cast<double>(n) / std::pow(10.0, decimals), decimals);
}

}  // namespace

// Every ranged field of the Data dialogs: the text of each of the 20000
// values next to either end of its range (where a float keeps the fewest
// decimals) is stored as a float within the range, shown again as the same
// text in the field's width, and so taken again unchanged; the text one step
// beyond either end is stored outside the range.  (A weight of 9999999.9 was
// stored as 1e7 and shown "*********"; a transom angle of 327.67 shown
// "327.7".)
TEST(RecordRanges, EveryValueOfARangeIsShownAsTypedAndTheNextBeyondIsOutside)
{
    for (const RangedField* f : AllRangedFields()) {
        SCOPED_TRACE(std::string(f->field.en));
        const double unit = std::pow(10.0, f->decimals);
        const long long low = std::llround(platform::ReadDecimal(f->low).value() * unit);
        const long long high = std::llround(platform::ReadDecimal(f->high).value() * unit);
        EXPECT_EQ(StepsText(low, f->decimals), f->decimals == 0 ? f->low : StepsText(low, f->decimals));
        EXPECT_EQ(StepsText(high, f->decimals), f->high);
        auto stored = [&](long long n) {
            const std::string text = StepsText(n, f->decimals);
            const double typed = platform::ReadDecimal(text).value();
            return static_cast<float>(typed / f->scale);
        };
        int wrong = 0;
        for (long long k = 0; k < 10000 && wrong < 3; ++k) {
            for (const long long n : {low + k, high - k}) {
                if (n > high || n < low)
                    continue;
                const std::string text = StepsText(n, f->decimals);
                const float value = stored(n);
                const std::string shown = ShownFor(*f, value);
                if (!f->range.Holds(value) || shown != text || shown.size() > static_cast<std::size_t>(f->width)) {
                    ADD_FAILURE() << text << " is stored as " << value << " and shown \"" << shown << "\"";
                    ++wrong;
                }
            }
        }
        EXPECT_FALSE(f->range.Holds(stored(low - 1))) << StepsText(low - 1, f->decimals);
        EXPECT_FALSE(f->range.Holds(stored(high + 1))) << StepsText(high + 1, f->decimals);
    }
}

namespace {

// A hull of an earlier release whose bottom is broader than 17 lengths along
// chine has no planing speed: the commands that show the speed range name
// it, both fields and where to correct it, before any dialog; 17 lengths
// pass.
TEST(RecordRanges, TheRunsNameAHullBroaderThanSeventeenChineLengths)
{
    core::SetLanguage(2);
    testsupport::MessageBoxRecorder boxes;
    records::CurrentHull.Name.Assign("Raft");
    records::CurrentHull.ChineLength = 0.12f;
    records::CurrentHull.BottomBeam = 2.04f;
    EXPECT_TRUE(records::HullBreadthGivesPlaningSpeed(records::CurrentHull));
    EXPECT_TRUE(records::ProjectHullGivesSpeedRange());
    EXPECT_TRUE(boxes.boxes.empty());
    records::CurrentHull.BottomBeam = 2.05f;
    EXPECT_FALSE(records::ProjectHullGivesSpeedRange());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Hull \"Raft\": Bottom breadth amidships, m: the value may be at most 17 times \"Length along chine, "
              "m\" (a broader bottom has no planing speed). Correct the hull with Hull > Data.");
    core::SetLanguage(1);
}

}  // namespace
