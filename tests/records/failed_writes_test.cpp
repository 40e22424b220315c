// Writes of the hull, motor, prop and tests databases and of their backups
// that fail part-way, as on a full disk (the write-fault seam of the file
// services): no stored record is lost, and no failure passes for success.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testdb_fixture.h"

namespace {

using namespace test_db;
using platform::WriteFault;

// What differs between the four databases for these tests.
struct Kind {
    const char* what;
    const char* file;
    const char* backup;
    int recordLength;
    int* unit;
    // How many live records the opening listed.
    int (*listed)();
    // The record with the key as its stored bytes, and put into the buffer
    // that the writer writes.
    std::vector<std::uint8_t> (*bytes)(int key);
    void (*toBuffer)(int key);
    void (*write)(int n, int unit);
    // Opens the database; openWithBackup also rewrites its backup.
    void (*open)();
    void (*openWithBackup)();
};

const Kind kKinds[] = {
    {"hulls", "Hulls/AllHulls.hub", "Hulls/AllHulls.bak", records::kHullRecordLength, &records::HullUnit,
     [] { return records::HullList.Count(); },
     [](int key) { return Vector(records::PackHull(MakeHull(key, "Hull " + std::to_string(key)), {})); },
     [](int key) {
         records::HullBuffer = MakeHull(key, "Hull " + std::to_string(key));
         records::HullSpecs = {};
     },
     records::WriteHullRecord, records::OpenHullBase, records::OpenHullBase},
    {"motors", "Motors/AllMotors.mob", "Motors/AllMotors.bak", records::kMotorRecordLength, &records::MotorUnit,
     [] { return records::MotorList.Count(); },
     [](int key) { return Vector(records::PackMotor(MakeMotor(key, "Motor " + std::to_string(key)))); },
     [](int key) { records::MotorBuffer = MakeMotor(key, "Motor " + std::to_string(key)); },
     records::WriteMotorRecord, records::OpenMotorBase, records::OpenMotorBase},
    {"props", "Props/AllProps.prb", "Props/AllProps.bak", records::kPropRecordLength, &records::PropUnit,
     [] { return records::PropList.Count(); },
     [](int key) { return Vector(records::PackProp(MakeProp(key, "Prop " + std::to_string(key)))); },
     [](int key) { records::PropBuffer = MakeProp(key, "Prop " + std::to_string(key)); },
     records::WritePropRecord, records::OpenPropBase, records::OpenPropBase},
    {"tests", "Test/test.dat", "Test/test.bak", records::kTestRecordLength, &records::TestUnit, [] { return records::TestList.Count(); },
     [](int key) { return Vector(records::PackTest(MakeTest(key, 1))); },
     [](int key) { records::TestBuffer = MakeTest(key, 1); }, records::WriteTestRecord, records::OpenTestBase,
     [] {
         records::TestBackupPending = true;
         records::OpenTestBase();
     }},
};

class FailedWrites : public WriteFaultFixture {
protected:
    // The database of the kind with records of keys 1, 2 and 3, opened.
    std::vector<std::uint8_t> ThreeRecords(const Kind& kind)
    {
        std::vector<std::uint8_t> all;
        for (int key = 1; key <= 3; ++key) {
            const auto one = kind.bytes(key);
            all.insert(all.end(), one.begin(), one.end());
        }
        WriteBytes(Path(kind.file), all);
        kind.open();
        EXPECT_TRUE(core::OkFlag) << kind.what;
        boxes_.clear();
        return all;
    }
    std::string AllBoxText() const
    {
        std::string all;
        for (const auto& b : boxes_) all += b.text + "|" + b.caption + "|";
        return all;
    }
};

TEST_F(FailedWrites, ABackupThatCannotBeWrittenLeavesTheOldOneByteIdentical)
{
    for (const Kind& kind : kKinds) {
        // The backup's records go in one piece.
        const WriteFault faults[] = {
            // cut off 10 bytes into the second record
            {1, static_cast<std::size_t>(kind.recordLength) + 10, false},
            {1, 0, true},      // nothing fits from the first record on
            {0, 0, false, 1},  // every record written, the sync at the close fails
        };
        for (const WriteFault& fault : faults) {
            SCOPED_TRACE(std::string(kind.what) + ", write " + std::to_string(fault.failingWrite) + ", sync " +
                         std::to_string(fault.failingSync));
            ThreeRecords(kind);
            // An old backup of one record that the database no longer holds.
            const std::vector<std::uint8_t> oldBackup(static_cast<std::size_t>(kind.recordLength), 0x5A);
            WriteBytes(Path(kind.backup), oldBackup);

            platform::InjectWriteFault(fault);
            kind.openWithBackup();
            platform::ClearWriteFault();
            EXPECT_FALSE(core::OkFlag);
            EXPECT_EQ(FileBytes(Path(kind.backup)), oldBackup);
            EXPECT_FALSE(std::filesystem::exists(Path(kind.backup) + ".tmp"));
            EXPECT_NE(AllBoxText().find(Path(kind.backup)), std::string::npos) << AllBoxText();
            // The system's reason: a full disk, or a sync that failed.
            EXPECT_NE(AllBoxText().find("\r" + platform::SystemErrorText(fault.failingSync != 0 ? EIO : ENOSPC,
                                                                          core::Language == 2 ? 2 : 1)),
                      std::string::npos)
                << AllBoxText();
            // The database itself stays open with every record listed.
            EXPECT_TRUE(platform::UnitIsOpen(*kind.unit));
            EXPECT_EQ(kind.listed(), 3);

            // With room on the disk again the next opening writes it.
            boxes_.clear();
            kind.openWithBackup();
            EXPECT_TRUE(core::OkFlag) << AllBoxText();
            EXPECT_EQ(platform::FileSize(Path(kind.backup)), 3 * kind.recordLength);
        }
    }
}

TEST_F(FailedWrites, AnAppendThatFailsIsCutBackAndTheDatabaseOpensWithAllItsRecords)
{
    const WriteFault faults[] = {{1, 7, false}, {1, 100, true}};
    for (const Kind& kind : kKinds) {
        for (const WriteFault& fault : faults) {
            SCOPED_TRACE(std::string(kind.what) + ", " + std::to_string(fault.bytesBeforeFailure) + " bytes");
            const std::vector<std::uint8_t> before = ThreeRecords(kind);
            kind.toBuffer(4);
            core::OkFlag = true;
            platform::InjectWriteFault(fault);
            kind.write(4, *kind.unit);
            platform::ClearWriteFault();
            EXPECT_FALSE(core::OkFlag);
            EXPECT_EQ(FileBytes(Path(kind.file)), before);
            // Nothing was damaged: the write itself shows no box, its
            // caller says the record was not saved.
            EXPECT_TRUE(boxes_.empty()) << AllBoxText();

            kind.open();
            EXPECT_TRUE(core::OkFlag) << AllBoxText();
            EXPECT_EQ(kind.listed(), 3);
        }
    }
}

TEST_F(FailedWrites, ARewriteThatCannotPutTheOldBytesBackNamesTheRecordAndItsBackup)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        ThreeRecords(kind);
        // The backup holds record 2 (test.bak is written only on request).
        kind.openWithBackup();
        ASSERT_TRUE(core::OkFlag);
        kind.toBuffer(2);
        core::OkFlag = true;
        platform::InjectWriteFault({1, 5, true});
        kind.write(2, *kind.unit);
        platform::ClearWriteFault();
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].text.find("Запись 2 файла\r" + Path(kind.file)), std::string::npos) << boxes_[0].text;
        EXPECT_NE(boxes_[0].text.find("запись 2 резервного файла\r" + Path(kind.backup)), std::string::npos)
            << boxes_[0].text;
        EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);

        // A rewrite whose old bytes go back shows nothing and keeps them.
        boxes_.clear();
        const std::vector<std::uint8_t> before = FileBytes(Path(kind.file));
        kind.toBuffer(1);
        core::OkFlag = true;
        platform::InjectWriteFault({1, 5, false});
        kind.write(1, *kind.unit);
        platform::ClearWriteFault();
        EXPECT_FALSE(core::OkFlag);
        EXPECT_TRUE(boxes_.empty()) << AllBoxText();
        EXPECT_EQ(FileBytes(Path(kind.file)), before);
    }
}

