// A write cut half-way by a power failure: the first half of its bytes on
// the disk, then nothing more of the process.  The next start opens every
// database with what is stored: a cut append's tail is set aside beside the
// database, a record torn in place keeps its backup copy and is named, and
// what the cut writes left behind is removed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/byte_order.h"
#include "platform/state.h"
#include "records/backup_holds.h"
#include "records/cut_writes.h"
#include "core/log.h"
#include "testdb_fixture.h"
#include "support/group_members.h"
#include "support/power_cuts.h"

namespace {

using namespace test_db;

// What differs between the four databases here.  Versions of a record
// differ in their first bytes and in their last ones, so a record cut after
// half its bytes is neither version.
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
    void (*open)();
};

records::HullRecord Hull(int key, int version)
{
    records::HullRecord h = MakeHull(key, "Hull " + std::to_string(key) + " v" + std::to_string(version));
    h.HullCount = 1;
    return h;
}
records::HullSpecsData Specs(int version)
{
    records::HullSpecsData s{};
    s.SpecTransomAngle = static_cast<float>(version);
    return s;
}
records::MotorRecord Motor(int key, int version)
{
    records::MotorRecord m = MakeMotor(key, "Motor " + std::to_string(key) + " v" + std::to_string(version));
    m.Leg.PlateO = static_cast<float>(version);
    return m;
}
records::PropRecord Prop(int key, int version)
{
    records::PropRecord p = MakeProp(key, "Prop " + std::to_string(key) + " v" + std::to_string(version));
    p.CoaxialKey2 = version;
    return p;
}
records::TestRecord Trial(int key, int version)
{
    records::TestRecord t = MakeTest(key, 1);
    t.PL = 100.0f + static_cast<float>(version);
    t.Mail = version % 2 != 0;
    t.User.Assign("User v" + std::to_string(version));
    t.Zg = 0.5f;
    return t;
}

const Kind kKinds[] = {
    {"hulls", "Hulls/AllHulls.hub", "Hulls/AllHulls.bak", records::kHullRecordLength, &records::HullUnit,
     [](int key, int version) { return Vector(records::PackHull(Hull(key, version), Specs(version))); },
     [](int key, int version) {
         records::HullBuffer = Hull(key, version);
         records::HullSpecs = Specs(version);
     },
     records::WriteHullRecord, records::OpenHullBase},
    {"motors", "Motors/AllMotors.mob", "Motors/AllMotors.bak", records::kMotorRecordLength, &records::MotorUnit,
     [](int key, int version) { return Vector(records::PackMotor(Motor(key, version))); },
     [](int key, int version) { records::MotorBuffer = Motor(key, version); }, records::WriteMotorRecord,
     records::OpenMotorBase},
    {"props", "Props/AllProps.prb", "Props/AllProps.bak", records::kPropRecordLength, &records::PropUnit,
     [](int key, int version) { return Vector(records::PackProp(Prop(key, version))); },
     [](int key, int version) { records::PropBuffer = Prop(key, version); }, records::WritePropRecord,
     records::OpenPropBase},
    {"tests", "Test/test.dat", "Test/test.bak", records::kTestRecordLength, &records::TestUnit,
     [](int key, int version) { return Vector(records::PackTest(Trial(key, version))); },
     [](int key, int version) { records::TestBuffer = Trial(key, version); }, records::WriteTestRecord,
     [] {
         records::TestBackupPending = true;
         records::OpenTestBase();
     }},
};

class CutWrites : public WriteFaultFixture {
protected:
    void SetUp() override
    {
        core::Language = 2;
        WriteFaultFixture::SetUp();
    }

    // The tests relinked to the project's one prop, as after its Save.
    static void Relink(const records::PropRecord& prop)
    {
        records::ProjectProps = {prop};
        records::PropCount = 1;
        records::SelectedProp = 1;
        records::UpLinks(".prb");
    }

    // The power comes back and the program starts again in the same folder:
    // nothing it kept in memory is left, the start-up clears what cut writes
    // left behind and opens the three databases.
    void Restart()
    {
        platform::ResetProgramState();
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
            boxes_.push_back(r);
            return boxRecorder_.fallback(r);
        });
        core::ResolveFolderPaths();
        core::Language = 2;
        records::UpLinksPauseMs = 0;
        UseTestDb();
        records::RemoveCutWriteLeftovers();
        records::OpenHullBase();
        ASSERT_TRUE(core::OkFlag) << AllBoxes();
        records::OpenMotorBase();
        ASSERT_TRUE(core::OkFlag) << AllBoxes();
        records::OpenPropBase();
        ASSERT_TRUE(core::OkFlag) << AllBoxes();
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
        // A fresh file: not one another program cut while it was open.
        CloseDatabase(kind);
        WriteBytes(Path(kind.file), all);
        kind.open();
        ASSERT_TRUE(core::OkFlag) << kind.what << AllBoxes();
        boxes_.clear();
    }
    // Record n of a file; empty when the file does not hold it whole.
    std::vector<std::uint8_t> Record(const Kind& kind, const std::string& relative, int n)
    {
        return testsupport::RecordBytes(FileBytes(Path(relative)), kind.recordLength, n);
    }
    // Record n (key n) written at the version, then the unit synced: one
    // command's write.
    void WriteAndSync(const Kind& kind, int n, int version)
    {
        kind.toBuffer(n, version);
        core::OkFlag = true;
        kind.write(n, *kind.unit);
        records::SyncRecords(*kind.unit);
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& b : boxes_) all += "\n" + b.text + " | " + b.caption;
        return all;
    }
    // The kind's database closed, as at the end of a run: the next opening
    // finds the file as the disk left it.
    static void CloseDatabase(const Kind& kind)
    {
        if (kind.unit == &records::TestUnit) {
            records::CloseTestFile();
            return;
        }
        platform::CloseUnit(*kind.unit);
        *kind.unit = 0;
    }
    // The files of a folder whose names begin so.
    std::vector<std::string> FilesStarting(const std::string& relativeFolder, const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Path(relativeFolder))) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Save As and the tests editor's Add append a record; a power failure in
// the middle leaves half of it after the last whole record.  Twice in a row:
// the second tail goes to a file of its own, the first stays.
TEST_F(CutWrites, ADatabaseEndingInHalfARecordOpensWithItsWholeRecordsAndTheTailSetAside)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        Records(kind, 3);
        const auto stored = FileBytes(Path(kind.file));
        const auto appended = kind.bytes(4, 1);
        const std::size_t half = appended.size() / 2;
        const std::vector<std::uint8_t> tail(appended.begin(), appended.begin() + static_cast<long>(half));

        for (const char* aside : {".part", ".part2"}) {
            SCOPED_TRACE(aside);
            kind.toBuffer(4, 1);
            platform::InjectWriteFault({.failingWrite = 1, .powerCut = true});
            kind.write(4, *kind.unit);
            ASSERT_TRUE(platform::PowerFailed());
            ASSERT_EQ(FileBytes(Path(kind.file)).size(), stored.size() + half) << "the cut left no half record";

            boxes_.clear();
            Restart();
            kind.open();
            EXPECT_TRUE(core::OkFlag) << AllBoxes();
            EXPECT_EQ(FileBytes(Path(kind.file)), stored) << "the whole records are as stored";
            EXPECT_EQ(FileBytes(Path(kind.file) + aside), tail) << "the tail is set aside";
            ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
            EXPECT_EQ(boxes_[0].text, "The database file\r" + Path(kind.file) + "\rended in an incomplete record (" +
                                          std::to_string(half) +
                                          " bytes): a write to it was cut short.\rThose bytes were moved to the "
                                          "file\r" +
                                          Path(kind.file) + aside +
                                          "\rThe program never removes that file: delete it once those bytes are "
                                          "no longer needed.\rThe database is opened with its whole records.");
            EXPECT_EQ(Record(kind, kind.backup, 3), kind.bytes(3, 0));
        }
        EXPECT_EQ(FileBytes(Path(kind.file) + ".part"), tail) << "the earlier set-aside file is kept";
        // The program goes on: the record appended again is stored.
        boxes_.clear();
        WriteAndSync(kind, 4, 1);
        kind.open();
        EXPECT_TRUE(boxes_.empty()) << AllBoxes();
        EXPECT_EQ(Record(kind, kind.file, 4), appended);
    }
}

// The box that refuses a file whose records are not of the database's kind.
std::string NotOfTheKindBox(const std::string& path, int record, const std::string& reason)
{
    return "The database file\r" + path + "\rends in an incomplete record, but its record " +
           std::to_string(record) + " is no record of this database: " + reason +
           ".\rThe file and its backup are left as they are.";
}

// At start-up, a hull, motor or prop database that cannot be opened ends the
// program; the one that a cut append left behind opens.  A file whose whole
// records are not records of its kind is no database: it still fails, is
// left as it is, and a box says which record made it foreign and why.
TEST_F(CutWrites, AFileThatHoldsNoRecordsOfItsKindStillFailsAndStaysAsItIs)
{
    struct Case {
        const Kind& kind;
        std::size_t flagAt;  // a logical of the first record, set to 7
        std::string box;
    };
    const Case cases[] = {
        {kKinds[0], 4, "Ошибка открытия файла"},
        {kKinds[1], 8, "Ошибка открытия файла"},
        {kKinds[2], 4, "Ошибка открытия файла"},
        {kKinds[3], 5, "Wrong file format "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.what);
        auto bytes = c.kind.bytes(1, 0);
        bytes[c.flagAt] = 7;
        bytes.resize(bytes.size() + 10, 0x5A);
        WriteBytes(Path(c.kind.file), bytes);
        // The tests' opening first opens the prop database again, which the
        // props row left failed: a sound one is put in its place, so that
        // test.dat alone fails here.
        if (&c.kind == &kKinds[3]) WriteBytes(Path(kKinds[2].file), kKinds[2].bytes(1, 0));
        boxes_.clear();
        c.kind.open();
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 2u) << AllBoxes();
        EXPECT_EQ(boxes_[0].text, NotOfTheKindBox(Path(c.kind.file), 1,
                                                  "the logical at byte " + std::to_string(c.flagAt) +
                                                      " holds 7, neither true nor false"));
        EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);
        EXPECT_EQ(boxes_[1].text, c.box);
        EXPECT_EQ(FileBytes(Path(c.kind.file)), bytes);
        EXPECT_FALSE(std::filesystem::exists(Path(c.kind.file) + ".part"));
    }
}


