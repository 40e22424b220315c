// A backup copy that a message named as a record's last saved copy (after a
// failed write damaged the record, or a failed sync may have lost its
// change) survives every later opening and update, in the same run and
// after a restart, until the record is written whole again or the user puts
// the backup back; then openings rebuild the backup as before.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/state.h"
#include "testdb_fixture.h"

namespace {

using namespace test_db;

// What differs between the four databases here.  A record is made from its
// key and a version: versions differ in the first 100 bytes (a name, a size
// or the payload), so a write cut after 100 bytes leaves a mix of two.
struct Kind {
    const char* what;
    const char* file;
    const char* backup;
    int recordLength;
    int* unit;
    std::vector<std::uint8_t> (*bytes)(int key, int version);
    void (*toBuffer)(int key, int version);
    void (*write)(int n, int unit);
    // Opens the database as a command does that rewrites its backup.
    void (*openWithBackup)();
    // The backup is a copy of the whole file (the tests database): while a
    // record is held, none of it is replaced.
    bool keptWhole;
};

records::HullRecord Hull(int key, int version)
{
    records::HullRecord h = MakeHull(key, "Hull " + std::to_string(key), 2.0f + 0.25f * static_cast<float>(version));
    // As the reader leaves it, so that the backup's copy is the stored record.
    h.HullCount = 1;
    return h;
}
records::MotorRecord Motor(int key, int version)
{
    return MakeMotor(key, "Motor " + std::to_string(key) + " mark " + std::to_string(version));
}
records::PropRecord Prop(int key, int version)
{
    return MakeProp(key, "Prop " + std::to_string(key), 0.25f + 0.01f * static_cast<float>(version));
}
records::TestRecord Trial(int key, int version)
{
    records::TestRecord t = MakeTest(key, 1);
    t.PL = 100.0f + static_cast<float>(version);
    // A centre of gravity of its own: Update Database leaves the test as it is.
    t.Zg = 0.5f;
    return t;
}

const Kind kKinds[] = {
    {"hulls", "Hulls/AllHulls.hub", "Hulls/AllHulls.bak", records::kHullRecordLength, &records::HullUnit,
     [](int key, int version) { return Vector(records::PackHull(Hull(key, version), {})); },
     [](int key, int version) {
         records::HullBuffer = Hull(key, version);
         records::HullSpecs = {};
     },
     records::WriteHullRecord, records::OpenHullBase, false},
    {"motors", "Motors/AllMotors.mob", "Motors/AllMotors.bak", records::kMotorRecordLength, &records::MotorUnit,
     [](int key, int version) { return Vector(records::PackMotor(Motor(key, version))); },
     [](int key, int version) { records::MotorBuffer = Motor(key, version); }, records::WriteMotorRecord,
     records::OpenMotorBase, false},
    {"props", "Props/AllProps.prb", "Props/AllProps.bak", records::kPropRecordLength, &records::PropUnit,
     [](int key, int version) { return Vector(records::PackProp(Prop(key, version))); },
     [](int key, int version) { records::PropBuffer = Prop(key, version); }, records::WritePropRecord,
     records::OpenPropBase, false},
    {"tests", "Test/test.dat", "Test/test.bak", records::kTestRecordLength, &records::TestUnit,
     [](int key, int version) { return Vector(records::PackTest(Trial(key, version))); },
     [](int key, int version) { records::TestBuffer = Trial(key, version); }, records::WriteTestRecord,
     [] {
         records::TestBackupPending = true;
         records::OpenTestBase();
     },
     true},
};

const std::string kKeptWhole = "The backup file is kept unchanged:\r";
const std::string kNoNote = "The note that keeps this copy could not be written:\r";

class KeptBackup : public WriteFaultFixture {
protected:
    void SetUp() override
    {
        core::Language = 2;
        WriteFaultFixture::SetUp();
    }

