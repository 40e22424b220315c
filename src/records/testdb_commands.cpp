#include "records/testdb_commands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/backup_holds.h"
#include "records/database_reopen.h"
#include "records/known_records.h"
#include "records/record_io.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_check.h"
#include "records/testdb_links.h"

namespace records {

bool SingleTestMode = false;
std::function<int(const std::string&, const std::string&)> RenameTestFile =
    [](const std::string& from, const std::string& to) { return platform::ReplaceFile(from, to); };
int RenameRetryWaits = kRenameRetryWaits;
int RenameRetryPauseMs = kRenameRetryPauseMs;

namespace {

// The file layer's reasons of its own begin here (the system's are below).
constexpr int kProgramsOwnReasons = platform::kNotARegularFile;

}  // namespace

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// Graphics text after the current text of the main window.
void DrawAfter(const std::string& text)
{
    platform::OutText(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tests > Open Database.

namespace {

void OpenTestDatabaseOrThrow();

}  // namespace

void OpenTestDatabase(bool /*checked*/)
{
    try {
        OpenTestDatabaseOrThrow();
    } catch (const std::bad_alloc&) {
        // An allocation refused anywhere in the command (the listing, the
        // checks of the keys and records, the editor's lists): what it took
        // is given back, the database closed with the opening's box, and
        // the menus told so.  The command writes only the backup copy,
        // through a temporary file renamed over it, so nothing is lost.
        OfferOpeningLists(false);
        CloseTestBaseForWantOfMemory();
        TestDbName = "N/A";
        core::UpdateMenus();
    }
}

namespace {

void OpenTestDatabaseOrThrow()
{
    // The opening takes the unit itself; no number is reserved before it.
    core::OkFlag = true;
    TestDbName = kTestDbFile;
    TestDbPath = core::FolderPaths.Test + kTestDbFile;
    TestBackupPending = true;

    OpeningFailurePath.clear();
    OpeningFailureReason = 0;
    OpenTestBase();
    if (!core::OkFlag) {
        // A file that opened but failed on the way (its backup not written
        // on a full disk, a record that cannot be read): the box of that
        // failure names the file, not the command, so a last one names it
        // again and says that the tests are not connected.  One that did
        // not open at all says so in its own box.
        const bool opened = TestFileOpen();
        CloseTestFile();
        if (opened && !OpeningFailurePath.empty())
            platform::ShowMessageBox(
                std::string(core::Tr("База замеров не подключена: команда Замеры > Подключить базу не выполнена "
                                     "из-за файла\r",
                                     "The tests database stays closed: Tests > Open Database did not complete "
                                     "because of the file\r")) +
                    OpeningFailurePath +
                    std::string(core::Tr("\r(причина названа в предыдущем сообщении).",
                                         "\r(the message before gives the reason).")),
                std::string(core::Tr(core::kErrorCaption)), MsgButtons::Ok, MsgIcon::Stop);
        TestDbName = "N/A";
        TestSample.clear();
        TestSampleCount = 0;
        core::UpdateMenus();
        return;
    }
    // A save's relinking of the tests that was cut short is finished first,
    // so that the checks and the editor see the tests with their names.
    FinishOwedRelinks();
    CheckTestIndices();
    core::ShowStatus(core::BiText{" База замеров подключена", " Test database opened"});
    core::UpdateMenus();
    // The editor lists what the opening has just read.
    OfferOpeningLists(true);
    if (Slots.EditTestBase) Slots.EditTestBase(true);
    OfferOpeningLists(false);
    // The database stays connected whatever the editor's last answer was.
    core::OkFlag = true;
}

// For each position i (1-based) of a list of n entries, the first later
// position whose entry has the same key, or 0; an entry without a key
// (keyOf gives nullopt) matches none.  One pass from the end with a hash of
// the keys seen, in place of a search of every later entry.
template <class Key, class KeyOf>
std::vector<int> NextSamePositions(int n, KeyOf keyOf)
{
    std::vector<int> next(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
    std::unordered_map<Key, int> latest;
    latest.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = n; i >= 1; --i) {
        const std::optional<Key> key = keyOf(i);
        if (!key) continue;
        auto [at, inserted] = latest.try_emplace(*key, i);
        if (!inserted) {
            next[static_cast<std::size_t>(i)] = at->second;
            at->second = i;
        }
    }
    return next;
}

}  // namespace

bool CheckTestIndices()
{
    const int n = std::min(TestList.Count(), static_cast<int>(TestSample.size()));

    // Repeated keys: the caption names the positions in the list.
    const std::vector<int> nextSameKey = NextSamePositions<std::int32_t>(
        n, [](int i) { return std::optional<std::int32_t>(TestList.Keys[static_cast<std::size_t>(i - 1)]); });
    for (int i = 1; i <= n - 1; ++i) {
        const int j = nextSameKey[static_cast<std::size_t>(i)];
        if (j == 0) continue;
        const MsgAnswer answer = platform::ShowMessageBox(
            std::string(core::Tr("Найдены одинаковые индексы.\rПродожить поиск?",
                                 "Same indices detected.\rContinue search?")),
            "Rec. " + std::to_string(i) + " vs " + std::to_string(j) + " ", MsgButtons::YesNo, MsgIcon::Question);
        if (answer == MsgAnswer::No) return true;
    }

    // Duplicated records: the caption names the keys.
    const std::string title(core::Tr("Проверка данных...", "Checking data..."));
    core::ShowProgress(title, 0, 0, 0);
    const std::vector<int> nextSameContents = NextSamePositions<std::string>(
        n, [](int i) { return TestContentsKey(TestSample[static_cast<std::size_t>(i - 1)]); });
    const int step = (n - 1) / 30;
    int counter = 0;
    int progress = 0;
    bool duplicate = false;
    for (int i = 1; i <= n - 1; ++i) {
        const int j = nextSameContents[static_cast<std::size_t>(i)];
        if (j != 0) {
            const TestRecord& a = TestSample[static_cast<std::size_t>(i - 1)];
            const TestRecord& b = TestSample[static_cast<std::size_t>(j - 1)];
            duplicate = true;
            const MsgAnswer answer = platform::ShowMessageBox(
                std::string(core::Tr("Найдены дублирущие записи.\rПродожить поиск?",
                                     "Duplicating records detected.\rContinue search?")),
                "Rec. " + std::to_string(a.I) + " vs " + std::to_string(b.I) + " ", MsgButtons::YesNo,
                MsgIcon::Question);
            if (answer == MsgAnswer::No) break;
        }
        ++counter;
        if (counter == step) {
            ++progress;
            // With 31 to 59 tests the steps outnumber the 30 of the bar.
            core::ShowProgress(title, 30, std::min(progress, 30), 1);
            counter = 0;
        }
    }
    core::ShowProgress(title, 30, 30, 1);
    return duplicate;
}

// ---------------------------------------------------------------------------
// Tests > Update Database.

namespace {

std::string NotFoundNote(const TestRecord& test, const core::BiText& what, std::int32_t key)
{
    const std::string k = std::to_string(key);
    const std::string i = std::to_string(test.I);
    return core::Language == 2
               ? " Test " + i + ": " + std::string(what.en) + " " + k + " not found, the test keeps its own copies"
               : " Замер " + i + ": " + std::string(what.ru) + " " + k + " не найден, данные замера сохранены";
}

// Refreshes a test from its prop, hull and motor records.  A key that is in
// no list leaves the test's own copies and adds a note.  False when a record
// of the databases could not be read (its reader has shown the message).
bool RebuildTest(TestRecord& test, std::vector<std::string>& notes, RecordReads& reads)
{
    // Prop: the first live record with the test's key, in list order.
    bool propFound = false;
    const std::vector<int>& propEntries = reads.PropEntries(test.PropKey);
    for (std::size_t k = 0; k < propEntries.size() && !propFound; ++k) {
        core::OkFlag = true;
        if (!reads.Prop(PropList.RecordNumbers[static_cast<std::size_t>(propEntries[k] - 1)])) return false;
        if (PropBuffer.Deleted || PropBuffer.Key != test.PropKey) continue;
        CopyPropIntoTest(PropBuffer, test);
        propFound = true;
    }
    if (!propFound) notes.push_back(NotFoundNote(test, {"винт", "prop"}, test.PropKey));

    const int hullEntry = reads.HullEntry(test.HullKey);
    if (hullEntry > 0) {
        core::OkFlag = true;
        if (!reads.Hull(HullList.RecordNumbers[static_cast<std::size_t>(hullEntry - 1)])) return false;
        test.Hull = HullBuffer.Name;
        test.RigidBottom = HullBuffer.RigidBottom;
        if (test.Zg == 0) test.Zg = static_cast<float>(0.2 * static_cast<double>(HullBuffer.Lcg));
    } else {
        notes.push_back(NotFoundNote(test, {"корпус", "hull"}, test.HullKey));
    }

    const int motorEntry = reads.MotorEntry(test.MotKey);
    if (motorEntry > 0) {
        core::OkFlag = true;
        if (!reads.Motor(MotorList.RecordNumbers[static_cast<std::size_t>(motorEntry - 1)])) return false;
        test.Mot = MotorBuffer.Name;
        test.Slip = static_cast<float>(TestPropSlip(test.H, test.KMH, test.RPM, MotorBuffer.GearRatio));
    } else {
        notes.push_back(NotFoundNote(test, {"мотор", "motor"}, test.MotKey));
    }

    // Drive position of a stern drive that the test does not give: the
    // hinge above the prop centre by the leg's drop less 0.7 diameters, on
    // the transom line.
    if (hullEntry > 0 && motorEntry > 0 && MotorBuffer.Transmission == 3 && test.HingeZ == 0 && test.Shaft >= 1 &&
        test.Shaft <= 3) {
        const double diameter = test.D;
        const double hingeZ = MotorBuffer.Leg.LegPropZ[static_cast<std::size_t>(test.Shaft - 1)] - 0.7 * diameter;
        const double transom = static_cast<double>(HullBuffer.TransomAngle) * std::numbers::pi / 180.0;
        test.HingeZ = static_cast<float>(hingeZ);
        test.HingeX = static_cast<float>(-std::tan(transom) * hingeZ);
        test.DriveSpacing = static_cast<float>(test.Zp > 1 ? 2.0 * diameter : 0.0);
    }
    return true;
}

void RenameFailureLines(int code)
{
    core::AddStatusLine(0, core::BiText{"Ошибка переименования файла базы: ", "Error in renaming database file: "});
    switch (code) {
    case platform::kRenameNoSuchFile:
        core::AddStatusLine(0, core::BiText{" старый файл не существует.", " old file does not exist."});
        break;
    case platform::kRenameAccessDenied:
        core::AddStatusLine(0, core::BiText{" доступ к файлу закрыт настройками.", " access is closed with settings."});
        break;
    case platform::kRenameExists:
        core::AddStatusLine(0, core::BiText{" файл существует.", " file exists."});
        break;
    case platform::kRenameOtherDevice:
        core::AddStatusLine(0, core::BiText{" попытка переместить файл на другое устройство.",
                                            " attempt to move file to another device."});
        break;
    default: break;
    }
}

// UpdateTestDatabaseForTests: 0, no limit.
std::size_t updateRoomLimit = 0;

// A file the update writes whole (the rebuild file Test/temp.dat, the
// backup's copy beside test.bak): closed and removed unless it was handed
// on, whatever ends the update.
struct RebuildFile {
    RebuildFile() = default;
    RebuildFile(const RebuildFile&) = delete;
    RebuildFile& operator=(const RebuildFile&) = delete;
    ~RebuildFile()
    {
        if (unit > 0) platform::CloseAndRemove(unit);
        else if (!path.empty()) platform::DeleteFile(path);
    }
    int unit = 0;         // open while it is written
    std::string path;     // its name; emptied when the file is handed on
};

// True when every test's prop is in the prop list: an opening of the
// rebuilt file would then find none missing and ask nothing.
bool EveryPropListed(const std::vector<TestRecord>& tests)
{
    for (const TestRecord& test : tests)
        if (test.PropKey == 0 || PropList.Find(test.PropKey) == 0) return false;
    return true;
}

// Connects test.dat, which the update has just written from TestSample,
// without reading it back: its lists, what the program knows of each record
// and the test and prop buffers are made from the tests written, as a
// reading of the whole file would give them (each test as unpacked from its
// bytes, its series taken from its prop).  A read would find the kernel's
// copy of the bytes just written and synced, not the disk's, so it would
// guard against nothing.  Every test's prop is listed (EveryPropListed).
void ConnectRebuiltFile(RecordReads& reads)
{
    TestRecordCount = TestSampleCount;
    FileNameBuffer = TestDbPath;
    if (!ConnectTestFile()) {
        WrongFileFormat(platform::LastOpenError());
        return;
    }
    TestKnown.Start(platform::UnitPath(TestUnit), kTestRecordLength, TestRecordCount);
    TestList = TestKeyList{};
    TestList.Keys.reserve(TestSample.size());
    TestList.RecordNumbers.reserve(TestSample.size());
    for (int n = 1; n <= TestSampleCount; ++n) {
        TestRecord& test = TestSample[static_cast<std::size_t>(n - 1)];
        const TestBytes bytes = PackTest(test);
        TestKnown.Take(n, bytes.data());
        UnpackTest(bytes, test);
        test.CalcShaftAngle = 0;
        const int entry = reads.PropEntry(test.PropKey);
        const bool okBefore = core::OkFlag;
        if (entry > 0 && reads.Prop(PropList.RecordNumbers[static_cast<std::size_t>(entry - 1)]))
            test.Series = PropBuffer.Series;
        core::OkFlag = okBefore;
        TestList.Keys.push_back(test.I);
        TestList.RecordNumbers.push_back(n);
    }
    if (TestSampleCount > 0) TestBuffer = TestSample.back();
    // The records a cut write may have torn are looked for as at any
    // opening; the file holds no zeroed key (every test written is live).
    ZeroedRecords none;
    none.likelyTailsOnly = true;
    none.EndOfFile(TestRecordCount);
    FindCutWrites(TestUnit, none);
    core::OkFlag = true;
}

// replaced: set once the rebuilt file is test.dat.  checkLog: the check's
// Logtest.txt, written once the update has taken place.
void UpdateTestDatabaseOrThrow(bool& replaced, TestCheckLog& checkLog);

}  // namespace

void LimitUpdateRoomForTests(std::size_t bytes)
{
    updateRoomLimit = bytes;
}

void UpdateTestDatabase(bool /*checked*/)
{
    bool replaced = false;
    TestCheckLog checkLog;
    try {
        UpdateTestDatabaseOrThrow(replaced, checkLog);
    } catch (const std::bad_alloc&) {
        if (replaced) {
            // The rebuilt file is test.dat already (and test.bak its copy,
            // unless a box said why not): only what follows ran short, and
            // it ends as an opening that did.  The check's log, when it was
            // still to be written, goes with the update (with the memory
            // given back).
            try {
                WriteTestCheckLog(checkLog);
            } catch (const std::bad_alloc&) {
                // The last check's log stays: it tells of nothing not done.
            }
            CloseTestBaseForWantOfMemory();
            return;
        }
        // Too many tests for the memory left: what the update took is given
        // back before the box, and the database is closed.  Nothing was
        // written over test.dat or its backup (the rebuild goes to temp.dat
        // and the backup's copy to its temporary file, both removed), so
        // nothing is lost.
        TestList = TestKeyList{};
        std::vector<TestRecord>().swap(TestSample);
        TestSampleCount = 0;
        CloseTestFile();
        platform::ShowMessageBox(
            std::string(core::Tr("Недостаточно памяти, чтобы обновить базу замеров. База не изменена.",
                                 "There is not enough memory to update the test database. The database is unchanged.")),
            platform::TrimRight(TestDbPath) + " ", MsgButtons::Ok, MsgIcon::Stop);
        core::AddStatusLine(0, core::BiText{" Обновление прервано: база не изменена",
                                            " Update stopped: the database is unchanged"});
        core::OkFlag = false;
    }
}

namespace {

void UpdateTestDatabaseOrThrow(bool& replaced, TestCheckLog& checkLog)
{
    // Each test is rebuilt from its hull, motor and prop: with a database
    // closed (a file changed underneath) every test would keep its own copy
    // under a note that its record was not found.
    if (!DatabasesReady(kAllDatabases)) {
        core::OkFlag = false;
        return;
    }
    // The check compares every record with the backup: the opening keeps
    // the records that are not live tests beside its lists, so that neither
    // reads test.dat again.
    KeepOtherRecordsAtNextOpening();
    OpenTestBase();
    if (!core::OkFlag) return;
    // The opening's lists of live tests, when it read the whole file and
    // nothing rewrote it, are the update's: the file is not read again.
    const bool openingRead = LastOpeningReadWholeFile();
    // A backup put back over test.dat ends the holds on its copies before
    // the rebuild refreshes the records it would be compared with.
    BackupRecordsToKeep(platform::TrimRight(core::FolderPaths.Test) + BackupNameOf(TestDbName), TestUnit,
                        kTestRecordLength);
    // The check's Logtest.txt is written once the update has taken place:
    // an update that is not made leaves the last one.
    CheckTestDatabase(checkLog);

    core::AddStatusLine(0, core::BiText{" База обновляется: 0.", " Updating database: 0."});
    // The log gets the steps as pieces of one line, written when the command
    // ends.
    std::string logLine = " Updating database: 0.";
    auto logPiece = [&logLine](const std::string& piece) { logLine += " " + piece; };
    std::vector<std::string> notes;
    auto flushLog = [&] {
        core::WriteLog(logLine);
        for (const std::string& note : notes) core::WriteLog(note);
    };
    auto unchanged = [&] {
        core::AddStatusLine(0, core::BiText{" Обновление прервано: база не изменена",
                                            " Update stopped: the database is unchanged"});
        core::OkFlag = false;
        flushLog();
    };

    if (TestRecordCount == 0) {
        // Nothing to rebuild: the update is made as it stands.
        CloseTestFile();
        WriteTestCheckLog(checkLog);
        flushLog();
        return;
    }

    // Every live test, read before anything is written: a record that cannot
    // be read stops the update before it could drop that test.
    std::vector<TestRecord> sample;
    bool readOk = true;
    if (openingRead) {
        sample = std::move(TestSample);
    } else {
        sample.reserve(static_cast<std::size_t>(TestRecordCount));
        core::LogPause quiet;
        TestRecordReader reader(TestUnit, TestRecordCount);
        for (int n = 1; n <= TestRecordCount && readOk; ++n) {
            readOk = reader.ReadOk(n);
            if (readOk && IsLiveTest(TestBuffer)) sample.push_back(TestBuffer);
        }
    }
    CloseTestFile();
    if (!readOk) {
        unchanged();
        return;
    }
    TestSample = std::move(sample);
    TestSampleCount = static_cast<int>(TestSample.size());
    logPiece("1");
    DrawAfter(" .");

    // The databases do not change during the rebuild: each of their records
    // is read once.
    RecordReads reads;
    for (int k = 1; k <= TestSampleCount; ++k) {
        if (!RebuildTest(TestSample[static_cast<std::size_t>(k - 1)], notes, reads)) {
            unchanged();
            return;
        }
        if (k % 100 == 0) {
            DrawAfter(" .");
            logPiece(".");
        }
    }
    logPiece("2");
    DrawAfter(" .");

    // The backup follows the compacted file: the check of the next update
    // looks each backup record up from its own record number on, and the
    // records of the old backup have moved down.  It is written beside the
    // rebuilt file from the same pieces and put in place right after it, so
    // that neither file is read again.  A backup that holds the last saved
    // copy of a damaged record is kept, and a test whose prop is missing
    // makes the opening ask about it: the rebuilt file is then opened as
    // before, by reading it.
    const std::string backup = core::FolderPaths.Test + BackupNameOf(TestDbName);
    RebuildFile backupCopy;
    if (EveryPropListed(TestSample) && HeldRecordNumbers(backup).empty()) {
        const int unit = platform::FirstFreeUnit();
        if (platform::OpenDirectFile(unit, backup + ".tmp", kTestRecordLength, platform::FileAccess::CreateNew)) {
            backupCopy.unit = unit;
            backupCopy.path = platform::UnitPath(unit);
        }
    }
    const bool copying = backupCopy.unit > 0;

    // The rebuilt tests go to a new Test/temp.dat (or a file of its own
    // beside it, where another user's file has that name), numbered from 1,
    // on a unit of their own: TestUnit stays 0 until the new test.dat is
    // connected.
    FileNameBuffer = core::FolderPaths.Test + kTestRebuildFile;
    const int rebuildUnit = platform::FirstFreeUnit();
    RebuildFile rebuild;
    if (!platform::OpenDirectFile(rebuildUnit, FileNameBuffer, kTestRecordLength, platform::FileAccess::CreateNew)) {
        platform::ShowMessageBox(std::string(core::Tr("Ошибка открытия файла", "Open file error")) + " " +
                                     core::ReasonLine(platform::LastOpenError()),
                                 platform::TrimRight(FileNameBuffer) + " ", MsgButtons::Ok, MsgIcon::Stop);
        core::OkFlag = false;
        flushLog();
        return;
    }
    rebuild.unit = rebuildUnit;
    rebuild.path = platform::UnitPath(rebuildUnit);
    FileNameBuffer = rebuild.path;
    const int piece = static_cast<int>(std::max<std::size_t>(kPieceBytes / kTestRecordLength, 1));
    const auto pieceBytes =
        static_cast<std::size_t>(std::min(piece, std::max(TestSampleCount, 1))) * kTestRecordLength;
    if (updateRoomLimit != 0 && pieceBytes > updateRoomLimit) throw std::bad_alloc();
    // Packed as the record writer packs each test, a piece at a time, and
    // written many records a call: the tests are not held twice.
    std::vector<std::uint8_t> rebuilt(pieceBytes);
    if (TestSampleCount > 0) TestBuffer = TestSample.back();
    core::OkFlag = true;
    bool written = true;
    // The backup's copy stops at its first write that fails; the update goes
    // on without it, and its box names the backup.
    bool copied = copying;
    int copyReason = 0;
    for (int first = 1; first <= TestSampleCount && written; first += piece) {
        const int run = std::min(piece, TestSampleCount - first + 1);
        for (int k = 0; k < run; ++k) {
            const TestBytes bytes = PackTest(TestSample[static_cast<std::size_t>(first - 1 + k)]);
            std::copy(bytes.begin(), bytes.end(), rebuilt.begin() + static_cast<std::ptrdiff_t>(k) * kTestRecordLength);
        }
        written = WriteRecordRun(rebuildUnit, kTestRecordLength, first, rebuilt.data(), run) == run;
        if (written && copied && WriteRecordRun(backupCopy.unit, kTestRecordLength, first, rebuilt.data(), run) != run) {
            copied = false;
            copyReason = platform::LastWriteError();
        }
    }
    int reason = written ? 0 : platform::LastWriteError();
    // The new file takes the permissions and group of the old when it takes
    // its place (ReplaceFile), so that the other users of a shared folder
    // can still open it; until then nobody else may open it.
    rebuild.unit = 0;
    if (!platform::CloseUnit(rebuildUnit) && written) {
        written = false;
        reason = platform::LastWriteError();
    }
    if (!written) {
        platform::DeleteFile(FileNameBuffer);
        rebuild.path.clear();
        platform::ShowMessageBox(std::string(core::Tr("Ошибка записи файла", "File write error")) + " " +
                                     core::ReasonLine(reason),
                                 platform::TrimRight(FileNameBuffer) + " ", MsgButtons::Ok, MsgIcon::Stop);
        unchanged();
        return;
    }
    // The close puts the copy on the disk; only a copy known to be there
    // replaces the old backup.
    if (copying) {
        const int unit = backupCopy.unit;
        backupCopy.unit = 0;
        if (!platform::CloseUnit(unit) && copied) {
            copied = false;
            copyReason = platform::LastWriteError();
        }
    }
    DrawAfter(" .");
    logPiece("3");

    // The complete rebuilt file replaces test.dat in one step, so that the
    // database is never missing; a rename that keeps failing leaves test.dat
    // as it was and the rebuilt tests in temp.dat.
    // A refusal for a reason of the program's own (another user's link or
    // file under the name, or under the name its new bytes are put under
    // first) stays what it is: it is told at once, not waited out.
    int code = RenameTestFile(FileNameBuffer, TestDbPath);
    int renameReason = code == platform::kRenameOk ? 0 : platform::LastWriteError();
    for (int waits = 0; code != platform::kRenameOk && renameReason < kProgramsOwnReasons && waits < RenameRetryWaits;
         ++waits) {
        platform::SleepMs(RenameRetryPauseMs);
        code = RenameTestFile(FileNameBuffer, TestDbPath);
        renameReason = code == platform::kRenameOk ? 0 : platform::LastWriteError();
    }
    // A rename that failed leaves the rebuilt tests in temp.dat.
    rebuild.path.clear();
    if (code != platform::kRenameOk) {
        DrawAfter(" .");
        RenameFailureLines(code);
        if (renameReason >= kProgramsOwnReasons)
            core::AddStatusLine(0, platform::RefusalText(renameReason, core::Language == 2 ? 2 : 1));
        core::OkFlag = false;
        flushLog();
        return;
    }
    // The backup's copy goes in place at once: nothing between the two
    // renames asks for memory, so test.dat is never the new file beside
    // the old backup because an allocation was refused.
    replaced = true;
    const bool backupReplaced = copied && platform::ReplaceFile(backupCopy.path, backup) == platform::kRenameOk;
    if (copied && !backupReplaced) copyReason = platform::LastWriteError();
    if (backupReplaced) backupCopy.path.clear();
    WriteTestCheckLog(checkLog);
    DrawAfter(" .");
    DrawAfter("100%");
    // The file is the update's own: its opening below knows it by what it
    // reads, not against what the program knew of the file before; the
    // tests have moved, and the copies of what was written at their old
    // places are no longer theirs.
    TestKnown.Clear();
    ForgetWrittenCopies(backup);
    core::UpgradeNeeded = false;
    core::ShowStatus(core::BiText{" База обновлена", " Database is updated"});
    if (copying) {
        if (backupReplaced) {
            TestBackupPending = false;
            BackupMadeAnew(backup);
        } else
            platform::ShowMessageBox(std::string(core::Tr("Ошибка записи файла", "File write error")) + " " +
                                         core::ReasonLine(copyReason),
                                     platform::TrimRight(backup) + " ", MsgButtons::Ok, MsgIcon::Stop);
        ConnectRebuiltFile(reads);
    } else {
        // The opening copies the file in the pass that reads it, through a
        // temporary file.
        const bool copiedAtOpening = OpenTestBaseCopyingBackup();
        if (!copiedAtOpening && core::OkFlag && TestFileOpen() && !TestBackupHeld()) {
            if (platform::CopyFile(TestDbPath, backup))
                BackupMadeAnew(backup);
            else
                platform::ShowMessageBox(std::string(core::Tr("Ошибка записи файла", "File write error")) + " " +
                                             core::ReasonLine(platform::LastWriteError()),
                                         platform::TrimRight(backup) + " ", MsgButtons::Ok, MsgIcon::Stop);
        }
    }
    logPiece("...Done Updating database");
    if (!notes.empty()) {
        const std::string count = std::to_string(notes.size());
        // The tests are listed in this run's log only while it is written.
        const bool logged = core::LogWritten();
        core::AddStatusLine(0, core::Language == 2 ? std::string(logged ? " Records not found for tests (see Log.txt): "
                                                                        : " Records not found for tests: ") +
                                                         count
                                                   : std::string(logged ? " Не найдены записи для замеров (см. Log.txt): "
                                                                        : " Не найдены записи для замеров: ") +
                                                         count);
    }
    flushLog();
}

}  // namespace

// ---------------------------------------------------------------------------

void SelectFromAllTests(bool /*checked*/)
{
    if (!TestFileOpen()) {
        OpenTestBase();
        if (!core::OkFlag) return;
    }
    std::vector<TestRecord> tests;
    {
        core::LogPause quiet;
        // The records come in runs, each prop once: a call per piece of the
        // file, not two per test.
        TestRecordReader reader(TestUnit, TestRecordCount);
        for (int n = 1; n <= TestRecordCount; ++n) {
            if (!reader.ReadOk(n)) return;
            if (!TestBuffer.Del) tests.push_back(TestBuffer);
        }
    }
    TestSample = std::move(tests);
    TestSampleCount = static_cast<int>(TestSample.size());

    SingleTestMode = true;
    if (Slots.SelectTestDialog)
        Slots.SelectTestDialog();
    else
        core::OkFlag = false;
    SingleTestMode = false;
    if (!core::OkFlag) {
        core::SelectedTestIndex = 0;
    } else {
        core::WorkingPointsDone = false;
        core::DragDone = false;
        core::PayloadSeriesMode = false;
    }
    core::UpdateMenus();
}

}  // namespace records