// A start that finished a put over the hull database (the new content a
// program was writing into it in place when it was cut short; this user's
// own here, which every start finishes) wrote into the file before the
// opening looked at it: when those bytes hold no records of the kind, the
// box must not say that nothing was changed in the file.  It says what the
// opening does: the file, as the start left it, and its backup stay so.
TEST_F(CutWrites, AFileAStartWroteAPutIntoIsNotCalledUnchangedWhenItsRecordsAreForeign)
{
    const Kind& kind = kKinds[0];
    Records(kind, 2);
    CloseDatabase(kind);
    const std::string file = Path(kind.file);
    const auto backup = FileBytes(Path(kind.backup));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const std::filesystem::path putFolder =
        std::filesystem::path(file).parent_path() / (".~put" + std::to_string(::geteuid()));
    std::filesystem::create_directory(putFolder);
    ASSERT_EQ(::chmod(putFolder.c_str(), 0755), 0);
    const std::string put = (putFolder / (std::to_string(st.st_ino) + ".AllHulls.hub")).string();
    auto written = kind.bytes(1, 3);
    written[4] = 7;
    written.resize(written.size() + 10, 0x5A);
    WriteBytes(put, written);

    boxes_.clear();
    records::RemoveCutWriteLeftovers();
    ASSERT_EQ(FileBytes(file), written) << "the start finished the put";
    kind.open();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 2u) << AllBoxes();
    EXPECT_EQ(boxes_[0].text, NotOfTheKindBox(file, 1, "the logical at byte 4 holds 7, neither true nor false"));
    EXPECT_EQ(boxes_[0].text.find("Nothing was changed"), std::string::npos);
    EXPECT_EQ(FileBytes(file), written);
    EXPECT_EQ(FileBytes(Path(kind.backup)), backup);
}

// An earlier release took values today's dialogs refuse (a hull's LCG of
// 2350 m, millimetres typed into the metres field) and stored them.  Such a
// database, cut short by a kill during a Save As, still opens: the record is
// of the database's kind by its structure, so the tail is set aside as for
// any cut database, and the record keeps its value (the commands name it
// when they use it).
TEST_F(CutWrites, ADatabaseOfTheEarlierReleaseWithValuesBeyondTodaysRangesOpensWhenCut)
{
    struct Case {
        const Kind& kind;
        std::function<std::vector<std::uint8_t>()> oldRecord;  // record 2, key 2
    };
    const Case cases[] = {
        {kKinds[0],
         [] {
             auto h = Hull(2, 0);
             h.Lcg = 2350.0f;
             return Vector(records::PackHull(h, Specs(0)));
         }},
        {kKinds[1],
         [] {
             auto m = Motor(2, 0);
             m.RatedRpm = 5000000.0f;
             return Vector(records::PackMotor(m));
         }},
        {kKinds[2],
         [] {
             auto p = Prop(2, 0);
             p.Diameter = 1500.0f;
             return Vector(records::PackProp(p));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.what);
        Records(c.kind, 3);
        auto stored = FileBytes(Path(c.kind.file));
        const auto old = c.oldRecord();
        std::copy(old.begin(), old.end(), stored.begin() + c.kind.recordLength);
        const auto appended = c.kind.bytes(4, 0);
        auto cut = stored;
        cut.insert(cut.end(), appended.begin(), appended.begin() + c.kind.recordLength / 2);
        WriteBytes(Path(c.kind.file), cut);
        boxes_.clear();
        Restart();
        c.kind.open();
        EXPECT_TRUE(core::OkFlag) << AllBoxes();
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        EXPECT_NE(boxes_[0].text.find("The database is opened with its whole records."), std::string::npos)
            << boxes_[0].text;
        EXPECT_EQ(FileBytes(Path(c.kind.file)), stored);
        EXPECT_EQ(Record(c.kind, c.kind.file, 2), old);
    }
}

// A file of another kind copied over a database: hull and motor records
// share their first twelve bytes (key, deleted, protected), so only their
// other fields tell them apart.  Four hulls (768 bytes: two whole motor
// records and 168 bytes, one whole test record and 368) fail to open as
// before, and neither the file nor its backup changes.
TEST_F(CutWrites, AFileOfAnotherKindIsNoCutAppendAndKeepsItsBackup)
{
    std::vector<std::uint8_t> hulls;
    for (int key = 1; key <= 4; ++key) {
        auto h = Hull(key, 0);
        h.Name.Assign(key == 4 ? "Deep-V cruiser 7.0" : "Hull " + std::to_string(key));
        h.EmptyWeight = 900.0f + static_cast<float>(key);
        h.Displacement = 1500.0f;
        h.BottomBeam = 2.1f;
        h.ChineLength = 6.2f;
        h.Lcg = 2.4f;
        h.MeanDeadrise = 18.0f;
        h.DeadriseMidship = 19.0f;
        h.DeadriseTransom = 17.0f;
        h.HasAppendages = true;
        h.RigidBottom = key % 2 == 0;
        h.Length = 7.0f;
        const auto one = Vector(records::PackHull(h, Specs(0)));
        hulls.insert(hulls.end(), one.begin(), one.end());
    }
    ASSERT_EQ(hulls.size(), 768u);
    const struct {
        const Kind& kind;
        const char* box;
        const char* reason;  // what makes the first record foreign
    } cases[] = {{kKinds[1], "Ошибка открытия файла", "the logical at byte 249 holds 32, neither true nor false"},
                 {kKinds[3], "Wrong file format ", "the text at bytes 27..90 holds bytes no text holds"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.what);
        Records(c.kind, 6);
        const auto backup = FileBytes(Path(c.kind.backup));
        WriteBytes(Path(c.kind.file), hulls);
        boxes_.clear();
        c.kind.open();
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 2u) << AllBoxes();
        EXPECT_EQ(boxes_[0].text, NotOfTheKindBox(Path(c.kind.file), 1, c.reason));
        EXPECT_EQ(boxes_[1].text, c.box);
        EXPECT_EQ(FileBytes(Path(c.kind.file)), hulls);
        EXPECT_EQ(FileBytes(Path(c.kind.backup)), backup);
        EXPECT_FALSE(std::filesystem::exists(Path(c.kind.file) + ".part"));
    }
}

// A stored key is 1 or more (a new record takes the smallest free key from
// 1 up, a removed one keeps its own) or 0 where a disk zeroed the record's
// start: a key below 0 is none the program wrote.  A record whose first
// four bytes read as one is foreign, whatever else it holds: a text in code
// page 1251 copied over the database (its Cyrillic letters are bytes from
// 0xC0 up), or a record of the kind but for its key; the file stays as it
// is.  A key of 0 beside set bytes is a record of the kind whose start was
// zeroed: the file opens, its tail set aside and that record held.
TEST_F(CutWrites, AKeyBelowZeroMakesARecordForeignAndAZeroedKeyDoesNot)
{
    std::string text;
    while (text.size() < 3 * records::kTestRecordLength)
        text += platform::Utf8ToCp1251("Протокол испытаний: катер 7 м, мотор 150 л.с.\r\n");
    for (const Kind& kind : kKinds) {
        const auto length = static_cast<std::size_t>(kind.recordLength);
        struct Case {
            const char* what;
            std::int32_t key;  // of the first record that is not whole, else of record 2
            bool text;         // the file is the text, else records of the kind
        };
        const std::int32_t textKey = static_cast<std::int32_t>(
            platform::GetLe32(reinterpret_cast<const std::uint8_t*>(text.data())));
        ASSERT_LT(textKey, 0);
        const Case cases[] = {{"a Russian text", textKey, true},
                              {"key -1", -1, false},
                              {"the lowest key", std::numeric_limits<std::int32_t>::min(), false},
                              {"key 0", 0, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            Records(kind, 2);
            CloseDatabase(kind);
            const auto backup = FileBytes(Path(kind.backup));
            auto whole = FileBytes(Path(kind.file));
            if (!c.text) platform::PutLe32(whole.data() + length, static_cast<std::uint32_t>(c.key));
            const auto appended = kind.bytes(3, 0);
            const std::vector<std::uint8_t> tail(appended.begin(), appended.begin() + static_cast<long>(length / 2));
            auto bytes = whole;
            bytes.insert(bytes.end(), tail.begin(), tail.end());
            if (c.text) bytes.assign(text.begin(), text.begin() + static_cast<long>(bytes.size()));
            WriteBytes(Path(kind.file), bytes);

            boxes_.clear();
            kind.open();
            if (c.key < 0) {
                EXPECT_FALSE(core::OkFlag);
                ASSERT_EQ(boxes_.size(), 2u) << AllBoxes();
                EXPECT_EQ(boxes_[0].text, NotOfTheKindBox(Path(kind.file), c.text ? 1 : 2,
                                                          "its key is below 0 (" + std::to_string(c.key) + ")"));
                EXPECT_EQ(FileBytes(Path(kind.file)), bytes);
                EXPECT_EQ(FileBytes(Path(kind.backup)), backup);
                EXPECT_FALSE(std::filesystem::exists(Path(kind.file) + ".part"));
                continue;
            }
            EXPECT_TRUE(core::OkFlag) << AllBoxes();
            EXPECT_EQ(FileBytes(Path(kind.file)), whole);
            EXPECT_EQ(FileBytes(Path(kind.file) + ".part"), tail);
            EXPECT_NE(AllBoxes().find("or begin with them where their key was: 2:"), std::string::npos) << AllBoxes();
            EXPECT_EQ(Record(kind, kind.backup, 2), kind.bytes(2, 0));
            std::filesystem::remove(Path(kind.file) + ".part");
            std::filesystem::remove(Path(kind.backup) + ".keep");
            records::ResetBackupHolds();
        }
    }
}

// A file shorter than one record whose bytes do not begin as a record of
// the kind (a project, a text, random bytes put in the database's place) is
// no cut append either: the opening fails as before and moves nothing.
TEST_F(CutWrites, AShortFileThatDoesNotBeginAsARecordStaysAsItIs)
{
    std::vector<std::uint8_t> random(120);
    std::uint32_t seed = 12345;
    for (auto& b : random) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    const std::string project = "Deep-V cruiser 7.0\r\n  1  2  3\r\n 0.25 0.30\r\n";
    const std::string text = "Test Hull:     1  Hull 1\r\n";
    const std::vector<std::vector<std::uint8_t>> contents = {
        random, std::vector<std::uint8_t>(project.begin(), project.end()),
        std::vector<std::uint8_t>(text.begin(), text.end())};
    for (const Kind& kind : kKinds) {
        for (std::size_t k = 0; k < contents.size(); ++k) {
            SCOPED_TRACE(std::string(kind.what) + ", content " + std::to_string(k));
            Records(kind, 2);
            const auto backup = FileBytes(Path(kind.backup));
            WriteBytes(Path(kind.file), contents[k]);
            boxes_.clear();
            kind.open();
            EXPECT_FALSE(core::OkFlag);
            ASSERT_EQ(boxes_.size(), 2u) << AllBoxes();
            EXPECT_EQ(boxes_[0].text.rfind("The database file\r" + Path(kind.file) +
                                               "\rends in an incomplete record, but its record 1 is no record",
                                           0),
                      0u)
                << boxes_[0].text;
            EXPECT_EQ(FileBytes(Path(kind.file)), contents[k]);
            EXPECT_EQ(FileBytes(Path(kind.backup)), backup);
            EXPECT_FALSE(std::filesystem::exists(Path(kind.file) + ".part"));
        }
        // The first half of a first record appended to an empty database is
        // set aside.
        SCOPED_TRACE(std::string(kind.what) + ", half a record");
        WriteBytes(Path(kind.file), {});
        kind.open();
        const auto whole = kind.bytes(1, 0);
        const std::vector<std::uint8_t> half(whole.begin(), whole.begin() + kind.recordLength / 2);
        WriteBytes(Path(kind.file), half);
        boxes_.clear();
        kind.open();
        EXPECT_TRUE(core::OkFlag) << AllBoxes();
        EXPECT_TRUE(FileBytes(Path(kind.file)).empty());
        EXPECT_EQ(FileBytes(Path(kind.file) + ".part"), half);
        std::filesystem::remove(Path(kind.file) + ".part");
    }
}

// A database cut 100 bytes short (a disk or copy fault, not an append): its
// last record loses its end.  The opening sets the tail aside and keeps that
// record's last whole copy, the backup's, through every opening until it is
// written whole again, and its box names it and where it is.
TEST_F(CutWrites, ADatabaseCutShortKeepsTheBackupCopyOfItsCutRecordAndNamesIt)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        Records(kind, 4);
        const auto lastCopy = Record(kind, kind.backup, 4);
        ASSERT_EQ(lastCopy, kind.bytes(4, 0));
        auto bytes = FileBytes(Path(kind.file));
        bytes.resize(bytes.size() - 100);
        WriteBytes(Path(kind.file), bytes);
        const std::size_t tail = bytes.size() % static_cast<std::size_t>(kind.recordLength);

        boxes_.clear();
        Restart();
        kind.open();
        EXPECT_TRUE(core::OkFlag) << AllBoxes();
        EXPECT_EQ(FileBytes(Path(kind.file)).size(), bytes.size() - tail);
        EXPECT_EQ(FileBytes(Path(kind.file) + ".part").size(), tail);
        ASSERT_FALSE(boxes_.empty());
        EXPECT_NE(boxes_[0].text.find("\rRecords no longer whole in it: 4.\rTheir last saved copies are the same "
                                      "records of the backup file\r" +
                                      Path(kind.backup) + " (4)"),
                  std::string::npos)
            << AllBoxes();
        EXPECT_EQ(Record(kind, kind.backup, 4), lastCopy);
        Restart();
        kind.open();
        kind.open();
        EXPECT_EQ(Record(kind, kind.backup, 4), lastCopy);

        // Written whole again (appended), the record's backup copy follows.
        boxes_.clear();
        WriteAndSync(kind, 4, 1);
        kind.open();
        EXPECT_TRUE(boxes_.empty()) << AllBoxes();
        EXPECT_EQ(Record(kind, kind.backup, 4), kind.bytes(4, 1));
        EXPECT_FALSE(std::filesystem::exists(Path(kind.backup) + ".keep"));
        std::filesystem::remove(Path(kind.file) + ".part");
    }
}

