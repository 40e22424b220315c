// Sample hull, motor, prop and test records for tests: a key, a name and the
// few fields the record checks, lists and relinking read; a test sets what
// else it needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/records.h"

namespace testsupport {

// The bytes of a file that is no hull, motor, prop or tests database, with
// part of a record at its end: its first record's deleted flag (byte 4) is
// 7, which no logical holds.  At least one record long (401 bytes do).
inline std::vector<std::uint8_t> NotRecords(std::size_t bytes)
{
    std::vector<std::uint8_t> b(bytes, 0);
    if (b.size() > 4) b[4] = 7;
    return b;
}

inline records::PropRecord MakeProp(int key, const std::string& name, float diameter = 0.25f, float pitch = 0.3f)
{
    records::PropRecord p;
    p.Key = key;
    p.Name.SetUtf8(name);
    p.Diameter = diameter;
    p.Pitch = pitch;
    p.Blades = 3;
    p.Material = 1;
    p.Exhaust = 0;
    return p;
}

inline records::HullRecord MakeHull(int key, const std::string& name, float lcg = 2.0f)
{
    records::HullRecord h;
    h.Key = key;
    h.Name.SetUtf8(name);
    h.Lcg = lcg;
    h.EmptyWeight = 500;
    h.Length = 5.5f;
    h.TransomAngle = 12;
    h.RigidBottom = true;
    return h;
}

inline records::MotorRecord MakeMotor(int key, const std::string& name, int transmission = 1)
{
    records::MotorRecord m;
    m.Key = key;
    m.Name.SetUtf8(name);
    m.GearRatio = 0.5f;
    m.Weight = 100;
    m.Transmission = static_cast<std::int8_t>(transmission);
    m.Leg.LegPropZ = {0.40f, 0.52f, 0.65f};
    m.Leg.HingePropX = 0.6f;
    return m;
}

inline records::TestRecord MakeTest(int key, int propKey, int hullKey = 1, int motKey = 1)
{
    records::TestRecord t;
    t.I = key;
    t.PropKey = propKey;
    t.HullKey = hullKey;
    t.MotKey = motKey;
    t.Prop.SetUtf8("Prop " + std::to_string(propKey));
    t.Hull.SetUtf8("Hull " + std::to_string(hullKey));
    t.Mot.SetUtf8("Motor " + std::to_string(motKey));
    t.User.SetUtf8("Tester");
    t.Zp = 1;
    t.PL = 300 + static_cast<float>(key);
    t.KMH = 40;
    t.RPM = 5000;
    t.D = 0.25f;
    t.H = 0.3f;
    t.B = 3;
    t.M = 1;
    t.Shaft = 1;
    t.Day.Assign(" 5");
    t.Mon.Assign(" 6");
    t.Year.Assign("08");
    return t;
}

}  // namespace testsupport
