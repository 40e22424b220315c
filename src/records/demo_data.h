// The demo data set: readable tables (tab-separated, UTF-8, one header line
// naming the fields) turned into the program's database files with the
// record writers, so that a fresh working folder has hulls, motors,
// propellers, pitch groups and sea-trial tests to start with.
//
// Tables of the source folder: hulls.tsv, motors.tsv, props.tsv,
// pitch_groups.tsv, settings.tsv and tests.tsv.  A test names its hull, motor
// and propeller by key; their names and the propeller's and hull's copied
// fields are taken from those records.  Its measured speed and rpm and its
// computed speed, rpm and slip come from the model (`makedemo --trials`
// rewrites them); reading them needs no solver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/records.h"

namespace records {

// One demo project: its hull, motor and props by key in the demo data, the
// drive count (the drives in the default layout, spaced symmetrically), the
// payload range (kG), the centre of gravity height (m), the shaft angle (deg),
// the leg size (1 S, 2 L, 3 XL) and the height of every drive's hinge above
// the keel (m; the hinge on the transom).  The centre of gravity lies at the
// hull's Lcg.  The hinges stand as a rigger sets them: the anti-ventilation
// plate level with the bottom at the drive's own position, so that the prop
// runs in solid water without dragging the plate deep.
struct DemoProjectSpec {
    std::int32_t Hull = 0;
    std::int32_t Motor = 0;
    std::vector<std::int32_t> Props;
    int Drives = 1;
    float PayloadMin = 0, PayloadMax = 0;
    float Vcg = 0, ShaftAngle = 0;
    std::int8_t LegSize = 1;
    float HingeZ = 0;
};

// The demo projects that a fresh working folder gets: the aluminium runabout
// with its outboard and three props, and the deep-V cruiser with two drives.
const std::vector<DemoProjectSpec>& DemoProjects();

// The hull, motor, propeller and test tables of the source folder as
// records, each test linked to its hull, motor and prop by key (names and
// copied fields filled in).  False with a reason in error when a table is
// missing or malformed or a key has no record.
struct DemoTables {
    std::vector<HullRecord> Hulls;
    std::vector<HullSpecsData> HullSpecs;
    std::vector<MotorRecord> Motors;
    std::vector<PropRecord> Props;
    std::vector<TestRecord> Tests;
};
bool ReadDemoTables(const std::string& sourceFolder, DemoTables& tables, std::string& error);

// Writes Hulls/AllHulls.hub, Motors/AllMotors.mob, Props/AllProps.prb,
// Props/PitGroups.dat and Test/test.dat below workFolder and creates the
// empty folders Projects, Pictures and Help.  Returns false with a reason in
// error when a table is missing or malformed or a file cannot be written.
// Sets core::FolderPaths to the working folder's data folders.
bool WriteDemoData(const std::string& sourceFolder, const std::string& workFolder, std::string& error);

}  // namespace records
