// libFuzzer target for the help-file check: every input is written to a file,
// checked, and when the check passes, opened with the help library, every
// object listed and read whole, as the help viewer would.
#include "platform/help_file_check.h"

#include <chm_lib.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One scratch file per fuzzing process, rewritten for every input.
const std::string& ScratchPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr ? folder : "/tmp") + "/help_file_fuzz_XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        return pattern;
    }();
    return path;
}

bool WriteScratch(const std::uint8_t* data, std::size_t size)
{
    std::FILE* out = std::fopen(ScratchPath().c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

int CollectObject(chmFile*, chmUnitInfo* info, void* context)
{
    static_cast<std::vector<chmUnitInfo>*>(context)->push_back(*info);
    return CHM_ENUMERATOR_CONTINUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!WriteScratch(data, size))
        std::abort();
    platform::HelpFileCheck check(ScratchPath());
    if (!check.LayoutIsSound())
        return 0;
    chmFile* file = chm_open(ScratchPath().c_str());
    if (file == nullptr)
        return 0;
    // The library decompresses when it finds its three tables in the plain
    // section; an object whose blocks passed the check then decodes, so an
    // object the library cannot read whole means the check and the library
    // disagree about the file.
    bool compressed = true;
    for (const char* table : {"::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/"
                              "InstanceData/ResetTable",
                              "::DataSpace/Storage/MSCompressed/Content",
                              "::DataSpace/Storage/MSCompressed/ControlData"}) {
        chmUnitInfo info{};
        if (chm_resolve_object(file, table, &info) != CHM_RESOLVE_SUCCESS || info.space != CHM_UNCOMPRESSED)
            compressed = false;
    }
    std::vector<chmUnitInfo> objects;
    chm_enumerate(file, CHM_ENUMERATE_ALL, CollectObject, &objects);
    std::vector<unsigned char> bytes;
    for (chmUnitInfo& object : objects) {
        // Found again by name, as the viewer finds a page.
        chmUnitInfo resolved{};
        if (chm_resolve_object(file, object.path, &resolved) != CHM_RESOLVE_SUCCESS)
            resolved = object;
        // The viewer reads nothing over 64 MiB, and nothing whose blocks
        // the check refuses; each object is a request of its own here.
        check.StartRequest();
        if (resolved.length == 0 || resolved.length > platform::HelpFileCheck::LongestObjectBytes ||
            !check.ObjectIsSound(static_cast<std::uint64_t>(resolved.space), resolved.start, resolved.length))
            continue;
        bytes.assign(static_cast<std::size_t>(resolved.length), 0);
        const LONGINT64 got =
            chm_retrieve_object(file, &resolved, bytes.data(), 0, static_cast<LONGINT64>(resolved.length));
        if ((resolved.space == CHM_UNCOMPRESSED || compressed) && got != static_cast<LONGINT64>(resolved.length)) {
            std::fprintf(stderr, "passed the check, but %s reads %lld of %llu bytes\n", resolved.path,
                         static_cast<long long>(got), static_cast<unsigned long long>(resolved.length));
            std::abort();
        }
    }
    chm_close(file);
    return 0;
}
