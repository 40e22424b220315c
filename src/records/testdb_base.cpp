#include "records/testdb_base.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/backup_holds.h"
#include "records/cut_writes.h"
#include "records/database_reopen.h"
#include "records/databases.h"
#include "records/known_records.h"
#include "records/record_io.h"
#include "records/slots.h"
#include "records/state.h"

namespace records {

TestKeyList TestList;
int RefTestUnit = 0;
int RefTestRecordCount = 0;
bool RefComparePending = true;

namespace {
// What LastOpeningReadWholeFile answers.
bool openingReadWhole = false;
// What OfferOpeningLists set, until TakeOpeningLists.
bool openingListsOffered = false;
// KeepOtherRecordsAtNextOpening asked, until the next opening starts.
bool keepOtherRecords = false;
// The records the last opening kept for TakeOpeningOtherRecords.
std::optional<std::vector<NumberedTest>> openingOtherRecords;
// LimitOpeningRoomForTests: 0, no limit.
std::size_t openingRoomLimit = 0;
}  // namespace
bool TestBackupPending = false;
MissingPropInfo MissingProp;

const core::BiText PropMaterialText[5] = {
    {"алюминий моноплан", "aluminum monoplane"},
    {"нерж. сталь моноплан", "stainless steel monoplane"},
    {"латунь моноплан", "brass (bronze) monoplane"},
    {"пластик моноплан", "plastic monoplane"},
    {"нерж. сталь биплан", "stainless steel biplane"},
};
const core::BiText ExhaustText[2] = {
    {"через ступицу", "thru hub"},
    {"через патрубок", "manifold"},
};

std::string MaterialKindText(int code)
{
    if (code < 0 || code > 4) return "N/A";
    return std::string(core::Tr(PropMaterialText[code]));
}

std::string ExhaustKindText(int code)
{
    if (code < 0 || code > 1) return "N/A";
    return std::string(core::Tr(ExhaustText[code]));
}

double TestPropSlip(double pitch, double speedKmh, double rpm, double gearRatio)
{
    if (speedKmh == 0 || rpm == 0) return 1;
    if (gearRatio == 0 || pitch == 0) return 1;
    const double advance = (rpm / (gearRatio * 60.0)) * pitch;  // theoretical advance, m/s
    return 1.0 - (speedKmh / 3.6) / advance;
}

std::string BackupNameOf(std::string_view dbName)
{
    const std::string name = platform::TrimRight(dbName);
    const auto dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".bak";
}

bool TestBackupHeld()
{
    const std::string backup = platform::TrimRight(core::FolderPaths.Test) + BackupNameOf(TestDbName);
    const std::vector<KeptRecord> kept = BackupRecordsToKeep(backup, TestUnit, kTestRecordLength);
    if (kept.empty()) return false;
    std::vector<int> numbers;
    numbers.reserve(kept.size());
    for (const KeptRecord& k : kept) numbers.push_back(k.record);
    std::string text =
        std::string(core::Tr("Резервный файл оставлен без изменений:\r", "The backup file is kept unchanged:\r")) +
        backup +
        std::string(core::Tr("\rВ нём последние сохранённые копии записей файла\r",
                             "\rIt holds the last saved copies of records of the file\r")) +
        platform::TrimRight(TestDbPath) +
        std::string(core::Tr("\rкоторые могли быть испорчены неудачной записью (записи ",
                             "\rthat a failed write may have spoilt (records ")) +
        RecordNumbersText(numbers) + ").";
    // Thousands may be held: the box names the first ten, the list file all.
    text += WholeListIfLong("",
                            std::string(core::Tr(" Записи, последние сохранённые копии которых - в ",
                                                 " Records whose last saved copies are in ")) +
                                backup + ":",
                            numbers);
    platform::ShowMessageBox(text, std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Exclamation);
    return true;
}

bool IsLiveTest(const TestRecord& test)
{
    return test.I != 0 && !test.Del;
}

bool ReadTestOk(int n, int unit)
{
    bool propMissing = false;
    ReadTestRecord(n, unit, propMissing);
    return core::OkFlag;
}

void CopyPropIntoTest(const PropRecord& prop, TestRecord& test)
{
    test.Prop = prop.Name;
    test.PropKey = prop.Key;
    test.D = prop.Diameter;
    test.H = prop.Pitch;
    test.B = prop.Blades;
    test.M = prop.Material;
    test.E = prop.Exhaust;
    test.S = prop.SurfacePiercing;
    test.Duo = prop.Coaxial;
}

void ReportTestWriteFailure(int n)
{
    platform::ShowMessageBox("Необходимо восстановить файл базы из *.bak",
                             "Критическая ошибка записи @ REC=" + std::to_string(n), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

bool TestFileOpen()
{
    return TestUnit > 0 && platform::UnitIsOpen(TestUnit);
}

bool ConnectTestFile()
{
    TestUnit = platform::FirstFreeUnit();
    if (platform::FileExists(TestDbPath) &&
        platform::OpenDirectFile(TestUnit, TestDbPath, kTestRecordLength, platform::FileAccess::ReadWrite))
        return true;
    TestUnit = 0;
    return false;
}

void CloseTestFile()
{
    // A write-back that the kernel could not finish is told here at the
    // latest (a command that wrote records has synced them itself).
    if (TestFileOpen()) {
        SyncRecords(TestUnit);
        platform::CloseUnit(TestUnit);
    }
    TestUnit = 0;
    openingReadWhole = false;
    openingListsOffered = false;
    openingOtherRecords.reset();
}

bool LastOpeningReadWholeFile()
{
    return openingReadWhole && TestFileOpen();
}

void OfferOpeningLists(bool offered)
{
    openingListsOffered = offered;
}

bool TakeOpeningLists()
{
    const bool taken = openingListsOffered && LastOpeningReadWholeFile();
    openingListsOffered = false;
    return taken;
}

void KeepOtherRecordsAtNextOpening()
{
    keepOtherRecords = true;
}

std::optional<std::vector<NumberedTest>> TakeOpeningOtherRecords()
{
    std::optional<std::vector<NumberedTest>> taken;
    if (LastOpeningReadWholeFile()) taken.swap(openingOtherRecords);
    openingOtherRecords.reset();
    return taken;
}

void ResetTestBaseState()
{
    openingReadWhole = false;
    openingListsOffered = false;
    keepOtherRecords = false;
    openingOtherRecords.reset();
    openingRoomLimit = 0;
    TestList.Clear();
    RefTestUnit = 0;
    RefTestRecordCount = 0;
    RefComparePending = true;
    TestBackupPending = false;
    MissingProp = MissingPropInfo{};
}

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

void WrongFileFormat(int reason)
{
    platform::ShowMessageBox(std::string(core::Tr("Неверный формат файла", "Wrong file format")) + " " +
                                 OpeningFailureLines(reason),
                             platform::TrimRight(FileNameBuffer) + " ", MsgButtons::Ok, MsgIcon::Stop);
    core::OkFlag = false;
}

namespace {

// What the count pass of an opening read: the live records with their
// record numbers, whether every record (and its prop) could be read, and the
// buffers the last reads left.
struct OpeningRead {
    std::vector<TestRecord> live;
    std::vector<std::int32_t> liveNumbers;
    std::vector<NumberedTest> others;  // the rest, when asked to keep them
    bool complete = true;
    TestRecord lastTest;
    bool propRead = false;  // some test's prop was read into PropBuffer
    PropRecord lastProp;
};

// Rebuilds TestList and TestSample from the file on TestUnit: the keys,
// record numbers and records of the live tests, in record order.  The lists
// grow with what the file holds, so they always match it.
void RebuildTestLists()
{
    const bool okBefore = core::OkFlag;
    TestList.Clear();
    TestSample.clear();
    TestSample.reserve(static_cast<std::size_t>(std::max(TestRecordCount, 0)));
    {
        core::LogPause quiet;
        TestRecordReader reader(TestUnit, TestRecordCount);
        for (int n = 1; n <= TestRecordCount; ++n) {
            if (!reader.ReadOk(n)) continue;
            if (!IsLiveTest(TestBuffer)) continue;
            TestList.Keys.push_back(TestBuffer.I);
            TestList.RecordNumbers.push_back(n);
            TestSample.push_back(TestBuffer);
        }
    }
    core::OkFlag = okBefore;
}

// The same lists from the records the count pass read, when reading the
// unchanged file again would give them: the buffers are left as that second
// reading would leave them.
void RebuildTestLists(OpeningRead&& read)
{
    TestList.Keys.clear();
    for (const TestRecord& test : read.live) TestList.Keys.push_back(test.I);
    TestList.RecordNumbers = std::move(read.liveNumbers);
    TestSample = std::move(read.live);
    if (TestRecordCount > 0) TestBuffer = read.lastTest;
    if (read.propRead) PropBuffer = read.lastProp;
}

// What the count pass of an opening takes from the runs of test.dat it
// reads, so that the opening reads the file once: what the program knows of
// each record (TestKnown), the records the disk may have zeroed in part
// and, when a backup is to be written, the copy of every record in the
// temporary file of the backup.  A copy that is not put in place is
// removed, whatever ends the opening.
class OpeningPass {
public:
    OpeningPass() { zeroed_.likelyTailsOnly = true; }
    OpeningPass(const OpeningPass&) = delete;
    OpeningPass& operator=(const OpeningPass&) = delete;
    ~OpeningPass() { Discard(); }

    // The copy goes to a new backup + ".tmp" (or a name of its own beside
    // it); a file that cannot be made is left to the copy after the pass,
    // which tells why.
    void StartCopy(const std::string& backup)
    {
        const int unit = platform::FirstFreeUnit();
        if (platform::OpenDirectFile(unit, backup + ".tmp", kTestRecordLength, platform::FileAccess::CreateNew))
            unit_ = unit;
    }
    // What the program knew of the file before this opening: the records
    // another program changed since are found against it.
    void Compare(KnownRecords&& before) { before_ = std::move(before); }
    // A run of records as the reader brought it.  Runs follow one another
    // from record 1; a gap (a record read on its own) ends what the pass
    // can tell, and the file is read again for it.
    void Take(int first, const std::uint8_t* bytes, int count)
    {
        if (!whole_ || first != seen_ + 1) {
            whole_ = false;
            return;
        }
        for (int k = 0; k < count; ++k) {
            const std::uint8_t* record = bytes + static_cast<std::size_t>(k) * kTestRecordLength;
            // Each record is hashed once, for every look at it.
            const std::uint64_t hash = RecordHash(record, kTestRecordLength);
            const KnownRecords::Verdict was = before_.JudgeHash(first + k, hash);
            if (was == KnownRecords::Verdict::Other) changed_.push_back(first + k);
            // A record another program changed is told as such.
            if (was == KnownRecords::Verdict::Unknown) zeroed_.Look(first + k, record, kTestRecordLength, hash);
            else if (platform::GetLe32(record) == 0) zeroed_.heads.push_back(first + k);
            TestKnown.TakeHash(first + k, hash);
        }
        seen_ += count;
        // The copy stops at the first write that fails; its reason is told
        // when the copy would be put in place.
        if (unit_ > 0 && written_ && WriteRecordRun(unit_, kTestRecordLength, first, bytes, count) != count) {
            written_ = false;
            reason_ = platform::LastWriteError();
        }
    }
    // Whether the runs were every record 1..count of the file, in order.
    bool Whole(int count) const { return whole_ && seen_ == count; }
    // The records the disk may have zeroed in part, as the pass found them.
    const ZeroedRecords& Zeroed()
    {
        zeroed_.EndOfFile(seen_);
        return zeroed_;
    }
    // The records another program changed since the program last read or
    // wrote them, of a file of count records: those the pass found changed,
    // and those past its end.
    std::vector<int> Changed(int count) const
    {
        std::vector<int> changed = changed_;
        for (int n = count + 1; n <= before_.Count(); ++n) changed.push_back(n);
        return changed;
    }
    bool CopyOpen() const { return unit_ > 0; }
    // Hands the copy over to be put in place: its unit, whether every write
    // succeeded and the reason of the one that failed.
    int TakeCopy(bool& written, int& reason)
    {
        written = written_;
        reason = reason_;
        const int unit = unit_;
        unit_ = 0;
        return unit;
    }
    // The copy given up: closed and removed.
    void Discard()
    {
        if (unit_ <= 0) return;
        platform::CloseAndRemove(unit_);
        unit_ = 0;
    }

private:
    int seen_ = 0;
    bool whole_ = true;
    ZeroedRecords zeroed_;
    KnownRecords before_;
    std::vector<int> changed_;
    int unit_ = 0;
    bool written_ = true;
    int reason_ = 0;
};

// Copies test.dat to its backup through a temporary file, so that an old
// backup survives a copy that fails.  FileNameBuffer holds the backup path.
// pass: the count pass's copy when it holds the file as it is now (nothing
// rewrote it since), null to read the file for it.
bool WriteTestBackup(OpeningPass* pass)
{
    const std::string backup = FileNameBuffer;
    bool ok = true;
    int reason = 0;
    int unit = 0;
    if (pass != nullptr && pass->CopyOpen() && pass->Whole(TestRecordCount)) {
        unit = pass->TakeCopy(ok, reason);
    } else {
        if (pass != nullptr) pass->Discard();
        unit = platform::FirstFreeUnit();
        if (!platform::OpenDirectFile(unit, backup + ".tmp", kTestRecordLength, platform::FileAccess::CreateNew)) {
            WrongFileFormat(platform::LastOpenError());
            return false;
        }
        // Records are copied byte for byte, deleted ones included, many
        // records a read and a write; the copy stops at the first record
        // that cannot be read or written.
        const int piece = static_cast<int>(kPieceBytes / kTestRecordLength);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(piece, std::max(TestRecordCount, 1))) *
                                        kTestRecordLength);
        for (int r = 1; r <= TestRecordCount && ok; r += piece) {
            const int run = std::min(piece, TestRecordCount - r + 1);
            // A record that cannot be read: the program's own reason.
            ok = platform::ReadDirectRecords(TestUnit, r, run, bytes.data(), bytes.size()) == run;
            if (!ok) break;
            ok = WriteRecordRun(unit, kTestRecordLength, r, bytes.data(), run) == run;
            if (!ok) reason = platform::LastWriteError();
        }
    }
    // Every member who opens the tests reads and replaces the backup.
    ok = ReplaceWithCopy(unit, backup, ok, reason, platform::FileRights::FolderWriters);
    if (ok) BackupMadeAnew(backup);
    if (!ok) {
        platform::ShowMessageBox(std::string(core::Tr("Ошибка записи файла", "File write error")) + " " +
                                     core::ReasonLine(reason),
                                 platform::TrimRight(backup) + " ", MsgButtons::Ok, MsgIcon::Stop);
        OpeningFailurePath = platform::TrimRight(backup);
        OpeningFailureReason = reason;
        core::OkFlag = false;
    }
    return ok;
}

// Room for count live tests and their record numbers in the count pass's
// lists; std::bad_alloc when the system (or the test seam) refuses it.
void ReserveOpeningRoom(OpeningRead& read, int count)
{
    const auto tests = static_cast<std::size_t>(std::max(count, 0));
    CheckRoomForTests(tests * (sizeof(TestRecord) + sizeof(std::int32_t)));
    read.live.reserve(tests);
    read.liveNumbers.reserve(tests);
}

// The lists of the tests database let go, their memory with them.
void ReleaseTestLists()
{
    TestList.Clear();
    std::vector<TestRecord>().swap(TestSample);
}

// backupCopied: null, or set true when the opening dealt with a copy of
// the file into its backup, unless the backup holds copies (the copy made,
// or its failure told with the database left open).
void OpenTestBaseOrThrow(bool* backupCopied);
// OpenTestBaseOrThrow, an allocation refused told in a box.
void OpenTestBaseCopying(bool* backupCopied);

}  // namespace

void LimitOpeningRoomForTests(std::size_t bytes)
{
    openingRoomLimit = bytes;
}

void CheckRoomForTests(std::size_t bytes)
{
    if (openingRoomLimit != 0 && bytes > openingRoomLimit) throw std::bad_alloc();
}

void CloseTestBaseForWantOfMemory()
{
    // What the reading took is given back before the box (which needs some
    // itself), and the database is closed, as after any opening that failed.
    ReleaseTestLists();
    TestSampleCount = 0;
    if (RefTestUnit > 0) {
        platform::CloseUnit(RefTestUnit);
        RefTestUnit = 0;
    }
    CloseTestFile();
    platform::ShowMessageBox(
        std::string(core::Tr("Недостаточно памяти, чтобы прочитать базу замеров. База не подключена.",
                             "There is not enough memory to read the test database. The database is not opened.")),
        platform::TrimRight(TestDbPath) + " ", MsgButtons::Ok, MsgIcon::Stop);
    core::OkFlag = false;
}

void OpenTestBase()
{
    OpenTestBaseCopying(nullptr);
}

bool OpenTestBaseCopyingBackup()
{
    bool copied = false;
    OpenTestBaseCopying(&copied);
    return copied;
}

namespace {

void OpenTestBaseCopying(bool* backupCopied)
{
    try {
        OpenTestBaseOrThrow(backupCopied);
    } catch (const std::bad_alloc&) {
        // Too large a file for the memory left.  The memory goes to reading
        // test.dat, which that reading leaves as it is, so nothing is lost.
        CloseTestBaseForWantOfMemory();
    }
}

void OpenTestBaseOrThrow(bool* backupCopied)
{
    // Asked of this opening only, whatever ends it.
    const bool keepOthers = keepOtherRecords;
    keepOtherRecords = false;
    core::OkFlag = true;
    // A file that was open since the last opening is measured against what
    // the program knew of it; one closed since is opened as a new one.
    KnownRecords before;
    if (TestFileOpen()) before = std::move(TestKnown);
    CloseTestFile();
    // Each test's prop is looked up in the prop database: with that closed
    // (a file changed underneath) every test would seem to have lost its
    // prop, and the manual replacement would rewrite tests that are whole.
    if (!DatabasesReady({.props = true})) {
        core::OkFlag = false;
        return;
    }

    FileNameBuffer = TestDbPath;
    std::int64_t size = platform::FileSize(TestDbPath);
    const int sizeReason = size < 0 ? platform::LastOpenError() : 0;
    // What a cut append left after the last whole record is set aside.
    int asideReason = 0;
    if (size > 0 && size % kTestRecordLength != 0)
        size = SetAsidePartialRecord(platform::TrimRight(TestDbPath), size, DatabaseKind::Test,
                                     platform::TrimRight(core::FolderPaths.Test) + BackupNameOf(TestDbName),
                                     &asideReason);
    // A missing file (size -1) ends here as well, with no unit.
    if (size < 0 || size % kTestRecordLength != 0) {
        WrongFileFormat(asideReason != 0 ? asideReason : size < 0 ? sizeReason : 0);
        return;
    }
    TestRecordCount = static_cast<int>(size / kTestRecordLength);
    // What the program knows of the file is what this opening reads.
    TestKnown.Clear();
    if (!ConnectTestFile()) {
        WrongFileFormat(platform::FileExists(TestDbPath) ? platform::LastOpenError() : platform::PathError(TestDbPath));
        return;
    }
    TestKnown.Start(platform::UnitPath(TestUnit), kTestRecordLength, TestRecordCount);
    // On an sshfs mount the kernel may still hold the size the file had
    // before another computer appended to it (it keeps a size a second,
    // and sshfs answered from what it had kept 20 s), and it reads no
    // further than the size it holds.  The open made sshfs learn the file
    // anew: the size asked of it now is the one on the other computer's
    // disk, and the reads below go to that end.
    platform::AskUnitSizeAfresh(TestUnit);
    // A file the system will not read (a network mount that cannot read a
    // file it opened to write) is named once with the system's reason, not
    // record by record as damaged.  The unit stays, as after a backup that
    // could not be written: the caller's failure path closes it.
    if (TestRecordCount >= 1) {
        TestBytes first{};
        if (!platform::ReadDirectRecord(TestUnit, 1, first.data(), first.size())) {
            if (const int refused = RefusedReadReason(TestUnit, 1); refused != 0) {
                OpeningFailurePath = platform::UnitPath(TestUnit);
                OpeningFailureReason = refused;
                ReportRefusedRead(OpeningFailurePath, 1, refused);
                core::OkFlag = false;
                return;
            }
        }
    }

    // Count pass (the reader logs every test whose prop is missing).  Its
    // live records are kept: when every record was read and no repair
    // rewrote the file, the comparison and the lists take them instead of
    // reading the file twice more.
    int missing = 0;
    // The tests of the file opened before are let go first: a large file
    // is held once, not beside the last one's tests.
    ReleaseTestLists();
    OpeningRead read;
    ReserveOpeningRoom(read, TestRecordCount);
    // The same pass finds the records whose key is 0 and, when a backup is
    // due, copies the file for it, so that the file is read once.
    // A backup that holds copies is kept whole (unless a hold ends at
    // the opening: it is then read again for its copy).
    OpeningPass pass;
    if (before.Path() == platform::UnitPath(TestUnit)) pass.Compare(std::move(before));
    const std::string backup = platform::TrimRight(core::FolderPaths.Test) + BackupNameOf(TestDbName);
    if ((TestBackupPending || backupCopied != nullptr) && HeldRecordNumbers(backup).empty()) pass.StartCopy(backup);
    // The file's size by its path may be what a network share's client
    // cached: where it ends is learnt from the reads, through the fresh
    // descriptor, and the records another computer appended meanwhile are
    // taken too.
    TestRecordReader reader(TestUnit, TestRecordCount);
    reader.ReadToTheEnd();
    reader.WatchRuns([&pass](int first, const std::uint8_t* bytes, int count) { pass.Take(first, bytes, count); });
    for (int n = 1; n <= reader.Count(); ++n) {
        bool propMissing = false;
        reader.Read(n, propMissing);
        if (!core::OkFlag) {
            read.complete = false;
            continue;
        }
        read.propRead = read.propRead || !propMissing;
        if (!IsLiveTest(TestBuffer)) {
            if (keepOthers) read.others.push_back({n, TestBuffer});
            continue;
        }
        if (propMissing) ++missing;
        read.live.push_back(TestBuffer);
        read.liveNumbers.push_back(n);
    }
    TestRecordCount = reader.Count();
    read.lastTest = TestBuffer;
    read.lastProp = PropBuffer;
    const bool reuse = read.complete && missing == 0;
    // Records read again later need no copy of these beside them.
    if (!reuse) std::vector<TestRecord>().swap(read.live);
    if (!reuse) std::vector<NumberedTest>().swap(read.others);
    // Nor is the pass's copy of a file that a repair may rewrite.
    if (!reuse) pass.Discard();
    // The backup keeps its copies of what another program changed; a record
    // that a write cut short may have torn keeps its copy too, and the
    // backup is then not replaced.
    const std::vector<int> changed = pass.Changed(TestRecordCount);
    if (!changed.empty()) KeepCopiesOfOthersChanges(TestUnit, changed, false);
    if (pass.Whole(TestRecordCount) && platform::DirectRecordCount(TestUnit) == TestRecordCount)
        FindCutWrites(TestUnit, pass.Zeroed());
    else
        FindCutWrites(TestUnit);
    core::OkFlag = true;

    if (missing > 0) {
        if (core::LogEnabled) {
            core::WriteLog(" " + platform::FormatI(missing, 6) + " prop errors detected");
            core::WriteLog("");
        }
        const std::string count = std::to_string(missing);
        const std::string caption(core::Tr("Ошибка базы винтов", "Prop Base Error"));
        // The tests are listed in this run's log only while it is written.
        const std::string seeLog = core::LogWritten() ? std::string(core::Tr(" Смотри Log.txt", " See Log.txt")) : "";
        platform::ShowMessageBox(core::Language == 2 ? "No props found for " + count + " tests." + seeLog
                                                     : "Не найдены винты для " + count + " замеров." + seeLog,
                                 caption, MsgButtons::Ok, MsgIcon::Stop);
        const MsgAnswer answer =
            platform::ShowMessageBox(std::string(core::Tr("Провести замену винтов вручную?", "Peplace props manually?")),
                                     caption, MsgButtons::YesNo, MsgIcon::Information);
        if (answer == MsgAnswer::Yes) ReplaceTestPropDialog();
        if (answer != MsgAnswer::Yes || !core::OkFlag) {
            // The opening ends here, without the comparison and the backup.
            // The lists still follow the file, so that no later command sizes
            // its arrays from lists of another file or of an earlier state.
            core::PayloadSeriesMode = false;
            RebuildTestLists();
            return;
        }
    }

    if (RefComparePending) {
        FileNameBuffer = core::FolderPaths.Test + kTestRefFile;
        if (platform::FileExists(FileNameBuffer)) {
            const MsgAnswer answer = platform::ShowMessageBox(
                std::string(core::Tr("Сравнить базы данных замеров (это займёт время)?\rРезультаты в LogProps.txt",
                                     "Compare test databases (it takes time)?\rResults in LogProps.txt")),
                std::string(core::Tr(core::kWarningCaption)), MsgButtons::YesNo, MsgIcon::Question, 2);
            if (answer == MsgAnswer::Yes) {
                const std::int64_t refSize = platform::FileSize(FileNameBuffer);
                RefTestUnit = platform::FirstFreeUnit();
                if (refSize < 0 || refSize % kTestRecordLength != 0) {
                    RefTestUnit = 0;
                    WrongFileFormat(refSize < 0 ? platform::PathError(FileNameBuffer) : 0);
                    return;
                }
                RefTestRecordCount = static_cast<int>(refSize / kTestRecordLength);
                if (!platform::OpenDirectFile(RefTestUnit, FileNameBuffer, kTestRecordLength,
                                              platform::FileAccess::Read)) {
                    RefTestUnit = 0;
                    WrongFileFormat(platform::LastOpenError());
                    return;
                }
                if (reuse)
                    WriteLogProps(read.live);
                else
                    WriteLogProps();
                platform::CloseUnit(RefTestUnit);
                RefTestUnit = 0;
            }
            RefComparePending = false;
        }
    }

    if (reuse)
        RebuildTestLists(std::move(read));
    else
        RebuildTestLists();

    // A held backup is kept whole; the request is answered all the same.
    const bool backupAsked = TestBackupPending;
    if (TestBackupPending && TestBackupHeld()) TestBackupPending = false;
    if (TestBackupPending) {
        FileNameBuffer = core::FolderPaths.Test + BackupNameOf(TestDbName);
        const std::int64_t backupSize = platform::FileSize(FileNameBuffer);
        if (backupSize >= 0 && size < backupSize / 2) {
            const MsgAnswer answer = platform::ShowMessageBox(
                std::string(core::Tr("Архивный файл замеров намного больше основного файла.\r Продолжение приведёт к "
                                     "потере архивных данных.",
                                     "Backup test file is much greater than main file.\r Continuation will lead to "
                                     "backup data loss.")),
                platform::TrimRight(FileNameBuffer) + " ", MsgButtons::OkCancel, MsgIcon::Stop, 2);
            if (answer != MsgAnswer::Ok) {
                CloseTestFile();
                core::OkFlag = false;
                return;
            }
        }
        // A repair rewrote the file after the pass: it is read again.
        if (!WriteTestBackup(reuse ? &pass : nullptr)) return;
        TestBackupPending = false;
    }
    // The copy that follows a file written whole (an update): no question,
    // and a copy that fails leaves the database open after its box.
    if (backupCopied != nullptr && !backupAsked && !TestBackupHeld()) {
        FileNameBuffer = core::FolderPaths.Test + BackupNameOf(TestDbName);
        WriteTestBackup(reuse ? &pass : nullptr);
    }
    if (backupCopied != nullptr) *backupCopied = true;
    openingReadWhole = reuse;
    if (reuse && keepOthers) openingOtherRecords = std::move(read.others);
    core::OkFlag = true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The replace dialog.

namespace {

std::string Millimetres(float metres)
{
    return std::to_string(std::lround(static_cast<double>(metres) * 1000.0)) + " mm";
}

// Rewrites every live test of the file whose prop is the missing one with
// the chosen prop.  False after a write that failed (reported).
bool RewriteMissingProp(const PropRecord& chosen)
{
    // Planned, then written under one write-ahead note.
    RecordRewrite rewrite(TestUnit);
    core::LogPause quiet;
    TestRecordReader reader(TestUnit, TestRecordCount);
    for (int n = 1; n <= TestRecordCount; ++n) {
        if (!reader.ReadOk(n)) continue;
        if (!IsLiveTest(TestBuffer) || TestBuffer.PropKey != MissingProp.Key) continue;
        CopyPropIntoTest(chosen, TestBuffer);
        rewrite.PlanTest(n);
    }
    if (!rewrite.Write([](int n) {
            ReportTestWriteFailure(n);
            return false;
        })) {
        core::OkFlag = false;
        return false;
    }
    core::OkFlag = SyncRecords(TestUnit);
    return core::OkFlag;
}

}  // namespace

void ReplaceTestPropCallback(platform::Dialog& dialog, int controlId, int reason)
{
    if (platform::MessageBoxOpen) return;
    switch (controlId) {
    case 1:  // Continue
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    case 2:  // Finish
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    case 1502: {  // Replace
        if (Slots.SelectPropDialog)
            Slots.SelectPropDialog();
        else
            core::OkFlag = false;
        if (!core::OkFlag) return;
        const PropRecord chosen = PropBuffer;
        const std::string from = MissingProp.Name.Utf8();
        const std::string to = chosen.Name.Utf8();
        const std::string text = core::Language == 2 ? "Please confirm prop change " + from + " to " + to + " "
                                                     : "Подтвердите замену винта " + from + " на " + to + " ";
        const MsgAnswer answer = platform::ShowMessageBox(text, std::string(core::Tr(core::kWarningCaption)),
                                                          MsgButtons::OkCancel, MsgIcon::Exclamation, 2);
        if (answer != MsgAnswer::Ok) return;
        if (!RewriteMissingProp(chosen)) {
            // A repair that could not be written ends the dialog as Finish:
            // the opening must not report success over a damaged file.
            core::OkFlag = false;
            dialog.Exit(2);
        }
        return;
    }
    default:  // "?" and anything else: no action
        return;
    }
}

void ReplaceTestPropDialog()
{
    core::OkFlag = true;
    // A replacement rewrites test.dat: after each dialog the reader is made
    // afresh, so that the records after it are read as they now stand.
    std::optional<TestRecordReader> reader;
    reader.emplace(TestUnit, TestRecordCount);
    for (int r = 1; r <= TestRecordCount; ++r) {
        bool readOk = false;
        {
            core::LogPause quiet;
            readOk = reader->ReadOk(r);
        }
        if (!readOk) continue;
        const TestRecord test = TestBuffer;
        if (!IsLiveTest(test) || PropList.Find(test.PropKey) != 0) continue;

        MissingProp.Key = test.PropKey;
        MissingProp.Name = test.Prop;

        platform::Dialog dialog;
        dialog.Init(kReplaceTestPropDialogId);
        dialog.SetText(1501, std::to_string(test.I));
        dialog.SetText(1505, test.Mot.Utf8());
        dialog.SetText(1181, std::to_string(test.PropKey));
        dialog.SetText(1010, test.Prop.Utf8());
        dialog.SetText(1185, MaterialKindText(test.M));
        dialog.SetText(1186, std::to_string(test.B) + std::string(core::Tr("-лоп.", "-blade")));
        dialog.SetText(1187, ExhaustKindText(test.E));
        dialog.SetText(1243, Millimetres(test.D));
        dialog.SetText(1244, Millimetres(test.H));
        for (int id : {1502, 1, 2, 1121}) dialog.SetCallback(id, ReplaceTestPropCallback);
        const int code = dialog.RunModal();
        dialog.Release();
        if (code == platform::kDialogFailed) core::OkFlag = false;
        if (!core::OkFlag) return;
        reader.emplace(TestUnit, TestRecordCount);
    }
    core::OkFlag = true;
}

// ---------------------------------------------------------------------------
// Comparison with the reference copy.

namespace {

std::string L1(bool value)
{
    return value ? "T" : "F";
}
// A logical written as an integer shows its stored value.
std::string LogicalI3(bool value)
{
    return platform::FormatI(value ? -1 : 0, 3);
}
std::string F60(float value)
{
    return platform::FormatF(static_cast<double>(value) * 1000.0, 6, 0);
}

std::string PropLine(const char* label, const TestRecord& t)
{
    return " " + platform::FormatA(label, 10) + std::string(t.Prop.View()) + platform::FormatI(t.PropKey, 6) +
           platform::FormatI(t.B, 3) + platform::FormatI(t.M, 3) + platform::FormatI(t.E, 3) + LogicalI3(t.S) +
           LogicalI3(t.Duo) + F60(t.D) + F60(t.H);
}

// |a / b - 1| < tolerance in single precision; a zero reference disagrees.
bool WithinRatio(float test, float reference, float tolerance)
{
    if (reference == 0.0f) return false;
    const float ratio = test / reference;
    return std::fabs(ratio - 1.0f) < tolerance;
}

bool PairAgrees(const TestRecord& test, const TestRecord& ref)
{
    return test.Hull.View() == ref.Hull.View() && test.Mot.View() == ref.Mot.View() && test.B == ref.B &&
           test.M == ref.M && test.E == ref.E && test.S == ref.S && test.Duo == ref.Duo &&
           WithinRatio(test.D, ref.D, 0.05f) && WithinRatio(test.H, ref.H, 0.03f);
}

// A line of a text file gathered whole, ended as the text units end theirs.
void AddLine(std::string& text, const std::string& line)
{
    text += line;
    text += "\r\n";
}

void DumpRecord(std::string& text, const TestRecord& t)
{
    auto put = [&text](const std::string& line) { AddLine(text, line); };
    put("");
    put(" " + std::string("    I=") + platform::FormatI(t.I, 5));
    put(" " + std::string("  Del=") + L1(t.Del));
    put(" " + std::string("  Hid=") + L1(t.Hid));
    put(" " + std::string(" Good=") + L1(t.Good));
    put(" " + std::string(" Duo=") + L1(t.Duo));
    put(" " + std::string("   Zp=") + platform::FormatI(t.Zp, 1));
    put(" " + std::string("   PL=") + platform::FormatE(t.PL, 9, 3));
    put(" " + std::string("  RPM=") + platform::FormatE(t.RPM, 9, 3));
    put(" " + std::string("  KMH=") + platform::FormatE(t.KMH, 9, 3));
    put(" " + std::string(" Hull=") + t.Hull.Trimmed() + " (" + platform::FormatI(t.HullKey, 5) + ")");
    put(" " + std::string("  Mot=") + t.Mot.Trimmed() + " (" + platform::FormatI(t.MotKey, 5) + ")");
    put(" " + std::string(" Prop=") + t.Prop.Trimmed() + " (" + platform::FormatI(t.PropKey, 5) + ")");
    put(" " + std::string(" User=") + t.User.Trimmed());
    put(" " + std::string(" Mail=") + L1(t.Mail));
    put(" " + std::string(" Year=") + std::string(t.Year.View()) + " Mon=" + std::string(t.Mon.View()) +
        " Day=" + std::string(t.Day.View()));
    put(" " + std::string("   Ta=") + platform::FormatI(t.Ta, 3) + " Rh=" + platform::FormatI(t.Rh, 3) +
        " mmHg=" + platform::FormatI(t.mmHg, 3));
    put(" " + std::string("   Tw=") + platform::FormatI(t.Tw, 3) + " Sea=" + L1(t.Sea));
    put(" " + std::string("Shaft=") + platform::FormatI(t.Shaft, 1));
}

// Live records of a tests-format file, in record order, read quietly.
std::vector<TestRecord> LiveTestsOf(int unit, int count)
{
    std::vector<TestRecord> tests;
    core::LogPause quiet;
    // In runs, each prop once: a call per piece of the file.
    TestRecordReader reader(unit, count);
    for (int n = 1; n <= count; ++n) {
        if (reader.ReadOk(n) && IsLiveTest(TestBuffer)) tests.push_back(TestBuffer);
    }
    return tests;
}

// The comparison with the live records of test.dat given, or read from the
// file.  LogProps.txt is written whole at the end, in place of the last
// comparison's (through a temporary file, as every file written whole): a
// comparison that cannot be written leaves the old one, and another user's
// earlier copy, which this user may not open for writing, is replaced.
void WriteLogPropsOf(const std::vector<TestRecord>* liveTests)
{
    const bool okBefore = core::OkFlag;
    std::string text;
    const std::string title(core::Tr("Сравнение баз данных замеров... ", "Comparing test databases...     "));
    core::ShowProgress(title, RefTestRecordCount, 0, 0);

    const std::vector<TestRecord> readNow = liveTests ? std::vector<TestRecord>{} : LiveTestsOf(TestUnit, TestRecordCount);
    const std::vector<TestRecord>& tests = liveTests ? *liveTests : readNow;
    // test.dat is searched once per reference record: each key leads to the
    // first of its live records that carries it.
    std::unordered_map<std::int32_t, std::size_t> firstTestOfKey;
    firstTestOfKey.reserve(tests.size());
    for (std::size_t k = 0; k < tests.size(); ++k) firstTestOfKey.try_emplace(tests[k].I, k);
    std::vector<TestRecord> refs;
    refs.reserve(static_cast<std::size_t>(std::max(RefTestRecordCount, 0)));

    auto put = [&text](const std::string& line) { AddLine(text, line); };
    int differences = 0;
    int wrongHulls = 0;
    int wrongMotors = 0;
    int stepCounter = 0;
    std::vector<std::int32_t> keys;  // up to two entries per reference record
    // The reference file too comes in runs, each prop once.
    TestRecordReader refReader(RefTestUnit, RefTestRecordCount);
    for (int i = 1; i <= RefTestRecordCount; ++i) {
        {
            core::LogPause quiet;
            if (!refReader.ReadOk(i)) continue;
        }
        const TestRecord ref = TestBuffer;
        if (!IsLiveTest(ref)) continue;
        refs.push_back(ref);
        const auto found = firstTestOfKey.find(ref.I);
        if (found == firstTestOfKey.end()) continue;
        const TestRecord& test = tests[found->second];

        if (!PairAgrees(test, ref)) {
            ++differences;
            put("");
            put(" " + platform::FormatI(differences, 6) + "   " + "Test # " + platform::FormatI(test.I, 6) + "   " +
                std::string(43, '-'));
            if (test.HullKey != ref.HullKey) {
                put(" " + std::string("Test Hull: ") + "  " + platform::FormatI(test.HullKey, 5) + "  " +
                    test.Hull.Trimmed());
                put(" " + std::string("Ref. Hull: ") + "  " + platform::FormatI(ref.HullKey, 5) + "  " +
                    ref.Hull.Trimmed());
                ++wrongHulls;
                keys.push_back(test.I);
            }
            if (test.MotKey != ref.MotKey) {
                put(" " + std::string(" Test Mot: ") + "  " + platform::FormatI(test.MotKey, 5) + "  " +
                    test.Mot.Trimmed());
                put(" " + std::string(" Ref. Mot: ") + "  " + platform::FormatI(ref.MotKey, 5) + "  " +
                    ref.Mot.Trimmed());
                ++wrongMotors;
                keys.push_back(test.I);
            }
            put(" " + std::string("Mot: ") + test.Mot.Trimmed());
            put(std::string(77, ' ') + "Iprop" + " B " + " M " + " E " + " S " + "Duo" + " D mm " + " H mm ");
            put(PropLine("Test: ", test));
            put(PropLine(" Ref: ", ref));
        }
        if (stepCounter == 30) {
            stepCounter = 0;
            core::ShowProgress(title, RefTestRecordCount, i, 1);
        } else {
            ++stepCounter;
        }
    }
    // An empty reference file has nothing to show (and a bar of 0 steps
    // would divide by zero).
    if (RefTestRecordCount > 0) core::ShowProgress(title, RefTestRecordCount, RefTestRecordCount, 1);

    if (wrongMotors > 0) {
        put("");
        put(" " + platform::FormatI(wrongMotors, 5) + "  " + " wrong motor records detected!");
    }
    if (wrongHulls > 0) {
        put("");
        put(" " + platform::FormatI(wrongHulls, 5) + "  " + " wrong hull records detected!");
    }
    if (!keys.empty()) {
        // Each key once, at its first place in the list.
        std::vector<std::int32_t> unique;
        std::unordered_set<std::int32_t> listed;
        for (std::int32_t key : keys)
            if (listed.insert(key).second) unique.push_back(key);
        std::string line;
        for (std::int32_t key : unique) line += " " + platform::FormatI(key, 5) + ", ";
        put(line + " ");
        // Every live reference record of each listed key, in file order.
        std::unordered_map<std::int32_t, std::vector<std::size_t>> refsOfKey;
        for (std::size_t k = 0; k < refs.size(); ++k)
            if (listed.count(refs[k].I) != 0) refsOfKey[refs[k].I].push_back(k);
        for (std::int32_t key : unique)
            for (std::size_t k : refsOfKey[key]) DumpRecord(text, refs[k]);
    }
    if (!platform::WriteFileAtomically(kLogPropsFile, text))
        platform::ShowMessageBox(std::string(core::Tr("Ошибка записи файла", "File write error")) + " " +
                                     core::ReasonLine(platform::LastWriteError()),
                                 platform::FullPath(kLogPropsFile) + " ", MsgButtons::Ok, MsgIcon::Stop);
    core::OkFlag = okBefore;
}

}  // namespace

void WriteLogProps()
{
    WriteLogPropsOf(nullptr);
}

void WriteLogProps(const std::vector<TestRecord>& liveTests)
{
    WriteLogPropsOf(&liveTests);
}

namespace {

template <typename Map, typename Key>
int EntryIn(const Map& entries, Key key)
{
    const auto found = entries.find(key);
    return found == entries.end() ? 0 : found->second;
}

// Record n from the kept ones, or read and kept; the reader leaves OkFlag
// alone on success and clears it on failure.
template <typename Map, typename Read, typename Keep, typename Restore>
bool ReadOnce(Map& kept, int n, Read read, Keep keep, Restore restore)
{
    if (const auto known = kept.find(n); known != kept.end()) {
        restore(known->second);
        return true;
    }
    const bool okBefore = core::OkFlag;
    core::OkFlag = true;
    read(n);
    if (!core::OkFlag) return false;
    kept.emplace(n, keep());
    core::OkFlag = okBefore;
    return true;
}

}  // namespace

RecordReads::RecordReads() : hullAhead_(HullUnit), motorAhead_(MotorUnit), propAhead_(PropUnit)
{
    for (int e = HullList.Count(); e >= 1; --e) hullEntry_[HullList.Keys[static_cast<std::size_t>(e - 1)]] = e;
    for (int e = MotorList.Count(); e >= 1; --e) motorEntry_[MotorList.Keys[static_cast<std::size_t>(e - 1)]] = e;
    for (int e = 1; e <= PropList.Count(); ++e)
        propEntries_[PropList.Keys[static_cast<std::size_t>(e - 1)]].push_back(e);
}

int RecordReads::HullEntry(std::int32_t key) const
{
    return EntryIn(hullEntry_, key);
}

int RecordReads::MotorEntry(std::int32_t key) const
{
    return EntryIn(motorEntry_, key);
}

int RecordReads::PropEntry(std::int32_t key) const
{
    const auto found = propEntries_.find(key);
    return found == propEntries_.end() ? 0 : found->second.front();
}

const std::vector<int>& RecordReads::PropEntries(std::int32_t key) const
{
    static const std::vector<int> none;
    const auto found = propEntries_.find(key);
    return found == propEntries_.end() ? none : found->second;
}

bool RecordReads::Hull(int n)
{
    return ReadOnce(
        hulls_, n, ReadHullRecord, [] { return std::make_pair(HullBuffer, HullSpecs); },
        [](const std::pair<HullRecord, HullSpecsData>& kept) {
            HullBuffer = kept.first;
            HullSpecs = kept.second;
        });
}

bool RecordReads::Motor(int n)
{
    return ReadOnce(
        motors_, n, ReadMotorRecord, [] { return MotorBuffer; }, [](const MotorRecord& kept) { MotorBuffer = kept; });
}

bool RecordReads::Prop(int n)
{
    return ReadOnce(
        props_, n, ReadPropRecord, [] { return PropBuffer; }, [](const PropRecord& kept) { PropBuffer = kept; });
}

namespace {

// The slip of the test in TestBuffer from the motor and prop in their
// buffers; 0 when either was not found.
bool SetLoadedTestSlip(bool found)
{
    if (!found) {
        TestBuffer.Slip = 0;
        return false;
    }
    TestBuffer.Slip = static_cast<float>(
        TestPropSlip(PropBuffer.Pitch, TestBuffer.KMH, TestBuffer.RPM, MotorBuffer.GearRatio));
    return true;
}

}  // namespace

bool LoadTestMotorProp()
{
    const int motor = MotorList.Find(TestBuffer.MotKey);
    const int prop = PropList.Find(TestBuffer.PropKey);
    if (motor > 0) ReadMotorRecord(MotorList.RecordNumbers[static_cast<std::size_t>(motor - 1)]);
    if (prop > 0) ReadPropRecord(PropList.RecordNumbers[static_cast<std::size_t>(prop - 1)]);
    return SetLoadedTestSlip(motor > 0 && prop > 0);
}

bool LoadTestMotorProp(RecordReads& reads)
{
    const int motor = reads.MotorEntry(TestBuffer.MotKey);
    const int prop = reads.PropEntry(TestBuffer.PropKey);
    if (motor > 0) reads.Motor(MotorList.RecordNumbers[static_cast<std::size_t>(motor - 1)]);
    if (prop > 0) reads.Prop(PropList.RecordNumbers[static_cast<std::size_t>(prop - 1)]);
    return SetLoadedTestSlip(motor > 0 && prop > 0);
}

}  // namespace records
