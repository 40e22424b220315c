// After a write of a database failed, the next command works on what the disk
// holds: a failed sync is told once and the database is read again, a
// failed opening leaves no records behind, a damaged record's box names the
// backup's copy only where there is one, the next write over a damaged place
// goes only over its own record or a free place, and a backup left behind by
// a failed copy does not make present tests look missing.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/testdb_check.h"
#include "testdb_fixture.h"

namespace {

using namespace test_db;
using platform::MsgAnswer;

// What differs between the four databases here.
struct Kind {
    const char* what;
    const char* file;
    const char* backup;
    int* unit;
    int* recordCount;
    int (*listed)();
    // The record with the key, deleted or not, as stored bytes; and put into
    // the buffer that the writer writes.
    std::vector<std::uint8_t> (*bytes)(int key, bool deleted);
    void (*toBuffer)(int key, bool deleted);
    void (*write)(int n, int unit);
    // Opens the database and writes its backup afresh.
    void (*openWithBackup)();
};

records::HullRecord Hull(int key, bool deleted)
{
    records::HullRecord h = MakeHull(key, "Hull " + std::to_string(key));
    h.Deleted = deleted;
    return h;
}
records::MotorRecord Motor(int key, bool deleted)
{
    records::MotorRecord m = MakeMotor(key, "Motor " + std::to_string(key));
    m.Deleted = deleted;
    return m;
}
records::PropRecord Prop(int key, bool deleted)
{
    records::PropRecord p = MakeProp(key, "Prop " + std::to_string(key));
    p.Deleted = deleted;
    return p;
}
records::TestRecord Trial(int key, bool deleted)
{
    records::TestRecord t = MakeTest(key, 1);
    t.Del = deleted;
    // A centre of gravity of its own: Update Database leaves the test as it is.
    t.Zg = 0.5f;
    return t;
}

const Kind kKinds[] = {
    {"hulls", "Hulls/AllHulls.hub", "Hulls/AllHulls.bak", &records::HullUnit, &records::HullRecordCount,
     [] { return records::HullList.Count(); },
     [](int key, bool deleted) { return Vector(records::PackHull(Hull(key, deleted), {})); },
     [](int key, bool deleted) {
         records::HullBuffer = Hull(key, deleted);
         records::HullSpecs = {};
     },
     records::WriteHullRecord, records::OpenHullBase},
    {"motors", "Motors/AllMotors.mob", "Motors/AllMotors.bak", &records::MotorUnit, &records::MotorRecordCount,
     [] { return records::MotorList.Count(); },
     [](int key, bool deleted) { return Vector(records::PackMotor(Motor(key, deleted))); },
     [](int key, bool deleted) { records::MotorBuffer = Motor(key, deleted); }, records::WriteMotorRecord,
     records::OpenMotorBase},
    {"props", "Props/AllProps.prb", "Props/AllProps.bak", &records::PropUnit, &records::PropRecordCount,
     [] { return records::PropList.Count(); },
     [](int key, bool deleted) { return Vector(records::PackProp(Prop(key, deleted))); },
     [](int key, bool deleted) { records::PropBuffer = Prop(key, deleted); }, records::WritePropRecord,
     records::OpenPropBase},
    {"tests", "Test/test.dat", "Test/test.bak", &records::TestUnit, &records::TestRecordCount,
     [] { return records::TestList.Count(); },
     [](int key, bool deleted) { return Vector(records::PackTest(Trial(key, deleted))); },
     [](int key, bool deleted) { records::TestBuffer = Trial(key, deleted); }, records::WriteTestRecord,
     [] {
         records::TestBackupPending = true;
         records::OpenTestBase();
     }},
};

class WriteRecovery : public WriteFaultFixture {
protected:
    void SetUp() override
    {
        core::Language = 2;
        WriteFaultFixture::SetUp();
    }
    // The database of the kind holding the records (key, deleted), opened
    // with a fresh backup.
    void Records(const Kind& kind, const std::vector<std::pair<int, bool>>& keys)
    {
        std::vector<std::uint8_t> all;
        for (const auto& [key, deleted] : keys) {
            const auto one = kind.bytes(key, deleted);
            all.insert(all.end(), one.begin(), one.end());
        }
        // A fresh file: not one another program cut while it was open.
        platform::CloseUnit(*kind.unit);
        *kind.unit = 0;
        WriteBytes(Path(kind.file), all);
        kind.openWithBackup();
        ASSERT_TRUE(core::OkFlag) << kind.what;
        boxes_.clear();
    }
    // Writes the buffer as record n, and that write fails part-way without
    // its old bytes going back.
    void DamagedWrite(const Kind& kind, int n, int key)
    {
        kind.toBuffer(key, false);
        core::OkFlag = true;
        platform::InjectWriteFault({1, 5, true});
        kind.write(n, *kind.unit);
        platform::ClearWriteFault();
        EXPECT_FALSE(core::OkFlag);
    }
};

TEST_F(WriteRecovery, AFailedSyncIsToldOnceAndTheNextWriteOfTheDatabaseReachesTheDisk)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        Records(kind, {{1, false}, {2, false}, {3, false}});

