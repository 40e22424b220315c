#include "records/databases.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "core/state.h"
#include "records/backup_holds.h"
#include "records/record_io.h"
#include "records/testdb_base.h"
#include "records_fixture.h"

namespace {

using namespace records;
using records_test::Image;

class Databases : public records_test::RecordsFixture {
protected:
    static void CloseOpenDatabases()
    {
        for (int* unit : {&HullUnit, &MotorUnit, &PropUnit}) {
            platform::CloseUnit(*unit);
            *unit = 0;
        }
    }
};

// A hull image with a key, a deleted flag and a name.
std::vector<std::uint8_t> HullImage(int key, bool deleted, const std::string& name)
{
    Image img(kHullRecordLength);
    img.i32(0, key).i32(4, deleted ? -1 : 0).text(12, name, 64).i8(125, 1);
    return img.b;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(Databases, AnEmptyFileOpensWithEmptyListsAndAnEmptyBackup)
{
    WriteBytes(Path("Hulls/AllHulls.hub"), {});
    OpenHullBase();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(HullRecordCount, 0);
    EXPECT_EQ(HullList.Count(), 0);
    EXPECT_GE(HullUnit, 1);
    EXPECT_TRUE(platform::UnitIsOpen(HullUnit));
    ASSERT_TRUE(platform::FileExists(Path("Hulls/AllHulls.bak")));
    EXPECT_EQ(platform::FileSize(Path("Hulls/AllHulls.bak")), 0);
    EXPECT_EQ(FileNameBuffer, Path("Hulls/AllHulls.bak"));
    EXPECT_EQ(HullDbPath, Path("Hulls/AllHulls.hub").substr(0, 128));
}

// A partial record after records that are no hulls (a deleted flag of 7):
// no database a cut write left, but another file.
TEST_F(Databases, AFileOfPartialRecordsThatAreNoRecordsOrNoFileFailsWithThePathAsCaption)
{
    std::vector<std::uint8_t> notHulls(193, 0);
    notHulls[4] = 7;
    WriteBytes(Path("Hulls/AllHulls.hub"), notHulls);
    OpenHullBase();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "Файл базы данных\r" + Path("Hulls/AllHulls.hub") +
                                  "\rкончается неполной записью, но его запись 1 - не запись этой базы данных: "
                                  "логическое поле в байте 4 хранит 7, а не «да» или «нет».\rФайл и его резервная "
                                  "копия оставлены такими, как есть.");
    EXPECT_EQ(boxes_[1].text, "Ошибка открытия файла");
    EXPECT_EQ(boxes_[1].caption, Path("Hulls/AllHulls.hub") + " ");
    EXPECT_EQ(boxes_[1].icon, platform::MsgIcon::Stop);
    EXPECT_FALSE(platform::UnitIsOpen(HullUnit));

    boxes_.clear();
    core::Language = 2;  // the message is Russian in both languages, its reason in the session's
    OpenMotorBase();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Ошибка открытия файла\rNo such file or directory");
    EXPECT_EQ(boxes_[0].caption, Path("Motors/AllMotors.mob") + " ");
}

TEST_F(Databases, OnlyLiveRecordsAreListedAndBackedUpAtTheirOwnNumbers)
{
    // 1 live, 2 deleted, 3 key 0, 4 live, 5 and 6 deleted at the end.
    const auto r1 = HullImage(10, false, "Runabout");
    const auto r4 = HullImage(12, false, "Deep V");
    WriteBytes(Path("Hulls/AllHulls.hub"),
               Join({r1, HullImage(11, true, "gone"), HullImage(0, false, "empty"), r4,
                     HullImage(13, true, "gone"), HullImage(14, true, "gone")}));
    OpenHullBase();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(HullRecordCount, 6);
    EXPECT_EQ(HullList.Keys, (std::vector<std::int32_t>{10, 12}));
    EXPECT_EQ(HullList.RecordNumbers, (std::vector<std::int32_t>{1, 4}));
    ASSERT_EQ(HullList.Names.size(), 2u);
    EXPECT_EQ(HullList.Names[1].Trimmed(), "Deep V");
    EXPECT_EQ(HullList.Find(12), 2);
    EXPECT_EQ(HullList.Find(11), 0);

    // Two records shorter than the database, with zero-filled holes where
    // the dead records 2 and 3 were.
    const auto backup = FileBytes(Path("Hulls/AllHulls.bak"));
    ASSERT_EQ(backup.size(), 4u * kHullRecordLength);
    EXPECT_TRUE(std::equal(r1.begin(), r1.end(), backup.begin()));
    EXPECT_TRUE(std::all_of(backup.begin() + kHullRecordLength, backup.begin() + 3 * kHullRecordLength,
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(r4.begin(), r4.end(), backup.begin() + 3 * kHullRecordLength));
    // The buffer holds the last record of the file.
    EXPECT_EQ(HullBuffer.Key, 14);
}

TEST_F(Databases, ReopeningListsAnAppendedRecordLastOnTheSameUnit)
{
    WriteBytes(Path("Props/AllProps.prb"), std::vector<std::uint8_t>(kPropRecordLength, 0));
    OpenPropBase();
    ASSERT_TRUE(core::OkFlag);
    const int unit = PropUnit;
    EXPECT_EQ(PropList.Count(), 0);

    PropBuffer = PropRecord{};
    PropBuffer.Key = 3;
    PropBuffer.Name.Assign("Alu 3x13x17");
    WritePropRecord(PropRecordCount + 1, PropUnit);
    OpenPropBase();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(PropUnit, unit);
    EXPECT_EQ(PropRecordCount, 2);
    ASSERT_EQ(PropList.Count(), 1);
    EXPECT_EQ(PropList.RecordNumbers[0], 2);
    EXPECT_EQ(PropList.Names[0].Trimmed(), "Alu 3x13x17");
    EXPECT_EQ(platform::FileSize(Path("Props/AllProps.bak")), 2 * kPropRecordLength);
}

TEST_F(Databases, TheMotorOpenerSetsTheTransmissionEfficiency)
{
    Image img(kMotorRecordLength);
    img.i32(0, 1).i8(148, 2);
    WriteBytes(Path("Motors/AllMotors.mob"), img.b);
    OpenMotorBase();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_FLOAT_EQ(MotorBuffer.TransmissionEfficiency, 0.95f);
    EXPECT_FLOAT_EQ(TransmissionEfficiencyOf(1), 0.98f);
    EXPECT_FLOAT_EQ(TransmissionEfficiencyOf(3), 0.90f);
    EXPECT_FLOAT_EQ(TransmissionEfficiencyOf(0), 0.0f);
    EXPECT_FLOAT_EQ(TransmissionEfficiencyOf(-7), 0.0f);
}

// The opening fails at the backup and closes the database: a database that
// is not open offers no record, and the box names the file that could not be
// created.
TEST_F(Databases, ABackupThatCannotBeCreatedFailsWithItsPathAndListsNothing)
{
    WriteBytes(Path("Hulls/AllHulls.hub"), HullImage(5, false, "A"));
    // The folder cannot take the backup's temporary file.
    platform::RefuseOpens(Path("Hulls/AllHulls.bak.tmp"), EACCES);
    OpenHullBase();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, Path("Hulls/AllHulls.bak.tmp") + " ");
    EXPECT_EQ(HullList.Count(), 0);
    EXPECT_EQ(HullRecordCount, 0);
}

TEST_F(Databases, AFailedReopeningLeavesNoUnitThatAnotherFileCouldTakeOver)
{
    WriteBytes(Path("Hulls/AllHulls.hub"), HullImage(5, false, "A"));
    OpenHullBase();
    ASSERT_TRUE(core::OkFlag);
    const int oldUnit = HullUnit;

    // The reopening after a save fails at the backup; the database is closed.
    platform::RefuseOpens(Path("Hulls/AllHulls.bak.tmp"), EACCES);
    OpenHullBase();
    EXPECT_FALSE(core::OkFlag);
    EXPECT_FALSE(platform::UnitIsOpen(oldUnit));

    // The next file opened takes the freed number: the tests database, with
    // records longer than a hull's.
    std::vector<std::uint8_t> tests(2 * kTestRecordLength, 0x11);
    WriteBytes(Path("Test/test.dat"), tests);
    const int testUnit = platform::FirstFreeUnit();
    ASSERT_TRUE(platform::OpenDirectFile(testUnit, Path("Test/test.dat"), kTestRecordLength,
                                         platform::FileAccess::ReadWrite));

    // Hull reads and writes must not land in that file, and reopening the
    // hull database must not close it.
    boxes_.clear();
    core::OkFlag = true;
    ReadHullRecord(1);
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("@ REC=1"), std::string::npos);
    core::OkFlag = true;
    WriteHullRecord(1, HullUnit);
    EXPECT_FALSE(core::OkFlag);
    platform::ClearOpenRefusals();
    OpenHullBase();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(platform::UnitIsOpen(testUnit));
    EXPECT_NE(HullUnit, testUnit);
    platform::CloseUnit(testUnit);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), tests);
}

