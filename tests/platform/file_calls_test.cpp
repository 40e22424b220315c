// The count of the file layer's calls to the system, on which the call
// bounds of the commands' tests and benchmarks rest: a few direct-access
// steps whose calls are known one by one, counted exactly, so that a
// counter that misses calls (or counts one twice) is caught here and not
// taken for a command that got cheaper.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace platform;

constexpr int kLength = 8;

class FileCallsCount : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloseAllUnits();
        char tmpl[] = "/tmp/boat_file_calls_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/records.dat";
        std::ofstream(path_, std::ios::binary) << "AAAAAAAABBBBBBBBCCCCCCCC";
    }
    void TearDown() override
    {
        CloseAllUnits();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string dir_;
    std::string path_;
};

TEST_F(FileCallsCount, AnOpenAReadAndACloseAreCountedCallByCall)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> steps;
        std::int64_t calls;
    };
    const Case cases[] = {
        // open and fstat; one pread; close (a unit only read needs no sync).
        {"an open, one record read and a close", [](const std::string& path) {
             ASSERT_TRUE(OpenDirectFile(3, path, kLength, FileAccess::Read));
             char record[kLength];
             ASSERT_TRUE(ReadDirectRecord(3, 2, record, sizeof record));
             ASSERT_EQ(std::string(record, sizeof record), "BBBBBBBB");
             ASSERT_TRUE(CloseUnit(3));
         }, 4},
        // The read past the end is one pread that finds nothing.
        {"an open, a read past the end and a close", [](const std::string& path) {
             ASSERT_TRUE(OpenDirectFile(3, path, kLength, FileAccess::Read));
             char record[kLength];
             ASSERT_FALSE(ReadDirectRecord(3, 4, record, sizeof record));
             ASSERT_TRUE(CloseUnit(3));
         }, 4},
        // Three records in one pread.
        {"an open, a run of three records and a close", [](const std::string& path) {
             ASSERT_TRUE(OpenDirectFile(3, path, kLength, FileAccess::Read));
             char records[3 * kLength];
             ASSERT_EQ(ReadDirectRecords(3, 1, 3, records, sizeof records), 3);
             ASSERT_TRUE(CloseUnit(3));
         }, 4},
        // The open that fails is the only call; a close of no unit makes none.
        {"the open of a file that is not there", [](const std::string& path) {
             ASSERT_FALSE(OpenDirectFile(3, path + ".none", kLength, FileAccess::Read));
             ASSERT_TRUE(CloseUnit(3));
         }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t before = FileCalls();
        c.steps(path_);
        EXPECT_EQ(FileCalls() - before, c.calls);
    }
}

}  // namespace