    // The program ends and starts again in the same folder: everything it
    // kept in memory is gone, and the start-up opens the three databases.
    void Restart()
    {
        platform::ResetProgramState();
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
            boxes_.push_back(r);
            if (!answers_.empty()) {
                const platform::MsgAnswer a = answers_.front();
                answers_.pop_front();
                return a;
            }
            return boxRecorder_.fallback(r);
        });
        core::ResolveFolderPaths();
        core::Language = 2;
        records::UpLinksPauseMs = 0;
        UseTestDb();
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
        ASSERT_TRUE(core::OkFlag);
    }
    // The kind's database holding records 1..count at version 0, opened with
    // a fresh backup.
    void Records(const Kind& kind, int count)
    {
        std::vector<std::uint8_t> all;
        for (int key = 1; key <= count; ++key) {
            const auto one = kind.bytes(key, 0);
            all.insert(all.end(), one.begin(), one.end());
        }
        // A fresh file, as before a start: the file the program has open is
        // not written over in place (that is another program's change).
        if (*kind.unit >= 1) {
            platform::CloseUnit(*kind.unit);
            *kind.unit = 0;
        }
        WriteBytes(Path(kind.file), all);
        kind.openWithBackup();
        ASSERT_TRUE(core::OkFlag) << kind.what;
        boxes_.clear();
    }
    // Record n of a file; empty when the file does not hold it whole.
    std::vector<std::uint8_t> Record(const Kind& kind, const std::string& relative, int n)
    {
        const auto bytes = FileBytes(Path(relative));
        const auto length = static_cast<std::size_t>(kind.recordLength);
        const auto at = static_cast<std::size_t>(n - 1) * length;
        if (bytes.size() < at + length) return {};
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at),
                                         bytes.begin() + static_cast<long>(at + length));
    }
    // Record n (key n) written at the version; then the unit is synced.
    bool WriteWhole(const Kind& kind, int n, int version)
    {
        kind.toBuffer(n, version);
        core::OkFlag = true;
        kind.write(n, *kind.unit);
        return core::OkFlag && records::SyncRecords(*kind.unit);
    }
    // Record n rewritten at the version, cut after 100 bytes on a disk that
    // stays full: its old bytes cannot go back.
    void DamagedWrite(const Kind& kind, int n, int version)
    {
        kind.toBuffer(n, version);
        core::OkFlag = true;
        platform::InjectWriteFault({1, 100, true});
        kind.write(n, *kind.unit);
        platform::ClearWriteFault();
        EXPECT_FALSE(core::OkFlag);
    }
    std::string Note(const Kind& kind) const { return Path(kind.backup) + ".keep"; }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& b : boxes_) all += b.text + " | " + b.caption + "\n";
        return all;
    }
};

