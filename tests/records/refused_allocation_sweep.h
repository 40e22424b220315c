// A small tests database with the faults the opening and the update look
// for (a key used twice, a test recorded twice under two keys, a deleted
// record, a backup that differs), and the sweep that refuses each
// allocation of a command in turn: every refusal ends in a box about the
// memory, no file of the data folders in a state between the one before the
// command and the one its success leaves, and the program going on.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/slots.h"
#include "core/state.h"
#include "platform/text.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "support/refused_allocation.h"
#include "testdb_fixture.h"

namespace test_db {

class RefusedAllocationFixture : public TestDbFixture {
protected:
    // The bytes of every file of the data folders, by path.
    using Files = std::map<std::string, std::vector<std::uint8_t>>;

    static constexpr int kTrials = 30;

    void SetUp() override
    {
        TestDbFixture::SetUp();
        // Each command is run hundreds of times, and each syncs its files:
        // the folder is kept in memory, where a sync costs nothing.
        const std::string disk = dir_;
        char pattern[] = "/dev/shm/refused_allocation_XXXXXX";
        if (std::filesystem::is_directory("/dev/shm") && mkdtemp(pattern) != nullptr) {
            dir_ = pattern;
            std::filesystem::current_path(dir_);
            core::ResolveFolderPaths();
            for (const char* f : {"Hulls", "Motors", "Props", "Test"}) std::filesystem::create_directory(Path(f));
            std::filesystem::remove_all(disk);
        }
        core::Language = 2;
        StandardDatabases();
        std::vector<TestRecord> trials;
        for (int n = 1; n <= kTrials; ++n) trials.push_back(MakeTest(n, 1 + n % 3));
        trials[9].I = 9;     // the key of record 9 again
        trials[19].Del = true;
        trials[24] = trials[23];  // the same run under its own key
        trials[24].I = 25;
        WriteTests("Test/test.dat", trials);
        // An older backup: fewer records, one of them changed since.
        olderBackup_.assign(trials.begin(), trials.begin() + 25);
        olderBackup_[4].PL += 50;
        WriteTests("Test/test.bak", olderBackup_);
        records::RefComparePending = false;
        live_ = kTrials - 1;
        // Every question is answered so that the command goes on: the
        // checks of repeated keys and records run to their end.
        boxRecorder_.fallback = [](const platform::MessageBoxRequest& r) {
            return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::Ok;
        };
        // The menus follow the connected database, as the program's do.
        core::Slots.UpdateMenus = [this] { menusSawDatabase_ = platform::TrimRight(records::TestDbName) != "N/A"; };
    }
    void TearDown() override
    {
        testsupport::StopRefusingAllocations();
        core::Slots.UpdateMenus = nullptr;
        TestDbFixture::TearDown();
    }

