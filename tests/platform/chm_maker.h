// Compiled help files made byte by byte for the tests of help windows and of
// the help-file check: the headers, one directory listing chunk, then the
// content.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace helpfile {

inline void Put16(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
inline void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
inline void Put64(std::string& out, std::uint64_t value)
{
    Put32(out, static_cast<std::uint32_t>(value));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}
// Variable-length integer of the directory: 7 bits a byte, high bit on all
// but the last byte.
inline void PutEncInt(std::string& out, std::uint64_t value)
{
    std::string bytes(1, static_cast<char>(value & 0x7F));
    value >>= 7;
    while (value != 0) {
        bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    out += bytes;
}

// One directory entry: the object's path inside the file, its content
// section (0 plain, 1 compressed), its start and length there.
struct Entry {
    std::string name;
    std::uint64_t section = 0, start = 0, length = 0;
};

// A compiled help file of the entries, whose plain section (section 0)
// holds the bytes given; one directory listing chunk, no index chunk.
inline std::string ChmFile(const std::vector<Entry>& entries, const std::string& plain)
{
    constexpr std::uint32_t BlockLength = 0x1000;
    std::string listed;
    for (const Entry& entry : entries) {
        PutEncInt(listed, entry.name.size());
        listed += entry.name;
        PutEncInt(listed, entry.section);
        PutEncInt(listed, entry.start);
        PutEncInt(listed, entry.length);
    }
    std::string chunk = "PMGL";
    Put32(chunk, BlockLength - 20 - static_cast<std::uint32_t>(listed.size()));  // free space
    Put32(chunk, 0);
    Put32(chunk, 0xFFFFFFFFu);  // previous chunk
    Put32(chunk, 0xFFFFFFFFu);  // next chunk
    chunk += listed;
    chunk.resize(BlockLength - 2, '\0');
    Put16(chunk, static_cast<std::uint32_t>(entries.size()));

    std::string directory = "ITSP";
    Put32(directory, 1);        // version
    Put32(directory, 0x54);     // header length
    Put32(directory, 0x0A);
    Put32(directory, BlockLength);
    Put32(directory, 2);        // quick-reference density
    Put32(directory, 1);        // index depth
    Put32(directory, 0xFFFFFFFFu);  // index root: none
    Put32(directory, 0);        // first listing chunk
    Put32(directory, 0xFFFFFFFFu);
    Put32(directory, 1);        // chunk count
    Put32(directory, 0xFFFFFFFFu);
    Put32(directory, 0x0409);   // language
    directory += std::string(16, '\0');
    Put32(directory, 0x54);
    Put32(directory, 0xFFFFFFFFu);
    Put32(directory, 0xFFFFFFFFu);
    Put32(directory, 0xFFFFFFFFu);
    directory += chunk;

    const std::uint64_t sizeHeaderOffset = 0x60;
    const std::uint64_t directoryOffset = sizeHeaderOffset + 0x18;
    const std::uint64_t dataOffset = directoryOffset + directory.size();
    std::string file = "ITSF";
    Put32(file, 3);
    Put32(file, 0x60);
    Put32(file, 1);
    Put32(file, 0);
    Put32(file, 0x0409);
    file += std::string(32, '\0');
    Put64(file, sizeHeaderOffset);
    Put64(file, 0x18);
    Put64(file, directoryOffset);
    Put64(file, directory.size());
    Put64(file, dataOffset);
    Put32(file, 0x01FE);
    Put32(file, 0);
    Put64(file, dataOffset + plain.size());
    Put32(file, 0);
    Put32(file, 0);
    return file + directory + plain;
}

// A minimal compiled help file: every object stored uncompressed in content
// section 0.
inline std::string MakeChm(const std::vector<std::pair<std::string, std::string>>& objects)
{
    std::vector<Entry> entries;
    std::string content;
    for (const auto& [name, bytes] : objects) {
        entries.push_back({name, 0, content.size(), bytes.size()});
        content += bytes;
    }
    return ChmFile(entries, content);
}

}  // namespace helpfile