// The tail cannot be set aside (the disk is full): a box gives the system's
// reason, the file is left as it is and the opening fails as before.
TEST_F(CutWrites, ATailThatCannotBeSetAsideIsToldWithTheSystemsReason)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        Records(kind, 3);
        auto bytes = FileBytes(Path(kind.file));
        bytes.resize(bytes.size() + 50, 0);
        WriteBytes(Path(kind.file), bytes);
        boxes_.clear();
        platform::InjectWriteFault({.failingWrite = 1});
        kind.open();
        platform::ClearWriteFault();
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 2u) << AllBoxes();
        EXPECT_EQ(boxes_[0].text, "The database file\r" + Path(kind.file) +
                                      "\rends in an incomplete record (50 bytes), which could not be moved to the "
                                      "file\r" +
                                      Path(kind.file) + ".part:\rNo space left on device\rThe file is left as it is.");
        EXPECT_EQ(FileBytes(Path(kind.file)), bytes);
        EXPECT_TRUE(FilesStarting(std::string(kind.file).substr(0, std::string(kind.file).find('/')), ".~tmp").empty());
        EXPECT_FALSE(std::filesystem::exists(Path(kind.file) + ".part"));
    }
}

// A database another member of the group owns, which this member may read
// but not write, ends in a cut record: its tail is copied beside it once,
// the box says so and why the file stays as it is, and the next start finds
// that copy and makes no other.
TEST_F(CutWrites, ATailOfADatabaseThisUserMayNotCutIsSetAsideOnce)
{
    using testsupport::AsUser;
    if (!AsUser::Available()) GTEST_SKIP() << "the members' identities need root";
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        Records(kind, 3);
        CloseDatabase(kind);
        auto bytes = FileBytes(Path(kind.file));
        bytes.resize(bytes.size() + 50, 7);
        WriteBytes(Path(kind.file), bytes);
        const std::string folder = std::string(kind.file).substr(0, std::string(kind.file).find('/'));
        testsupport::Own(Path(folder), testsupport::kMemberA, testsupport::kGroup, 02775);
        testsupport::Own(Path(kind.file), testsupport::kMemberA, testsupport::kGroup, 0644);
        testsupport::Own(Path(kind.backup), testsupport::kMemberA, testsupport::kGroup, 0644);
        const auto backup = FileBytes(Path(kind.backup));

        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(earlier ? "the second start" : "the first start");
            boxes_.clear();
            {
                const AsUser member(testsupport::kMemberB, testsupport::kGroup);
                kind.open();
            }
            EXPECT_FALSE(core::OkFlag);
            ASSERT_FALSE(boxes_.empty());
            EXPECT_EQ(boxes_[0].text,
                      "The database file\r" + Path(kind.file) + "\rends in an incomplete record (50 bytes). " +
                          (earlier ? "Those bytes were already copied (at an earlier start) to the file\r"
                                   : "Those bytes were copied to the file\r") +
                          Path(kind.file) +
                          ".part\rbut the database file could not be cut back to its whole records:\r" +
                          platform::SystemErrorText(EACCES, 2) +
                          "\rThe database file is left as it is. Later starts do not copy those bytes again while "
                          "that file holds them.");
            EXPECT_EQ(FileBytes(Path(kind.file)), bytes);
            EXPECT_EQ(FileBytes(Path(kind.backup)), backup);
            EXPECT_EQ(FileBytes(Path(kind.file) + ".part"), std::vector<std::uint8_t>(50, 7));
            EXPECT_EQ(FilesStarting(folder, std::filesystem::path(kind.file).filename().string() + ".part"),
                      std::vector<std::string>{std::filesystem::path(kind.file).filename().string() + ".part"});
        }
        // Root's again, as the next kind's records are written by the test.
        testsupport::Own(Path(folder), 0, 0, 0755);
        std::filesystem::remove(Path(kind.file) + ".part");
    }
}

// Hull, Motor or Prop > Save and the tests editor's Replace rewrite a record
// in place.  Cut at each of its writes (the write-ahead note first, then the
// record) and started again: the record holds its old or its new bytes, or
// a box names it as possibly damaged and the backup keeps its last good
// copy through every opening until it is written whole again.
TEST_F(CutWrites, ARecordCutWhileRewrittenInPlaceKeepsItsBackupCopyAndIsNamed)
{
    for (const Kind& kind : kKinds) {
        // The writes of an uncut rewrite.
        Records(kind, 3);
        platform::InjectWriteFault({});
        WriteAndSync(kind, 2, 1);
        const std::int64_t writes = platform::CountedWrites();
        ASSERT_EQ(writes, 1) << kind.what;
        platform::ClearWriteFault();

        for (const platform::WriteFault& fault : testsupport::PowerCutsAtEveryWrite(writes)) {
            SCOPED_TRACE(std::string(kind.what) + ", cut at write " + std::to_string(fault.failingWrite));
            Records(kind, 3);
            const auto saved = Record(kind, kind.backup, 2);
            platform::InjectWriteFault(fault);
            WriteAndSync(kind, 2, 1);
            ASSERT_TRUE(platform::PowerFailed()) << "no write-ahead note before the record";

            boxes_.clear();
            Restart();
            kind.open();
            const auto now = Record(kind, kind.file, 2);
            const bool torn = now != kind.bytes(2, 0) && now != kind.bytes(2, 1);
            EXPECT_EQ(Record(kind, kind.backup, 2), saved);
            if (!torn) {
                EXPECT_TRUE(boxes_.empty()) << AllBoxes();
                continue;
            }
            ASSERT_FALSE(boxes_.empty()) << "a torn record opened without a word";
            EXPECT_EQ(boxes_[0].text, "A write to the file\r" + Path(kind.file) +
                                          "\rwas cut short (the program stopped during it).\rThese records may have "
                                          "been damaged: 2.\rTheir last saved copies are the same records of the "
                                          "backup file\r" +
                                          Path(kind.backup) + " (2)");
            // Through a restart and the openings after it, until the record
            // is written whole.
            Restart();
            kind.open();
            kind.open();
            EXPECT_EQ(Record(kind, kind.backup, 2), saved);
            boxes_.clear();
            WriteAndSync(kind, 2, 2);
            kind.open();
            EXPECT_TRUE(boxes_.empty()) << AllBoxes();
            EXPECT_EQ(Record(kind, kind.backup, 2), kind.bytes(2, 2));
            EXPECT_FALSE(std::filesystem::exists(Path(kind.backup) + ".keep"));
        }
    }
}

