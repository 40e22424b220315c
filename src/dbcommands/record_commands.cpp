#include "dbcommands/record_commands.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/typed_text.h"
#include "dbcommands/picker_texts.h"
#include "dbcommands/save_prop.h"
#include "dbcommands/select_hull_dialog.h"
#include "dbcommands/select_motor_dialog.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "records/testdb_links.h"
#include "solvers/boat_model.h"
#include "solvers/state.h"

namespace dbcommands {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// A message box of the commands: the text with one trailing blank, the
// caption trimmed.
MsgAnswer Ask(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
              int defaultButton = 1)
{
    return platform::ShowMessageBox(text + " ", platform::TrimRight(caption), buttons, icon, defaultButton);
}
MsgAnswer Ask(const core::BiText& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
              int defaultButton = 1)
{
    return Ask(std::string(core::Tr(text)), caption, buttons, icon, defaultButton);
}

std::string Trimmed(const records::Name64& name)
{
    return name.Utf8();
}

constexpr core::BiText kNewRecordQuestion{
    "Хотите создать новую запись в базе? Воспользуйтесь опцией \"Сохранить как\".",
    "Are you going to create a new record in database? Please use \"Save As\" option."};
constexpr core::BiText kDataProtected{"Данные защищены. Сначала снимите защиту.",
                                      "Data protected. Remove protection first."};
constexpr core::BiText kNameNotUnique{"Это имя уже используется.", "Please give unique name."};
constexpr core::BiText kSaveAllHulls{"Сохранить все изменённые корпуса?", "Save all edited hulls?"};
constexpr core::BiText kCreateRecord{"Создать новую запись?", "Gonna create a new record?"};
constexpr core::BiText kDeleteRecord{
    "Вы действительно хотите безвозвратно удалить запись из базы данных?",
    "Are you sure you want to delete permanently the record from the database?"};
constexpr core::BiText kRemoveHullFirst{"Невозможно удалить. Сначала удалите корпус из проекта.",
                                        "Cannot remove. First remove the hull from the project"};
constexpr core::BiText kKeepProps{"Оставить винты?", "Keep props?"};
// The project's record is gone from the database (Motor > Remove allows
// it): a save has nowhere to go.
constexpr core::BiText kRecordGone{
    "Записи проекта больше нет в базе данных. Воспользуйтесь опцией \"Сохранить как\".",
    "The project's record is no longer in the database. Please use \"Save As\" option."};
// The tests that could refer to a record cannot all be checked.
constexpr core::BiText kTestsUnopened{
    "Невозможно удалить: база замеров не открывается, и замеры, использующие запись, не проверены.",
    "Cannot remove: the tests database cannot be opened, so the tests that may use the record are not checked."};
// Save with a new name: the note of the tests' relinking, written before
// the record, could not be.
constexpr core::BiText kRelinkNoteNotWritten{
    "Ничего не сохранено: не удалось записать заметку, которая доводит переименование в замерах до конца:\r",
    "Nothing was saved: the note that carries the renaming in the tests through to its end could not be "
    "written:\r"};
// Added to Save's box of a refused allocation while the tests' relinking is
// owed.
constexpr core::BiText kRelinkAtNextStart{
    " Замеры получат имя, записанное в базе, при следующем запуске программы или по команде Замеры > "
    "Подключить базу.",
    " The tests take the name the database holds at the next start of the program or at Tests > Open "
    "Database."};
constexpr core::BiText kTestUnreadable{"Невозможно удалить: не читается замер ",
                                       "Cannot remove: cannot read test "};

// --- The hull.

void HullToBuffer()
{
    records::HullBuffer = records::CurrentHull;
    records::HullSpecs = records::CurrentHullSpecs;
}

void BufferToHull()
{
    records::CurrentHull = records::HullBuffer;
    records::CurrentHullSpecs = records::HullSpecs;
}

void AfterHullSelect(std::int32_t previousKey)
{
    core::UsedTest = 0;
    core::SelectedTestIndex = 0;
    if (records::CurrentHull.Key != previousKey) core::ProjectName.clear();
    solvers::BuildHullModel();
}

// The end of a prop correction: each hull of the database takes the mean LCG
// of the sample tests made with it.
void HullCorrectionSave(std::int32_t stamp)
{
    if (Ask(kSaveAllHulls, "ZVR_tesk", MsgButtons::YesNo, MsgIcon::Question, 2) != MsgAnswer::Yes) {
        core::ShowSelection();
        return;
    }
    const records::Database& db = records::HullDatabase();
    const int samples = std::min(records::TestSampleCount, static_cast<int>(records::SampleHulls.size()));
    // The LCG (m) of the sample tests summed by hull key in one pass, in the
    // sample's order: the sum of each hull is the one a pass over the sample
    // for that hull alone would make, to the last bit.
    struct LcgSum {
        double sum = 0;
        int count = 0;
    };
    std::unordered_map<std::int32_t, LcgSum> sums;
    for (int s = 0; s < samples; ++s) {
        const records::HullRecord& sample = records::SampleHulls[static_cast<std::size_t>(s)];
        LcgSum& entry = sums[sample.Key];
        entry.sum += sample.Lcg;
        ++entry.count;
    }
    // The list is copied: nothing here reopens the database, but the reads
    // must not depend on that.
    const records::RecordList hulls = records::HullList;
    bool allWritten = true;

    // The hulls of the sample read in pieces of many records (each once),
    // then written together, in runs of many records, under one write-ahead
    // note and one sync.
    records::RecordRewrite rewrite(*db.unit, records::RewriteWindows::Pieces);
    // The first hull to be written, as it was to be written: what the
    // buffer holds when the database closes before any write.
    records::HullRecord firstHull;
    records::HullSpecsData firstSpecs;
    {
        const platform::ReadAhead ahead(*db.unit);
        for (int i = 0; i < hulls.Count(); ++i) {
            const auto found = sums.find(hulls.Keys[static_cast<std::size_t>(i)]);
            if (found == sums.end()) continue;
            const int n = hulls.RecordNumbers[static_cast<std::size_t>(i)];
            // A record that cannot be read is not written: the buffer would
            // still hold another hull.
            if (!ReadRecordChecked(db, n)) {
                allWritten = false;
                continue;
            }
            // Its bytes as the file holds them, from the same piece: the
            // write-ahead note's bytes before.
            records::HullBytes stored{};
            const bool storedKnown = platform::ReadDirectRecord(*db.unit, n, stored.data(), stored.size());
            records::HullBuffer.Lcg = static_cast<float>(found->second.sum / found->second.count);
            records::HullBuffer.SaveTime = stamp;
            if (rewrite.Planned() == 0) {
                firstHull = records::HullBuffer;
                firstSpecs = records::HullSpecs;
            }
            const records::HullBytes bytes = records::PackHull(records::HullBuffer, records::HullSpecs);
            rewrite.Plan(n, bytes.data(), storedKnown ? stored.data() : nullptr);
        }
    }

    // A hull counts as saved once its write, the sync after it and a look
    // at the file after both went through.  The writers' boxes tell of each
    // failure.
    if (rewrite.Planned() > 0) {
        const bool okBefore = core::OkFlag;
        const bool written = rewrite.Write([&db](int) {
            records::ReportRecordNotSaved(*db.dbPath, *db.unit);
            return true;
        });
        if (!written) allWritten = false;
        if (*db.unit == 0) {
            // Closed after a change another program made: its box has said
            // so, and nothing was written.
            records::HullBuffer = firstHull;
            records::HullSpecs = firstSpecs;
            allWritten = false;
        } else if (!records::SyncRecords(*db.unit) ||
                   // A file put in the database's place between the write
                   // and now took the write with it.
                   records::DatabaseChangedUnderneath(*db.unit, records::ChangeLook::AfterWrite)) {
            allWritten = false;
        }
        core::OkFlag = okBefore;
    }
    if (allWritten) records::CurrentHull.Edited = false;
    core::ShowSelection();
}

// --- The motor.

void MotorToBuffer()
{
    records::MotorBuffer = records::CurrentMotor;
}

void BufferToMotor()
{
    records::CurrentMotor = records::MotorBuffer;
}

void AfterMotorSelect(std::int32_t /*previousKey*/)
{
    const records::MotorRecord& motor = records::CurrentMotor;
    solvers::MotorCurvePoints = 16;
    solvers::PerformanceCurvePoints.assign(16, solvers::CurvePoint{});
    for (int k = 1; k <= 16; ++k) {
        solvers::CurvePoint& point = solvers::PerformanceCurvePoints[static_cast<std::size_t>(k - 1)];
        point.Rpm = static_cast<float>((k - 1) * static_cast<double>(motor.CurveRpmStep) + motor.CurveStartRpm);
        point.Power = motor.CurvePower[static_cast<std::size_t>(k - 1)];
    }
    core::SelectedTestIndex = 0;
    // The picker put the project's layout back; the chosen motor now gets
    // its default leg layout.
    ApplyMotorLegDefaults(motor);
    if (core::PropLoaded &&
        Ask(kKeepProps, Trimmed(motor.Name), MsgButtons::YesNo, MsgIcon::Question, 1) == MsgAnswer::No) {
        core::PropLoaded = false;
        records::ProjectProps.clear();
        records::PropCount = 0;
        records::SelectedProp = 0;
        core::UsedTest = 0;
    }
}

}  // namespace

