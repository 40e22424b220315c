#include "records/testdb_links.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/database_reopen.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"

namespace records {

int UpLinksPauseMs = kUpLinksPauseMs;

namespace {

enum class LinkKind { None, Hull, Motor, Prop };

LinkKind KindOf(std::string_view argument)
{
    if (argument == ".hub") return LinkKind::Hull;
    if (argument == ".mob") return LinkKind::Motor;
    if (argument == ".prb") return LinkKind::Prop;
    return LinkKind::None;
}

// Connects test.dat on TestUnit when nothing is open there.  False after the
// error box.
bool EnsureTestFileOpen()
{
    if (TestFileOpen()) return true;
    if (ConnectTestFile()) {
        TestRecordCount = platform::DirectRecordCount(TestUnit);
        return true;
    }
    platform::ShowMessageBox(platform::TrimRight(core::FolderPaths.Test) + " ", "Критическая ошибка открытия",
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    return false;
}

// What a relinking gives the tests that refer to one record.
struct Link {
    LinkKind kind = LinkKind::None;
    std::int32_t key = 0;
    Name64 name;       // the hull's or motor's
    PropRecord prop;   // the prop's
};

// An entry of the note of owed relinkings.
struct OwedLink {
    LinkKind kind = LinkKind::None;
    std::int32_t key = 0;
    bool operator==(const OwedLink&) const = default;
};

// The entries this run added to the note and has not ended.
std::vector<OwedLink> owedThisRun;

std::string RelinkNotePath()
{
    return core::FolderPaths.Test + kRelinkNoteFile;
}

const char* WordOf(LinkKind kind)
{
    return kind == LinkKind::Hull ? "hull" : "motor";
}

// The note's entries; a line that is no entry (another release's, a torn
// write's) is passed over.
std::vector<OwedLink> ParseNote(const std::string& text)
{
    std::vector<OwedLink> entries;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string word = line.substr(0, blank);
        const std::string digits = line.substr(blank + 1);
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        OwedLink entry;
        entry.kind = word == "hull" ? LinkKind::Hull : word == "motor" ? LinkKind::Motor : LinkKind::None;
        entry.key = static_cast<std::int32_t>(std::stol(digits));
        if (entry.kind == LinkKind::None || entry.key <= 0) continue;
        if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
    }
    return entries;
}

std::vector<OwedLink> ReadNote()
{
    std::string text;
    if (!platform::FileExists(RelinkNotePath()) || !platform::ReadWholeFile(RelinkNotePath(), text)) return {};
    return ParseNote(text);
}

// The note holding the entries, written whole; none: the note goes, or is
// emptied in place where it cannot go (another member's note in a group's
// sticky folder), so that no entry of this user's or of the note's owner
// stays in it to be finished again at every start.
bool WriteNote(const std::vector<OwedLink>& entries)
{
    if (entries.empty()) {
        if (platform::DeleteFileIfThere(RelinkNotePath())) return true;
        return platform::WriteFileAtomically(RelinkNotePath(), "", platform::WriteCount::Note,
                                             platform::FileRights::FolderWriters);
    }
    std::string text;
    for (const OwedLink& entry : entries) text += std::string(WordOf(entry.kind)) + " " + std::to_string(entry.key) + "\r\n";
    return platform::WriteFileAtomically(RelinkNotePath(), text, platform::WriteCount::Note,
                                         platform::FileRights::FolderWriters);
}

// Sets the copies of a matching test; false when the test does not match.
bool Relink(const Link& link, TestRecord& test)
{
    switch (link.kind) {
    case LinkKind::Hull:
        if (test.HullKey != link.key) return false;
        test.Hull = link.name;
        return true;
    case LinkKind::Motor:
        if (test.MotKey != link.key) return false;
        test.Mot = link.name;
        return true;
    case LinkKind::Prop:
        if (test.PropKey != link.key) return false;
        CopyPropIntoTest(link.prop, test);
        return true;
    case LinkKind::None: break;
    }
    return false;
}

// The relinking itself, over TestSample and test.dat.  relinked: set once
// every matching record of the file is written and on the disk.  pause:
// the wait after the status line, for the user to read it.
void RelinkOrThrow(const Link& link, bool& relinked, bool pause);

void UpLinksOrThrow(std::string_view argument, bool& relinked);

}  // namespace

bool NoteRelinkOwed(std::string_view argument, std::int32_t key)
{
    const OwedLink entry{KindOf(argument), key};
    // Known as owed before the note may hold it: a refused allocation from
    // here on leaves its caller an entry to drop.
    if (std::find(owedThisRun.begin(), owedThisRun.end(), entry) == owedThisRun.end()) owedThisRun.push_back(entry);
    std::vector<OwedLink> entries = ReadNote();
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
    if (WriteNote(entries)) return true;
    std::erase(owedThisRun, entry);
    return false;
}

void ForgetOwedRelinks()
{
    owedThisRun.clear();
}

bool RelinkOwed(std::string_view argument, std::int32_t key)
{
    const OwedLink entry{KindOf(argument), key};
    return std::find(owedThisRun.begin(), owedThisRun.end(), entry) != owedThisRun.end();
}

void DropOwedRelink(std::string_view argument, std::int32_t key)
{
    const OwedLink entry{KindOf(argument), key};
    const auto owed = std::find(owedThisRun.begin(), owedThisRun.end(), entry);
    if (owed == owedThisRun.end()) return;
    owedThisRun.erase(owed);
    try {
        std::vector<OwedLink> entries = ReadNote();
        std::erase(entries, entry);
        WriteNote(entries);
    } catch (const std::bad_alloc&) {
        // The entry stays: the next start finds the tests relinked already.
    }
}

namespace {

// What the note's entries leave to finish, as FinishOwedRelinks says.
void FinishOwedRelinksOrThrow()
{
    const std::vector<OwedLink> entries = ReadNote();
    if (entries.empty()) {
        // A note of no entry at all (torn, or another release's) goes too.
        platform::DeleteFileIfThere(RelinkNotePath());
        return;
    }
    // The records' names are read through the buffers, which the project's
    // commands fill afresh before they use them; they are put back all the
    // same.
    const HullRecord hull = HullBuffer;
    const HullSpecsData specs = HullSpecs;
    const MotorRecord motor = MotorBuffer;
    const bool okBefore = core::OkFlag;
    std::vector<OwedLink> left;
    for (const OwedLink& entry : entries) {
        const Database& db = entry.kind == LinkKind::Hull ? HullDatabase() : MotorDatabase();
        if (!DatabaseReady(db)) {
            left.push_back(entry);
            continue;
        }
        const int at = db.list->Find(entry.key);
        if (at == 0) continue;
        core::OkFlag = true;
        db.read(db.list->RecordNumbers[static_cast<std::size_t>(at - 1)]);
        if (!core::OkFlag) continue;
        Link link;
        link.kind = entry.kind;
        link.key = entry.key;
        link.name = db.name();
        bool relinked = false;
        RelinkOrThrow(link, relinked, false);
    }
    HullBuffer = hull;
    HullSpecs = specs;
    MotorBuffer = motor;
    core::OkFlag = okBefore;
    for (const OwedLink& entry : entries)
        if (std::find(left.begin(), left.end(), entry) == left.end()) std::erase(owedThisRun, entry);
    WriteNote(left);
}

}  // namespace

void FinishOwedRelinks()
{
    FinishOwedRelinksOrThrow();
}

void FinishOwedRelinksAtStart()
{
    if (!platform::FileExists(RelinkNotePath())) return;
    const std::string testPath = core::FolderPaths.Test + kTestDbFile;
    if (!platform::FileExists(testPath)) {
        // No tests to relink.
        platform::DeleteFile(RelinkNotePath());
        return;
    }
    const std::string pathBefore = TestDbPath;
    TestDbPath = testPath;
    try {
        FinishOwedRelinksOrThrow();
    } catch (const std::bad_alloc&) {
        // The note stays, for the next start or Tests > Open Database.
    }
    CloseTestFile();
    TestRecordCount = 0;
    TestDbPath = pathBefore;
}

void UpLinks(std::string_view argument)
{
    const LinkKind kind = KindOf(argument);
    const std::int32_t key = kind == LinkKind::Hull ? CurrentHull.Key : kind == LinkKind::Motor ? CurrentMotor.Key : 0;
    // A save with a new name noted the relinking before its record: what
    // this one leaves undone is finished at the next start.
    const bool owed = RelinkOwed(argument, key);
    bool relinked = false;
    try {
        UpLinksOrThrow(argument, relinked);
        if (owed) DropOwedRelink(argument, key);
    } catch (const std::bad_alloc&) {
        // Too many tests for the memory left: the reader and the planned
        // records went with the unwinding.  The record itself is saved, and
        // the rewrite takes all it needs before its first write, so the
        // tests' records are rewritten all together or not at all; the sync
        // after them, cut short, is made again (with the memory given back),
        // and with it the write-ahead note ends as a whole rewrite ends it.
        if (!relinked && TestFileOpen()) {
            try {
                SyncRecords(TestUnit);
            } catch (const std::bad_alloc&) {
                // The note stays behind, known to be so: the next sync ends it.
            }
        }
        if (owed && relinked) {
            // Only the summary line was lost: every test has the new name.
            DropOwedRelink(argument, key);
            return;
        }
        core::OkFlag = false;
        const core::BiText hull{
            "Недостаточно памяти, чтобы переписать имя корпуса в замерах. Корпус сохранён; в базе замеров все "
            "новые имена или ни одного.",
            "There is not enough memory to write the hull's name into the tests. The hull is saved; the test "
            "database holds all the new names or none."};
        const core::BiText motor{
            "Недостаточно памяти, чтобы переписать имя мотора в замерах. Мотор сохранён; в базе замеров все "
            "новые имена или ни одного.",
            "There is not enough memory to write the motor's name into the tests. The motor is saved; the test "
            "database holds all the new names or none."};
        const core::BiText prop{
            "Недостаточно памяти, чтобы переписать данные винта в замерах. Винт сохранён; в базе замеров все "
            "новые данные или ни одних.",
            "There is not enough memory to write the prop's data into the tests. The prop is saved; the test "
            "database holds all the new data or none."};
        const core::BiText hullOwed{
            "Недостаточно памяти, чтобы переписать имя корпуса в замерах. Корпус сохранён; замеры получат новое "
            "имя при следующем запуске программы или по команде Замеры > Подключить базу.",
            "There is not enough memory to write the hull's name into the tests. The hull is saved; the tests "
            "take its new name at the next start of the program or at Tests > Open Database."};
        const core::BiText motorOwed{
            "Недостаточно памяти, чтобы переписать имя мотора в замерах. Мотор сохранён; замеры получат новое "
            "имя при следующем запуске программы или по команде Замеры > Подключить базу.",
            "There is not enough memory to write the motor's name into the tests. The motor is saved; the tests "
            "take its new name at the next start of the program or at Tests > Open Database."};
        const core::BiText& text = kind == LinkKind::Hull    ? (owed ? hullOwed : hull)
                                   : kind == LinkKind::Motor ? (owed ? motorOwed : motor)
                                                             : prop;
        platform::ShowMessageBox(std::string(core::Tr(text)), platform::TrimRight(TestDbPath) + " ",
                                 platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        if (core::LogEnabled) core::WriteLog(" ....UpLinks stopped: not enough memory");
    }
}

namespace {

void UpLinksOrThrow(std::string_view argument, bool& relinked)
{
    const LinkKind kind = KindOf(argument);
    // The prop that Prop > Save wrote is the selected project prop.
    const bool propSaved = SelectedProp >= 1 && SelectedProp <= PropCount &&
                           SelectedProp <= static_cast<int>(ProjectProps.size());
    Link link;
    link.kind = kind == LinkKind::Prop && !propSaved ? LinkKind::None : kind;
    switch (link.kind) {
    case LinkKind::Hull:
        link.key = CurrentHull.Key;
        link.name = CurrentHull.Name;
        break;
    case LinkKind::Motor:
        link.key = CurrentMotor.Key;
        link.name = CurrentMotor.Name;
        break;
    case LinkKind::Prop:
        link.prop = ProjectProps[static_cast<std::size_t>(SelectedProp - 1)];
        link.key = link.prop.Key;
        break;
    case LinkKind::None: break;
    }
    RelinkOrThrow(link, relinked, true);
}

void RelinkOrThrow(const Link& link, bool& relinked, bool pause)
{
    if (core::LogEnabled) core::WriteLog(" UpLinks...");
    const bool okBefore = core::OkFlag;
    auto finish = [](bool ok, bool okBefore) {
        core::OkFlag = ok && okBefore;
        if (core::LogEnabled) core::WriteLog(" ....UpLinks done");
    };

    if (link.kind == LinkKind::None) {
        finish(true, okBefore);
        return;
    }

    if (!EnsureTestFileOpen()) {
        finish(false, okBefore);
        return;
    }

    for (TestRecord& test : TestSample) Relink(link, test);

    // The records this relinking rewrites are planned, then written under
    // one write-ahead note.
    RecordRewrite rewrite(TestUnit);
    // The record it relinks to is stored already: tests left unwritten
    // name it as it was.
    rewrite.FollowsStoredChange();
    const auto writeFailed = [](int n) {
        ReportTestWriteFailure(n);
        return false;
    };
    int changes = 0;
    bool readOk = true;
    {
        // The tests come in runs of many records, each prop read once, as
        // reading them one by one gives them; nothing is written before the
        // reading ends.
        core::LogPause quiet;
        TestRecordReader reader(TestUnit, TestRecordCount);
        for (int n = 1; n <= TestRecordCount && readOk; ++n) {
            readOk = reader.ReadOk(n);
            if (!readOk || !Relink(link, TestBuffer)) continue;
            rewrite.PlanTest(n);
            ++changes;
        }
    }
    // The reader has shown the corrupt-record message; the records before
    // it are rewritten still.
    if (!readOk) {
        rewrite.Write(writeFailed);
        finish(false, okBefore);
        return;
    }
    if (!rewrite.Write(writeFailed)) {
        finish(false, okBefore);
        return;
    }
    if (changes >= 1 && !SyncRecords(TestUnit)) {
        finish(false, okBefore);
        return;
    }
    relinked = true;
    if (changes >= 1) {
        const std::string count = platform::FormatI(changes, 6);
        core::AddStatusLine(0, core::Language == 2 ? " Performed " + count + " changes in the tests database"
                                                   : " Произведено " + count + " замен в БД замеров");
        if (pause) platform::SleepMs(UpLinksPauseMs);
    }
    finish(true, okBefore);
}

}  // namespace

void RecomputeTestCg()
{
    CloseTestFile();
    TestDbPath = core::FolderPaths.Test + kTestDbFile;
    const std::int64_t size = platform::FileSize(TestDbPath);
    if (size < 0 || size % kTestRecordLength != 0) return;
    TestRecordCount = static_cast<int>(size / kTestRecordLength);
    if (!ConnectTestFile()) return;

    const bool okBefore = core::OkFlag;
    bool ok = true;
    {
        RecordRewrite rewrite(TestUnit);
        core::LogPause quiet;
        for (int n = 1; n <= TestRecordCount; ++n) {
            if (!ReadTestOk(n, TestUnit)) continue;
            TestRecord& test = TestBuffer;
            const int hullEntry = HullList.Find(test.HullKey);
            if (hullEntry > 0) ReadHullRecord(HullList.RecordNumbers[static_cast<std::size_t>(hullEntry - 1)]);
            const int motorEntry = MotorList.Find(test.MotKey);
            if (motorEntry > 0) ReadMotorRecord(MotorList.RecordNumbers[static_cast<std::size_t>(motorEntry - 1)]);

            // Motor point of drive 1 with the hinge at the origin, turned by
            // the shaft angle in the x-z plane and moved to the hinge.
            const MotorRecord& motor = MotorBuffer;
            double motorX = 0.0;
            if (motor.Transmission == 2) motorX = motor.Leg.HingePropX / 2.0;
            if (motor.Transmission == 3) motorX = -motor.Leg.HingePropX / 2.0;
            const double angle = static_cast<double>(test.ShaftAngle) * std::numbers::pi / 180.0;
            motorX = motorX * std::cos(angle) + test.HingeX;

            // Mass balance of payload, empty hull and motors.
            const HullRecord& hull = HullBuffer;
            const double payload = test.PL;
            const double hullMass = hull.EmptyWeight;
            const double motorsMass = static_cast<double>(test.Zp) * motor.Weight;
            const double mass = payload + hullMass + motorsMass;
            if (mass > 0) {
                test.Xg = static_cast<float>(
                    (payload * 0.4 * hull.Length + hullMass * hull.Lcg + motorsMass * motorX) / mass);
            }
            core::AddStatusLine(0, " " + platform::FormatI(n, 4) + " of " + platform::FormatI(TestRecordCount, 4));
            rewrite.PlanTest(n);
        }
        ok = rewrite.Write([](int n) {
            ReportTestWriteFailure(n);
            return false;
        });
    }
    ok = SyncRecords(TestUnit) && ok;
    core::OkFlag = okBefore && ok;
    CloseTestFile();
}

}  // namespace records