// A command that rewrites many records in place notes them in one note, not
// one per record, and writes them in one piece: the relinking after Prop >
// Save renamed a prop (and made it surface-piercing) rewrites three tests
// with one note write and one write of the three records.  Cut at each: the
// records the cut piece put on the disk whole hold their new bytes and are
// not named; the record the cut tore is neither version, is named and
// keeps its copy in test.bak, which is kept whole; the records after it are
// as they were.
TEST_F(CutWrites, RelinkingWritesOneNoteAndOnlyTheRecordTheCutTore)
{
    const Kind& tests = kKinds[3];
    const auto relink = [] {
        records::PropRecord renamed = Prop(1, 5);
        renamed.Name.Assign("Renamed prop");
        renamed.SurfacePiercing = true;
        Relink(renamed);
    };
    Records(tests, 3);
    // A second note write would cut the power.
    platform::InjectWriteFault({.powerCut = true, .failingNoteWrite = 2});
    relink();
    ASSERT_TRUE(core::OkFlag);
    EXPECT_FALSE(platform::PowerFailed()) << "more than one note for the command";
    const std::int64_t writes = platform::CountedWrites();
    EXPECT_EQ(writes, 1);
    platform::ClearWriteFault();
    EXPECT_FALSE(std::filesystem::exists(Path(tests.backup) + ".keep"));
    const auto relinked = FileBytes(Path(tests.file));

    for (const platform::WriteFault& fault : testsupport::PowerCutsAtEveryWrite(writes)) {
        SCOPED_TRACE("cut at write " + std::to_string(fault.failingWrite));
        // The cut piece put the first half of its 1200 bytes on the disk:
        // record 1 whole, record 2 torn after 200 bytes.
        const int cut = fault.failingWrite == 0 ? 0 : 2;
        Records(tests, 3);
        const auto before = FileBytes(Path(tests.file));
        const auto backup = FileBytes(Path(tests.backup));
        platform::InjectWriteFault(fault);
        relink();
        ASSERT_TRUE(platform::PowerFailed());

        boxes_.clear();
        Restart();
        tests.open();
        const auto now = FileBytes(Path(tests.file));
        for (int n = 1; n < cut; ++n)
            EXPECT_EQ(testsupport::RecordBytes(now, 400, n), testsupport::RecordBytes(relinked, 400, n)) << n;
        for (int n = std::max(cut, 0) + 1; n <= 3; ++n)
            EXPECT_EQ(testsupport::RecordBytes(now, 400, n), testsupport::RecordBytes(before, 400, n)) << n;
        EXPECT_TRUE(FilesStarting("Test", ".~tmp").empty());
        if (cut == 0) {
            EXPECT_TRUE(boxes_.empty()) << AllBoxes();
            continue;
        }
        ASSERT_NE(testsupport::RecordBytes(now, 400, cut), testsupport::RecordBytes(relinked, 400, cut));
        ASSERT_NE(testsupport::RecordBytes(now, 400, cut), testsupport::RecordBytes(before, 400, cut));
        EXPECT_EQ(FileBytes(Path(tests.backup)), backup);
        ASSERT_FALSE(boxes_.empty());
        const std::string one = std::to_string(cut);
        EXPECT_NE(boxes_[0].text.find("These records may have been damaged: " + one + "."), std::string::npos)
            << AllBoxes();
        EXPECT_NE(boxes_[0].text.find(Path(tests.backup) + " (" + one + ")"), std::string::npos) << AllBoxes();
    }
}

// A power failure while the relinking after a prop renamed rewrote tests far
// apart, each in a write of its own: the next opening names, in a box of its
// own, the tests the relinking did not reach, which still name the prop by
// its old name, and that Update Database renames them.  (The cut write put
// the first half of its record on the disk, which holds the new name.)
TEST_F(CutWrites, ARelinkingCutShortNamesTheTestsItDidNotReach)
{
    const Kind& tests = kKinds[3];
    // The tests of prop 1 a thousand records apart (more than a gap that a
    // write takes in), the others of prop 2.
    constexpr int kCount = 2001;
    std::vector<std::uint8_t> all;
    for (int key = 1; key <= kCount; ++key) {
        const auto one = records::PackTest(MakeTest(key, key % 1000 == 1 ? 1 : 2));
        all.insert(all.end(), one.begin(), one.end());
    }
    CloseDatabase(tests);
    WriteBytes(Path(tests.file), all);
    tests.open();
    ASSERT_TRUE(core::OkFlag) << AllBoxes();
    boxes_.clear();

    // The second write (test 1001's) is cut by the power failure.
    platform::InjectWriteFault({.failingWrite = 2, .powerCut = true});
    records::PropRecord renamed = Prop(1, 5);
    renamed.Name.Assign("Renamed prop");
    Relink(renamed);
    ASSERT_TRUE(platform::PowerFailed());

    boxes_.clear();
    Restart();
    tests.open();
    const auto now = FileBytes(Path(tests.file));
    EXPECT_NE(testsupport::RecordBytes(now, 400, 1), testsupport::RecordBytes(all, 400, 1)) << "test 1 relinked";
    EXPECT_EQ(testsupport::RecordBytes(now, 400, 2001), testsupport::RecordBytes(all, 400, 2001)) << "not reached";
    EXPECT_NE(AllBoxes().find("A command that rewrote records of the file\r" + Path(tests.file) +
                              "\rwas cut short (the program stopped during it) before it reached records 2001: they "
                              "hold what they held before it. Give the command once more.\rTests that still name a "
                              "hull, motor or prop by its old name are renamed by Tests > Update Database."),
              std::string::npos)
        << AllBoxes();
}

// A relinking connects test.dat while no tests database is open (its
// opening failed, say): its writes are noted all the same, beside test.bak,
// where the next opening of test.dat looks.  Killed at its sync, the note
// still names the record it rewrote.
TEST_F(CutWrites, ARelinkingWithNoTestsDatabaseOpenIsNotedBesideTestBak)
{
    const Kind& tests = kKinds[3];
    Records(tests, 3);
    CloseDatabase(tests);
    records::TestDbName = "N/A";
    const std::string note = Path(tests.backup) + ".keep";
    ASSERT_FALSE(std::filesystem::exists(note));
    platform::InjectWriteFault({.killAtSync = 1});
    records::PropRecord renamed = Prop(1, 5);
    renamed.Name.Assign("Renamed prop");
    Relink(renamed);
    ASSERT_TRUE(platform::PowerFailed()) << AllBoxes();
    EXPECT_NE(Record(tests, tests.file, 1), tests.bytes(1, 0)) << "test 1 relinked";
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(note, text));
    EXPECT_EQ(text.rfind("w2 1 ", 0), 0u) << text;
}

// The relinking stopped before its first test write: the prop is stored
// with its new pitch, the tests still give the old one.  The power fails as
// the write of test 1 begins, and the half of it that reaches the disk lies
// before the pitch, so every test holds what it held, as after a kill before
// that write.  The next opening names all three tests as not reached.
TEST_F(CutWrites, ARelinkingCutBeforeItsFirstTestWriteNamesEveryTestItWouldRewrite)
{
    const Kind& tests = kKinds[3];
    std::vector<std::uint8_t> all;
    for (int key = 1; key <= 2001; ++key) {
        const auto one = records::PackTest(MakeTest(key, key % 1000 == 1 ? 1 : 2));
        all.insert(all.end(), one.begin(), one.end());
    }
    CloseDatabase(tests);
    WriteBytes(Path(tests.file), all);
    tests.open();
    ASSERT_TRUE(core::OkFlag) << AllBoxes();

    platform::InjectWriteFault({.failingWrite = 1, .powerCut = true});
    Relink(MakeProp(1, "Prop 1", 0.25f, 0.32f));
    ASSERT_TRUE(platform::PowerFailed());

    boxes_.clear();
    Restart();
    tests.open();
    ASSERT_EQ(FileBytes(Path(tests.file)), all) << "a test was relinked";
    EXPECT_NE(AllBoxes().find("A command that rewrote records of the file\r" + Path(tests.file) +
                              "\rwas cut short (the program stopped during it) before it reached records 1, 1001, "
                              "2001: they hold what they held before it."),
              std::string::npos)
        << AllBoxes();
    // Told once: the next opening finds nothing more to tell.
    boxes_.clear();
    tests.open();
    EXPECT_TRUE(boxes_.empty()) << AllBoxes();
}

// A process killed after its writes, before the note that announced them is
// gone (at the sync that ends them, or on the way to the note's removal),
// left every record whole: the next start gives no box and the note goes.
// A single rewrite of each database and the relinking of many tests alike.
TEST_F(CutWrites, AKillAfterWholeWritesGivesNoAlarm)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        Records(kind, 3);
        platform::InjectWriteFault({.killAtSync = 1});
        WriteAndSync(kind, 2, 1);
        ASSERT_TRUE(platform::PowerFailed()) << "the sync was not reached";
        ASSERT_TRUE(std::filesystem::exists(Path(kind.backup) + ".keep")) << "no note left by the kill";
        boxes_.clear();
        Restart();
        kind.open();
        EXPECT_TRUE(boxes_.empty()) << AllBoxes();
        EXPECT_EQ(Record(kind, kind.file, 2), kind.bytes(2, 1));
        EXPECT_FALSE(std::filesystem::exists(Path(kind.backup) + ".keep"));
    }

    const Kind& tests = kKinds[3];
    Records(tests, 3);
    records::CurrentHull = MakeHull(1, "Renamed hull");
    platform::InjectWriteFault({.killAtSync = 1});
    records::UpLinks(".hub");
    ASSERT_TRUE(platform::PowerFailed());
    const auto relinked = FileBytes(Path(tests.file));
    boxes_.clear();
    Restart();
    tests.open();
    EXPECT_TRUE(boxes_.empty()) << AllBoxes();
    EXPECT_EQ(FileBytes(Path(tests.file)), relinked);
    EXPECT_FALSE(std::filesystem::exists(Path(tests.backup) + ".keep"));
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A record written twice before its sync (a command that corrects what it
// just wrote): a cut of the second write tears the record between the two
// new versions, and it is named; a kill after the second write leaves it
// whole and gives no box.
TEST_F(CutWrites, ARecordWrittenTwiceBeforeItsSyncIsJudgedAgainstEachOfItsStates)
{
    for (const Kind& kind : kKinds) {
        for (const bool cut : {true, false}) {
            SCOPED_TRACE(std::string(kind.what) + (cut ? ", second write cut" : ", killed at the sync"));
            Records(kind, 3);
            kind.toBuffer(2, 1);
            core::OkFlag = true;
            kind.write(2, *kind.unit);
            ASSERT_TRUE(core::OkFlag);
            platform::InjectWriteFault(cut ? platform::WriteFault{.failingWrite = 1, .powerCut = true}
                                           : platform::WriteFault{.killAtSync = 1});
            WriteAndSync(kind, 2, 2);
            ASSERT_TRUE(platform::PowerFailed());
            boxes_.clear();
            Restart();
            kind.open();
            const auto now = Record(kind, kind.file, 2);
            if (!cut) {
                EXPECT_EQ(now, kind.bytes(2, 2));
                EXPECT_TRUE(boxes_.empty()) << AllBoxes();
                continue;
            }
            ASSERT_NE(now, kind.bytes(2, 1));
            ASSERT_NE(now, kind.bytes(2, 2));
            EXPECT_TRUE(testsupport::NamedAsDamaged(boxes_, Path(kind.file), 2)) << AllBoxes();
        }
    }
}

// FNV-1a byte by byte: the hash of the bytes before in the notes of the
// program's earlier versions.
std::string OldStyleHash(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    char text[20];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(h));
    return text;
}