// A database with no live record beside a backup that holds records: the
// backup is the only good copy left and must survive the opening.
TEST_F(Databases, ADatabaseWithoutRecordsKeepsABackupThatHasThemAndSaysWhere)
{
    struct Case {
        const char* db;
        const char* backup;
        int recordLength;
        void (*open)();
        std::vector<std::uint8_t> (*records)(int count);
        std::vector<std::uint8_t> dbBytes;  // the live file: empty, or records with key 0
        int language;
    };
    auto hulls = [](int count) {
        std::vector<std::uint8_t> all;
        for (int k = 1; k <= count; ++k) {
            const auto r = HullImage(k, false, "Hull " + std::to_string(k));
            all.insert(all.end(), r.begin(), r.end());
        }
        return all;
    };
    auto motors = [](int count) {
        std::vector<std::uint8_t> all;
        for (int k = 1; k <= count; ++k) {
            MotorRecord m;
            m.Key = k;
            m.Name.Assign("Motor " + std::to_string(k));
            const auto r = PackMotor(m);
            all.insert(all.end(), r.begin(), r.end());
        }
        return all;
    };
    auto props = [](int count) {
        std::vector<std::uint8_t> all;
        for (int k = 1; k <= count; ++k) {
            PropRecord p;
            p.Key = k;
            p.Name.Assign("Prop " + std::to_string(k));
            const auto r = PackProp(p);
            all.insert(all.end(), r.begin(), r.end());
        }
        return all;
    };
    const Case cases[] = {
        {"Hulls/AllHulls.hub", "Hulls/AllHulls.bak", kHullRecordLength, OpenHullBase, +hulls, {}, 2},
        {"Hulls/AllHulls.hub", "Hulls/AllHulls.bak", kHullRecordLength, OpenHullBase, +hulls,
         std::vector<std::uint8_t>(2 * kHullRecordLength, 0), 1},
        {"Motors/AllMotors.mob", "Motors/AllMotors.bak", kMotorRecordLength, OpenMotorBase, +motors, {}, 1},
        {"Props/AllProps.prb", "Props/AllProps.bak", kPropRecordLength, OpenPropBase, +props, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        boxes_.clear();
        core::Language = c.language;
        const std::vector<std::uint8_t> backup = c.records(4);
        // Fresh files, as before a start.
        CloseOpenDatabases();
        WriteBytes(Path(c.db), c.dbBytes);
        WriteBytes(Path(c.backup), backup);

        c.open();
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(FileBytes(Path(c.backup)), backup);
        EXPECT_FALSE(platform::FileExists(Path(c.backup) + ".tmp"));
        // Records of zero bytes where the backup holds records are named
        // first, as records the disk lost.
        const bool zeroed = !c.dbBytes.empty();
        ASSERT_EQ(boxes_.size(), zeroed ? 2u : 1u);
        if (zeroed) {
            EXPECT_NE(boxes_[0].text.find("\rзаписи 1, 2 состоят из одних нулевых байтов"), std::string::npos)
                << boxes_[0].text;
        }
        const platform::MessageBoxRequest& box = boxes_.back();
        const std::string& text = box.text;
        EXPECT_NE(text.find(Path(c.db)), std::string::npos) << text;
        EXPECT_NE(text.find(Path(c.backup)), std::string::npos) << text;
        EXPECT_NE(text.find(c.language == 2 ? "backup" : "Резервная копия"), std::string::npos) << text;
        EXPECT_EQ(box.caption, c.language == 2 ? "Warning" : "Предупреждение");
        EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);

        // A database that has a live record again writes its backup as usual,
        // keeping the copy of a zeroed record that was never written again.
        // (The file is written anew as at a restart, not cut while open.)
        boxes_.clear();
        CloseOpenDatabases();
        WriteBytes(Path(c.db), c.records(1));
        c.open();
        EXPECT_TRUE(core::OkFlag);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(platform::FileSize(Path(c.backup)), (zeroed ? 2 : 1) * c.recordLength);
    }
}

}  // namespace

