// A compiled help file made byte by byte whose compressed content is frames
// of nothing: each 32 KiB LZX frame is one verbatim block whose codes have no
// symbols, so the decoder makes every byte a zero from no bits.  A frame
// takes 34 bytes; it is padded to `frameBytes` (the decoder ignores the rest),
// so the content claims 32 KiB / frameBytes times its size.  Used by the
// help-file tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "chm_maker.h"

namespace helpcraft {

using helpfile::Put16;
using helpfile::Put32;
using helpfile::Put64;

// LZX bits: 16-bit little-endian words, each filled from its top bit.
class BitWriter {
public:
    void Put(std::uint32_t value, int count)
    {
        for (int bit = count - 1; bit >= 0; --bit) {
            word_ = (word_ << 1) | ((value >> bit) & 1u);
            if (++used_ == 16) {
                Put16(bytes_, word_);
                word_ = 0;
                used_ = 0;
            }
        }
    }
    std::string Finish()
    {
        if (used_ != 0)
            Put(0, 16 - used_);
        return bytes_;
    }

private:
    std::string bytes_;
    std::uint32_t word_ = 0;
    int used_ = 0;
};

constexpr std::uint64_t FrameBytes = 0x8000;

struct Object {
    std::string name;          // path inside, "/page.htm"
    std::uint64_t start = 0;   // in the uncompressed content
    std::uint64_t length = 0;
};

struct Options {
    std::uint32_t frames = 1000;
    std::uint32_t frameBytes = 128;  // compressed bytes a frame: 128 claims 256 times
    // Frames between the decoder's resets (the library's count: the reset
    // interval of two frames times the windows per reset).
    std::uint32_t resetFrames = 0;  // 0: no reset after the first frame
    std::int64_t brokenFrame = -1;  // a frame whose block type is invalid
    std::vector<Object> objects;
    // Objects kept whole in the plain section: path inside, bytes.
    std::vector<std::pair<std::string, std::string>> plainObjects;
};

// One frame: the file header's bit (no E8 translation) after a reset, then a
// verbatim block of a whole frame with every pretree empty.
inline std::string Frame(bool afterReset, bool broken, std::uint32_t frameBytes)
{
    BitWriter bits;
    if (afterReset)
        bits.Put(0, 1);
    bits.Put(broken ? 0 : 1, 3);  // block type: verbatim
    bits.Put(static_cast<std::uint32_t>(FrameBytes >> 8), 16);  // block length, high 16 bits
    bits.Put(static_cast<std::uint32_t>(FrameBytes & 0xFF), 8);
    for (int pretree = 0; pretree < 3; ++pretree)  // main tree in two parts, length tree
        for (int length = 0; length < 20; ++length)
            bits.Put(0, 4);
    std::string frame = bits.Finish();
    if (frame.size() < frameBytes)
        frame.resize(frameBytes, '\0');
    return frame;
}

inline std::string HelpFile(const Options& options)
{
    const std::uint32_t resetFrames = options.resetFrames == 0 ? options.frames + 1 : options.resetFrames;
    // The library counts the frames between resets as the reset interval
    // (here two frames, one window) times the windows per reset.
    const std::uint32_t windowsPerReset = (resetFrames + 1) / 2;
    const std::uint32_t libraryResetFrames = windowsPerReset * 2;

    std::string content;
    std::string table;
    Put32(table, 2);  // version
    Put32(table, options.frames);
    Put32(table, 8);
    Put32(table, 0x28);
    Put64(table, options.frames * FrameBytes);
    const std::size_t compressedLengthAt = table.size();
    Put64(table, 0);
    Put64(table, FrameBytes);
    for (std::uint32_t frame = 0; frame < options.frames; ++frame) {
        Put64(table, content.size());
        content += Frame(frame % libraryResetFrames == 0, static_cast<std::int64_t>(frame) == options.brokenFrame,
                         options.frameBytes);
    }
    std::string compressedLength;
    Put64(compressedLength, content.size());
    table.replace(compressedLengthAt, 8, compressedLength);

    std::string control;
    Put32(control, 6);
    control += "LZXC";
    Put32(control, 2);  // version: counts in 32 KiB
    Put32(control, 2);  // reset interval: 64 KiB
    Put32(control, 2);  // window: 64 KiB
    Put32(control, windowsPerReset);
    Put32(control, 0);

    // The plain section: the content, the control data, the reset table.
    std::vector<helpfile::Entry> entries;
    std::string plain = content;
    entries.push_back({"::DataSpace/Storage/MSCompressed/Content", 0, 0, content.size()});
    entries.push_back({"::DataSpace/Storage/MSCompressed/ControlData", 0, plain.size(), control.size()});
    plain += control;
    entries.push_back({"::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/"
                       "InstanceData/ResetTable",
                       0, plain.size(), table.size()});
    plain += table;
    for (const Object& object : options.objects)
        entries.push_back({object.name, 1, object.start, object.length});
    for (const auto& [name, bytes] : options.plainObjects) {
        entries.push_back({name, 0, plain.size(), bytes.size()});
        plain += bytes;
    }
    return helpfile::ChmFile(entries, plain);
}

}  // namespace helpcraft