// A note an earlier version left ("w record hash", the bytes before only)
// is still read: a record that holds those bytes gives no box, one that
// holds others is named and keeps its backup copy.
TEST_F(CutWrites, AnEarlierVersionsNoteIsStillRead)
{
    const Kind& hulls = kKinds[0];
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "as before");
        Records(hulls, 3);
        const auto saved = Record(hulls, hulls.backup, 2);
        WriteBytes(Path(std::string(hulls.backup) + ".keep"), Bytes("w 2 " + OldStyleHash(hulls.bytes(2, 0)) + "\r\n"));
        if (changed) {
            auto bytes = FileBytes(Path(hulls.file));
            const auto other = hulls.bytes(2, 3);
            std::copy(other.begin(), other.end(), bytes.begin() + records::kHullRecordLength);
            WriteBytes(Path(hulls.file), bytes);
        }
        boxes_.clear();
        Restart();
        EXPECT_EQ(boxes_.empty(), !changed) << AllBoxes();
        if (changed) {
            EXPECT_TRUE(testsupport::NamedAsDamaged(boxes_, Path(hulls.file), 2)) << AllBoxes();
        }
        EXPECT_EQ(Record(hulls, hulls.backup, 2), saved);
    }
}

// A command that rewrote thousands of records and was cut short may leave
// thousands named: the box names the first ten and counts the others, and
// the list file has them all, whether the log is on or off, after the lists
// it held (with the log on, Log.txt has them too); when the list file
// cannot be written, the box does not point to it.
TEST_F(CutWrites, ABoxNamesAtMostTenRecordsAndTheLogAll)
{
    enum class LogState { Open, Off, Unwritable };
    for (const LogState state : {LogState::Open, LogState::Off, LogState::Unwritable}) {
        SCOPED_TRACE(static_cast<int>(state));
        const Kind& tests = kKinds[3];
        Records(tests, 40);
        // Each record noted with hashes that none of its states has.
        std::string note;
        for (int n = 1; n <= 40; ++n) note += "w2 " + std::to_string(n) + " 0 400 1 2\r\n";
        WriteBytes(Path("Test/test.bak.keep"), Bytes(note));
        std::filesystem::remove_all(Path("Log.txt"));
        std::filesystem::remove_all(Path(records::kRecordListFile));
        const std::string earlier = "=== An earlier list\r\n 1 2\r\n";
        if (state == LogState::Off) WriteBytes(Path(records::kRecordListFile), Bytes(earlier));
        if (state == LogState::Unwritable) std::filesystem::create_directory(Path(records::kRecordListFile));
        boxes_.clear();
        Restart();
        core::LogEnabled = state == LogState::Open;
        if (state == LogState::Open) {
            ASSERT_TRUE(core::OpenLog());
        }
        tests.open();
        core::CloseLog();
        core::LogEnabled = false;
        ASSERT_FALSE(boxes_.empty());
        const std::string& box = boxes_[0].text;
        EXPECT_NE(box.find("These records may have been damaged: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 30 more."),
                  std::string::npos)
            << box;
        EXPECT_NE(box.find(Path(tests.backup) + " (1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 30 more)"), std::string::npos)
            << box;
        // No eleventh record named (the box's paths are random folders,
        // which may hold any digits).
        EXPECT_EQ(box.find(", 11"), std::string::npos) << box;
        EXPECT_EQ(box.find("The whole list is in LogRecords.txt.") != std::string::npos,
                  state != LogState::Unwritable)
            << box;
        if (state == LogState::Unwritable) {
            std::filesystem::remove_all(Path(records::kRecordListFile));
            continue;
        }
        std::string lists;
        ASSERT_TRUE(platform::ReadWholeFile(Path(records::kRecordListFile), lists));
        std::string listed = " A write was cut short: " + Path(tests.file) +
                             "\r\n Records that may have been damaged (copies in " + Path(tests.backup) + "):\r\n";
        for (int n = 1; n <= 40; ++n) listed += " " + std::to_string(n) + (n % 20 == 0 ? "\r\n" : "");
        EXPECT_NE(lists.find(listed), std::string::npos) << lists;
        if (state == LogState::Off) {
            EXPECT_EQ(lists.rfind(earlier + "=== ", 0), 0u) << lists;
        }
        if (state == LogState::Open) {
            std::string log;
            ASSERT_TRUE(platform::ReadWholeFile(Path("Log.txt"), log));
            EXPECT_NE(log.find(listed), std::string::npos) << log;
            // The next start with the log on empties Log.txt; the list file
            // keeps the list the box pointed to.
            core::LogEnabled = true;
            ASSERT_TRUE(core::OpenLog());
            core::CloseLog();
            core::LogEnabled = false;
            ASSERT_TRUE(platform::ReadWholeFile(Path(records::kRecordListFile), lists));
            EXPECT_NE(lists.find(listed), std::string::npos) << lists;
        }
    }
}

// The set-aside box too: a database cut back to 5 of its 16 records names
// ten of the 11 backup copies that are whole nowhere else, and Log.txt,
// with the log off, has them all.
TEST_F(CutWrites, ASetAsideBoxNamesAtMostTenRecordsAndTheLogAllWithTheLogOff)
{
    const Kind& hulls = kKinds[0];
    Records(hulls, 16);
    auto bytes = FileBytes(Path(hulls.file));
    bytes.resize(5 * static_cast<std::size_t>(hulls.recordLength) + 50);
    WriteBytes(Path(hulls.file), bytes);
    std::filesystem::remove_all(Path(records::kRecordListFile));
    boxes_.clear();
    Restart();
    ASSERT_FALSE(core::LogEnabled);
    ASSERT_FALSE(boxes_.empty());
    const std::string& box = boxes_[0].text;
    EXPECT_NE(box.find("\rRecords no longer whole in it: 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 and 1 more.\r"),
              std::string::npos)
        << box;
    EXPECT_NE(box.find("The whole list is in LogRecords.txt."), std::string::npos) << box;
    std::string log;
    ASSERT_TRUE(platform::ReadWholeFile(Path(records::kRecordListFile), log));
    EXPECT_NE(log.find(" Records whole only in " + Path(hulls.backup) + ":\r\n 6 7 8 9 10 11 12 13 14 15 16\r\n"),
              std::string::npos)
        << log;

    // One record, in Russian.
    const Kind& motors = kKinds[1];
    Records(motors, 2);
    bytes = FileBytes(Path(motors.file));
    bytes.resize(bytes.size() - 100);
    WriteBytes(Path(motors.file), bytes);
    boxes_.clear();
    core::Language = 1;
    motors.open();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_[0].text.find("\rЗаписи, которых в нём больше нет целыми: 2.\rИх последние сохранённые копии - "
                                  "те же записи резервного файла\r" +
                                  Path(motors.backup) + " (2)"),
              std::string::npos)
        << boxes_[0].text;
}

// Update Database writes the rebuilt tests to Test/temp.dat, renames it over
// test.dat and copies it to test.bak.  Cut at each of its writes and started
// again: test.dat is the old file or the rebuilt one, whole, what the cut
// left beside it is gone, and test.dat opens.
TEST_F(CutWrites, UpdateDatabaseCutAtAnyWriteLeavesAWholeTestDatAndNoLeftovers)
{
    const Kind& tests = kKinds[3];
    records::Slots.EditTestBase = [](bool) {};
    const auto prepare = [&] {
        Records(tests, 4);
        // Test 3 removed: the update closes up the file.
        records::TestBuffer = Trial(3, 0);
        records::TestBuffer.Del = true;
        core::OkFlag = true;
        records::WriteTestRecord(3, records::TestUnit);
        ASSERT_TRUE(records::SyncRecords(records::TestUnit));
    };
    prepare();
    const auto before = FileBytes(Path(tests.file));
    platform::InjectWriteFault({});
    records::UpdateTestDatabase(false);
    const std::int64_t writes = platform::CountedWrites();
    platform::ClearWriteFault();
    const auto after = FileBytes(Path(tests.file));
    ASSERT_EQ(after.size(), 3u * 400) << "the update did not run";

    for (int cut = 1; cut <= writes; ++cut) {
        SCOPED_TRACE("cut at write " + std::to_string(cut));
        prepare();
        platform::InjectWriteFault({.failingWrite = cut, .powerCut = true});
        records::UpdateTestDatabase(false);
        ASSERT_TRUE(platform::PowerFailed());
        boxes_.clear();
        Restart();
        EXPECT_FALSE(std::filesystem::exists(Path("Test/temp.dat")));
        EXPECT_TRUE(FilesStarting("Test", ".~tmp").empty());
        EXPECT_FALSE(std::filesystem::exists(Path("Test/test.bak.tmp")));
        const auto now = FileBytes(Path(tests.file));
        EXPECT_TRUE(now == before || now == after) << now.size();
        tests.open();
        EXPECT_TRUE(core::OkFlag) << AllBoxes();
    }
}

// Whole files go to a temporary file first; what a cut write left there is
// removed at the next start (test.dat's rebuild only while test.dat is
// there: without it, the rebuilt tests are the only copy).
TEST_F(CutWrites, TheStartUpRemovesWhatCutWholeFileWritesLeftBehind)
{
    struct Case {
        std::string file;
        bool removed;
    };
    const Case cases[] = {
        {"Hulls/AllHulls.bak.tmp", true},   {"Motors/AllMotors.bak.tmp", true},
        {"Props/AllProps.bak.tmp", true},   {"Test/test.bak.tmp", true},
        {"Test/temp.dat", true},            {"Test/.~tmp4242_0", true},
        {"Hulls/.~tmp17_3", true},          {"Props/AllProps.prb.part", false},
        {"Test/test.bak", false},           {"Hulls/AllHulls.bak.keep", false},
    };
    WriteTests("Test/test.dat", {Trial(1, 0)});
    for (const Case& c : cases) WriteBytes(Path(c.file), {1, 2, 3});
    records::RemoveCutWriteLeftovers();
    for (const Case& c : cases) EXPECT_EQ(!std::filesystem::exists(Path(c.file)), c.removed) << c.file;

    // Without test.dat, its rebuild is kept.
    std::filesystem::remove(Path("Test/test.dat"));
    WriteBytes(Path("Test/temp.dat"), {1, 2, 3});
    records::RemoveCutWriteLeftovers();
    EXPECT_TRUE(std::filesystem::exists(Path("Test/temp.dat")));
}

// A note cut half-way is a temporary file that never took the note's place:
// the next start removes it and the note holds what it held before.
TEST_F(CutWrites, ACutNoteWriteLeavesNoFileBehindAfterTheNextStart)
{
    const Kind& hulls = kKinds[0];
    Records(hulls, 3);
    platform::InjectWriteFault({.powerCut = true, .failingNoteWrite = 1});
    WriteAndSync(hulls, 2, 1);
    ASSERT_TRUE(platform::PowerFailed());
    EXPECT_EQ(FilesStarting("Hulls", ".~tmp").size(), 1u) << "the cut note write left no temporary file";
    boxes_.clear();
    Restart();
    EXPECT_TRUE(boxes_.empty()) << AllBoxes();
    EXPECT_TRUE(FilesStarting("Hulls", ".~tmp").empty());
    EXPECT_EQ(Record(hulls, hulls.file, 2), hulls.bytes(2, 0));
    EXPECT_FALSE(std::filesystem::exists(Path(hulls.backup) + ".keep"));
}