// Records rewritten in place reach the kernel, but the kernel cannot put
// them on the disk: the sync after the batch, or the one before the unit is
// closed for a reopening, fails and the user is told which file and where its
// backup is.
TEST_F(FailedWrites, ASyncThatFailsAfterRecordsWereRewrittenIsTold)
{
    struct Case {
        const char* what;
        const char* file;
        const char* backup;
        std::function<void()> rewrite;
        bool okAfter;
    };
    const Case cases[] = {
        {"relinking the tests of a renamed hull", "Test/test.dat", "Test/test.bak",
         [] {
             records::CurrentHull = MakeHull(1, "Renamed hull");
             records::TestSample = {MakeTest(1, 1)};
             records::UpLinks(".hub");
         },
         false},
        {"a prop rewritten in place, then the prop base reopened", "Props/AllProps.prb", "Props/AllProps.bak",
         [] {
             core::OkFlag = true;
             records::ReadPropRecord(1);
             records::PropBuffer.C0 = 1.5f;
             records::WritePropRecord(1, records::PropUnit);
             ASSERT_TRUE(core::OkFlag);
             records::OpenPropBase();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeRecords(kKinds[3]);
        platform::InjectWriteFault({0, 0, false, 1});
        core::OkFlag = true;
        c.rewrite();
        platform::ClearWriteFault();
        EXPECT_EQ(core::OkFlag, c.okAfter);
        ASSERT_FALSE(boxes_.empty());
        EXPECT_NE(boxes_[0].text.find("не удалось записать на диск:\r" + Path(c.file)), std::string::npos)
            << AllBoxText();
        EXPECT_NE(boxes_[0].text.find(Path(c.backup)), std::string::npos) << AllBoxText();
    }
}

}  // namespace