namespace {

// The descriptors: the buffer's byte copy survives the reads of a scan, and
// the field accessors reach the buffer of their own kind.
TEST(DatabaseDescriptors, ACopyOfTheBufferComesBackWholeAndTheFieldsAreTheBuffers)
{
    records::HullBuffer.Key = 7;
    records::HullBuffer.Name.SetUtf8("Hull seven");
    records::HullBuffer.Lcg = 1.75f;
    records::HullSpecs.SpecLength = 5.25f;
    const records::Database& hulls = records::HullDatabase();
    const std::vector<std::uint8_t> copy = hulls.pack();
    EXPECT_EQ(copy.size(), static_cast<std::size_t>(records::kHullRecordLength));
    records::HullBuffer = records::HullRecord{};
    records::HullSpecs = records::HullSpecsData{};
    hulls.unpack(copy);
    EXPECT_EQ(records::HullBuffer.Key, 7);
    EXPECT_FLOAT_EQ(records::HullBuffer.Lcg, 1.75f);
    EXPECT_FLOAT_EQ(records::HullSpecs.SpecLength, 5.25f);
    hulls.unpack(std::vector<std::uint8_t>(10, 0xFF));   // not a hull image: ignored
    EXPECT_EQ(records::HullBuffer.Key, 7);

    const records::Database& motors = records::MotorDatabase();
    motors.key() = 3;
    motors.protectedFlag() = true;
    EXPECT_EQ(records::MotorBuffer.Key, 3);
    EXPECT_TRUE(records::MotorBuffer.Protected);
    records::PropDatabase().name().SetUtf8("Prop");
    EXPECT_EQ(records::PropBuffer.Name.Utf8(), "Prop");
    EXPECT_EQ(std::string(records::PropDatabase().upLinksArgument), ".prb");
    EXPECT_EQ(records::PropDatabase().list, &records::PropList);
}

// Why a database could not be opened: the system's reason on a line of its
// own below the message, in the language of the session (the message itself
// stays Russian in both languages for the hull, motor and prop databases).
TEST_F(Databases, AFailedOpeningSaysTheSystemsReasonInTheSessionsLanguage)
{
    struct Case {
        const char* what;
        void (*open)();
        std::string file;      // the path the box names
        void (*spoil)(const std::string& file);
        std::string russian;   // the whole text, language 1
        std::string english;   // language 2
    };
    // A file in a folder's place is named, with its owner.
    const std::string motors = Path("Motors") + ", ";
    const Case cases[] = {
        {"no hull database", OpenHullBase, Path("Hulls/AllHulls.hub"), [](const std::string&) {},
         "Ошибка открытия файла\rНет такого файла или папки", "Ошибка открытия файла\rNo such file or directory"},
        {"a folder in the hull database's place", OpenHullBase, Path("Hulls/AllHulls.hub"),
         [](const std::string& file) { std::filesystem::create_directory(file); },
         "Ошибка открытия файла\rЭто папка", "Ошибка открытия файла\rIs a directory"},
        {"a file in the place of the Motors folder", OpenMotorBase, Path("Motors/AllMotors.mob"),
         [](const std::string& file) {
             const std::string folder = file.substr(0, file.rfind('/'));
             std::filesystem::remove_all(folder);
             std::ofstream(folder) << "x";
         },
         "Ошибка открытия файла\rПод именем папки на пути к файлу стоит не папка, а файл, канал (FIFO), устройство "
         "или сокет\r" + motors + "владелец " + platform::ThisUserName(),
         "Ошибка открытия файла\rUnder the name of a folder on the file's path stands no folder but a file, a pipe "
         "(FIFO), a device or a socket\r" + motors + "owner " + platform::ThisUserName()},
        {"a prop database the user may not write", OpenPropBase, Path("Props/AllProps.prb"),
         [](const std::string& file) {
             std::ofstream(file, std::ios::binary).flush();
             platform::RefuseOpens(file, EACCES);
         },
         "Ошибка открытия файла\rОтказано в доступе", "Ошибка открытия файла\rPermission denied"},
        {"a tests database the user may not write", OpenTestBase, Path("Test/test.dat"),
         [](const std::string& file) {
             std::ofstream(file, std::ios::binary).flush();
             platform::RefuseOpens(file, EACCES);
         },
         "Неверный формат файла \rОтказано в доступе", "Wrong file format \rPermission denied"},
        {"no tests database", OpenTestBase, Path("Test/test.dat"),
         [](const std::string& file) { std::filesystem::remove(file); },
         "Неверный формат файла \rНет такого файла или папки", "Wrong file format \rNo such file or directory"},
    };
    for (const Case& c : cases) {
        for (int language : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (language == 1 ? ", Russian" : ", English"));
            c.spoil(c.file);
            TestDbPath = Path("Test/test.dat");
            core::SetLanguage(language);
            boxes_.clear();
            c.open();
            EXPECT_FALSE(core::OkFlag);
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, language == 1 ? c.russian : c.english);
            EXPECT_EQ(boxes_[0].caption, c.file + " ");
            EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);
            platform::ClearOpenRefusals();
        }
    }
}