        // Record 2 deleted; the kernel cannot put it on the disk.
        kind.toBuffer(2, true);
        core::OkFlag = true;
        kind.write(2, *kind.unit);
        ASSERT_TRUE(core::OkFlag);
        platform::InjectWriteFault({0, 0, false, 1});
        EXPECT_FALSE(records::SyncRecords(*kind.unit));
        platform::ClearWriteFault();
        EXPECT_TRUE(core::OkFlag) << "the caller's flag stays";
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].text.find("could not be written to the disk:\r" + Path(kind.file)), std::string::npos)
            << boxes_[0].text;
        EXPECT_NE(boxes_[0].text.find(Path(kind.backup)), std::string::npos) << boxes_[0].text;
        // The database is open again on what the disk holds, and its backup
        // (the copy the box points to) is as it was.
        ASSERT_TRUE(platform::UnitIsOpen(*kind.unit));
        EXPECT_EQ(platform::UnitPath(*kind.unit), Path(kind.file));
        EXPECT_EQ(platform::FileSize(Path(kind.backup)), 3 * static_cast<std::int64_t>(kind.bytes(1, false).size()));
        if (kind.unit != &records::TestUnit) {
            EXPECT_EQ(kind.listed(), 2);
        }

        // The next write and its sync work, with no box.
        kind.toBuffer(3, true);
        kind.write(3, *kind.unit);
        EXPECT_TRUE(core::OkFlag);
        EXPECT_TRUE(records::SyncRecords(*kind.unit));
        EXPECT_EQ(boxes_.size(), 1u);
        const auto stored = FileBytes(Path(kind.file));
        const auto three = kind.bytes(3, true);
        ASSERT_EQ(stored.size(), 3 * three.size());
        EXPECT_TRUE(std::equal(three.begin(), three.end(), stored.end() - static_cast<long>(three.size())));
    }
}

TEST_F(WriteRecovery, RelinkingTheTestsAfterAFailedSyncWorksOnTheNextSave)
{
    WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 2)});
    records::OpenTestBase();
    ASSERT_TRUE(core::OkFlag);
    records::CurrentHull = MakeHull(1, "Renamed hull");
    records::TestSample = {MakeTest(1, 1)};
    platform::InjectWriteFault({0, 0, false, 1});
    records::UpLinks(".hub");
    platform::ClearWriteFault();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);

    boxes_.clear();
    records::CurrentHull = MakeHull(1, "Hull renamed again");
    core::OkFlag = true;
    records::UpLinks(".hub");
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
    EXPECT_EQ(ReadTests("Test/test.dat")[0].Hull.Utf8(), "Hull renamed again");
}

