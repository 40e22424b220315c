#include "platform/help_file_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace platform {

namespace {

// The file header ("ITSF"): its length by version, and where its fields sit.
constexpr std::uint64_t FileHeaderV2Bytes = 0x58;
constexpr std::uint64_t FileHeaderV3Bytes = 0x60;
constexpr std::size_t DirectoryOffsetAt = 0x48;
constexpr std::size_t DirectoryLengthAt = 0x50;
constexpr std::size_t DataOffsetAt = 0x58;  // version 3 only

// The directory header ("ITSP") in front of the directory chunks.
constexpr std::uint64_t DirectoryHeaderBytes = 0x54;
constexpr std::size_t ChunkBytesAt = 0x10;
constexpr std::size_t IndexRootAt = 0x1C;
constexpr std::size_t FirstListingAt = 0x20;

// Listing chunks ("PMGL") hold the entries; index chunks ("PMGI") point to
// the chunks below them.  Both keep their free space at the end.
constexpr std::uint64_t ListingHeaderBytes = 0x14;
constexpr std::uint64_t IndexHeaderBytes = 0x08;
constexpr std::size_t NextListingAt = 0x10;

// The content sections of an entry.
constexpr std::uint64_t PlainSection = 0;
constexpr std::uint64_t CompressedSection = 1;

// Longest path of an entry, as the help library reads it.
constexpr std::uint64_t LongestPath = 512;
// A directory number is at most 9 bytes of 7 bits (63 bits).
constexpr int LongestNumberBytes = 9;

// The compressed section: its three objects, all kept in the plain section.
const char* const ResetTableName =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";
const char* const ContentName = "::DataSpace/Storage/MSCompressed/Content";
const char* const ControlDataName = "::DataSpace/Storage/MSCompressed/ControlData";
constexpr std::uint64_t ResetTableHeaderBytes = 0x28;
constexpr std::uint64_t ControlDataMinBytes = 0x18;
constexpr std::uint64_t ControlDataMaxBytes = 256;  // the library's own buffer
// The compression window: 32 KiB to 2 MiB, a power of two.
constexpr std::uint64_t SmallestWindow = std::uint64_t{1} << 15;
constexpr std::uint64_t LargestWindow = std::uint64_t{1} << 21;
// Room the library keeps beyond one block for its compressed bytes, and the
// bytes its decompressor may read past the end of a block's compressed data
// (it fills its bit buffer 16 bits at a time, up to 32 bits ahead).
constexpr std::uint64_t CompressedSlackBytes = 6144;
constexpr std::uint64_t ReadAheadBytes = 4;

std::uint32_t Le32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
    return value;
}

std::uint64_t Le64(const std::string& bytes, std::size_t at)
{
    return Le32(bytes, at) | (static_cast<std::uint64_t>(Le32(bytes, at + 4)) << 32);
}

std::int32_t SignedLe32(const std::string& bytes, std::size_t at)
{
    return static_cast<std::int32_t>(Le32(bytes, at));
}

// True when [offset, offset + length) lies within [0, size), without overflow.
bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

struct Entry {
    std::string name;
    std::uint64_t section = 0;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

// Reads the parts of the file the check needs, each against the file's size.
class HelpFile {
public:
    explicit HelpFile(const std::string& path) : in_(path, std::ios::binary)
    {
        if (in_) {
            in_.seekg(0, std::ios::end);
            const std::streamoff end = in_.tellg();
            size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        }
    }
    bool IsOpen() const { return static_cast<bool>(in_); }
    std::uint64_t Size() const { return size_; }