// A set-aside on a nearly full disk: the note that holds the backup's
// copies of the records no longer whole is written in one piece before the
// database is cut back, or not at all.  Not at all: the database, its
// backup and the folder are left as they are and the opening fails with the
// system's reason.  Whole: every copy stays through a restart and the
// openings after it.
TEST_F(CutWrites, TheHoldOfASetAsideIsWrittenWholeBeforeTheCutOrNothingChanges)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        // The database of six records cut back to the first and a part of
        // the second, found so by an opening.
        const auto cut = [&] {
            records::ResetBackupHolds();
            std::filesystem::remove(Path(kind.backup) + ".keep");
            std::filesystem::remove(Path(kind.file) + ".part");
            Records(kind, 6);
            CloseDatabase(kind);
            auto bytes = FileBytes(Path(kind.file));
            bytes.resize(static_cast<std::size_t>(kind.recordLength) + 50);
            WriteBytes(Path(kind.file), bytes);
            return bytes;
        };

        {
            SCOPED_TRACE("no room for the note");
            const auto bytes = cut();
            const auto backup = FileBytes(Path(kind.backup));
            boxes_.clear();
            platform::InjectWriteFault({.diskStaysFull = true, .failingNoteWrite = 1});
            kind.open();
            platform::ClearWriteFault();
            EXPECT_FALSE(core::OkFlag);
            EXPECT_EQ(FileBytes(Path(kind.file)), bytes);
            EXPECT_EQ(FileBytes(Path(kind.backup)), backup);
            EXPECT_FALSE(std::filesystem::exists(Path(kind.file) + ".part"));
            EXPECT_FALSE(std::filesystem::exists(Path(kind.backup) + ".keep"));
            ASSERT_FALSE(boxes_.empty());
            EXPECT_NE(boxes_[0].text.find(Path(kind.backup) + ".keep\rNo space left on device\rThe file and its "
                                                              "backup are left as they are."),
                      std::string::npos)
                << AllBoxes();
        }
        {
            SCOPED_TRACE("room for one note write only");
            cut();
            boxes_.clear();
            platform::InjectWriteFault({.diskStaysFull = true, .failingNoteWrite = 2});
            kind.open();
            platform::ClearWriteFault();
            EXPECT_TRUE(core::OkFlag) << AllBoxes();
            for (int pass = 0; pass < 2; ++pass) {
                Restart();
                kind.open();
                for (int n = 2; n <= 6; ++n) EXPECT_EQ(Record(kind, kind.backup, n), kind.bytes(n, 0)) << n;
            }
        }
        std::filesystem::remove(Path(kind.file) + ".part");
        std::filesystem::remove(Path(kind.backup) + ".keep");
        records::ResetBackupHolds();
    }
}

// What a disk can leave after a power failure or a failed copy: the first
// record whole, the next ones all zero bytes, and a part of a record or
// none at the end.  A zero record where the backup holds a record is
// damaged: the backup's copy is held through every opening and a restart,
// and one box names it; zero records where the backup has none are no news.
TEST_F(CutWrites, ZeroRecordsWhereTheBackupHoldsRecordsKeepTheirCopiesAndAreNamed)
{
    for (const Kind& kind : kKinds) {
        for (const int tail : {50, 0}) {
            SCOPED_TRACE(std::string(kind.what) + ", tail " + std::to_string(tail));
            Records(kind, 4);
            CloseDatabase(kind);
            const auto first = kind.bytes(1, 0);
            std::vector<std::uint8_t> bytes = first;
            bytes.resize(3 * static_cast<std::size_t>(kind.recordLength) + static_cast<std::size_t>(tail), 0);
            WriteBytes(Path(kind.file), bytes);

            boxes_.clear();
            kind.open();
            EXPECT_TRUE(core::OkFlag) << AllBoxes();
            const std::string all = AllBoxes();
            EXPECT_NE(all.find("\rthese records hold nothing but zero bytes, or begin with them where their key "
                               "was: 2, 3: what they held was lost"),
                      std::string::npos)
                << all;
            EXPECT_NE(all.find("the same records of the backup file\r" + Path(kind.backup) + " (2, 3)"),
                      std::string::npos)
                << all;
            for (int pass = 0; pass < 2; ++pass) {
                for (int n = 2; n <= 3; ++n) EXPECT_EQ(Record(kind, kind.backup, n), kind.bytes(n, 0)) << n;
                Restart();
                boxes_.clear();
                kind.open();
                EXPECT_EQ(AllBoxes().find("zero bytes"), std::string::npos) << "named once: " << AllBoxes();
            }
            for (int n = 2; n <= 3; ++n) EXPECT_EQ(Record(kind, kind.backup, n), kind.bytes(n, 0)) << n;

            // Written whole again, the records' copies follow.
            for (int n = 2; n <= 4; ++n) WriteAndSync(kind, n, 1);
            kind.open();
            EXPECT_EQ(Record(kind, kind.backup, 2), kind.bytes(2, 1));
            std::filesystem::remove(Path(kind.file) + ".part");
        }
    }
}

// A disk that zeroes a block zeroes the end of one record and the start of
// the next: the record whose key survives is no longer what it was.  Before
// an opening writes the backup afresh, a live record that is its backup
// copy but for zero bytes at its end where the copy has others keeps that
// copy, through the openings and a restart, and one box names it; so do the
// records whose start the block took.  A record whose end is zero as its
// copy's is, or one saved since its copy was made, is not named.
TEST_F(CutWrites, ARecordWhoseEndWasZeroedKeepsItsCopyAndIsNamed)
{
    struct Case {
        const Kind& kind;
        std::size_t from;  // the file's bytes zeroed from here...
        std::size_t to;    // ...to here
    };
    const auto end = [](const Kind& kind, int n, std::size_t zeros) {
        return static_cast<std::size_t>(n * kind.recordLength) - zeros;
    };
    const auto at = [](const Kind& kind, int n) { return static_cast<std::size_t>(n * kind.recordLength); };
    const Case cases[] = {
        {kKinds[0], end(kKinds[0], 2, 84), at(kKinds[0], 2)},
        {kKinds[1], end(kKinds[1], 2, 100), at(kKinds[1], 2)},
        {kKinds[2], end(kKinds[2], 1, 70), at(kKinds[2], 1)},
        {kKinds[3], end(kKinds[3], 2, 100), at(kKinds[3], 2)},
        // Blocks of 512 bytes that start inside a record.
        {kKinds[0], 512, 1024},
        {kKinds[0], 0, 512},
        {kKinds[1], 512, 1024},
        {kKinds[2], 512, 1024},
        {kKinds[2], 0, 512},
        // The bytes no field covers, zeroed as they always are: nothing lost.
        {kKinds[0], end(kKinds[0], 2, 25), at(kKinds[0], 2)},
    };
    int tailsNamed = 0;
    for (const Case& c : cases) {
        const Kind& kind = c.kind;
        SCOPED_TRACE(std::string(kind.what) + ", bytes " + std::to_string(c.from) + " to " + std::to_string(c.to));
        Records(kind, 4);
        CloseDatabase(kind);
        auto bytes = FileBytes(Path(kind.file));
        std::fill(bytes.begin() + static_cast<long>(c.from), bytes.begin() + static_cast<long>(std::min(c.to, bytes.size())), 0);
        WriteBytes(Path(kind.file), bytes);

        // The records the zeroing changed: those whose key it took, and
        // those whose end it took.
        std::vector<int> named;
        std::vector<int> tails;
        for (int n = 1; n <= 4; ++n) {
            const auto now = testsupport::RecordBytes(bytes, kind.recordLength, n);
            if (now == kind.bytes(n, 0)) continue;
            named.push_back(n);
            if (platform::GetLe32(now.data()) != 0) tails.push_back(n);
        }
        tailsNamed += static_cast<int>(tails.size());

        boxes_.clear();
        kind.open();
        EXPECT_TRUE(core::OkFlag) << AllBoxes();
        std::vector<int> held = records::HeldRecordNumbers(Path(kind.backup));
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, named);
        const std::string all = AllBoxes();
        if (tails.empty()) {
            EXPECT_EQ(all.find("end in zero bytes"), std::string::npos) << all;
        } else {
            std::string list;
            for (int n : tails) list += (list.empty() ? "" : ", ") + std::to_string(n);
            EXPECT_NE(all.find("In the file\r" + Path(kind.file) +
                               "\rthese records end in zero bytes where their last saved copies do not: " + list +
                               ": the end of what they held was lost (on a damaged disk, for instance), or an older "
                               "copy of the file was put in its place.\rTheir last saved copies are the same records "
                               "of the backup file\r" + Path(kind.backup) + " (" + list + ")"),
                      std::string::npos)
                << all;
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (int n : named) EXPECT_EQ(Record(kind, kind.backup, n), kind.bytes(n, 0)) << n;
            Restart();
            boxes_.clear();
            kind.open();
            EXPECT_EQ(AllBoxes().find("zero bytes"), std::string::npos) << "named once: " << AllBoxes();
        }
        for (int n : named) EXPECT_EQ(Record(kind, kind.backup, n), kind.bytes(n, 0)) << n;
        records::ResetBackupHolds();
        std::filesystem::remove(Path(kind.backup) + ".keep");
    }
    EXPECT_GE(tailsNamed, 6) << "the cases zero the ends of records";
}

// A record saved since its backup copy was made (its stamp, its fields
// differ) whose last fields were set to zero is a save, not a damaged disk.
TEST_F(CutWrites, ARecordSavedSinceItsCopyWithItsLastFieldsZeroIsNotNamed)
{
    const Kind& kind = kKinds[0];
    Records(kind, 4);
    CloseDatabase(kind);
    auto bytes = FileBytes(Path(kind.file));
    records::HullRecord saved = Hull(2, 1);
    saved.BeamOverall = 0;
    saved.Beam = 0;
    const auto image = records::PackHull(saved, records::HullSpecsData{});
    std::copy(image.begin(), image.end(), bytes.begin() + kind.recordLength);
    WriteBytes(Path(kind.file), bytes);
    boxes_.clear();
    kind.open();
    EXPECT_TRUE(boxes_.empty()) << AllBoxes();
    EXPECT_TRUE(records::HeldRecordNumbers(Path(kind.backup)).empty());
}