const RecordKind& HullKind()
{
    static const RecordKind kind{
        records::HullDatabase,
        &core::EditedHullName,
        &core::HullLoaded,
        &core::HullSaved,
        SelectHullDialog,
        HullToBuffer,
        BufferToHull,
        []() -> std::int32_t& { return records::CurrentHull.Key; },
        []() -> bool& { return records::CurrentHull.Protected; },
        []() -> bool& { return records::CurrentHull.Edited; },
        &records::TestRecord::HullKey,
        {"Невозможно удалить. Корпус используется в замере ", "Cannot remove. Hull is used in test "},
        true,
        AfterHullSelect,
        HullCorrectionSave,
        {"Недостаточно памяти, чтобы удалить корпус. Корпус не удалён, файлы не изменены.",
         "There is not enough memory to remove the hull. The hull is not removed; the files are unchanged."},
        {"Недостаточно памяти, чтобы удалить корпус. База корпусов цела и будет прочитана заново следующей командой.",
         "There is not enough memory to remove the hull. The hull database is whole and is read again by the next "
         "command."},
        {"Недостаточно памяти, чтобы сохранить корпус. Корпус не сохранён, файлы не изменены.",
         "There is not enough memory to save the hull. The hull is not saved; the files are unchanged."},
        {"Недостаточно памяти, чтобы сохранить корпус. База корпусов цела и будет прочитана заново следующей "
         "командой: в ней корпус сохранён или остался прежним.",
         "There is not enough memory to save the hull. The hull database is whole and is read again by the next "
         "command: it holds the hull saved or as it was."},
        {"Недостаточно памяти, чтобы закончить сохранение корпуса. Корпус сохранён.",
         "There is not enough memory to finish saving the hull. The hull is saved."}};
    return kind;
}

