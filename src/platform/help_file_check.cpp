#include "platform/help_file_check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <limits>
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
// Room the library keeps beyond one block for its compressed bytes.
constexpr std::uint64_t CompressedSlackBytes = 6144;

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

bool ReadName(const std::string& chunk, std::size_t& at, std::size_t end, std::string& name)
{
    std::uint64_t length = 0;
    if (!ReadNumber(chunk, at, end, length) || length > LongestPath || length > end - at)
        return false;
    name = chunk.substr(at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    return true;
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

// The entry of a path, found as the library finds it (ignoring case).
const Entry* FindEntry(const std::vector<Entry>& entries, const std::string& name)
{
    const auto same = [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); };
    for (const Entry& entry : entries)
        if (entry.name.size() == name.size() && std::equal(name.begin(), name.end(), entry.name.begin(), same))
            return &entry;
    return nullptr;
}

// The compressed section, when the file has one that the library will use
// (its reset table, content and control data all in the plain section): the
// control data gives a window the decompressor supports and a reset interval
// of at least one block; the reset table lies within its object, its block
// starts rise within the compressed content, no compressed block is larger
// than the library's buffer for it, and every compressed entry lies within
// the blocks the table lists.
bool CompressedSectionIsSound(HelpFile& file, std::uint64_t dataOffset, const std::vector<Entry>& entries)
{
    const Entry* table = FindEntry(entries, ResetTableName);
    const Entry* content = FindEntry(entries, ContentName);
    const Entry* control = FindEntry(entries, ControlDataName);
    const bool used = table && content && control && table->section == 0 && content->section == 0 &&
                      control->section == 0;
    if (!used) {
        // Without it the library reads no compressed entry: nothing to check.
        return true;
    }

    std::string controlBytes;
    if (control->length < ControlDataMinBytes || control->length > ControlDataMaxBytes ||
        !file.Read(dataOffset + control->start, control->length, controlBytes) ||
        controlBytes.compare(4, 4, "LZXC") != 0)
        return false;
    const std::uint32_t version = Le32(controlBytes, 8);
    std::uint64_t resetInterval = Le32(controlBytes, 12);
    std::uint64_t window = Le32(controlBytes, 16);
    const std::uint64_t windowsPerReset = Le32(controlBytes, 20);
    if (version == 2) {
        resetInterval *= 0x8000;
        window *= 0x8000;
    }
    const bool powerOfTwo = window != 0 && (window & (window - 1)) == 0;
    if (!powerOfTwo || window < SmallestWindow || window > LargestWindow || resetInterval == 0 ||
        resetInterval % (window / 2) != 0 || windowsPerReset == 0 ||
        resetInterval / (window / 2) * windowsPerReset > std::numeric_limits<std::uint32_t>::max())
        return false;

    std::string tableBytes;
    if (table->length < ResetTableHeaderBytes || !file.Read(dataOffset + table->start, table->length, tableBytes) ||
        Le32(tableBytes, 0) != 2)
        return false;
    const std::uint64_t blockCount = Le32(tableBytes, 4);
    const std::uint64_t tableOffset = Le32(tableBytes, 12);
    const std::uint64_t uncompressedLength = Le64(tableBytes, 16);
    const std::uint64_t compressedLength = Le64(tableBytes, 24);
    const std::uint64_t blockBytes = Le64(tableBytes, 32);
    if (blockCount == 0 || blockBytes == 0 || blockBytes > window || !Fits(tableOffset, blockCount * 8, table->length) ||
        compressedLength > content->length || !Fits(dataOffset + content->start, content->length, file.Size()) ||
        uncompressedLength > blockCount * blockBytes)
        return false;
    std::uint64_t previous = 0;
    for (std::uint64_t block = 0; block < blockCount; ++block) {
        const std::uint64_t start = Le64(tableBytes, static_cast<std::size_t>(tableOffset + block * 8));
        if (start < previous || start > compressedLength || start - previous > blockBytes + CompressedSlackBytes)
            return false;
        previous = start;
    }
    if (compressedLength - previous > blockBytes + CompressedSlackBytes)
        return false;
    for (const Entry& entry : entries)
        if (entry.section != 0 && !Fits(entry.start, entry.length, uncompressedLength))
            return false;
    return true;
}

}  // namespace

bool HelpFileLayoutIsSound(const std::string& path)
{
    HelpFile file(path);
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
        if (entry.section == 0 && !Fits(entry.start, entry.length, file.Size() - dataOffset))
            return false;
    return CompressedSectionIsSound(file, dataOffset, entries);
}

}  // namespace platform