    // The data folders' files, and of the working folder's own those of
    // workingFiles_ and any temporary file (".~...") left there.
    Files DataFiles() const
    {
        Files files;
        for (const char* folder : {"Hulls", "Motors", "Props", "Test"})
            for (const auto& entry : std::filesystem::directory_iterator(Path(folder)))
                files[entry.path().string()] = FileBytes(entry.path().string());
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() &&
                (name.rfind(".~", 0) == 0 ||
                 std::find(workingFiles_.begin(), workingFiles_.end(), name) != workingFiles_.end()))
                files[entry.path().string()] = FileBytes(entry.path().string());
        }
        return files;
    }
    // The data folders put back as they were, the tests database closed.
    void PutBack(const Files& files)
    {
        records::CloseTestFile();
        records::TestList.Clear();
        records::TestSample.clear();
        records::TestSampleCount = 0;
        for (const auto& [path, bytes] : DataFiles())
            if (files.count(path) == 0) std::filesystem::remove(path);
        for (const auto& [path, bytes] : files) WriteBytes(path, bytes);
    }
    // The files of `now` that are not in `before`, or not in `after`.
    static std::string Differences(const Files& now, const Files& before, const Files& after)
    {
        std::string text;
        for (const auto& [name, other] : {std::pair{"before", &before}, std::pair{"after", &after}}) {
            text += "\n  against " + std::string(name) + ":";
            for (const auto& [path, bytes] : now) {
                const auto found = other->find(path);
                if (found == other->end() || found->second != bytes) text += " " + path;
            }
            for (const auto& [path, bytes] : *other)
                if (now.count(path) == 0) text += " (missing) " + path;
        }
        return text;
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& b : boxes_) all += "\n" + b.text;
        return all;
    }
    // The database open with every live test listed, or closed with no list.
    void ExpectOpenAndWholeOrClosed(const std::string& which) const
    {
        if (records::TestFileOpen()) {
            EXPECT_EQ(records::TestList.Count(), live_) << which;
            EXPECT_EQ(records::TestSample.size(), static_cast<std::size_t>(live_)) << which;
        } else {
            EXPECT_EQ(records::TestUnit, 0) << which;
            EXPECT_EQ(records::TestList.Count(), 0) << which;
            EXPECT_TRUE(records::TestSample.empty()) << which;
            EXPECT_EQ(records::TestSampleCount, 0) << which;
        }
    }

    // Runs `command` once more to count its allocations and see what its success
    // leaves, then again with each allocation refused in turn.  After each
    // refusal: a box about the memory, the data folders as before or as
    // after a success (never between, no temporary file left), `state`'s
    // checks, and the same command without the refusal succeeding.
    // `prepare`, when given, runs before each run of the command, outside
    // the count (a dialog's script, say); `fewest`: the allocations the
    // command makes at the least.  A long sweep runs in `parts` tests of
    // its own, `part` refusing every parts-th allocation from its own.
    void Sweep(const std::function<void()>& command, const std::function<void(const std::string&)>& state,
               const std::function<void()>& prepare = nullptr, std::int64_t fewest = 100, int part = 0,
               int parts = 1)
    {
        const Files before = DataFiles();
        // A first run fills what the program makes once (the unit texts,
        // the dialog templates): from then on each run allocates the same.
        PutBack(before);
        if (prepare) prepare();
        command();
        PutBack(before);
        boxes_.clear();
        status_.clear();
        if (prepare) prepare();
        testsupport::RefuseAllocationAt(0);
        command();
        const std::int64_t count = testsupport::StopRefusingAllocations();
        ASSERT_TRUE(core::OkFlag) << AllBoxes();
        ASSERT_FALSE(AnyBoxWithText("not enough memory")) << AllBoxes();
        const Files after = DataFiles();
        ASSERT_GT(count, fewest);
        for (std::int64_t n = 1 + part; n <= count; n += parts) {
            PutBack(before);
            boxes_.clear();
            status_.clear();
            const std::string which = "allocation " + std::to_string(n) + " of " + std::to_string(count);
            if (prepare) prepare();
            testsupport::RefuseAllocationAt(n);
            try {
                command();
            } catch (const std::bad_alloc&) {
                ADD_FAILURE() << which << ": std::bad_alloc out of the command";
            }
            testsupport::StopRefusingAllocations();
            // A run may make an allocation or two fewer than the counted
            // one (a container of the test's recorders that grew then).
            if (!testsupport::AllocationWasRefused()) {
                EXPECT_GE(n, count - 2) << which;
                EXPECT_TRUE(core::OkFlag) << which;
                return;
            }
            EXPECT_TRUE(AnyBoxWithText("not enough memory")) << which << AllBoxes();
            const Files now = DataFiles();
            EXPECT_TRUE(now == before || now == after) << which << ": " << Differences(now, before, after);
            state(which);
            if (HasFailure()) return;

            boxes_.clear();
            if (prepare) prepare();
            command();
            EXPECT_TRUE(core::OkFlag) << which << ": the command again" << AllBoxes();
            EXPECT_TRUE(records::TestFileOpen()) << which;
            EXPECT_EQ(records::TestList.Count(), live_) << which;
            EXPECT_TRUE(DataFiles() == after) << which;
            if (HasFailure()) return;
        }
    }

    std::vector<TestRecord> olderBackup_;
    // Files of the working folder that a command writes (a log of its
    // own), compared with the data folders'.
    std::vector<std::string> workingFiles_;
    int live_ = 0;
    bool menusSawDatabase_ = false;
};

}  // namespace test_db
