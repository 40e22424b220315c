// The cuts a power-failure test makes of one command, and the records it
// compares afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/msgbox.h"
#include "records/backup_holds.h"
#include "records/databases.h"
#include "records/state.h"
#include "records/testdb_base.h"

namespace testsupport {

// The cuts of a command: its write-ahead note, then each of its counted
// writes (platform::CountedWrites after a run without a fault).
inline std::vector<platform::WriteFault> PowerCutsAtEveryWrite(std::int64_t writes)
{
    std::vector<platform::WriteFault> cuts{{.powerCut = true, .failingNoteWrite = 1}};
    for (std::int64_t k = 1; k <= writes; ++k)
        cuts.push_back({.failingWrite = static_cast<int>(k), .powerCut = true});
    return cuts;
}

// Record n (from 1) of a file's bytes, of the given length; empty when the
// bytes do not hold it whole.
inline std::vector<std::uint8_t> RecordBytes(const std::vector<std::uint8_t>& bytes, int length, int n)
{
    const auto size = static_cast<std::size_t>(length);
    const auto at = static_cast<std::size_t>(n - 1) * size;
    if (bytes.size() < at + size) return {};
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at),
                                     bytes.begin() + static_cast<long>(at + size));
}

// Whether one of the boxes that names the file names its record n (from 1)
// among those that may have been damaged ("...may have been damaged: 1, 2, 4.").
inline bool NamedAsDamaged(const std::vector<platform::MessageBoxRequest>& boxes, const std::string& file, int n)
{
    const std::string lead = "may have been damaged: ";
    const std::string wanted = std::to_string(n);
    for (const platform::MessageBoxRequest& box : boxes) {
        const std::size_t at = box.text.find(lead);
        if (at == std::string::npos || box.text.find(file) == std::string::npos) continue;
        const std::size_t from = at + lead.size();
        const std::string list = box.text.substr(from, box.text.find('.', from) - from);
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t comma = list.find(", ", start);
            const std::size_t end = comma == std::string::npos ? list.size() : comma;
            if (list.substr(start, end - start) == wanted) return true;
            if (comma == std::string::npos) break;
            start = comma + 2;
        }
    }
    return false;
}

// The process a power cut stopped is gone: its files closed, what it kept in
// memory forgotten (no unit numbers either: a command may have reopened a
// database on another), and the power is back.
inline void ForgetTheCutProcess()
{
    platform::CloseAllUnits();
    records::ResetBackupHolds();
    records::HullUnit = 0;
    records::MotorUnit = 0;
    records::PropUnit = 0;
    records::TestUnit = 0;
    platform::ClearWriteFault();
}

// The openings of a start: the hull, motor, prop and tests databases, the
// tests backup due.
inline void OpenDatabasesAsAStart()
{
    records::OpenHullBase();
    records::OpenMotorBase();
    records::OpenPropBase();
    records::TestBackupPending = true;
    records::OpenTestBase();
}

// After such a start: each of the first `count` records of the tests file
// (`now`, read from `testFile`) holds the bytes of one of the whole states a
// command may leave, or the opening named it among the records that may have
// been damaged and the backup (`backup`) holds its bytes from before.
inline void ExpectEveryTestWholeOrNamed(const std::vector<platform::MessageBoxRequest>& boxes,
                                        const std::string& testFile, const std::vector<std::uint8_t>& now,
                                        const std::vector<std::uint8_t>& backup,
                                        const std::vector<std::uint8_t>& before,
                                        const std::vector<std::vector<std::uint8_t>>& laterStates, int length,
                                        int count)
{
    for (int n = 1; n <= count; ++n) {
        const auto stored = RecordBytes(now, length, n);
        bool whole = stored == RecordBytes(before, length, n);
        for (const auto& state : laterStates)
            whole = whole || stored == RecordBytes(state, length, n);
        if (whole) continue;
        EXPECT_TRUE(NamedAsDamaged(boxes, testFile, n)) << n;
        EXPECT_EQ(RecordBytes(backup, length, n), RecordBytes(before, length, n)) << n;
    }
}

}  // namespace testsupport
