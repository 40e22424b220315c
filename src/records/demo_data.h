// The demo data set: readable tables (tab-separated, UTF-8, one header line
// naming the fields) turned into the program's database files with the
// record writers, so that a fresh working folder has hulls, motors,
// propellers, pitch groups and sea-trial tests to start with.
//
// Tables of the source folder: hulls.tsv, motors.tsv, props.tsv,
// pitch_groups.tsv, settings.tsv and tests.tsv.  A test names its hull, motor
// and propeller by key; their names and the propeller's and hull's copied
// fields are taken from those records.
#pragma once

#include <string>

namespace records {

// Writes Hulls/AllHulls.hub, Motors/AllMotors.mob, Props/AllProps.prb,
// Props/PitGroups.dat and Test/test.dat below workFolder and creates the
// empty folders Projects, Pictures and Help.  Returns false with a reason in
// error when a table is missing or malformed or a file cannot be written.
// Sets core::FolderPaths to the working folder's data folders.
bool WriteDemoData(const std::string& sourceFolder, const std::string& workFolder, std::string& error);

}  // namespace records