const RecordKind& MotorKind()
{
    static const RecordKind kind{
        records::MotorDatabase,
        &core::EditedMotorName,
        &core::MotorLoaded,
        &core::MotorSaved,
        SelectMotorDialog,
        MotorToBuffer,
        BufferToMotor,
        []() -> std::int32_t& { return records::CurrentMotor.Key; },
        []() -> bool& { return records::CurrentMotor.Protected; },
        []() -> bool& { return records::CurrentMotor.Edited; },
        &records::TestRecord::MotKey,
        {"Невозможно удалить. Мотор используется в замере ", "Cannot remove. Motor is used in test "},
        false,
        AfterMotorSelect,
        nullptr,
        {"Недостаточно памяти, чтобы удалить мотор. Мотор не удалён, файлы не изменены.",
         "There is not enough memory to remove the motor. The motor is not removed; the files are unchanged."},
        {"Недостаточно памяти, чтобы удалить мотор. База моторов цела и будет прочитана заново следующей командой.",
         "There is not enough memory to remove the motor. The motor database is whole and is read again by the next "
         "command."},
        {"Недостаточно памяти, чтобы сохранить мотор. Мотор не сохранён, файлы не изменены.",
         "There is not enough memory to save the motor. The motor is not saved; the files are unchanged."},
        {"Недостаточно памяти, чтобы сохранить мотор. База моторов цела и будет прочитана заново следующей "
         "командой: в ней мотор сохранён или остался прежним.",
         "There is not enough memory to save the motor. The motor database is whole and is read again by the next "
         "command: it holds the motor saved or as it was."},
        {"Недостаточно памяти, чтобы закончить сохранение мотора. Мотор сохранён.",
         "There is not enough memory to finish saving the motor. The motor is saved."}};
    return kind;
}

