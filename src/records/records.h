// The four record kinds of the databases: hulls, motors, propellers and
// sea-trial tests.  These are the in-memory structures; the stored byte
// layouts (fixed-length little-endian records) are packed and unpacked
// field by field in record_io.cpp, never by casting these structures.
//
// Conventions:
//  - Texts are kept as stored: code page 1251 bytes, blank-padded
//    (platform::FixedText).  Convert only at the screen or dialog boundary.
//  - Logicals are bool here; the files hold -1 (true) or 0 and a reader takes
//    bit 0 of the stored value.
//  - Reals are float, as stored; lengths in m, weights in kG, powers in hp,
//    angles in degrees.
//  - A default-constructed record is an empty slot: zeros, false, blank texts.
//  - Fixed arrays are std::array and indexed from 0: the k-th value of the
//    performance curve (k = 1..16) is CurvePower[k - 1], the propeller height
//    of leg size s (1 S, 2 L, 3 XL) is LegPropZ[s - 1].
#pragma once

#include <array>
#include <cstdint>

#include "platform/text.h"

namespace records {

// Stored record lengths in bytes.
constexpr int kHullRecordLength = 192;
constexpr int kMotorRecordLength = 300;
constexpr int kPropRecordLength = 150;
constexpr int kTestRecordLength = 400;

using Name64 = platform::FixedText<64>;

// The hull as the calculation sees it (HullBuffer, CurrentHull).  The data of
// the hull's data sheet are kept apart in HullSpecs.
struct HullRecord {
    // Number of hull bodies used by the calculation; the reader always sets 1
    // (the hull dialog may set it again for the project's copy).
    std::int8_t HullCount = 0;
    float EmptyWeight = 0;      // empty equipped hull, kG
    float Displacement = 0;     // total displacement, kG
    float BottomBeam = 0;       // bottom breadth amidships, m
    float BeamOverall = 0;      // m
    float Beam = 0;             // m
    float ChineLength = 0;      // length along the chine, m
    float Length = 0;           // m (stored in hundredths)
    float Lcg = 0;              // centre of gravity from the transom, m
    float MeanDeadrise = 0;     // deg, (midship + transom) / 2
    float DeadriseMidship = 0;  // deg
    float DeadriseTransom = 0;  // deg
    float TransomAngle = 0;     // transom inclination, deg (stored in hundredths)
    bool HasAppendages = false; // "Has retracted elements"
    Name64 Name;
    bool RigidBottom = false;
    // 0 none, 1 fibreglass, 2 welded metal, 3 riveted metal, 4 plywood;
    // meaningful only with RigidBottom (the reader sets 0 without it).
    std::int8_t Material = 0;
    bool Protected = false;     // the record may not be overwritten
    std::int32_t Key = 0;       // 0 = empty slot
    bool Deleted = false;
    std::int32_t SaveTime = 0;  // seconds since 1970 of the last save
    bool Edited = false;        // unsaved changes (never stored)
};

// The range of a hull's lengths and beams as the Hull Data fields hold them:
// metres with two decimals in nine characters, never below 0, and below
// 2^17, where a float still keeps every hundredth (999999.99 would be stored
// as 1000000).  A size that is no number lies outside it.  The end is
// compared in a float's precision.
constexpr double kMaxHullSizeMetres = 99999.99;
constexpr bool HullSizeInRange(double metres)
{
    return metres >= 0 && metres <= static_cast<double>(static_cast<float>(kMaxHullSizeMetres));
}

// The hull's data sheet ("Specs data"); the one program-wide
// instance is the variable records::HullSpecs (state.h).
struct HullSpecsData {
    std::int8_t SpecHullCount = 0;  // number of hulls, 1 = monohull
    float SpecEmptyWeight = 0;      // kG
    float SpecDisplacement = 0;     // kG
    float SpecBeamOverall = 0;      // m
    float SpecBeam = 0;             // m
    float SpecLength = 0;           // m
    float SpecDeadriseMidship = 0;  // deg
    float SpecDeadriseTransom = 0;  // deg
    float SpecTransomAngle = 0;     // deg
};

// Drive-leg dimensions of a motor: one block of eight reals that the drive
// geometry takes whole.
struct LegDimensions {
    // Propeller centre below the hinge for the leg sizes S, L, XL, m
    // (LegPropZ[size - 1]).
    std::array<float, 3> LegPropZ{};
    float HingePropX = 0;  // hinge to propeller centre, aft, m
    float PlateArea = 0;   // anti-ventilation plate area, m2
    float PlateL = 0;      // plate length, m
    float PlateH = 0;      // plate height above the propeller axis, m
    float PlateO = 0;      // plate's aft edge behind the propeller centre, m
};

// A motor (MotorBuffer, CurrentMotor).
struct MotorRecord {
    float RatedRpm = 0;   // crank-shaft rpm at maximum power
    float MinRpm = 0;     // recommended wide-open-throttle range, lower end
    float MaxRpm = 0;     // upper end
    float MaxPower = 0;   // at the crank shaft, hp
    float GearRatio = 0;  // Z prop / Z crank shaft
    // Efficiency of the transmission type (0.98, 0.95, 0.90 for 1, 2, 3;
    // 0 for 0); not stored.
    float TransmissionEfficiency = 0;
    std::int8_t Transmission = 0;  // crank shaft to prop transmission type, 1..3
    float Weight = 0;              // kG
    float FuelRate = 0;            // at maximum power, kG/h
    std::int8_t FuelKind = 0;      // 1 petrol, any other value diesel
    std::int8_t Strokes = 0;       // 2 or 4
    bool Protected = false;
    std::int32_t Key = 0;
    bool Deleted = false;
    float CurveRpmStep = 0;        // rpm step of the performance curve
    float CurveStartRpm = 0;       // first rpm of the performance curve
    // Power in hp at CurveStartRpm + k * CurveRpmStep, k = 0..15.
    std::array<float, 16> CurvePower{};
    Name64 Name;
    Name64 Description;
    std::int32_t SaveTime = 0;
    float PropShaftPower = 0;      // MaxPower * TransmissionEfficiency; not stored
    bool HubExhaust = false;       // through-hub exhaust
    LegDimensions Leg;
    bool Edited = false;
};

// A propeller (PropBuffer, each entry of ProjectProps).
struct PropRecord {
    std::int32_t Key = 0;
    bool Deleted = false;
    std::int8_t Blades = 0;
    // 0 aluminium, 1 stainless steel, 2 brass (bronze), 3 plastic (all
    // monoplane), 4 stainless steel biplane.
    std::int8_t Material = 0;
    std::int32_t Series = 0;       // number of a pitch group of PitchGroupTable
    std::int8_t Exhaust = 0;       // 0 through-hub exhaust, 1 other
    float Diameter = 0;            // m
    float Pitch = 0;               // m
    bool SurfacePiercing = false;
    bool Coaxial = false;          // a coaxial composition of two props
    std::int32_t CoaxialKey1 = 0;  // front prop of the composition
    std::int32_t CoaxialKey2 = 0;  // rear prop
    // Correction coefficients and the pitch factor (effective pitch =
    // Pitch * P), the values a propeller correction fits.
    float C0 = 0;
    float C1 = 0;
    float C2 = 0;
    float C3 = 0;
    float C4 = 0;
    float P = 0;
    // Open-water regressions of thrust and torque, each in the order
    // (J, P/D, J * P/D, J^2, (P/D)^2, constant); not stored.
    std::array<float, 6> ThrustCoefficients{};
    std::array<float, 6> TorqueCoefficients{};
    // Nominal sizes in inches and fractions; a denominator is 0 when its
    // numerator is 0.
    std::int8_t DiameterInches = 0;
    std::int8_t DiameterNum = 0;
    std::int8_t DiameterDen = 0;
    std::int8_t PitchInches = 0;
    std::int8_t PitchNum = 0;
    std::int8_t PitchDen = 0;
    Name64 Name;
    bool Protected = false;
    std::int32_t SaveTime = 0;
    std::int16_t MinMotorPower = 0;  // motor power range the prop suits, hp
    std::int16_t MaxMotorPower = 0;
    bool Edited = false;
    // A working point was found for at least one payload in the last
    // working-points run; not stored, left alone by the record routines.
    bool HasWorkingPoint = false;
};

// A sea-trial test (TestBuffer, OtherTestRecord, the entries of TestSample).
struct TestRecord {
    std::int32_t I = 0;    // test key (its index), 0 = empty
    bool Del = false;      // removed
    bool Good = false;     // the test data are good
    bool Hid = false;      // hidden test
    std::int8_t Zp = 0;    // number of drives (motors, each with its prop)
    std::int8_t B = 0;     // blades of the test's prop
    std::int8_t M = 0;     // material code of the test's prop
    std::int8_t E = 0;     // exhaust code of the test's prop
    std::int32_t Series = 0;  // series of the test's prop; not stored (set by the reader)
    bool S = false;        // the test's prop is surface-piercing
    bool Duo = false;      // the test's prop is a coaxial composition
    float D = 0;           // diameter of the test's prop, m
    float H = 0;           // pitch of the test's prop, m
    float PL = 0;          // payload, kg
    float RPM = 0;         // measured crank-shaft rpm
    float CalcRPM = 0;     // predicted rpm
    float KMH = 0;         // measured speed, km/h
    float CalcKMH = 0;     // predicted speed, km/h
    float Slip = 0;        // slip from the measured speed and rpm; not stored
    float CalcSlip = 0;    // predicted slip
    float CalcEfficiency = 0;  // prop efficiency at the computed working point; not stored
    float ShaftAngle = 0;  // deg (stored in hundredths)
    float CalcShaftAngle = 0;     // working value of the correction; not stored, the reader zeroes it
    float CalcThrustLoading = 0;  // not stored
    float Xg = 0;          // centre of gravity from the transom, m (stored in hundredths)
    float Zg = 0;          // height of the centre of gravity, m (stored in hundredths)
    std::int8_t Ta = 0;    // air temperature, deg C
    std::int8_t Rh = 0;    // relative humidity, %
    std::int16_t mmHg = 0; // air pressure, mmHg
    std::int8_t Tw = 0;    // water temperature, deg C
    bool Sea = false;      // sea water (false: fresh)
    bool RigidBottom = false;   // the test hull's RigidBottom
    std::int8_t HullMaterial = 0;  // the test hull's Material
    std::int32_t PropKey = 0;
    std::int32_t MotKey = 0;
    std::int32_t HullKey = 0;
    Name64 Hull;           // hull name
    Name64 Mot;            // motor name
    Name64 Prop;           // prop name
    Name64 User;           // tester
    bool Mail = false;     // the tester can be reached by e-mail
    std::int8_t Shaft = 0; // drive-leg size: 1 S, 2 L, 3 XL
    float HingeX = 0;      // hinge X of drive 1, m
    float HingeZ = 0;      // hinge Z of drive 1, m
    float DriveSpacing = 0;  // lateral distance between drives 1 and 2, m
    platform::FixedText<2> Day;
    platform::FixedText<2> Mon;
    platform::FixedText<2> Year;  // last two digits
    // Working fields of the statistics and the correction; not stored.
    bool CalcError = false;   // out of the speed range of its calculation
    bool CalcFailed = false;  // no working point found
    std::int16_t SpeedDeviation = 0;  // whole percent
    std::int16_t RpmDeviation = 0;
    float ShaftPowerPerProp = 0;      // W
    std::int16_t RpmClass = 0;    // deviation classes, 7 = no class
    std::int16_t SpeedClass = 0;
    float KT = 0;          // thrust coefficient (stored)
    float KQ = 0;          // torque coefficient (stored)
    float J = 0;           // advance ratio (stored)
};

}  // namespace records
