// The check of a compiled help file (.chm) that runs before the help library
// opens it, and before it reads each object.  The library trusts the file's
// own fields: a chunk size from the directory header is allocated as it
// stands (gigabytes from a damaged 4-byte field), a listing chunk whose
// "next" link points back at itself or an index chunk that points at itself
// is walked for ever, and an entry that runs past its chunk is read past the
// buffer.  A help file is outside input like any other, so its headers and
// directory are checked against the file's size and against each other
// first; a file that fails is shown as damaged.  Its compressed blocks are
// checked when an object that needs them is read, so the work follows what
// is read, not the size of the content the file claims.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class HelpFileCheck {
public:
    // Checks the layout: true in LayoutIsSound() when the file's headers,
    // directory chunks, directory entries and the tables of its compressed
    // section lie within the file and agree with each other, read as the help
    // library reads them (its 32-bit arithmetic, its buffers, its name
    // look-up), so that the library can open and walk it without unbounded
    // loops or allocations.  False for a missing or unreadable file too.
    explicit HelpFileCheck(const std::string& path);
    ~HelpFileCheck();
    HelpFileCheck(const HelpFileCheck&) = delete;
    HelpFileCheck& operator=(const HelpFileCheck&) = delete;

    bool LayoutIsSound() const;

    // True when the help library can read the object it found in content
    // section `section` (0 plain, else compressed) at [start, start + length)
    // whole: a plain object lies within the file; for a compressed one, each
    // block the library decodes to read it (from the last reset of its
    // decoder before the object) decodes within the library's buffers, and
    // those blocks, with those of the objects read before it in the same
    // request, come to no more than LongestDecodeBytes.  The library decodes
    // them again for every read; the check walks each block once per file,
    // and a block that fails stays refused.  False when the layout is not
    // sound.
    bool ObjectIsSound(std::uint64_t section, std::uint64_t start, std::uint64_t length);

    // A new request (a page asked for, with its pictures): the reads that
    // follow may decode LongestDecodeBytes again.
    void StartRequest();

    // The help viewer reads no object over 64 MiB; the decoder may have to
    // produce up to one window (2 MiB) of blocks before the object from its
    // last reset.  Decoding that much takes the help library about 0.3 s.
    static constexpr std::uint64_t LongestObjectBytes = std::uint64_t{64} << 20;
    static constexpr std::uint64_t LongestDecodeBytes = LongestObjectBytes + (std::uint64_t{2} << 20);

private:
    struct File;
    std::unique_ptr<File> file_;
};

}  // namespace platform