    bool Read(std::uint64_t offset, std::uint64_t length, std::string& bytes)
    {
        if (!Fits(offset, length, size_))
            return false;
        bytes.assign(static_cast<std::size_t>(length), '\0');
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(bytes.data(), static_cast<std::streamsize>(length));
        return static_cast<bool>(in_);
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// Reads the variable-length numbers of the directory (7 bits a byte, high bit
// set on all but the last) from [at, end).
bool ReadNumber(const std::string& chunk, std::size_t& at, std::size_t end, std::uint64_t& value)
{
    value = 0;
    for (int count = 0; count < LongestNumberBytes; ++count) {
        if (at >= end)
            return false;
        const auto byte = static_cast<unsigned char>(chunk[at++]);
        value = (value << 7) | (byte & 0x7Fu);
        if (byte < 0x80)
            return true;
    }
    return false;
}

// A path of the directory.  The library copies it into a C string and
// compares it only up to its first NUL, so a path holding a NUL would be
// found under another name than the one it spells: such a path is refused.
bool ReadName(const std::string& chunk, std::size_t& at, std::size_t end, std::string& name)
{
    std::uint64_t length = 0;
    if (!ReadNumber(chunk, at, end, length) || length > LongestPath || length > end - at)
        return false;
    name = chunk.substr(at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    return name.find('\0') == std::string::npos;
}

// The end of a chunk's entries: its size less the free space it declares.
bool EntriesEnd(const std::string& chunk, std::uint64_t headerBytes, std::size_t& end)
{
    const std::uint64_t freeSpace = Le32(chunk, 4);
    if (freeSpace > chunk.size() - headerBytes)
        return false;
    end = chunk.size() - static_cast<std::size_t>(freeSpace);
    return true;
}

// A listing chunk: every entry (a path that is not empty and three numbers)
// lies wholly within the chunk's used part.
bool ReadListingChunk(const std::string& chunk, std::vector<Entry>& entries)
{
    std::size_t end = 0;
    if (!EntriesEnd(chunk, ListingHeaderBytes, end))
        return false;
    std::size_t at = ListingHeaderBytes;
    while (at < end) {
        Entry entry;
        if (!ReadName(chunk, at, end, entry.name) || entry.name.empty() ||
            !ReadNumber(chunk, at, end, entry.section) || !ReadNumber(chunk, at, end, entry.start) ||
            !ReadNumber(chunk, at, end, entry.length))
            return false;
        // The library knows the plain section (0) and the compressed one (1);
        // it treats any other number as compressed when it reads an object
        // and as plain when it looks for its compressed section's tables.
        if (entry.section != PlainSection && entry.section != CompressedSection)
            return false;
        entries.push_back(std::move(entry));
    }
    return true;
}

// An index chunk: every entry (a path and a chunk number) lies within the
// chunk, and every number names a chunk of the directory.
bool ReadIndexChunk(const std::string& chunk, std::uint32_t chunkCount, std::vector<std::uint32_t>& below)
{
    std::size_t end = 0;
    if (!EntriesEnd(chunk, IndexHeaderBytes, end))
        return false;
    std::size_t at = IndexHeaderBytes;
    while (at < end) {
        std::string name;
        std::uint64_t number = 0;
        if (!ReadName(chunk, at, end, name) || !ReadNumber(chunk, at, end, number) || number >= chunkCount)
            return false;
        below.push_back(static_cast<std::uint32_t>(number));
    }
    return true;
}

// The index chunks form a tree: no chunk is reached again from itself when
// the library descends from the root.
bool IndexIsATree(const std::vector<std::vector<std::uint32_t>>& below, std::uint32_t root)
{
    enum class Mark { New, OnPath, Done };
    std::vector<Mark> marks(below.size(), Mark::New);
    // Depth-first, with the path kept on a stack of (chunk, next child).
    std::vector<std::pair<std::uint32_t, std::size_t>> path{{root, 0}};
    marks[root] = Mark::OnPath;
    while (!path.empty()) {
        auto& [chunk, next] = path.back();
        if (next == below[chunk].size()) {
            marks[chunk] = Mark::Done;
            path.pop_back();
            continue;
        }
        const std::uint32_t child = below[chunk][next++];
        if (marks[child] == Mark::OnPath)
            return false;
        if (marks[child] == Mark::New) {
            marks[child] = Mark::OnPath;
            path.emplace_back(child, 0);
        }
    }
    return true;
}

// The help library decompresses with its own LZX decoder, which trusts the
// compressed bytes: a repeated-match offset taken from an uncompressed
// block's header may point gigabytes before its window, a code-length run
// may give lengths to match slots beyond the window's, a block may read its
// bit stream past the compressed bytes into memory it never filled, and a
// run that wraps round the window makes it copy from before the window.  So
// before an object is read, the check walks the blocks the library will
// decode for it the way that decoder does, without producing the output, and
// refuses the object when their decoding would leave the decoder's buffers
// or fail (a failed block leaves the decoder half way through a block, and
// the next one would be decoded from that state).  The walk follows what is
// read, not what the file claims: a file may claim gigabytes of content in a
// few bytes a block (blocks of nothing, coded in no bits), and valid ones
// claim hundreds of times their size (screenshots, solid pictures).

// The LZX format's own tables: the extra bits and the base of each match
// position slot.
constexpr int LzxPositionSlots = 51;
constexpr std::uint8_t LzxExtraBits[LzxPositionSlots] = {
    0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10, 11, 11,
    12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17};
// The base of each slot: the sum of the ranges of the slots below it.
constexpr std::array<std::uint32_t, LzxPositionSlots> LzxPositionBase = [] {
    std::array<std::uint32_t, LzxPositionSlots> base{};
    for (int slot = 1; slot < LzxPositionSlots; ++slot)
        base[slot] = base[slot - 1] + (std::uint32_t{1} << LzxExtraBits[slot - 1]);
    return base;
}();

// The uncompressed bytes of an LZX frame; compilers write one frame a block.
constexpr std::uint64_t LzxFrameBytes = 0x8000;

constexpr int LzxChars = 256;
constexpr int LzxMainSymbols = LzxChars + 50 * 8;  // the decoder's main tree, whatever the window
constexpr int LzxLengthSymbols = 249;               // lengths read; the decoder's tree has one more
constexpr int LzxLengthTreeSymbols = LzxLengthSymbols + 1;
constexpr int LzxAlignedSymbols = 8;
constexpr int LzxPretreeSymbols = 20;
// Code-length runs may run this far past the last symbol they were asked for.
constexpr int LzxLengthOverrun = 64;
constexpr int LzxLongestCode = 16;

enum class LzxBlock { Invalid = 0, Verbatim = 1, Aligned = 2, Uncompressed = 3 };

// A canonical Huffman code given by its code lengths, decoded a bit at a
// time.  The decoder accepts a complete code, or one with no code at all
// (every symbol then reads as symbol 0 from no bits).
class LzxCode {
public:
    bool Build(const std::uint8_t* lengths, int symbols)
    {
        symbols_ = 0;
        for (int length = 1; length <= LzxLongestCode; ++length) {
            counts_[length] = 0;
            for (int symbol = 0; symbol < symbols; ++symbol)
                if (lengths[symbol] == length) {
                    ++counts_[length];
                    sorted_[symbols_++] = static_cast<std::uint16_t>(symbol);
                }
        }
        if (symbols_ == 0) {
            // No code, unless some length lies beyond 16 (the decoder then
            // finds the table neither full nor empty).
            for (int symbol = 0; symbol < symbols; ++symbol)
                if (lengths[symbol] != 0)
                    return false;
            return true;
        }
        std::uint32_t space = 0;  // in units of 2^-16 of the code space
        for (int length = 1; length <= LzxLongestCode; ++length)
            space += counts_[length] << (LzxLongestCode - length);
        return space == (std::uint32_t{1} << LzxLongestCode);
    }
    // The symbol whose code starts the 16 bits given (most significant
    // first), and its code length.
    void Decode(std::uint32_t bits16, int& symbol, int& length) const
    {
        symbol = 0;
        length = 0;
        if (symbols_ == 0)
            return;
        std::uint32_t first = 0;  // the first code of the current length
        std::uint32_t index = 0;  // its place in sorted_
        for (int l = 1; l <= LzxLongestCode; ++l) {
            const std::uint32_t code = bits16 >> (LzxLongestCode - l);
            const std::uint32_t count = counts_[l];
            if (code - first < count) {
                symbol = sorted_[index + (code - first)];
                length = l;
                return;
            }
            index += count;
            first = (first + count) << 1;
        }
    }

private:
    // Plain arrays: the check runs in debug builds too, once a symbol.
    std::uint32_t counts_[LzxLongestCode + 1] = {};
    std::uint16_t sorted_[LzxMainSymbols] = {};
    int symbols_ = 0;
};

struct LzxUnsafe {};  // thrown where the library's decoder would go wrong

class LzxWalk {
public:
    explicit LzxWalk(std::uint32_t window) : window_(window)
    {
        int bits = 0;
        while ((std::uint32_t{1} << bits) < window)
            ++bits;
        const int slots = bits == 20 ? 42 : bits == 21 ? 50 : bits * 2;
        mainElements_ = LzxChars + slots * 8;
        Reset();
    }

    void Reset()
    {
        r_ = {1, 1, 1};
        headerRead_ = false;
        blockRemaining_ = 0;
        blockLength_ = 0;
        blockType_ = LzxBlock::Invalid;
        position_ = 0;
        mainLengths_.fill(0);
        lengthLengths_.fill(0);
    }

    // One block of `outBytes` from `in` (its compressed bytes); the library
    // reads it from a buffer of `bufferBytes`, the rest of which it never
    // fills.
    void Block(const std::string& in, std::uint64_t bufferBytes, std::uint32_t outBytes)
    {
        in_ = &in;
        bufferBytes_ = bufferBytes;
        at_ = 0;
        bits_ = 0;
        bitCount_ = 0;
        const auto inBytes = static_cast<std::int64_t>(in.size());

        if (!headerRead_) {
            if (Read(1) != 0) {
                Read(16);
                Read(16);
            }
            headerRead_ = true;
        }
        auto toGo = static_cast<std::int64_t>(outBytes);
        while (toGo > 0) {
            if (blockRemaining_ == 0)
                StartBlock();
            if (at_ > inBytes && (at_ > inBytes + 2 || bitCount_ < 16))
                throw LzxUnsafe{};
            while (blockRemaining_ > 0 && toGo > 0) {
                std::int64_t run = std::min<std::int64_t>(blockRemaining_, toGo);
                toGo -= run;
                blockRemaining_ -= static_cast<std::uint32_t>(run);
                position_ &= window_ - 1;
                if (position_ + run > window_)
                    throw LzxUnsafe{};
                if (blockType_ == LzxBlock::Uncompressed) {
                    if (at_ + run > inBytes)
                        throw LzxUnsafe{};
                    at_ += run;
                    position_ += static_cast<std::uint32_t>(run);
                    continue;
                }
                while (run > 0)
                    run -= Symbol();
            }
        }
        // The block is copied out of the window just behind the position.
        const std::uint32_t end = position_ == 0 ? window_ : position_;
        if (end < outBytes)
            throw LzxUnsafe{};
    }

private:
    // The byte at `at` of the library's buffer: past the compressed bytes it
    // holds whatever the heap left there, past the buffer it is not the
    // buffer's at all.
    std::uint32_t Byte(std::int64_t at) const
    {
        if (at < 0 || static_cast<std::uint64_t>(at) >= bufferBytes_)
            throw LzxUnsafe{};
        return at < static_cast<std::int64_t>(in_->size()) ? static_cast<unsigned char>((*in_)[at]) : 0u;
    }
    // The bit buffer: 32 bits, filled 16 at a time, least significant byte
    // first, and used from its top.
    void Ensure(int count)
    {
        while (bitCount_ < count) {
            const std::uint32_t word = Byte(at_) | (Byte(at_ + 1) << 8);
            bits_ |= word << (16 - bitCount_);
            bitCount_ += 16;
            at_ += 2;
        }
    }
    void Remove(int count)
    {
        bits_ = count == 32 ? 0 : bits_ << count;
        bitCount_ -= count;
        // A bit taken from bytes the library never filled makes everything
        // after it depend on the heap.
        if (at_ * 8 - bitCount_ > static_cast<std::int64_t>(in_->size()) * 8)
            throw LzxUnsafe{};
    }
    std::uint32_t Read(int count)
    {
        if (count == 0)
            return 0;
        Ensure(count);
        const std::uint32_t value = bits_ >> (32 - count);
        Remove(count);
        return value;
    }
    int Huffman(const LzxCode& code)
    {
        Ensure(16);
        int symbol = 0;
        int length = 0;
        code.Decode(bits_ >> 16, symbol, length);
        Remove(length);
        return symbol;
    }

    // Code lengths of symbols [first, last) as deltas (modulo 17) from the
    // previous ones, through a pretree; runs may write past `last`.
    template <std::size_t N>
    void ReadLengths(std::array<std::uint8_t, N>& lengths, int first, int last)
    {
        std::array<std::uint8_t, LzxPretreeSymbols + LzxLengthOverrun> pretreeLengths{};
        for (int k = 0; k < LzxPretreeSymbols; ++k)
            pretreeLengths[k] = static_cast<std::uint8_t>(Read(4));
        LzxCode pretree;
        if (!pretree.Build(pretreeLengths.data(), LzxPretreeSymbols))
            throw LzxUnsafe{};
        const auto put = [&](int at, int value) {
            if (at >= static_cast<int>(N))
                throw LzxUnsafe{};
            lengths[at] = static_cast<std::uint8_t>(value);
        };
        for (int x = first; x < last;) {
            int z = Huffman(pretree);
            if (z == 17) {
                for (std::uint32_t run = Read(4) + 4; run > 0; --run)
                    put(x++, 0);
            } else if (z == 18) {
                for (std::uint32_t run = Read(5) + 20; run > 0; --run)
                    put(x++, 0);
            } else if (z == 19) {
                std::uint32_t run = Read(1) + 4;
                z = Huffman(pretree);
                z = lengths[x] - z;
                if (z < 0)
                    z += 17;
                for (; run > 0; --run)
                    put(x++, z);
            } else {
                z = lengths[x] - z;
                if (z < 0)
                    z += 17;
                put(x++, z);
            }
        }
    }

    void StartBlock()
    {
        if (blockType_ == LzxBlock::Uncompressed) {
            if ((blockLength_ & 1) != 0)
                ++at_;
            bits_ = 0;
            bitCount_ = 0;
        }
        const std::uint32_t type = Read(3);
        const std::uint32_t high = Read(16);
        const std::uint32_t low = Read(8);
        blockRemaining_ = blockLength_ = (high << 8) | low;
        if (type == 2) {
            std::array<std::uint8_t, LzxAlignedSymbols> lengths{};
            for (auto& length : lengths)
                length = static_cast<std::uint8_t>(Read(3));
            if (!aligned_.Build(lengths.data(), LzxAlignedSymbols))
                throw LzxUnsafe{};
        }
        if (type == 1 || type == 2) {
            ReadLengths(mainLengths_, 0, LzxChars);
            ReadLengths(mainLengths_, LzxChars, mainElements_);
            if (!main_.Build(mainLengths_.data(), LzxMainSymbols))
                throw LzxUnsafe{};
            ReadLengths(lengthLengths_, 0, LzxLengthSymbols);
            if (!length_.Build(lengthLengths_.data(), LzxLengthTreeSymbols))
                throw LzxUnsafe{};
        } else if (type == 3) {
            Ensure(16);
            if (bitCount_ > 16)
                at_ -= 2;
            for (std::uint32_t& r : r_) {
                // Four bytes taken whole: they must be compressed bytes.
                if (at_ + 4 > static_cast<std::int64_t>(in_->size()))
                    throw LzxUnsafe{};
                r = Byte(at_) | (Byte(at_ + 1) << 8) | (Byte(at_ + 2) << 16) | (Byte(at_ + 3) << 24);
                at_ += 4;
            }
        } else {
            throw LzxUnsafe{};
        }
        blockType_ = static_cast<LzxBlock>(type);
    }

    // One literal or match; returns the bytes it puts in the window.
    std::int64_t Symbol()
    {
        int element = Huffman(main_);
        if (element < LzxChars) {
            ++position_;
            return 1;
        }
        element -= LzxChars;
        int matchLength = element & 7;
        if (matchLength == 7)
            matchLength += Huffman(length_);
        matchLength += 2;
        std::uint32_t offset = static_cast<std::uint32_t>(element >> 3);
        if (offset > 2) {
            const int slot = static_cast<int>(offset);
            int extra = LzxExtraBits[slot];
            if (blockType_ == LzxBlock::Verbatim) {
                offset = slot == 3 ? 1 : LzxPositionBase[slot] - 2 + Read(extra);
            } else if (extra > 3) {
                offset = LzxPositionBase[slot] - 2 + (Read(extra - 3) << 3);
                offset += static_cast<std::uint32_t>(Huffman(aligned_));
            } else if (extra == 3) {
                offset = LzxPositionBase[slot] - 2 + static_cast<std::uint32_t>(Huffman(aligned_));
            } else if (extra > 0) {
                offset = LzxPositionBase[slot] - 2 + Read(extra);
            } else {
                offset = 1;
            }
            r_ = {offset, r_[0], r_[1]};
        } else if (offset == 0) {
            offset = r_[0];
        } else if (offset == 1) {
            offset = r_[1];
            r_[1] = r_[0];
            r_[0] = offset;
        } else {
            offset = r_[2];
            r_[2] = r_[0];
            r_[0] = offset;
        }
        // The source may wrap round to the end of the window, but no further.
        if (static_cast<std::uint64_t>(offset) > static_cast<std::uint64_t>(position_) + window_)
            throw LzxUnsafe{};
        position_ += static_cast<std::uint32_t>(matchLength);
        if (position_ > window_)
            throw LzxUnsafe{};
        return matchLength;
    }

    std::uint32_t window_;
    int mainElements_ = 0;
    std::array<std::uint32_t, 3> r_{};
    bool headerRead_ = false;
    std::uint32_t blockRemaining_ = 0;
    std::uint32_t blockLength_ = 0;
    LzxBlock blockType_ = LzxBlock::Invalid;
    std::uint32_t position_ = 0;
    std::array<std::uint8_t, LzxMainSymbols + LzxLengthOverrun> mainLengths_{};
    std::array<std::uint8_t, LzxLengthTreeSymbols + LzxLengthOverrun> lengthLengths_{};
    LzxCode main_;
    LzxCode length_;
    LzxCode aligned_;

    const std::string* in_ = nullptr;
    std::uint64_t bufferBytes_ = 0;
    std::int64_t at_ = 0;
    std::uint32_t bits_ = 0;
    int bitCount_ = 0;
};

// How a directory path may compare with one of the compressed section's
// names in the library, which looks them up with strcasecmp.
enum class Match { None, Same, Unsure };

// The same name, ignoring ASCII case, as strcasecmp finds it in the "C" and
// UTF-8 locales.  A byte of 0x80 or more where the names differ might fold
// onto the other in some single-byte locale: that is Unsure.
Match CompareAsTheLibrary(const std::string& path, const std::string& name)
{
    if (path.size() != name.size())
        return Match::None;
    Match match = Match::Same;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const auto a = static_cast<unsigned char>(path[k]);
        const auto b = static_cast<unsigned char>(name[k]);
        if (a == b || (a < 0x80 && std::tolower(a) == std::tolower(b)))
            continue;
        if (a < 0x80)
            return Match::None;
        match = Match::Unsure;
    }
    return match;
}

// The entry the library may take for one of the compressed section's names.
// Which of two entries of that name it takes depends on the index, so two
// are refused, as is one whose name matches only in some locales.
bool FindTableEntry(const std::vector<Entry>& entries, const std::string& name, const Entry*& found)
{
    found = nullptr;
    for (const Entry& entry : entries) {
        const Match match = CompareAsTheLibrary(entry.name, name);
        if (match == Match::None)
            continue;
        if (match == Match::Unsure || found != nullptr)
            return false;
        found = &entry;
    }
    return true;
}

// The control data as the library unpacks it: version 2 counts the reset
// interval and the window in units of 32 KiB, multiplied in 32 bits as the
// library does; the blocks between resets are the interval over half a
// window, times the windows per reset, again in 32 bits.
struct ControlData {
    std::uint32_t resetInterval = 0;
    std::uint32_t window = 0;
    std::uint32_t resetBlocks = 0;
};

bool ReadControlData(const std::string& bytes, ControlData& control)
{
    if (bytes.compare(4, 4, "LZXC") != 0)
        return false;
    const std::uint32_t version = Le32(bytes, 8);
    control.resetInterval = Le32(bytes, 12);
    control.window = Le32(bytes, 16);
    const std::uint32_t windowsPerReset = Le32(bytes, 20);
    if (version == 2) {
        control.resetInterval *= std::uint32_t{0x8000};
        control.window *= std::uint32_t{0x8000};
    }
    // The decompressor takes windows of 32 KiB to 2 MiB, a power of two.
    const std::uint32_t window = control.window;
    if (window < SmallestWindow || window > LargestWindow || (window & (window - 1)) != 0)
        return false;
    const std::uint32_t halfWindow = window / 2;
    if (control.resetInterval == 0 || control.resetInterval % halfWindow != 0)
        return false;
    control.resetBlocks = control.resetInterval / halfWindow * windowsPerReset;
    // The library takes every block number modulo this count.
    return control.resetBlocks != 0;
}

// The compressed section as the library reads it, once its tables passed.
struct CompressedContent {
    bool used = false;  // the library found its three tables
    std::uint64_t contentOffset = 0;  // of the compressed content in the file
    std::uint64_t compressedLength = 0;
    std::uint64_t uncompressedLength = 0;
    std::uint64_t blockBytes = 0;  // uncompressed bytes a block
    std::uint64_t blockCount = 0;
    ControlData lzx;
    std::string table;  // the reset table object
    std::uint64_t tableOffset = 0;  // of the block starts in it

    // Where block `block`'s compressed bytes start and end in the content.
    std::uint64_t BlockStart(std::uint64_t block) const
    {
        return Le64(table, static_cast<std::size_t>(tableOffset + block * 8));
    }
    std::uint64_t BlockEnd(std::uint64_t block) const
    {
        return block + 1 < blockCount ? BlockStart(block + 1) : compressedLength;
    }
};

// The compressed section, when the library may use it (its reset table,
// content and control data all found in the plain section): the control data
// as above; the reset table lies within its object, its blocks are no longer
// than the window and divide it (a block never wraps round the window), its
// block starts rise within the compressed content, no compressed block is
// larger than the library's buffer for it, and every compressed entry lies
// within the blocks the table lists.  The blocks themselves are decoded when
// an object is read.
bool ReadCompressedSection(HelpFile& file, std::uint64_t dataOffset, const std::vector<Entry>& entries,
                           CompressedContent& section)
{
    const Entry* table = nullptr;
    const Entry* content = nullptr;
    const Entry* control = nullptr;
    if (!FindTableEntry(entries, ResetTableName, table) || !FindTableEntry(entries, ContentName, content) ||
        !FindTableEntry(entries, ControlDataName, control))
        return false;
    section.used = table && content && control && table->section == PlainSection &&
                   content->section == PlainSection && control->section == PlainSection;
    if (!section.used) {
        // The library turns its decompressor off: it reads no compressed
        // entry, so a file that has one is damaged.
        for (const Entry& entry : entries)
            if (entry.section == CompressedSection && entry.length != 0)
                return false;
        return true;
    }

    // The library reads the control data into a buffer of 256 bytes and
    // divides by its window even when it finds the data unusable.
    std::string controlBytes;
    if (control->length < ControlDataMinBytes || control->length > ControlDataMaxBytes ||
        !file.Read(dataOffset + control->start, control->length, controlBytes) ||
        !ReadControlData(controlBytes, section.lzx))
        return false;

    std::string& tableBytes = section.table;
    if (table->length < ResetTableHeaderBytes || !file.Read(dataOffset + table->start, table->length, tableBytes) ||
        Le32(tableBytes, 0) != 2)
        return false;
    section.blockCount = Le32(tableBytes, 4);
    section.tableOffset = Le32(tableBytes, 12);
    section.uncompressedLength = Le64(tableBytes, 16);
    section.compressedLength = Le64(tableBytes, 24);
    section.blockBytes = Le64(tableBytes, 32);
    section.contentOffset = dataOffset + content->start;
    const std::uint64_t blockCount = section.blockCount;
    const std::uint64_t blockBytes = section.blockBytes;
    const std::uint64_t compressedLength = section.compressedLength;
    if (blockCount == 0 || blockBytes == 0 || blockBytes > section.lzx.window || section.lzx.window % blockBytes != 0 ||
        !Fits(section.tableOffset, blockCount * 8, table->length) || compressedLength > content->length ||
        !Fits(section.contentOffset, content->length, file.Size()) ||
        section.uncompressedLength > blockCount * blockBytes)
        return false;
    // The decompressor reads a few bytes ahead of the compressed block.
    const std::uint64_t longestCompressedBlock = blockBytes + CompressedSlackBytes - ReadAheadBytes;
    std::uint64_t previous = 0;
    for (std::uint64_t block = 0; block < blockCount; ++block) {
        const std::uint64_t start = section.BlockStart(block);
        if (start < previous || start > compressedLength || start - previous > longestCompressedBlock)
            return false;
        previous = start;
    }
    if (compressedLength - previous > longestCompressedBlock)
        return false;
    for (const Entry& entry : entries)
        if (entry.section == CompressedSection && !Fits(entry.start, entry.length, section.uncompressedLength))
            return false;
    return true;
}

// The decoder's state in one stretch of blocks between two resets: the next
// block to decode, or none once a block failed.
struct ResetRun {
    bool started = false;
    std::uint64_t next = 0;
    bool failed = false;
    std::unique_ptr<LzxWalk> walk;  // dropped once the run is decoded to its end
};

}  // namespace

struct HelpFileCheck::File {
    HelpFile file;
    bool sound = false;
    std::uint64_t dataOffset = 0;
    CompressedContent compressed;
    std::map<std::uint64_t, ResetRun> runs;  // by the run's first block
    std::uint64_t requestDecodeBytes = 0;  // the library's, for this request's reads
    std::string blockBytes;  // scratch for one block's compressed bytes

