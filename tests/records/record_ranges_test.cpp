// The ranges of the hull, motor and prop records: every demo record, a blank
// record and the maker's leg of any power lie within them; a value no field
// can hold (NaN, an infinity, 1e30, a negative size, a coefficient below the
// correction's reach) is caught and named as its field is labelled.
#include "records/record_ranges.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/state.h"
#include "records/demo_data.h"
#include "records/maker_motor.h"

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