TEST_F(KeptBackup, ADamagedRecordKeepsItsBackupCopyThroughOpeningsAndARestartUntilItIsWrittenWholeOrRestored)
{
    for (const Kind& kind : kKinds) {
        for (const bool restore : {false, true}) {
            SCOPED_TRACE(std::string(kind.what) + (restore ? ", backup put back" : ", record saved again"));
            Records(kind, 3);
            const auto saved = Record(kind, kind.backup, 1);
            ASSERT_EQ(saved, kind.bytes(1, 0));

            DamagedWrite(kind, 1, 1);
            ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
            EXPECT_NE(boxes_[0].text.find("Its last saved copy is record 1 of the backup file\r" + Path(kind.backup)),
                      std::string::npos)
                << boxes_[0].text;
            // The hold could not be written into the note on the full disk,
            // and the box says so: the note holds only the entry written
            // ahead of the record, before the disk was full.
            EXPECT_NE(boxes_[0].text.find(kNoNote + Note(kind) + "\rNo space left on device\r"), std::string::npos)
                << boxes_[0].text;
            std::string note;
            ASSERT_TRUE(platform::ReadWholeFile(Note(kind), note));
            EXPECT_EQ(note.substr(0, 5), "w2 1 ") << note;
            EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;
            ASSERT_NE(Record(kind, kind.file, 1), saved) << "the write did not damage the record";

            // Another record saved whole; the opening after it keeps the
            // backup's record 1 and, the disk being sound again, writes the
            // note.
            boxes_.clear();
            ASSERT_TRUE(WriteWhole(kind, 2, 1));
            kind.openWithBackup();
            EXPECT_EQ(Record(kind, kind.backup, 1), saved);
            if (kind.keptWhole) {
                EXPECT_EQ(Record(kind, kind.backup, 2), kind.bytes(2, 0));
                ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
                EXPECT_EQ(boxes_[0].text, kKeptWhole + Path(kind.backup) +
                                              "\rIt holds the last saved copies of records of the file\r" +
                                              Path(kind.file) + "\rthat a failed write may have spoilt (records 1).");
            } else {
                EXPECT_EQ(Record(kind, kind.backup, 2), kind.bytes(2, 1)) << "the other records follow the database";
                EXPECT_TRUE(boxes_.empty()) << AllBoxes();
            }
            EXPECT_TRUE(std::filesystem::exists(Note(kind)));

            Restart();
            kind.openWithBackup();
            EXPECT_EQ(Record(kind, kind.backup, 1), saved);
            EXPECT_NE(Record(kind, kind.file, 1), saved);

            boxes_.clear();
            if (restore) {
                std::filesystem::copy_file(Path(kind.backup), Path(kind.file),
                                           std::filesystem::copy_options::overwrite_existing);
                kind.openWithBackup();
                EXPECT_EQ(Record(kind, kind.backup, 1), saved);
            } else {
                ASSERT_TRUE(WriteWhole(kind, 1, 2));
                kind.openWithBackup();
                EXPECT_EQ(Record(kind, kind.backup, 1), kind.bytes(1, 2));
            }
            EXPECT_TRUE(boxes_.empty()) << AllBoxes();
            EXPECT_FALSE(std::filesystem::exists(Note(kind)));
            // Openings rebuild the backup as before.
            ASSERT_TRUE(WriteWhole(kind, 3, 3));
            kind.openWithBackup();
            EXPECT_EQ(Record(kind, kind.backup, 3), kind.bytes(3, 3));
        }
    }
}

TEST_F(KeptBackup, AFailedSyncKeepsTheBackupCopyOfTheRecordItMayHaveLost)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        Records(kind, 3);
        const auto saved = Record(kind, kind.backup, 2);

        kind.toBuffer(2, 1);
        core::OkFlag = true;
        kind.write(2, *kind.unit);
        ASSERT_TRUE(core::OkFlag);
        platform::InjectWriteFault({0, 0, false, 1});
        EXPECT_FALSE(records::SyncRecords(*kind.unit));
        platform::ClearWriteFault();
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        EXPECT_NE(boxes_[0].text.find(Path(kind.file) + "\rInput/output error\rIts latest changes may have been lost."),
                  std::string::npos)
            << boxes_[0].text;
        EXPECT_NE(boxes_[0].text.find("Its latest changes may have been lost.\rBackup copy:\r" + Path(kind.backup)),
                  std::string::npos)
            << boxes_[0].text;
        EXPECT_EQ(boxes_[0].text.find(kNoNote), std::string::npos) << boxes_[0].text;
        EXPECT_TRUE(std::filesystem::exists(Note(kind)));

        // Straight to a restart: the note remembers the hold.
        Restart();
        kind.openWithBackup();
        EXPECT_EQ(Record(kind, kind.backup, 2), saved);

        // Another record saved whole does not end the hold.
        ASSERT_TRUE(WriteWhole(kind, 3, 1));
        kind.openWithBackup();
        EXPECT_EQ(Record(kind, kind.backup, 2), saved);
        if (!kind.keptWhole) {
            EXPECT_EQ(Record(kind, kind.backup, 3), kind.bytes(3, 1));
        }

        boxes_.clear();
        ASSERT_TRUE(WriteWhole(kind, 2, 2));
        kind.openWithBackup();
        EXPECT_TRUE(boxes_.empty()) << AllBoxes();
        EXPECT_EQ(Record(kind, kind.backup, 2), kind.bytes(2, 2));
        EXPECT_FALSE(std::filesystem::exists(Note(kind)));
    }
}