    explicit File(const std::string& path) : file(path) {}
    bool ReadLayout();
    bool DecodeBlocks(std::uint64_t first, std::uint64_t last);
};

bool HelpFileCheck::File::ReadLayout()
{
    if (!file.IsOpen())
        return false;
    // The library always reads a version-3 header's length first.
    std::string header;
    if (!file.Read(0, FileHeaderV3Bytes, header) || header.compare(0, 4, "ITSF") != 0)
        return false;
    const std::uint32_t version = Le32(header, 4);
    const std::uint64_t headerBytes = Le32(header, 8);
    if ((version != 2 && version != 3) || headerBytes < (version == 2 ? FileHeaderV2Bytes : FileHeaderV3Bytes) ||
        headerBytes > file.Size())
        return false;
    const std::uint64_t directoryOffset = Le64(header, DirectoryOffsetAt);
    const std::uint64_t directoryLength = Le64(header, DirectoryLengthAt);
    if (!Fits(directoryOffset, directoryLength, file.Size()) || directoryLength < DirectoryHeaderBytes)
        return false;
    const std::uint64_t dataOffset = version == 3 ? Le64(header, DataOffsetAt) : directoryOffset + directoryLength;
    if (dataOffset > file.Size())
        return false;
    this->dataOffset = dataOffset;

    std::string directory;
    if (!file.Read(directoryOffset, directoryLength, directory) || directory.compare(0, 4, "ITSP") != 0 ||
        Le32(directory, 4) != 1 || Le32(directory, 8) != DirectoryHeaderBytes)
        return false;
    const std::uint64_t chunkBytes = Le32(directory, ChunkBytesAt);
    const std::uint64_t chunkArea = directoryLength - DirectoryHeaderBytes;
    if (chunkBytes <= ListingHeaderBytes || chunkBytes > chunkArea || chunkArea / chunkBytes > INT32_MAX)
        return false;
    // The chunks are those the directory holds whole; the library follows
    // chunk numbers without looking at any stored count.
    const auto chunkCount = static_cast<std::uint32_t>(chunkArea / chunkBytes);
    const std::int32_t firstListing = SignedLe32(directory, FirstListingAt);
    const std::int32_t indexRoot = SignedLe32(directory, IndexRootAt);
    if (firstListing < 0 || static_cast<std::uint32_t>(firstListing) >= chunkCount)
        return false;
    // Without index chunks the library starts its searches at the first
    // listing chunk.
    const std::int32_t root = indexRoot < 0 ? firstListing : indexRoot;
    if (static_cast<std::uint32_t>(root) >= chunkCount)
        return false;

    std::vector<Entry> entries;
    std::vector<std::vector<std::uint32_t>> below(chunkCount);
    std::vector<std::int32_t> nextListing(chunkCount, -2);  // -2: not a listing chunk
    for (std::uint32_t number = 0; number < chunkCount; ++number) {
        const std::string chunk = directory.substr(static_cast<std::size_t>(DirectoryHeaderBytes + number * chunkBytes),
                                                   static_cast<std::size_t>(chunkBytes));
        if (chunk.compare(0, 4, "PMGL") == 0) {
            if (!ReadListingChunk(chunk, entries))
                return false;
            nextListing[number] = SignedLe32(chunk, NextListingAt);
        } else if (chunk.compare(0, 4, "PMGI") == 0) {
            if (!ReadIndexChunk(chunk, chunkCount, below[number]))
                return false;
        }
        // A chunk of any other kind ends the library's walk there.
    }

    // The chain of listing chunks ends (next = -1) without coming back to a
    // chunk it has passed, and every link names a listing chunk.
    std::vector<bool> passed(chunkCount, false);
    for (std::int32_t listing = firstListing; listing != -1; listing = nextListing[listing]) {
        if (listing < 0 || static_cast<std::uint32_t>(listing) >= chunkCount || passed[listing] ||
            nextListing[listing] == -2)
            return false;
        passed[listing] = true;
    }
    if (!IndexIsATree(below, static_cast<std::uint32_t>(root)))
        return false;

    for (const Entry& entry : entries)
        if (entry.section == PlainSection && !Fits(entry.start, entry.length, file.Size() - dataOffset))
            return false;
    return ReadCompressedSection(file, dataOffset, entries, compressed);
}

// Blocks [first, last] decoded as the library decodes them: each in order
// from the last reset before it (the library resets its decoder at every
// block number that is a multiple of the blocks between resets), skipping
// those already decoded.
bool HelpFileCheck::File::DecodeBlocks(std::uint64_t first, std::uint64_t last)
{
    const std::uint64_t resetBlocks = compressed.lzx.resetBlocks;
    for (std::uint64_t block = first; block <= last; ++block) {
        const std::uint64_t runStart = block - block % resetBlocks;
        ResetRun& run = runs[runStart];
        if (!run.started) {
            run.started = true;
            run.next = runStart;
            run.walk = std::make_unique<LzxWalk>(compressed.lzx.window);
        }
        if (block < run.next)
            continue;
        if (run.failed)
            return false;
        const std::uint64_t runEnd = std::min(runStart + resetBlocks, compressed.blockCount);
        try {
            for (; run.next <= block; ++run.next) {
                const std::uint64_t start = compressed.BlockStart(run.next);
                const std::uint64_t end = compressed.BlockEnd(run.next);
                if (!file.Read(compressed.contentOffset + start, end - start, blockBytes))
                    throw LzxUnsafe{};
                run.walk->Block(blockBytes, compressed.blockBytes + CompressedSlackBytes,
                                static_cast<std::uint32_t>(compressed.blockBytes));
            }
        } catch (const LzxUnsafe&) {
            run.failed = true;
            run.walk.reset();
            return false;
        }
        if (run.next >= runEnd)
            run.walk.reset();
    }
    return true;
}

HelpFileCheck::HelpFileCheck(const std::string& path) : file_(std::make_unique<File>(path))
{
    file_->sound = file_->ReadLayout();
}

HelpFileCheck::~HelpFileCheck() = default;

bool HelpFileCheck::LayoutIsSound() const
{
    return file_->sound;
}

bool HelpFileCheck::ObjectIsSound(std::uint64_t section, std::uint64_t start, std::uint64_t length)
{
    if (!file_->sound)
        return false;
    if (section == PlainSection)
        return Fits(start, length, file_->file.Size() - file_->dataOffset);
    const CompressedContent& compressed = file_->compressed;
    if (length == 0)
        return true;
    if (!compressed.used || !Fits(start, length, compressed.uncompressedLength))
        return false;
    // The library decodes from the last reset before the object's first block
    // to its last block; the check refuses more than the request has left
    // before doing any of it, so a read is refused as fast as it is accepted.
    const std::uint64_t first = start / compressed.blockBytes;
    const std::uint64_t last = (start + length - 1) / compressed.blockBytes;
    // A block shorter than an LZX frame still costs the decoder a block's
    // set-up, so it counts as a frame.
    const std::uint64_t runStart = first - first % compressed.lzx.resetBlocks;
    const std::uint64_t blockCost = std::max(compressed.blockBytes, LzxFrameBytes);
    const std::uint64_t blocksLeft = (LongestDecodeBytes - file_->requestDecodeBytes) / blockCost;
    if (last + 1 - runStart > blocksLeft)
        return false;
    if (!file_->DecodeBlocks(first, last))
        return false;
    file_->requestDecodeBytes += (last + 1 - runStart) * blockCost;
    return true;
}

void HelpFileCheck::StartRequest()
{
    file_->requestDecodeBytes = 0;
}

}  // namespace platform