// Started in a folder that holds none of the data folders (a shortcut that
// starts it elsewhere), the program says that it works in the folder it is
// started in and names that folder.
TEST_F(Databases, AFolderWithoutDataFoldersIsNamedAsTheFolderTheProgramWorksIn)
{
    for (const char* f : {"Hulls", "Motors", "Props", "Test"})
        std::filesystem::remove(Path(f));
    for (int language : {1, 2}) {
        core::SetLanguage(language);
        boxes_.clear();
        OpenHullBase();
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text,
                  language == 1 ? "Ошибка открытия файла\rНет такого файла или папки\rПрограмма работает в папке, из "
                                  "которой она запущена:\r" +
                                      dir_ +
                                      "\rВ этой папке нет ни одной из её папок данных (Hulls, Motors, Props, Test, "
                                      "Projects)."
                                : "Ошибка открытия файла\rNo such file or directory\rThe program works in the folder it "
                                  "is started in:\r" +
                                      dir_ + "\rThat folder holds none of its data folders (Hulls, Motors, Props, "
                                             "Test, Projects).");
        EXPECT_EQ(boxes_[0].caption, Path("Hulls/AllHulls.hub") + " ");
    }
    // One data folder is enough to tell the program's folder.
    std::filesystem::create_directory(Path("Projects"));
    boxes_.clear();
    OpenHullBase();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Ошибка открытия файла\rNo such file or directory");
}

}  // namespace