records::Name64 RecordName(const std::string& utf8)
{
    records::Name64 name;
    name.SetUtf8(utf8);
    return name;
}

bool BlankName(const std::string& utf8)
{
    return RecordName(utf8).Trimmed().empty();
}

records::Name64 SavedName(const std::string& typed, const records::Name64& stored)
{
    return BlankName(typed) ? stored : RecordName(typed);
}

bool DatabaseOpen(const records::Database& db)
{
    // A file another program deleted, replaced or cut since it was opened
    // is told of, and the command stops with nothing written.
    if (*db.unit >= 1 && platform::UnitIsOpen(*db.unit)) return !records::DatabaseChangedUnderneath(*db.unit);
    const bool okBefore = core::OkFlag;
    db.open();
    core::OkFlag = okBefore;
    return *db.unit >= 1 && platform::UnitIsOpen(*db.unit);
}

bool ReadRecordChecked(const records::Database& db, int n)
{
    const bool before = core::OkFlag;
    core::OkFlag = true;
    db.read(n);
    const bool ok = core::OkFlag;
    core::OkFlag = before;
    return ok;
}

bool WriteRecordChecked(const records::Database& db, int n)
{
    const bool before = core::OkFlag;
    core::OkFlag = true;
    db.write(n, *db.unit);
    const bool ok = core::OkFlag;
    core::OkFlag = before;
    if (!ok) {
        records::ReportRecordNotSaved(*db.dbPath, *db.unit);
        return false;
    }
    // The database stays open: its write is put on the disk here, so that a
    // failure the kernel only finds later is not taken for a saved record.
    if (!records::SyncRecords(*db.unit)) return false;
    // A file that another program put in the database's place (or deleted,
    // cut or wrote) between the write and now took the write with it: told
    // here, before the command opens the database again from what is there.
    return !records::DatabaseChangedUnderneath(*db.unit, records::ChangeLook::AfterWrite);
}

int FreeRecordNumber(const records::Database& db)
{
    const int count = *db.recordCount;
    // A place whose backup copy is held is the held record's: a new record
    // there would end the hold and lose the copy at the next opening.
    std::vector<int> held = records::HeldRecordNumbers(records::BackupPathOfUnit(*db.unit));
    std::sort(held.begin(), held.end());
    const auto isHeld = [&held](int n) { return std::binary_search(held.begin(), held.end(), n); };
    // The file comes in pieces of many records, each read once, not a call
    // a record (a caller may read ahead around it already: they nest).
    const platform::ReadAhead ahead(*db.unit);
    for (int n = 1; n <= count; ++n)
        if (!isHeld(n) && ReadRecordChecked(db, n) && db.deleted()) return n;
    // Past the end, past the held places there too (a file cut shorter
    // than its held records).
    int n = count + 1;
    while (isHeld(n)) ++n;
    return n;
}

bool NameInUse(const records::Database& db, const records::Name64& name, std::int32_t exceptKey)
{
    return db.list->NameInUse(name, exceptKey);
}

void SelectRecord(const RecordKind& kind)
{
    const std::int32_t previousKey = kind.projectKey();
    kind.pick();
    if (!core::OkFlag) return;
    kind.bufferToProject();
    *kind.loaded = true;
    *kind.saved = true;
    core::DragDone = false;
    core::ProjectSaved = false;
    core::PayloadSeriesMode = false;
    kind.afterSelect(previousKey);
    core::UpdateMenus();
    core::ShowSelection();
}