// Update Database writes the tests compacted and copies them over test.bak;
// a damaged test keeps test.bak as it was, through a restart, until the
// backup is put back.
TEST_F(KeptBackup, UpdateDatabaseKeepsTheBackupThatHoldsADamagedTestsLastCopy)
{
    const Kind& tests = kKinds[3];
    records::Slots.EditTestBase = [](bool) {};
    Records(tests, 4);
    // Test 3 removed: the update closes up the file.
    records::TestBuffer = Trial(3, 0);
    records::TestBuffer.Del = true;
    records::WriteTestRecord(3, records::TestUnit);
    ASSERT_TRUE(records::SyncRecords(records::TestUnit));
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);
    const auto backup = FileBytes(Path(tests.backup));
    ASSERT_EQ(backup.size(), 4u * records::kTestRecordLength);

    DamagedWrite(tests, 2, 1);
    boxes_.clear();
    records::UpdateTestDatabase(false);
    ASSERT_EQ(ReadTests(tests.file).size(), 3u) << "the update did not run";
    EXPECT_EQ(FileBytes(Path(tests.backup)), backup);
    EXPECT_TRUE(AnyBoxWithText(kKeptWhole + Path(tests.backup))) << AllBoxes();
    EXPECT_TRUE(AnyBoxWithText("that a failed write may have spoilt (records 2).")) << AllBoxes();

    Restart();
    records::UpdateTestDatabase(false);
    records::OpenTestDatabase(false);
    EXPECT_EQ(FileBytes(Path(tests.backup)), backup);

    // The backup put back: openings and updates follow test.dat again.
    std::filesystem::copy_file(Path(tests.backup), Path(tests.file), std::filesystem::copy_options::overwrite_existing);
    boxes_.clear();
    records::UpdateTestDatabase(false);
    EXPECT_FALSE(AnyBoxWithText(kKeptWhole)) << AllBoxes();
    EXPECT_FALSE(std::filesystem::exists(Note(tests)));
    EXPECT_EQ(FileBytes(Path(tests.backup)), FileBytes(Path(tests.file)));
    EXPECT_EQ(ReadTests(tests.backup).size(), 3u);
}

// Every writer of test records takes the same path; here the relinking of
// the tests after a hull was renamed, whose sync fails.
TEST_F(KeptBackup, RelinkedTestsWhoseSyncFailedKeepTestBakUntilTheyAreWrittenAgain)
{
    const Kind& tests = kKinds[3];
    Records(tests, 3);
    const auto backup = FileBytes(Path(tests.backup));
    records::CurrentHull = MakeHull(1, "Renamed hull");
    platform::InjectWriteFault({0, 0, false, 1});
    records::UpLinks(".hub");
    platform::ClearWriteFault();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_TRUE(AnyBoxWithText("Its latest changes may have been lost.")) << AllBoxes();

    Restart();
    boxes_.clear();
    tests.openWithBackup();
    EXPECT_EQ(FileBytes(Path(tests.backup)), backup);
    EXPECT_TRUE(AnyBoxWithText("that a failed write may have spoilt (records 1, 2, 3).")) << AllBoxes();

    // Relinked again, on a sound disk: the next opening copies test.dat.
    records::CurrentHull = MakeHull(1, "Hull renamed again");
    records::TestSample = {Trial(1, 0)};
    core::OkFlag = true;
    records::UpLinks(".hub");
    ASSERT_TRUE(core::OkFlag);
    boxes_.clear();
    tests.openWithBackup();
    EXPECT_TRUE(boxes_.empty()) << AllBoxes();
    EXPECT_EQ(FileBytes(Path(tests.backup)), FileBytes(Path(tests.file)));
    EXPECT_EQ(ReadTests(tests.backup)[2].Hull.Utf8(), "Hull renamed again");
}

}  // namespace