namespace {

// Another program cuts a database at a record boundary while it is open
// (the records from the cut on are gone, the file's size a whole number of
// records): the next opening, before it makes the backup afresh, holds the
// backup's copies of the records the file lost, as for a file replaced or
// deleted, and a restart keeps them.
// Another program changes the open file in place, and the next opening
// (the one after a Save, say) rebuilds the backup from it: the backup's
// copies of the records the file no longer holds as it does are kept, for a
// file cut at a record boundary and for an older copy written over it at the
// same size with its records in another order.
TEST_F(Databases, AnOpeningOfAFileChangedInPlaceKeepsTheBackupsCopiesOfTheRecordsItLost)
{
    struct Case {
        const char* db;
        const char* backup;
        int recordLength;
        void (*open)();
        int* unit;
    };
    const Case cases[] = {
        {"Hulls/AllHulls.hub", "Hulls/AllHulls.bak", kHullRecordLength, OpenHullBase, &HullUnit},
        {"Motors/AllMotors.mob", "Motors/AllMotors.bak", kMotorRecordLength, OpenMotorBase, &MotorUnit},
        {"Props/AllProps.prb", "Props/AllProps.bak", kPropRecordLength, OpenPropBase, &PropUnit},
    };
    for (const bool rewritten : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.db) + (rewritten ? ", rewritten in place" : ", cut at a record boundary"));
            // Four live records: key k in the first four bytes, the rest a
            // pattern of the key.
            const auto length = static_cast<std::size_t>(c.recordLength);
            std::vector<std::uint8_t> bytes;
            for (int k = 1; k <= 4; ++k) {
                Image img(length);
                img.i32(0, k).text(12, "Record " + std::to_string(k), 20);
                // A hull is one hull as the reader takes it.
                if (c.unit == &HullUnit) img.i8(125, 1);
                bytes.insert(bytes.end(), img.b.begin(), img.b.end());
            }
            if (*c.unit >= 1) {
                platform::CloseUnit(*c.unit);
                *c.unit = 0;
            }
            WriteBytes(Path(c.db), bytes);
            c.open();
            ASSERT_TRUE(core::OkFlag);
            const auto backup = FileBytes(Path(c.backup));
            ASSERT_EQ(backup, bytes);