namespace {

// How far Save has gone, for the box of a refused allocation.
enum class SaveStage {
    Checks,      // nothing written
    Writing,     // the record's write begun: saved or as it was
    Reopening,   // the record saved; its database listed again
    Relinking,   // the record saved; its tests relinked (UpLinks's own box)
    Finishing,   // the record saved and its tests relinked
};

// Save; stage: how far it went; owed: the tests' relinking noted as owed.
void SaveRecordOrThrow(const RecordKind& kind, SaveStage& stage, bool& owed)
{
    const records::Database& db = kind.database();
    if (!DatabaseOpen(db)) return;
    if (core::CorrectionMode && kind.correctionSave != nullptr) {
        kind.correctionSave(SaveStampNow());
        return;
    }
    kind.projectToBuffer();
    const records::Name64 stored = db.name();
    const records::Name64 edited = SavedName(*kind.editedName, stored);
    const std::string caption = BlankName(*kind.editedName) ? Trimmed(stored) : *kind.editedName;
    if (stored.View() != edited.View() &&
        Ask(kNewRecordQuestion, Trimmed(stored), MsgButtons::YesNo, MsgIcon::Question, 2) == MsgAnswer::Yes)
        return;
    const std::int32_t stamp = SaveStampNow();
    if (kind.projectProtected()) {
        Ask(kDataProtected, caption, MsgButtons::Ok, MsgIcon::Stop);
        return;
    }
    const std::int32_t key = kind.projectKey();
    if (NameInUse(db, edited, key)) {
        Ask(kNameNotUnique, caption, MsgButtons::Ok, MsgIcon::Stop);
        return;
    }
    const int entry = db.list->Find(key);
    if (key == 0 || entry == 0) {
        Ask(kRecordGone, caption, MsgButtons::Ok, MsgIcon::Stop);
        return;
    }
    kind.projectToBuffer();
    const bool renamed = db.name().View() != edited.View();
    db.name() = edited;
    db.saveTime() = stamp;
    const int n = db.list->RecordNumbers[static_cast<std::size_t>(entry - 1)];
    // The tests that name the record take its new name after it is written:
    // the relinking is noted first, so that whatever cuts the command short
    // after the write (the memory, a crash) leaves it to the next start.
    const bool relink = renamed && records::TestSampleCount > 0;
    if (relink) {
        owed = true;
        if (!records::NoteRelinkOwed(db.upLinksArgument, key)) {
            owed = false;
            const int reason = platform::LastWriteError();
            platform::ShowMessageBox(
                std::string(core::Tr(kRelinkNoteNotWritten)) + core::FolderPaths.Test + records::kRelinkNoteFile +
                    core::ReasonLine(reason),
                caption, MsgButtons::Ok, MsgIcon::Stop);
            return;
        }
    }
    stage = SaveStage::Writing;
    if (!WriteRecordChecked(db, n)) {
        // Not written: nothing is owed to the tests.
        if (relink) records::DropOwedRelink(db.upLinksArgument, key);
        owed = false;
        return;
    }
    stage = SaveStage::Reopening;
    kind.bufferToProject();
    db.open();
    stage = SaveStage::Relinking;
    if (relink) records::UpLinks(db.upLinksArgument);
    owed = relink && records::RelinkOwed(db.upLinksArgument, key);
    stage = SaveStage::Finishing;
    *kind.saved = true;
    core::UpdateMenus();
    kind.projectEdited() = false;
    core::ShowSelection();
}

}  // namespace

