// The cuts a power-failure test makes of one command, and the records it
// compares afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files.h"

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

}  // namespace testsupport