            if (rewritten) {
                // Records 1 and 2 swapped, written into the open file.
                std::vector<std::uint8_t> older = bytes;
                std::swap_ranges(older.begin(), older.begin() + static_cast<long>(length),
                                 older.begin() + static_cast<long>(length));
                std::FILE* f = std::fopen(Path(c.db).c_str(), "r+b");
                ASSERT_NE(f, nullptr);
                ASSERT_EQ(std::fwrite(older.data(), 1, older.size(), f), older.size());
                ASSERT_EQ(std::fclose(f), 0);
            } else {
                ASSERT_EQ(::truncate(Path(c.db).c_str(), 2 * c.recordLength), 0);
            }
            boxes_.clear();
            c.open();
            EXPECT_TRUE(core::OkFlag);
            EXPECT_EQ(FileBytes(Path(c.backup)), backup);
            // A restart: the note keeps the holds.
            ResetBackupHolds();
            platform::CloseUnit(*c.unit);
            *c.unit = 0;
            c.open();
            EXPECT_EQ(FileBytes(Path(c.backup)), backup);
            ResetBackupHolds();
            std::filesystem::remove(Path(c.backup) + ".keep");
        }
    }
}

}  // namespace

namespace {

// Another program's swap of records 1 and 2, written through the very
// descriptor the program holds (so that nothing of the file's name, inode,
// size or times tells it): a write of the program reads the record it goes
// over in the same piece as its write, and bytes there other than those the
// program knows stop it.
TEST_F(Databases, AWriteOverAnotherRecordThanTheOneMeantWritesNothing)
{
    struct Case {
        const char* what;
        // Writes record 2 with key 2, as a save of record 2 from the list does.
        std::function<void()> write;
    };
    const Case cases[] = {
        {"one record",
         [] {
             HullBuffer = HullRecord{};
             HullBuffer.Key = 2;
             HullBuffer.Name.Assign("Hull 2 saved");
             core::OkFlag = true;
             WriteHullRecord(2, HullUnit);
         }},
        {"a planned rewrite",
         [] {
             HullRecord hull;
             hull.Key = 2;
             hull.Name.Assign("Hull 2 saved");
             RecordRewrite rewrite(HullUnit);
             rewrite.Plan(2, PackHull(hull, HullSpecsData{}).data());
             rewrite.Write([](int) { return true; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto stored = Join({HullImage(1, false, "Hull 1"), HullImage(2, false, "Hull 2"),
                                  HullImage(3, false, "Hull 3")});
        CloseOpenDatabases();
        WriteBytes(Path("Hulls/AllHulls.hub"), stored);
        OpenHullBase();
        ASSERT_TRUE(core::OkFlag);
        const auto backup = FileBytes(Path("Hulls/AllHulls.bak"));

        const auto swapped = Join({HullImage(2, false, "Hull 2"), HullImage(1, false, "Hull 1")});
        ASSERT_EQ(platform::WriteDirectRecords(HullUnit, 1, 2, swapped.data(), swapped.size()), 2);
        const auto there = FileBytes(Path("Hulls/AllHulls.hub"));
        boxes_.clear();
        c.write();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].text.find(Path("Hulls/AllHulls.hub") + "\rбыл перезаписан другой программой"),
                  std::string::npos)
            << boxes_[0].text;
        EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.hub")), there);
        EXPECT_EQ(HullUnit, 0);
        // The next opening keeps the backup's copies of both moved records.
        OpenHullBase();
        const auto now = FileBytes(Path("Hulls/AllHulls.bak"));
        EXPECT_EQ(now, backup);
        ResetBackupHolds();
        std::filesystem::remove(Path("Hulls/AllHulls.bak.keep"));
    }
}

}  // namespace