void SaveRecord(const RecordKind& kind)
{
    SaveStage stage = SaveStage::Checks;
    bool owed = false;
    try {
        SaveRecordOrThrow(kind, stage, owed);
    } catch (const std::bad_alloc&) {
        // What the command built went with the unwinding.  The record is one
        // write in place, whole or not at all; the tests' relinking, when one
        // is owed, stands in its note until the next start or Tests > Open
        // Database finishes it with the name the database holds.
        const records::Database& db = kind.database();
        core::OkFlag = false;
        std::string text;
        try {
            if (stage == SaveStage::Checks && owed) {
                // The note was written, the record was not.
                owed = false;
                records::DropOwedRelink(db.upLinksArgument, kind.projectKey());
            }
            if (stage == SaveStage::Writing || stage == SaveStage::Reopening) CloseDatabaseShortOfMemory(db);
            if (stage >= SaveStage::Reopening) {
                *kind.saved = true;
                kind.projectEdited() = false;
            }
            const core::BiText& what = stage == SaveStage::Checks    ? kind.saveShortOfMemory
                                       : stage == SaveStage::Writing ? kind.savingShortOfMemory
                                                                     : kind.savedShortOfMemory;
            text = std::string(core::Tr(what));
            if (owed && stage != SaveStage::Finishing) text += std::string(core::Tr(kRelinkAtNextStart));
            platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), MsgButtons::Ok,
                                     MsgIcon::Stop);
            core::UpdateMenus();
        } catch (const std::bad_alloc&) {
            // Not even the box has room: the program goes on without it.
        }
    }
}

void SaveRecordAs(const RecordKind& kind)
{
    const records::Database& db = kind.database();
    const std::int32_t stamp = SaveStampNow();
    // A new record needs a name of its own; the menu offers Save As only
    // once one is typed.
    if (BlankName(*kind.editedName)) return;
    if (Ask(kCreateRecord, *kind.editedName, MsgButtons::YesNo, MsgIcon::Question, 1) != MsgAnswer::Yes) return;
    if (!DatabaseOpen(db)) return;
    const records::Name64 edited = RecordName(*kind.editedName);
    if (NameInUse(db, edited, 0)) {
        Ask(kNameNotUnique, *kind.editedName, MsgButtons::Ok, MsgIcon::Stop);
        return;
    }
    const int n = FreeRecordNumber(db);
    const records::RecordList& list = *db.list;
    kind.projectToBuffer();
    db.name() = edited;
    db.saveTime() = stamp;
    db.key() = NewRecordId(list.Count(), list.Keys, HeldKeysOf(*db.unit));
    db.deleted() = false;
    if (!WriteRecordChecked(db, n)) return;
    kind.bufferToProject();
    db.open();
    kind.editedName->clear();
    kind.projectEdited() = false;
    core::UpdateMenus();
    core::ShowSelection();
}