TEST_F(WriteRecovery, ADamagedRecordNamesTheBackupsCopyOnlyWhenTheBackupHoldsIt)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        const std::string damaged = "may have been damaged by a failed write.";
        const std::string noCopy = "The backup file holds no saved copy of it:\r" + Path(kind.backup);

        // Record 3 was added after the backup was written: the backup ends
        // before it.
        Records(kind, {{1, false}, {2, false}});
        kind.toBuffer(3, false);
        core::OkFlag = true;
        kind.write(3, *kind.unit);
        ASSERT_TRUE(core::OkFlag);
        DamagedWrite(kind, 3, 3);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].text.find("Record 3 of the file\r" + Path(kind.file) + "\r" + damaged),
                  std::string::npos)
            << boxes_[0].text;
        EXPECT_EQ(boxes_[0].text.find("Its last saved copy"), std::string::npos) << boxes_[0].text;
        EXPECT_NE(boxes_[0].text.find(noCopy), std::string::npos) << boxes_[0].text;

        // A new record (key 4) written into the place of deleted record 2:
        // what the backup has there (nothing, or the deleted record) is no
        // copy of it.
        Records(kind, {{1, false}, {2, true}, {3, false}});
        DamagedWrite(kind, 2, 4);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text.find("Its last saved copy"), std::string::npos) << boxes_[0].text;
        EXPECT_NE(boxes_[0].text.find(noCopy), std::string::npos) << boxes_[0].text;

        // Record 1 rewritten under its own key: the backup holds it.
        Records(kind, {{1, false}, {2, true}, {3, false}});
        DamagedWrite(kind, 1, 1);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].text.find("Its last saved copy is record 1 of the backup file\r" + Path(kind.backup)),
                  std::string::npos)
            << boxes_[0].text;
        EXPECT_EQ(boxes_[0].text.find("holds no saved copy"), std::string::npos) << boxes_[0].text;
    }
}

// After a write whose old bytes could not be put back, the program no
// longer knows what its place holds.  Another program may write there
// meanwhile: the next write goes over the place only when it holds the
// record being written (the damaged one, whose key reached the disk) or a
// free place (a deleted record); another program's live record there
// stays, and nothing is written.  The write damaged a new record (key 2)
// in the place of deleted record 5, so the damaged bytes are neither.
TEST_F(WriteRecovery, AWriteOverADamagedPlaceGoesOnlyOverItsOwnRecordOrAFreePlace)
{
    struct Case {
        const char* what;
        // What another program wrote at place 2 after the damage; none: the
        // damaged bytes stay.
        int otherKey;
        bool otherDeleted;
        bool written;
    };
    const Case cases[] = {
        {"the damaged record itself", 0, false, true},
        {"another program's deleted record", 9, true, true},
        {"another program's live record", 9, false, false},
    };
    for (const Kind& kind : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            Records(kind, {{1, false}, {5, true}, {3, false}});
            DamagedWrite(kind, 2, 2);
            ASSERT_EQ(boxes_.size(), 1u);
            ASSERT_NE(boxes_[0].text.find("may have been damaged"), std::string::npos) << boxes_[0].text;
            boxes_.clear();
            const std::size_t length = kind.bytes(1, false).size();
            if (c.otherKey != 0) {
                const auto other = kind.bytes(c.otherKey, c.otherDeleted);
                std::fstream f(Path(kind.file), std::ios::binary | std::ios::in | std::ios::out);
                f.seekp(static_cast<std::streamoff>(length));
                f.write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
            }
            const std::vector<std::uint8_t> before = FileBytes(Path(kind.file));
            const std::vector<std::uint8_t> was(before.begin() + static_cast<long>(length),
                                                before.begin() + static_cast<long>(2 * length));
            ASSERT_NE(was, kind.bytes(2, false));
            ASSERT_NE(was, kind.bytes(5, true));

            kind.toBuffer(2, false);
            core::OkFlag = true;
            kind.write(2, *kind.unit);

            const std::vector<std::uint8_t> after = FileBytes(Path(kind.file));
            ASSERT_EQ(after.size(), 3 * length);
            const std::vector<std::uint8_t> place(after.begin() + static_cast<long>(length),
                                                  after.begin() + static_cast<long>(2 * length));
            if (c.written) {
                EXPECT_TRUE(core::OkFlag);
                EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
                EXPECT_EQ(place, kind.bytes(2, false));
            } else {
                EXPECT_FALSE(core::OkFlag);
                EXPECT_EQ(after, before);
                ASSERT_EQ(boxes_.size(), 1u);
                EXPECT_NE(boxes_[0].text.find("The database file\r" + Path(kind.file)), std::string::npos)
                    << boxes_[0].text;
                EXPECT_NE(boxes_[0].text.find("Nothing was written"), std::string::npos) << boxes_[0].text;
            }
        }
    }
}

