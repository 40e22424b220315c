// The pitch-group file PitGroups.dat in the Props folder: the prop series
// (PitchGroupTable) and the smallest test sample for a selection by groups
// (MinSampleForGroups).  Text, code page 1251:
//   line 1   header, not interpreted
//   line 2   "NTh: " and MinSampleForGroups right-aligned in columns 6-9
//   line 3.. Number right-aligned in columns 1-3, a separator in column 4,
//            the 32-character name in columns 5-36
#pragma once

namespace records {

inline constexpr const char* kPitchGroupFile = "PitGroups.dat";

// Reads the file into PitchGroupTable, PitchGroupCount and
// MinSampleForGroups.  OkFlag true on success; false after the message box
// "File open error" or "Wrong file format or file is corrupted" (the groups
// read before a format error stay in the table).
void ReadPitGroups();
// Writes the file from the table (replacing it).  OkFlag false when the file
// could not be written; no message.
void WritePitGroups();

}  // namespace records