namespace {

// Remove; writing: set once the record's deletion is about to be written.
void RemoveRecordOrThrow(const RecordKind& kind, bool& writing)
{
    const records::Database& db = kind.database();
    if (!DatabaseOpen(db)) return;
    kind.pick();
    if (!core::OkFlag) return;
    const std::int32_t key = db.key();
    const std::string name = Trimmed(db.name());
    if (Ask(kDeleteRecord, name, MsgButtons::YesNo, MsgIcon::Exclamation, 2) != MsgAnswer::Yes) return;
    if (kind.refuseProjectRecord && key == kind.projectKey()) {
        Ask(kRemoveHullFirst, name, MsgButtons::Ok, MsgIcon::Stop);
        return;
    }

    const std::vector<std::uint8_t> chosen = db.pack();
    if (records::TestRecordCount == 0) records::OpenTestDatabase(true);
    db.unpack(chosen);

    // Tests known from an earlier opening whose file was closed since.
    if (records::TestRecordCount > 0 && !records::TestFileOpen()) records::ConnectTestFile();
    // Without test.dat no test can refer to the record.  A test.dat that is
    // there but cannot be opened, or a test that cannot be read, might: the
    // record is then kept.
    if (!records::TestFileOpen() && platform::FileExists(core::FolderPaths.Test + records::kTestDbFile)) {
        Ask(kTestsUnopened, name, MsgButtons::Ok, MsgIcon::Stop);
        return;
    }
    int unreadable = 0;
    {
        core::LogPause quiet;
        const bool okBefore = core::OkFlag;
        // The tests come in runs, each prop once: a call per piece of the
        // file, not two per test.
        records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
        for (int n = 1; n <= records::TestRecordCount; ++n) {
            bool propMissing = false;
            reader.Read(n, propMissing);
            if (!core::OkFlag) {
                unreadable = n;
                break;
            }
            if (!records::IsLiveTest(records::TestBuffer)) continue;
            if (records::TestBuffer.*kind.testKey != key) continue;
            core::OkFlag = okBefore;
            Ask(std::string(core::Tr(kind.usedInTest)) + platform::TrimBoth(platform::FormatI(n, 4)), name,
                MsgButtons::Ok, MsgIcon::Stop);
            return;
        }
        core::OkFlag = okBefore;
    }
    if (unreadable != 0) {
        // Each test's prop is read with it: a prop record that another
        // program changed since the props were listed (rewritten in place,
        // moved, zeroed by the disk) stops the search, though the tests are
        // whole.  The props are listed again, with the box that names their
        // file and asks for the command once more.
        if (ListAgainIfStale(records::PropDatabase())) return;
        Ask(std::string(core::Tr(kTestUnreadable)) + platform::TrimBoth(platform::FormatI(unreadable, 4)), name,
            MsgButtons::Ok, MsgIcon::Stop);
        return;
    }

    const int entry = db.list->Find(key);
    if (entry == 0) return;
    const int n = db.list->RecordNumbers[static_cast<std::size_t>(entry - 1)];
    if (!ReadRecordChecked(db, n)) {
        ListAgainIfStale(db);
        return;
    }
    db.deleted() = true;
    writing = true;
    if (!WriteRecordChecked(db, n)) return;
    db.open();
    core::UsedTest = 0;
}

}  // namespace

void CloseDatabaseShortOfMemory(const records::Database& db)
{
    if (*db.unit >= 1 && platform::UnitIsOpen(*db.unit)) {
        // The sync after the write, cut short, is made again (with the memory
        // given back), and with it the write-ahead note ends.
        try {
            records::SyncRecordsBeforeClosing(*db.unit);
        } catch (const std::bad_alloc&) {
            // The note stays behind, known to be so: the next opening reads it.
        }
    }
    if (*db.unit >= 1) platform::CloseUnit(*db.unit);
    *db.unit = 0;
    *db.recordCount = 0;
    db.list->Clear();
}

void RemoveRecord(const RecordKind& kind)
{
    bool writing = false;
    try {
        RemoveRecordOrThrow(kind, writing);
    } catch (const std::bad_alloc&) {
        // Too many tests for the memory left, or no room to list the
        // database again after the deletion.  The scan's reader and lists
        // went with the unwinding.  The deletion is one record written in
        // place, whole or not at all; a database written since its listing
        // is closed, to be listed afresh by the next command that reads it.
        if (writing) CloseDatabaseShortOfMemory(kind.database());
        core::OkFlag = false;
        platform::ShowMessageBox(
            std::string(core::Tr(writing ? kind.removingShortOfMemory : kind.removeShortOfMemory)),
            std::string(core::Tr(core::kErrorCaption)), MsgButtons::Ok, MsgIcon::Stop);
        core::UpdateMenus();
    }
}

void ToggleProtection(const RecordKind& kind)
{
    kind.projectProtected() = !kind.projectProtected();
    core::UpdateMenus();
}

void HullSelect(bool) { SelectRecord(HullKind()); }
void HullSave(bool) { SaveRecord(HullKind()); }
void HullSaveAs(bool) { SaveRecordAs(HullKind()); }
void HullRemove(bool) { RemoveRecord(HullKind()); }
void HullProtection(bool) { ToggleProtection(HullKind()); }
void MotorSelect(bool) { SelectRecord(MotorKind()); }
void MotorSave(bool) { SaveRecord(MotorKind()); }
void MotorSaveAs(bool) { SaveRecordAs(MotorKind()); }
void MotorRemove(bool) { RemoveRecord(MotorKind()); }
void MotorProtection(bool) { ToggleProtection(MotorKind()); }

}  // namespace dbcommands