// The program's own save that leaves a record's last fields zero, and
// nothing else changed (a coaxial prop made single, a test replaced after a
// correction run had filled its fit), is known as its own at the next start,
// though the backup's copy is the record but for its end: no box, no hold,
// and the backup is made anew from it.  An end the disk zeroes afterwards is
// still named.
TEST_F(CutWrites, AZeroEndTheProgramWroteIsItsOwnAfterARestartAndADiskZeroedEndIsStillNamed)
{
    struct Case {
        const Kind& kind;
        // Sets the record buffer's last fields.
        void (*end)(float value);
    };
    const Case cases[] = {
        {kKinds[0], [](float v) { records::HullSpecs.SpecTransomAngle = v; }},
        {kKinds[1], [](float v) { records::MotorBuffer.Leg.PlateO = v; }},
        {kKinds[2], [](float v) { records::PropBuffer.CoaxialKey2 = static_cast<std::int32_t>(v); }},
        {kKinds[3], [](float v) { records::TestBuffer.J = records::TestBuffer.KT = records::TestBuffer.KQ = v; }},
    };
    constexpr int kLast = 4;
    for (const Case& c : cases) {
        const Kind& kind = c.kind;
        SCOPED_TRACE(kind.what);
        const auto save = [&](float end) {
            kind.toBuffer(kLast, 0);
            c.end(end);
            core::OkFlag = true;
            kind.write(kLast, *kind.unit);
            ASSERT_TRUE(core::OkFlag);
            ASSERT_TRUE(records::SyncRecords(*kind.unit));
        };
        const auto restart = [&] {
            CloseDatabase(kind);
            boxes_.clear();
            Restart();
            if (kind.unit == &records::TestUnit) kind.open();
        };
        Records(kind, kLast);
        // The record's last fields filled, and the backup made from it.
        save(7.0f);
        CloseDatabase(kind);
        kind.open();
        // The save that sets them to 0.
        save(0.0f);
        const auto saved = Record(kind, kind.file, kLast);
        restart();
        EXPECT_EQ(AllBoxes().find("zero bytes"), std::string::npos) << AllBoxes();
        EXPECT_TRUE(records::HeldRecordNumbers(Path(kind.backup)).empty());
        EXPECT_EQ(Record(kind, kind.backup, kLast), saved) << "the backup made anew";

        // The disk zeroes the record's last hundred bytes.
        CloseDatabase(kind);
        auto bytes = FileBytes(Path(kind.file));
        const std::size_t end = static_cast<std::size_t>(kLast * kind.recordLength);
        std::fill(bytes.begin() + static_cast<long>(end - 100), bytes.begin() + static_cast<long>(end), 0);
        WriteBytes(Path(kind.file), bytes);
        restart();
        EXPECT_NE(AllBoxes().find("these records end in zero bytes where their last saved copies do not: 4:"),
                  std::string::npos)
            << AllBoxes();
        EXPECT_EQ(records::HeldRecordNumbers(Path(kind.backup)), std::vector<int>{kLast});
        EXPECT_EQ(Record(kind, kind.backup, kLast), saved);

        // The database and its backup whole again for the next kind's
        // restarts.
        CloseDatabase(kind);
        std::vector<std::uint8_t> whole;
        for (int key = 1; key <= kLast; ++key) {
            const auto one = kind.bytes(key, 0);
            whole.insert(whole.end(), one.begin(), one.end());
        }
        WriteBytes(Path(kind.file), whole);
        WriteBytes(Path(kind.backup), whole);
        records::ResetBackupHolds();
        std::filesystem::remove(Path(kind.backup) + ".keep");
    }
}

// The last two fields of each kind's record (as kKinds lists them), which
// a save may clear: the record then ends in zero bytes where its backup
// copy does not.
void (*const kLastFields[])(float last, float beforeLast) = {
    [](float last, float beforeLast) {
        records::HullSpecs.SpecTransomAngle = last;
        records::HullSpecs.SpecDeadriseTransom = beforeLast;
    },
    [](float last, float beforeLast) {
        records::MotorBuffer.Leg.PlateO = last;
        records::MotorBuffer.Leg.PlateH = beforeLast;
    },
    [](float last, float beforeLast) {
        records::PropBuffer.CoaxialKey2 = static_cast<std::int32_t>(last);
        records::PropBuffer.CoaxialKey1 = static_cast<std::int32_t>(beforeLast);
    },
    [](float last, float beforeLast) {
        records::TestBuffer.KT = records::TestBuffer.KQ = last;
        records::TestBuffer.J = beforeLast;
    },
};

// The kind's record buffer as the record writer packs it.
std::vector<std::uint8_t> BufferBytes(const Kind& kind)
{
    if (kind.unit == &records::HullUnit) return Vector(records::PackHull(records::HullBuffer, records::HullSpecs));
    if (kind.unit == &records::MotorUnit) return Vector(records::PackMotor(records::MotorBuffer));
    if (kind.unit == &records::PropUnit) return Vector(records::PackProp(records::PropBuffer));
    return Vector(records::PackTest(records::TestBuffer));
}

// The record of key n at the version with its last two fields set, in the
// kind's buffer; its bytes are returned.
std::vector<std::uint8_t> WithLastFields(const Kind& kind, int n, int version, float last, float beforeLast)
{
    kind.toBuffer(n, version);
    kLastFields[&kind - kKinds](last, beforeLast);
    return BufferBytes(kind);
}

// A record whose last field a save cleared, saved again with the field
// before it cleared too (the end still zero bytes, and the record its
// backup copy but for its end) before the backup is made anew: the note
// names the later bytes as the program's, and the next start gives no box
// for them.
TEST_F(CutWrites, AZeroEndedRecordSavedTwiceIsTheProgramsOwnWithItsLaterBytes)
{
    constexpr int kLast = 4;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        const auto save = [&](float last, float beforeLast) {
            WithLastFields(kind, kLast, 0, last, beforeLast);
            core::OkFlag = true;
            kind.write(kLast, *kind.unit);
            ASSERT_TRUE(core::OkFlag);
            ASSERT_TRUE(records::SyncRecords(*kind.unit));
        };
        Records(kind, kLast);
        // The record's last fields filled, and the backup made from it.
        save(7.0f, 7.0f);
        CloseDatabase(kind);
        kind.open();
        save(0.0f, 7.0f);
        save(0.0f, 0.0f);
        const auto saved = Record(kind, kind.file, kLast);
        ASSERT_EQ(saved, WithLastFields(kind, kLast, 0, 0.0f, 0.0f));
        CloseDatabase(kind);
        boxes_.clear();
        Restart();
        if (kind.unit == &records::TestUnit) kind.open();
        EXPECT_TRUE(boxes_.empty()) << AllBoxes();
        EXPECT_TRUE(records::HeldRecordNumbers(Path(kind.backup)).empty());
        EXPECT_EQ(Record(kind, kind.backup, kLast), saved) << "the backup made anew";
        records::ResetBackupHolds();
        std::filesystem::remove(Path(kind.backup) + ".keep");
    }
}

// A write in place takes no new room on a full disk; its note does.  Where
// the note cannot be written (no room for it, or a folder under its name),
// the program's save that clears a record's last fields writes nothing, one
// record or many: one box names the file, the note and the system's reason
// (on a full disk: free some space and give the command once more), and
// the file is as it was.  Given once more when the note can be written,
// the save is noted before its write: killed at its sync, the program finds
// the record as its own at the next start, with no box.
TEST_F(CutWrites, AWriteWhoseNoteCannotBeWrittenIsNotMadeAndItsBoxNamesTheNote)
{
    constexpr int kLast = 4;
    enum class Blocker { FullDisk, Folder };
    enum class Writer { OneRecord, ManyRecords };
    for (const Kind& kind : kKinds) {
        for (const Blocker blocker : {Blocker::FullDisk, Blocker::Folder}) {
            for (const Writer writer : {Writer::OneRecord, Writer::ManyRecords}) {
                SCOPED_TRACE(std::string(kind.what) + (blocker == Blocker::FullDisk ? ", full disk" : ", folder") +
                             (writer == Writer::OneRecord ? ", one record" : ", many records"));
                const std::string note = Path(kind.backup) + ".keep";
                // The save: record kLast's last fields cleared, and with
                // many records record 2 changed too; true when all went well.
                const auto command = [&] {
                    const auto cleared = WithLastFields(kind, kLast, 0, 0.0f, 0.0f);
                    core::OkFlag = true;
                    if (writer == Writer::OneRecord) {
                        kind.write(kLast, *kind.unit);
                        return core::OkFlag && records::SyncRecords(*kind.unit);
                    }
                    bool written = false;
                    {
                        records::RecordRewrite rewrite(*kind.unit);
                        rewrite.Plan(2, kind.bytes(2, 1).data());
                        rewrite.Plan(kLast, cleared.data());
                        written = rewrite.Write([](int) { return true; });
                    }
                    // As the commands do: no sync after a rewrite that failed.
                    return written && records::SyncRecords(*kind.unit);
                };
                Records(kind, kLast);
                // The record's last fields filled, and the backup made from it.
                WithLastFields(kind, kLast, 0, 7.0f, 7.0f);
                core::OkFlag = true;
                kind.write(kLast, *kind.unit);
                ASSERT_TRUE(core::OkFlag && records::SyncRecords(*kind.unit));
                CloseDatabase(kind);
                kind.open();
                const auto before = FileBytes(Path(kind.file));

                boxes_.clear();
                if (blocker == Blocker::FullDisk)
                    platform::InjectWriteFault({.diskStaysFull = true, .failingNoteWrite = 1});
                else
                    std::filesystem::create_directory(note);
                EXPECT_FALSE(command());
                platform::ClearWriteFault();
                EXPECT_EQ(FileBytes(Path(kind.file)), before) << "written without its note";
                EXPECT_EQ(std::filesystem::is_directory(note), blocker == Blocker::Folder);
                EXPECT_EQ(std::filesystem::exists(note), blocker == Blocker::Folder);
                ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
                EXPECT_EQ(boxes_[0].text,
                          "The file\r" + Path(kind.file) +
                              "\ris left as it was: the note that must reach the disk before the file is written "
                              "could not be written:\r" +
                              note +
                              (blocker == Blocker::FullDisk ? "\rNo space left on device\rFree some space on the disk "
                                                              "and give the command once more."
                                                            : "\rIs a directory"));
                if (blocker == Blocker::Folder) std::filesystem::remove(note);

                // Once more, killed at its sync.
                platform::InjectWriteFault({.killAtSync = 1});
                command();
                ASSERT_TRUE(platform::PowerFailed());
                const auto written = Record(kind, kind.file, kLast);
                EXPECT_EQ(written, WithLastFields(kind, kLast, 0, 0.0f, 0.0f));
                boxes_.clear();
                Restart();
                if (kind.unit == &records::TestUnit) kind.open();
                EXPECT_TRUE(boxes_.empty()) << AllBoxes();
                EXPECT_TRUE(records::HeldRecordNumbers(Path(kind.backup)).empty());
                EXPECT_EQ(Record(kind, kind.file, kLast), written);

                records::ResetBackupHolds();
                std::filesystem::remove(note);
            }
        }
    }
}