TEST_F(WriteRecovery, ADatabaseThatFailsToOpenListsNothingAndItsBoxNamesTheFileThatFailed)
{
    struct Case {
        const char* what;
        const Kind& kind;
        // Makes the next opening fail; the path the box names.
        std::string (*spoil)(const std::string& folder);
        // The box's text: the system's reason below the first line, when
        // the system gave one.
        const char* box;
    };
    const Case cases[] = {
        {"motor database of a size that is no whole number of records, its records no motors", kKinds[1],
         [](const std::string& folder) {
             const std::string file = folder + "/Motors/AllMotors.mob";
             std::ofstream(file, std::ios::binary | std::ios::app).put('x');
             // A deleted flag of 7, which no logical holds.
             std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(4);
             f.put(7);
             return file;
         },
         "Ошибка открытия файла"},
        {"hull backup whose temporary file cannot be created", kKinds[0],
         [](const std::string& folder) {
             const std::string temporary = folder + "/Hulls/AllHulls.bak.tmp";
             platform::RefuseOpens(temporary, EACCES);
             return temporary;
         },
         "Ошибка открытия файла\rPermission denied"},
        {"prop backup whose temporary file cannot be created", kKinds[2],
         [](const std::string& folder) {
             const std::string temporary = folder + "/Props/AllProps.bak.tmp";
             platform::RefuseOpens(temporary, EACCES);
             return temporary;
         },
         "Ошибка открытия файла\rPermission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ClearOpenRefusals();
        Records(c.kind, {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {6, false}});
        ASSERT_EQ(c.kind.listed(), 6);
        const std::string failed = c.spoil(dir_);

        c.kind.openWithBackup();
        EXPECT_FALSE(core::OkFlag);
        // A file whose records are no records of its kind is named first,
        // with the record that makes it foreign.
        const bool foreign = std::string(c.what).find("its records no") != std::string::npos;
        ASSERT_EQ(boxes_.size(), foreign ? 2u : 1u);
        if (foreign) {
            EXPECT_NE(boxes_[0].text.find(" is no record of this database: "), std::string::npos) << boxes_[0].text;
        }
        EXPECT_EQ(boxes_.back().text, c.box);
        EXPECT_EQ(boxes_.back().caption, failed + " ");
        EXPECT_FALSE(platform::UnitIsOpen(*c.kind.unit));
        EXPECT_EQ(*c.kind.unit, 0);
        EXPECT_EQ(*c.kind.recordCount, 0);
        EXPECT_EQ(c.kind.listed(), 0);
        std::filesystem::remove(dir_ + "/Hulls/AllHulls.bak.tmp");
        std::filesystem::remove(dir_ + "/Props/AllProps.bak.tmp");
    }
}

// Update Database copies the compacted test.dat to test.bak; when that copy
// fails the old backup stays, with the records at their old numbers.  The
// next update's check still finds every test that is there.
TEST_F(WriteRecovery, AfterTheBackupCopyOfAnUpdateFailedNoPresentTestIsReportedMissing)
{
    WriteTests("Test/test.dat",
               {Trial(1, false), Trial(2, true), Trial(3, false), Trial(4, true), Trial(5, false), Trial(6, false)});
    records::Slots.EditTestBase = [](bool) {};
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);
    const auto oldBackup = FileBytes(Path("Test/test.bak"));
    ASSERT_EQ(oldBackup.size(), 6u * records::kTestRecordLength);

    // The four rebuilt records are written to temp.dat in one piece; the
    // second write is the copy to test.bak (the check's log, Logtest.txt,
    // is written once the update has taken place).
    boxes_.clear();
    platform::InjectWriteFault({2, 0, false});
    records::UpdateTestDatabase(false);
    platform::ClearWriteFault();
    ASSERT_EQ(ReadTests("Test/test.dat").size(), 4u);
    ASSERT_TRUE(AnyBoxWithText("File write error")) << "the copy did not fail";
    ASSERT_EQ(FileBytes(Path("Test/test.bak")), oldBackup);

    boxes_.clear();
    records::UpdateTestDatabase(false);
    EXPECT_EQ(Lines(Path("Logtest.txt")), (std::vector<std::string>{" Number of records in bak file:      6",
                                                                     " Number of records in database:      4",
                                                                     "      2 -not found",
                                                                     "      4 -not found"}));
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), FileBytes(Path("Test/test.dat")));
}

}  // namespace
