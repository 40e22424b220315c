#include "records/testdb_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"

namespace records {

TestRecord BackupTestRecord;

bool SameTestContents(const TestRecord& a, const TestRecord& b)
{
    return a.HullKey == b.HullKey && a.MotKey == b.MotKey && a.PropKey == b.PropKey && a.Zp == b.Zp &&
           a.User.View() == b.User.View() && a.Mail == b.Mail && a.PL == b.PL && a.RPM == b.RPM &&
           a.KMH == b.KMH && a.Xg == b.Xg && a.Zg == b.Zg && a.ShaftAngle == b.ShaftAngle &&
           a.HingeX == b.HingeX && a.DriveSpacing == b.DriveSpacing && a.HingeZ == b.HingeZ &&
           a.Shaft == b.Shaft && a.Ta == b.Ta && a.Rh == b.Rh && a.mmHg == b.mmHg && a.Tw == b.Tw &&
           a.Sea == b.Sea;
}

std::optional<std::string> TestContentsKey(const TestRecord& t)
{
    std::string key;
    key.reserve(128);
    auto bytes = [&key](const auto& value) {
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    bool comparable = true;
    auto real = [&](float value) {
        if (std::isnan(value)) comparable = false;
        bytes(value == 0.0f ? 0.0f : value);
    };
    bytes(t.HullKey);
    bytes(t.MotKey);
    bytes(t.PropKey);
    bytes(t.Zp);
    key.append(t.User.View());
    bytes(static_cast<char>(t.Mail));
    for (float value : {t.PL, t.RPM, t.KMH, t.Xg, t.Zg, t.ShaftAngle, t.HingeX, t.DriveSpacing, t.HingeZ})
        real(value);
    bytes(t.Shaft);
    bytes(t.Ta);
    bytes(t.Rh);
    bytes(t.mmHg);
    bytes(t.Tw);
    bytes(static_cast<char>(t.Sea));
    if (!comparable) return std::nullopt;
    return key;
}

bool CompareTestRecords(const TestRecord& a, const TestRecord& b)
{
    return a.I == b.I && SameTestContents(a, b);
}

bool TestRecordsEqual()
{
    const TestRecord& a = BackupTestRecord;
    const TestRecord& b = OtherTestRecord;
    return a.Del == b.Del && a.HullKey == b.HullKey && a.MotKey == b.MotKey && a.PropKey == b.PropKey &&
           a.Zp == b.Zp && a.User.View() == b.User.View() && a.PL == b.PL && a.RPM == b.RPM && a.KMH == b.KMH &&
           a.Xg == b.Xg && a.Zg == b.Zg && a.HingeX == b.HingeX && a.DriveSpacing == b.DriveSpacing &&
           a.HingeZ == b.HingeZ && a.Ta == b.Ta && a.Rh == b.Rh && a.mmHg == b.mmHg && a.Sea == b.Sea;
}

namespace {

// Graphics text after the current text of the main window.
void DrawAfter(const std::string& text)
{
    platform::OutText(text);
}

// A unit the check opened, closed however the check ends (an allocation
// refused on the way included), unless the check closed it itself.
struct UnitClosedAtEnd {
    explicit UnitClosedAtEnd(int opened) : unit(opened) {}
    UnitClosedAtEnd(const UnitClosedAtEnd&) = delete;
    UnitClosedAtEnd& operator=(const UnitClosedAtEnd&) = delete;
    ~UnitClosedAtEnd()
    {
        if (unit > 0) platform::CloseUnit(unit);
    }
    int unit = 0;
};

// Record j of test.dat at db[j - 1], for the count records of the file, as
// the opening read them: its live tests (TestSample, at the numbers of
// TestList) and the other records it kept, taken into `kept`, which db
// points into.  False, db empty, unless the opening read the whole file,
// kept the others, and the lists still cover every record once.
bool OpeningRecords(int count, std::vector<NumberedTest>& kept, std::vector<const TestRecord*>& db)
{
    db.clear();
    std::optional<std::vector<NumberedTest>> others = TakeOpeningOtherRecords();
    if (!others) return false;
    kept = std::move(*others);
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    if (TestSample.size() != TestList.RecordNumbers.size() || TestSample.size() + kept.size() != n) return false;
    db.assign(n, nullptr);
    auto place = [&db, count](int number, const TestRecord& record) {
        if (number < 1 || number > count || db[static_cast<std::size_t>(number - 1)] != nullptr) return false;
        db[static_cast<std::size_t>(number - 1)] = &record;
        return true;
    };
    bool whole = true;
    for (std::size_t k = 0; k < TestSample.size() && whole; ++k)
        whole = place(TestList.RecordNumbers[k], TestSample[k]);
    for (std::size_t k = 0; k < kept.size() && whole; ++k) whole = place(kept[k].number, kept[k].test);
    if (!whole) db.clear();
    return whole;
}

}  // namespace

void CheckTestDatabase()
{
    TestCheckLog log;
    CheckTestDatabase(log);
    WriteTestCheckLog(log);
}

void WriteTestCheckLog(TestCheckLog& log)
{
    if (!log.made) return;
    // Pending until the write has ended: one cut short by a refused
    // allocation is made again.
    const bool written = platform::WriteFileAtomically(kLogTestFile, log.text);
    log.made = false;
    if (!written) {
        platform::ShowMessageBox(std::string(core::Tr("Ошибка записи файла", "File write error")) + " " +
                                     core::ReasonLine(platform::LastWriteError()),
                                 platform::FullPath(kLogTestFile) + " ", platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
        return;
    }
    if (log.modified)
        platform::ShowMessageBox(std::string(core::Tr("Результаты смотрите в журнале базы данных.",
                                                      "See results in a databse log.")) +
                                     " ",
                                 kLogTestFile, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

void CheckTestDatabase(TestCheckLog& result)
{
    result = TestCheckLog{};
    const std::string backupPath = core::FolderPaths.Test + BackupNameOf(TestDbName);
    const std::string dbPath = core::FolderPaths.Test + platform::TrimRight(TestDbName);

    // Without a backup (a first update in a fresh Test folder) there is
    // nothing to compare with.
    const std::int64_t backupSize = platform::FileSize(backupPath);
    if (backupSize < 0) {
        core::AddStatusLine(0, core::BiText{" Нет резервной копии базы замеров: проверка пропущена",
                                            " No backup of the tests database: the check is skipped"});
        return;
    }
    const int backupUnit = platform::FirstFreeUnit();
    if (!platform::OpenDirectFile(backupUnit, backupPath, kTestRecordLength, platform::FileAccess::Read)) {
        core::AddStatusLine(0, core::BiText{" Резервная копия базы замеров не открывается: проверка пропущена",
                                            " The backup of the tests database cannot be opened: the check is skipped"});
        return;
    }
    UnitClosedAtEnd backupOpen{backupUnit};
    const int backupCount = static_cast<int>(backupSize / kTestRecordLength);
    const std::int64_t dbSize = platform::FileSize(dbPath);
    const int dbCount = dbSize < 0 ? 0 : static_cast<int>(dbSize / kTestRecordLength);

    // Logtest.txt is written whole after the check (WriteTestCheckLog), in
    // place of the last check's (through a temporary file, as every file
    // written whole): a log that cannot be written leaves the old one, and
    // another user's earlier copy, which this user may not open for
    // writing, is replaced.
    std::string logText;
    auto log = [&logText](const std::string& utf8) {
        logText += platform::Utf8ToCp1251(utf8);
        logText += "\r\n";
    };
    const std::string backupLine =
        std::string(core::Tr("Число записей в bak файле: ", "Number of records in bak file: ")) +
        platform::FormatI(backupCount, 6);
    const std::string dbLine =
        std::string(core::Tr("Число записей в базе данных: ", "Number of records in database: ")) +
        platform::FormatI(dbCount, 6);
    log(" " + backupLine);
    log(" " + dbLine);

    core::ShowStatus(std::string_view(""));
    core::AddStatusLine(0, " " + backupLine);
    core::AddStatusLine(0, " " + dbLine);
    core::AddStatusLine(0, " " + std::string(core::Tr("Проверка, подождите: 0", "Checking, please wait: 0")));

    const std::string removed(core::Tr(" -удалён", " -removed"));
    const std::string modified(core::Tr(" -изменён", " -modified"));
    const std::string notFound(core::Tr(" -не найден", " -not found"));

    int modifications = 0;
    {
        core::LogPause quiet;
        const bool okBefore = core::OkFlag;
        // The database records, each once: those the opening read (its live
        // tests and the other records it kept), else read here.  Each backup
        // record is then looked up among them from its own record number on
        // (else at the nearest number below it), through the (key, record
        // number) pairs in ascending order.
        std::vector<TestRecord> readHere;
        std::vector<NumberedTest> others;
        std::vector<const TestRecord*> db;
        if (!OpeningRecords(dbCount, others, db)) {
            readHere.reserve(static_cast<std::size_t>(dbCount));
            std::vector<int> numbers;
            TestRecordReader dbReader(TestUnit, dbCount);
            for (int j = 1; j <= dbCount; ++j) {
                if (!dbReader.ReadOk(j)) continue;
                readHere.push_back(TestBuffer);
                numbers.push_back(j);
            }
            db.assign(static_cast<std::size_t>(dbCount), nullptr);
            for (std::size_t k = 0; k < numbers.size(); ++k)
                db[static_cast<std::size_t>(numbers[k] - 1)] = &readHere[k];
        }
        std::vector<std::pair<std::int32_t, int>> keyNumbers;
        keyNumbers.reserve(db.size());
        int lastRead = 0;
        for (int j = 1; j <= dbCount; ++j) {
            const TestRecord* record = db[static_cast<std::size_t>(j - 1)];
            if (record == nullptr) continue;
            keyNumbers.emplace_back(record->I, j);
            lastRead = j;
        }
        std::sort(keyNumbers.begin(), keyNumbers.end());

        const int step = backupCount / 30;
        int counter = 0;
        TestRecordReader backupReader(backupUnit, backupCount);
        for (int i = 1; i <= backupCount; ++i) {
            if (backupReader.ReadOk(i)) {
                BackupTestRecord = TestBuffer;
                const std::int32_t key = BackupTestRecord.I;
                // The pairs of the key: [first, last).
                const auto first = std::lower_bound(keyNumbers.begin(), keyNumbers.end(), std::make_pair(key, 0));
                const auto last = std::lower_bound(first, keyNumbers.end(), std::make_pair(key, dbCount + 1));
                const auto j = std::lower_bound(first, last, std::make_pair(key, i));
                bool found = false;
                if (j != last) {
                    OtherTestRecord = *db[static_cast<std::size_t>(j->second - 1)];
                    found = true;
                }
                // A search that fails has read every record after i.
                if (!found && lastRead >= i) OtherTestRecord = *db[static_cast<std::size_t>(lastRead - 1)];
                // A record the database holds only before i has moved down
                // since the backup was written (an update closed up the
                // records, and the backup could not follow it): it is
                // compared at its new place, the nearest one below i, and is
                // not missing.
                if (!found && first != last) {
                    OtherTestRecord = *db[static_cast<std::size_t>((last - 1)->second - 1)];
                    found = true;
                }
                if (found && !TestRecordsEqual()) {
                    if (OtherTestRecord.Del)
                        log(" " + platform::FormatI(OtherTestRecord.I, 6) + removed);
                    else
                        log(" " + platform::FormatI(BackupTestRecord.I, 6) + modified);
                    ++modifications;
                } else if (!found) {
                    log(" " + platform::FormatI(BackupTestRecord.I, 6) + notFound);
                }
            }
            ++counter;
            if (counter == step) {
                DrawAfter(" .");
                counter = 0;
            }
        }
        core::OkFlag = okBefore;
    }
    DrawAfter(" 100%");
    core::AddStatusLine(0, std::string_view(""));

    backupOpen.unit = 0;
    platform::CloseUnit(backupUnit);
    if (modifications > 0) {
        const std::string line =
            " " +
            std::string(core::Tr("Число изменений данных в исходной базе: ", "Number of bak data modifications: ")) +
            platform::FormatI(modifications, 6);
        log(line);
        core::AddStatusLine(0, line);
    }
    result.text = std::move(logText);
    result.modified = modifications > 0;
    result.made = true;
}

namespace {

// The record count of a whole-record tests file, or -1 after the error box
// naming it (missing, or a size that is not whole records).
int WholeTestRecords(const std::string& path)
{
    const std::int64_t size = platform::FileSize(path);
    if (size < 0 || size % kTestRecordLength != 0) {
        FileNameBuffer = path;
        WrongFileFormat();
        return -1;
    }
    return static_cast<int>(size / kTestRecordLength);
}

// The two faults that make the database unusable until it is restored.
void FatalTestBaseError(const std::string& ru, const std::string& en)
{
    const std::string text(core::Tr(
        ru + " Замените текущий файл базы резервным \".bak\" до запуска программы.",
        en + " Please replace the current base file with the backup file \".bak\" before launching the application."));
    platform::ShowMessageBox(text, std::string(core::Tr("Критическая ошибка базы данных замеров", "Fatal test base error")),
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

}  // namespace

bool CheckTestBaseAgainstBackup()
{
    const std::string backupPath = core::FolderPaths.Test + BackupNameOf(TestDbName);
    const std::string dbPath = core::FolderPaths.Test + platform::TrimRight(TestDbName);
    // The backup is the copy the advice points to: it must be usable.
    if (WholeTestRecords(backupPath) < 0) return false;
    const int count = WholeTestRecords(dbPath);
    if (count < 0) return false;

    const int unit = platform::FirstFreeUnit();
    if (!platform::OpenDirectFile(unit, dbPath, kTestRecordLength, platform::FileAccess::Read)) {
        FileNameBuffer = dbPath;
        WrongFileFormat();
        return false;
    }
    bool clean = true;
    {
        core::LogPause quiet;
        std::set<std::int32_t> liveKeys;
        TestRecordReader reader(unit, count);
        for (int n = 1; n <= count && clean; ++n) {
            // A record that cannot be read has no key to name: its number
            // stands in for it.
            const bool read = reader.ReadOk(n);
            if (!read || TestBuffer.I <= 0) {
                const std::string key = std::to_string(read ? TestBuffer.I : n);
                FatalTestBaseError("База повреждена в записи " + key, "Corrupted record " + key);
                clean = false;
            } else if (IsLiveTest(TestBuffer) && !liveKeys.insert(TestBuffer.I).second) {
                const std::string key = std::to_string(TestBuffer.I);
                FatalTestBaseError("Запись " + key + " использована многократно.", "Record " + key + " used multiply.");
                clean = false;
            }
        }
    }
    platform::CloseUnit(unit);
    core::OkFlag = clean;
    return clean;
}

}  // namespace records