// A block that a disk zeroes need not line up with the records: it can take
// the start of a record, its key with it, and leave the rest.  No command
// writes such a record (a new record's key is 1 or more, a removed record
// keeps its key), so it is no empty place: where the backup holds a record
// it keeps that copy through every opening and a restart, and one box names
// it with the records that hold nothing but zero bytes.
TEST_F(CutWrites, ARecordWhoseStartWasZeroedKeepsItsCopyAndIsNamedAsAZeroRecordIs)
{
    struct Case {
        const Kind& kind;
        std::size_t zeroed;  // bytes of record 2 zeroed from its start
        int language;
    };
    const Case cases[] = {{kKinds[0], 60, 2}, {kKinds[0], 4, 1}, {kKinds[1], 100, 2},
                          {kKinds[2], 30, 2}, {kKinds[3], 80, 2}, {kKinds[3], 4, 1}};
    for (const Case& c : cases) {
        const Kind& kind = c.kind;
        SCOPED_TRACE(std::string(kind.what) + ", " + std::to_string(c.zeroed) + " bytes zeroed, language " +
                     std::to_string(c.language));
        Records(kind, 4);
        CloseDatabase(kind);
        const auto length = static_cast<std::size_t>(kind.recordLength);
        auto bytes = FileBytes(Path(kind.file));
        std::fill_n(bytes.begin() + static_cast<long>(length), c.zeroed, 0);
        std::fill_n(bytes.begin() + static_cast<long>(3 * length), length, 0);  // record 4 whole
        WriteBytes(Path(kind.file), bytes);

        boxes_.clear();
        core::Language = c.language;
        kind.open();
        core::Language = 2;
        EXPECT_TRUE(core::OkFlag) << AllBoxes();
        // test.bak, a copy of the whole file, is then kept as it is, and a
        // box of its own says so.
        const bool tests = kind.unit == &records::TestUnit;
        ASSERT_EQ(boxes_.size(), tests ? 2u : 1u) << AllBoxes();
        EXPECT_EQ(boxes_[0].text,
                  c.language == 2
                      ? "In the file\r" + Path(kind.file) +
                            "\rthese records hold nothing but zero bytes, or begin with them where their key was: "
                            "2, 4: what they held was lost, whole or in part (by a power failure or a failed copy, "
                            "for instance).\rTheir last saved copies are the same records of the backup file\r" +
                            Path(kind.backup) + " (2, 4)"
                      : "В файле\r" + Path(kind.file) +
                            "\rзаписи 2, 4 состоят из одних нулевых байтов или начинаются с них на месте ключа: их "
                            "содержимое было потеряно целиком или частично (например, при отключении питания или "
                            "неудачном копировании).\rИх последние сохранённые копии - те же записи резервного "
                            "файла\r" +
                            Path(kind.backup) + " (2, 4)");
        EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);
        for (int pass = 0; pass < 2; ++pass) {
            for (int n : {2, 4}) EXPECT_EQ(Record(kind, kind.backup, n), kind.bytes(n, 0)) << n;
            Restart();
            boxes_.clear();
            kind.open();
            EXPECT_EQ(AllBoxes().find("zero bytes"), std::string::npos) << "named once: " << AllBoxes();
            EXPECT_EQ(boxes_.size(), tests ? 1u : 0u) << AllBoxes();
        }
        EXPECT_EQ(FileBytes(Path(kind.file)), bytes) << "nothing is written over them";

        // Written whole again, the records' copies follow.
        for (int n : {2, 4}) WriteAndSync(kind, n, 1);
        kind.open();
        EXPECT_EQ(Record(kind, kind.backup, 2), kind.bytes(2, 1));
        EXPECT_FALSE(std::filesystem::exists(Path(kind.backup) + ".keep"));
    }
}

// A lost record's hold ends only when its own place is written whole.  In
// the hull, motor and prop databases no record moves, so its key written at
// another place (a new record that took it) leaves the backup's copy held,
// and the next opening names nothing again; written whole in its place, the
// copy follows it.  Records of test.dat move at an update: there a write
// under the held key ends the hold wherever it goes.
TEST_F(CutWrites, AHeldKeyWrittenAtAnotherPlaceEndsTheHoldOnlyWhereRecordsMove)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        Records(kind, 3);
        CloseDatabase(kind);
        auto bytes = FileBytes(Path(kind.file));
        std::fill_n(bytes.begin() + kind.recordLength, 4, 0);
        WriteBytes(Path(kind.file), bytes);
        kind.open();
        const std::string backup = Path(kind.backup);
        ASSERT_EQ(records::HeldRecordNumbers(backup), std::vector<int>{2}) << AllBoxes();

        kind.toBuffer(2, 1);
        core::OkFlag = true;
        kind.write(4, *kind.unit);
        records::SyncRecords(*kind.unit);
        const bool fixedPlaces = kind.unit != &records::TestUnit;
        EXPECT_EQ(records::HeldRecordNumbers(backup).size(), fixedPlaces ? 1u : 0u);
        if (fixedPlaces) {
            boxes_.clear();
            kind.open();
            EXPECT_TRUE(boxes_.empty()) << AllBoxes();
            EXPECT_EQ(Record(kind, kind.backup, 2), kind.bytes(2, 0));
            WriteAndSync(kind, 2, 1);
            EXPECT_TRUE(records::HeldRecordNumbers(backup).empty());
            kind.open();
            EXPECT_EQ(Record(kind, kind.backup, 2), kind.bytes(2, 1));
        }
        std::filesystem::remove(backup + ".keep");
        records::ResetBackupHolds();
    }
}

// Twelve records zeroed from their start while the note that would keep
// their copies cannot be written: the box names ten and the rest by number,
// says that the copies are not kept and what to do, and the list file holds
// all twelve.
TEST_F(CutWrites, ManyRecordsZeroedFromTheirStartAreListedWholeAndAFailedNoteIsTold)
{
    for (const Kind& kind : {kKinds[0], kKinds[3]}) {
        SCOPED_TRACE(kind.what);
        Records(kind, 14);
        CloseDatabase(kind);
        const auto length = static_cast<std::size_t>(kind.recordLength);
        auto bytes = FileBytes(Path(kind.file));
        for (std::size_t n = 2; n <= 13; ++n) std::fill_n(bytes.begin() + static_cast<long>((n - 1) * length), 8, 0);
        WriteBytes(Path(kind.file), bytes);
        std::filesystem::remove(Path(records::kRecordListFile));

        boxes_.clear();
        platform::InjectWriteFault({.failingNoteWrite = 1});
        kind.open();
        platform::ClearWriteFault();
        ASSERT_EQ(boxes_.size(), kind.unit == &records::TestUnit ? 2u : 1u) << AllBoxes();
        const std::string& box = boxes_[0].text;
        EXPECT_NE(box.find("where their key was: 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 2 more: what they held"),
                  std::string::npos)
            << box;
        EXPECT_NE(box.find("\rThe note that keeps this copy could not be written:\r" + Path(kind.backup) + ".keep"),
                  std::string::npos)
            << box;
        EXPECT_NE(box.find("\rCopy the backup file aside before the program is started again."), std::string::npos)
            << box;
        EXPECT_NE(box.find("\rThe whole list is in LogRecords.txt."), std::string::npos) << box;
        std::string lists;
        ASSERT_TRUE(platform::ReadWholeFile(Path(records::kRecordListFile), lists));
        EXPECT_NE(lists.find(" Records zeroed from their start in " + Path(kind.file) + "\r\n Their copies are in " +
                             Path(kind.backup) + ":\r\n 2 3 4 5 6 7 8 9 10 11 12 13\r\n"),
                  std::string::npos)
            << lists;
        records::ResetBackupHolds();
    }
}

// Thousands of held tests: the tests' kept-backup box names ten and counts
// the rest, and the list file has them all.
TEST_F(CutWrites, TheKeptTestBackupBoxNamesAtMostTenRecords)
{
    const Kind& tests = kKinds[3];
    Records(tests, 30);
    std::vector<std::uint8_t> changed;
    std::string note;
    for (int n = 1; n <= 30; ++n) {
        const auto one = tests.bytes(n, 1);
        changed.insert(changed.end(), one.begin(), one.end());
        note += std::to_string(n) + " " + std::to_string(n) + "\r\n";
    }
    WriteBytes(Path(tests.file), changed);
    WriteBytes(Path(tests.backup) + ".keep", Bytes(note));
    std::filesystem::remove_all(Path(records::kRecordListFile));
    Restart();
    boxes_.clear();
    tests.open();
    ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
    const std::string& box = boxes_[0].text;
    EXPECT_EQ(box.rfind("The backup file is kept unchanged:\r", 0), 0u) << box;
    EXPECT_NE(box.find("(records 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 20 more).\rThe whole list is in LogRecords.txt."),
              std::string::npos)
        << box;
    EXPECT_EQ(box.find(", 11"), std::string::npos) << box;
    std::string lists;
    ASSERT_TRUE(platform::ReadWholeFile(Path(records::kRecordListFile), lists));
    EXPECT_NE(lists.find(" 21 22 23 24 25 26 27 28 29 30\r\n"), std::string::npos) << lists;
}

// The list file keeps the newest lists and stays within its bound however
// many are written; each list is kept whole.
TEST_F(CutWrites, TheListFileStaysBoundedAndKeepsTheNewestLists)
{
    std::vector<int> numbers(2000);
    for (int k = 0; k < 2000; ++k) numbers[static_cast<std::size_t>(k)] = k + 1;
    for (int list = 1; list <= 40; ++list) {
        std::vector<std::string> lines;
        records::AddRecordListLines(lines, " List " + std::to_string(list) + ":", numbers);
        ASSERT_TRUE(records::WriteListToLog(lines));
        ASSERT_LE(platform::FileSize(Path(records::kRecordListFile)), records::kRecordListFileLimit) << list;
    }
    std::string lists;
    ASSERT_TRUE(platform::ReadWholeFile(Path(records::kRecordListFile), lists));
    EXPECT_EQ(lists.rfind("=== ", 0), 0u) << "the file begins with a whole list";
    EXPECT_NE(lists.find(" List 40:\r\n 1 2 3"), std::string::npos);
    EXPECT_NE(lists.find(" 1999 2000\r\n", lists.find(" List 40:")), std::string::npos);
    EXPECT_EQ(lists.find(" List 1:"), std::string::npos);
}

}  // namespace
