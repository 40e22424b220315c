#include "dbcommands/save_prop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/status.h"
#include "dbcommands/picker_texts.h"
#include "dbcommands/record_commands.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/backup_holds.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_links.h"
#include "solvers/result_tables.h"

namespace dbcommands {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using records::PropRecord;

namespace {

MsgAnswer Ask(const core::BiText& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
              int defaultButton = 1)
{
    return platform::ShowMessageBox(std::string(core::Tr(text)), platform::TrimRight(caption), buttons, icon,
                                    defaultButton);
}

// The project's prop i (1-based), or nullptr outside the list.
PropRecord* ProjectProp(int i)
{
    if (i < 1 || i > records::PropCount || i > static_cast<int>(records::ProjectProps.size())) return nullptr;
    return &records::ProjectProps[static_cast<std::size_t>(i - 1)];
}

// A size compared as the duplicate rules do: |1 - record / prop| < 0.01, in
// single precision as the stored reals are (a difference of 1 % of a float
// diameter must come out the same on every machine).
bool WithinOnePercent(float record, float prop)
{
    const float ratio = record / prop;
    return std::fabs(1.0f - ratio) < 0.01f;
}

bool SameDataForSave(const PropRecord& record, const PropRecord& prop)
{
    return record.Series == prop.Series && record.Blades == prop.Blades && record.Material == prop.Material &&
           record.Exhaust == prop.Exhaust && record.SurfacePiercing == prop.SurfacePiercing &&
           record.Coaxial == prop.Coaxial && WithinOnePercent(record.Diameter, prop.Diameter) &&
           WithinOnePercent(record.Pitch, prop.Pitch);
}

// Save As's duplicate: the same stored prop in all but key (absolute sizes
// within a millimetre, in single precision; the coaxial flag not compared).
bool SameDataForSaveAs(const PropRecord& record, const PropRecord& prop)
{
    return record.Blades == prop.Blades && record.Material == prop.Material && record.Exhaust == prop.Exhaust &&
           record.SurfacePiercing == prop.SurfacePiercing &&
           std::fabs(record.Diameter - prop.Diameter) < 0.001f && std::fabs(record.Pitch - prop.Pitch) < 0.001f &&
           record.Name.View() == prop.Name.View() && record.Series == prop.Series &&
           record.MinMotorPower == prop.MinMotorPower && record.MaxMotorPower == prop.MaxMotorPower;
}

bool InSeries(const PropRecord& candidate, const PropRecord& reference)
{
    return records::PropMatchesSelection(candidate.SurfacePiercing, candidate.Diameter, candidate.Pitch,
                                         candidate.Blades, candidate.Material, candidate.Exhaust, candidate.Series,
                                         reference.SurfacePiercing, reference.Diameter, reference.Pitch,
                                         reference.Blades, reference.Material, reference.Exhaust, reference.Series);
}

bool KeyInProject(std::int32_t key)
{
    for (int i = 1; i <= records::PropCount; ++i) {
        const PropRecord* p = ProjectProp(i);
        if (p != nullptr && p->Key == key) return true;
    }
    return false;
}

constexpr core::BiText kNewRecordQuestion{
    "Хотите создать новую запись в базе? Воспользуйтесь опцией \"Сохранить как\".",
    "Are you going to create a new record in database? Please use \"Save As\" option."};
constexpr core::BiText kSameData{"Найден винт с теми же данными ", "Prop found with the same data"};
constexpr core::BiText kPropNotInDatabase{
    "Винта нет в базе винтов. Воспользуйтесь опцией \"Сохранить как\".",
    "The prop is not in the prop database. Please use \"Save As\" option."};
constexpr core::BiText kNoPropSelected{"Винт не выбран.", "No prop is selected."};
constexpr core::BiText kNameNotUnique{"Это имя уже используется.", "Please give unique name"};

void EndLog()
{
    core::WriteLog(" ....SaveProp done");
}

// Prop > Save from the menu.
void SaveSelectedProp()
{
    if (!DatabaseOpen(records::PropDatabase())) return;
    PropRecord* prop = ProjectProp(records::SelectedProp);
    if (prop == nullptr) {
        Ask(kNoPropSelected, "", MsgButtons::Ok, MsgIcon::Stop);
        return;
    }
    const records::Name64 edited = SavedName(core::EditedPropName, prop->Name);
    if (prop->Name.View() != edited.View() &&
        Ask(kNewRecordQuestion, prop->Name.Utf8(), MsgButtons::YesNo, MsgIcon::Question, 2) == MsgAnswer::Yes)
        return;
    const records::Database& db = records::PropDatabase();
    const records::RecordList& list = records::PropList;
    // Two live records of one name: every picker that finds a prop by its
    // name would reach only the first.
    if (NameInUse(db, edited, prop->Key)) {
        Ask(kNameNotUnique, edited.Utf8(), MsgButtons::Ok, MsgIcon::Stop);
        return;
    }
    prop->Name = edited;

    // Every prop of the database is compared: the file comes in pieces of
    // many records, each read once, not a call per prop (the write below
    // drops the pieces).
    const platform::ReadAhead ahead(*db.unit);
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Keys[static_cast<std::size_t>(i)] == prop->Key) continue;
        if (!ReadRecordChecked(db, list.RecordNumbers[static_cast<std::size_t>(i)])) continue;
        if (!SameDataForSave(records::PropBuffer, *prop)) continue;
        if (Ask(kSameData, records::PropBuffer.Name.Utf8(), MsgButtons::OkCancel, MsgIcon::Exclamation, 2) !=
            MsgAnswer::Ok)
            return;
        break;
    }

    // A prop whose record is gone has nowhere to be written.
    const int entry = list.Find(prop->Key);
    if (prop->Key == 0 || entry == 0) {
        Ask(kPropNotInDatabase, prop->Name.Utf8(), MsgButtons::Ok, MsgIcon::Stop);
        return;
    }
    records::PropBuffer = *prop;
    if (!WriteRecordChecked(db, list.RecordNumbers[static_cast<std::size_t>(entry - 1)])) return;
    records::PropList.Names[static_cast<std::size_t>(entry - 1)] = edited;
    prop->Edited = false;
    if (!records::TestSample.empty()) records::UpLinks(".prb");
    core::PropSaved = true;
    core::UpdateMenus();
    core::ShowSelection();
    EndLog();
}

// A record of the prop list as the end of a prop correction found it.
struct SeriesEntry {
    enum class Found { Unread, Other, Protected, Member };
    Found found = Found::Unread;
    int n = 0;                   // its record number
    std::string name;            // a member's, protected or not
    records::PropRecord record;  // a member as it is to be written
    // The record's bytes as the file holds them, or for a member as it is
    // to be written; bytesKnown false when they could not be had.
    records::PropBytes bytes{};
    bool bytesKnown = false;
};

// The end of a prop correction.
void SaveCorrectedSeries(const std::function<bool()>& beforeWrite)
{
    core::OkFlag = true;
    const PropRecord* selected = ProjectProp(records::SelectedProp);
    if (selected == nullptr || !DatabaseOpen(records::PropDatabase())) {
        core::OkFlag = false;
        core::UpdateMenus();
        core::ShowSelection();
        EndLog();
        return;
    }
    const PropRecord reference = *selected;
    const std::string caption = reference.Name.Utf8();
    bool agreed = true;
    if (records::DataSelection.SameSeries) {
        const MsgAnswer answer =
            Ask({"Обновить все записи серии (Да) или только выбранной шаговой группы (Нет)?",
                 "Update all records of the series (Yes) or only selected pitch group (No)?"},
                caption, MsgButtons::YesNoCancel, MsgIcon::Question, 2);
        if (answer == MsgAnswer::Yes) records::DataSelection.SameSeries = false;
        agreed = answer == MsgAnswer::Yes || answer == MsgAnswer::No;
    } else {
        agreed = Ask({"Обновить все записи серии?", "Update all records of the series?"}, caption,
                     MsgButtons::YesNo, MsgIcon::Question, 2) == MsgAnswer::Yes;
    }
    if (!agreed) {
        core::OkFlag = false;
        core::UpdateMenus();
        core::ShowSelection();
        EndLog();
        return;
    }

    const std::int32_t stamp = SaveStampNow();
    core::ShowStatus(core::BiText{"Сохранены винты: ", "Saved props: "});
    const records::Database& db = records::PropDatabase();
    const records::RecordList list = records::PropList;
    const auto& c = records::CorrectionCoefficients;
    bool allWritten = true;

    // Every prop of the list read, in pieces of many records (each once),
    // and each member of the series planned with its new coefficients; the
    // members are then written together, in runs of many records, each over
    // a record of its own key or a free place.
    std::vector<SeriesEntry> entries(static_cast<std::size_t>(list.Count()));
    records::RecordRewrite rewrite(*db.unit, records::RewriteWindows::Pieces);
    {
        const platform::ReadAhead ahead(*db.unit);
        for (int i = 0; i < list.Count(); ++i) {
            SeriesEntry& entry = entries[static_cast<std::size_t>(i)];
            entry.n = list.RecordNumbers[static_cast<std::size_t>(i)];
            // An unreadable record is neither judged nor written: the buffer
            // would still hold the previous prop.
            if (!ReadRecordChecked(db, entry.n)) {
                allWritten = false;
                continue;
            }
            // Its bytes as the file holds them, from the same piece: the
            // write-ahead note's bytes before, and what the project's props
            // take when the record is not written.
            records::PropBytes stored{};
            const bool storedKnown = platform::ReadDirectRecord(*db.unit, entry.n, stored.data(), stored.size());
            PropRecord& record = records::PropBuffer;
            const bool member = records::DataSelection.ProjectPropsOnly ? KeyInProject(record.Key)
                                                                        : InSeries(record, reference);
            entry.bytesKnown = storedKnown;
            entry.bytes = stored;
            if (!member) {
                entry.found = SeriesEntry::Found::Other;
                continue;
            }
            entry.name = record.Name.Utf8();
            if (record.Protected) {
                entry.found = SeriesEntry::Found::Protected;
                continue;
            }
            records::SetPropCoefficients(record, c);
            record.SaveTime = stamp;
            entry.found = SeriesEntry::Found::Member;
            entry.record = record;
            entry.bytes = records::PackProp(record);
            entry.bytesKnown = true;
            rewrite.Plan(entry.n, entry.bytes.data(), storedKnown ? stored.data() : nullptr);
        }
    }

    // A member counts as saved once its write, the sync after it and a look
    // at the file after both went through.  The writers' boxes tell of each
    // failure; OkFlag keeps the user's agreement.
    bool synced = true;
    bool changedAfter = false;
    if (rewrite.Planned() > 0 && beforeWrite && !beforeWrite()) {
        core::OkFlag = false;
        core::UpdateMenus();
        core::ShowSelection();
        EndLog();
        return;
    }
    if (rewrite.Planned() > 0) {
        const bool okBefore = core::OkFlag;
        rewrite.Write([&db](int) {
            records::ReportRecordNotSaved(*db.dbPath, *db.unit);
            return true;
        });
        // Closed after a change another program made: its box has said so,
        // and no "not saved" box follows it.
        if (*db.unit != 0) {
            synced = records::SyncRecords(*db.unit);
            // A file put in the database's place between the write and now
            // took the write with it.
            changedAfter = synced && records::DatabaseChangedUnderneath(*db.unit, records::ChangeLook::AfterWrite);
        }
        core::OkFlag = okBefore;
    }
    const auto saved = [&](const SeriesEntry& entry) {
        return entry.found == SeriesEntry::Found::Member && rewrite.Written(entry.n) && synced && !changedAfter;
    };
    const bool closed = *db.unit == 0;
    for (const SeriesEntry& entry : entries) {
        if (entry.found == SeriesEntry::Found::Protected) {
            core::AddStatusLine(0, std::string(core::Tr(" Защищён: ", " Protected: ")) + entry.name + ";");
            continue;
        }
        if (entry.found != SeriesEntry::Found::Member) continue;
        if (saved(entry)) {
            core::AddStatusLine(0, " " + entry.name + ";");
            continue;
        }
        allWritten = false;
        // The database closed at this member: nothing after it is told, and
        // the buffer holds the member as it was to be written.
        if (closed) {
            records::PropBuffer = entry.record;
            break;
        }
    }

    core::AddStatusLine(0, core::BiText{" Обновлены винты в проекте: ", " Project props updated: "});
    for (int i = 1; i <= records::PropCount && *db.unit != 0; ++i) {
        PropRecord* prop = ProjectProp(i);
        if (prop == nullptr || prop->Protected) continue;
        // A project prop without a live record keeps its own data.
        const int position = list.Find(prop->Key);
        if (prop->Key == 0 || position == 0) continue;
        // The record as the file holds it: as the pass read it, or as its
        // write left it; read again only when that is not known (it could
        // not be read, or its write did not go through).
        const SeriesEntry& entry = entries[static_cast<std::size_t>(position - 1)];
        const bool known = entry.bytesKnown && (entry.found == SeriesEntry::Found::Other ||
                                                entry.found == SeriesEntry::Found::Protected || saved(entry));
        if (known) {
            records::UnpackProp(entry.bytes, records::PropBuffer);
            records::PropBuffer.Edited = false;
        } else if (!ReadRecordChecked(db, entry.n)) {
            allWritten = false;
            continue;
        }
        *prop = records::PropBuffer;
        const bool member = records::DataSelection.ProjectPropsOnly || InSeries(*prop, reference);
        if (member) core::AddStatusLine(0, " " + prop->Name.Utf8() + "; ");
    }

    if (allWritten) core::PropSaved = true;
    core::UpdateMenus();
    core::ShowSelection();
    EndLog();
}

}  // namespace

std::int32_t NewRecordId(int n, const std::vector<std::int32_t>& keys, const std::vector<std::int32_t>& taken)
{
    const int count = std::max(0, std::min(n, static_cast<int>(keys.size())));
    // count + taken keys leave at least one of 1..count + taken + 1 free:
    // only those matter.
    const std::int32_t last = static_cast<std::int32_t>(count) + static_cast<std::int32_t>(taken.size()) + 1;
    std::vector<bool> used(static_cast<std::size_t>(last) + 1, false);
    for (int i = 0; i < count; ++i) {
        const std::int32_t key = keys[static_cast<std::size_t>(i)];
        if (key >= 1 && key <= last) used[static_cast<std::size_t>(key)] = true;
    }
    for (const std::int32_t key : taken)
        if (key >= 1 && key <= last) used[static_cast<std::size_t>(key)] = true;
    std::int32_t c = 1;
    while (used[static_cast<std::size_t>(c)]) ++c;
    return c;
}

std::vector<std::int32_t> HeldKeysOf(int unit)
{
    return records::HeldKeys(records::BackupPathOfUnit(unit));
}

void SaveCorrectedProp(const std::function<bool()>& beforeWrite)
{
    core::WriteLog(" SaveProp...");
    SaveCorrectedSeries(beforeWrite);
}

void SaveProp()
{
    core::WriteLog(" SaveProp...");
    if (core::CorrectionMode)
        SaveCorrectedSeries(nullptr);
    else
        SaveSelectedProp();
}

void DropLastProjectProp()
{
    if (records::PropCount > 0) {
        records::PropCount -= 1;
        records::ProjectProps.resize(static_cast<std::size_t>(records::PropCount));
    }
    records::SelectedProp = 0;
}

void PropSaveAs(bool /*checked*/)
{
    core::ClearGraphicsWindow();
    const std::string& editedName = core::EditedPropName;
    // A new record needs a name of its own; the menu offers Save As only
    // once one is typed.
    if (BlankName(editedName)) return;
    if (Ask({"Создать новую запись?", "Create a new record?"}, editedName, MsgButtons::YesNo, MsgIcon::Question,
            1) != MsgAnswer::Yes)
        return;
    PropRecord* prop = ProjectProp(solvers::PropIndex);
    if (prop == nullptr) {
        Ask(kNoPropSelected, "", MsgButtons::Ok, MsgIcon::Stop);
        return;
    }
    if (!DatabaseOpen(records::PropDatabase())) return;

    // A refusal below leaves the project's props as they are: Save As has
    // added none that it could take back.
    const records::Database& db = records::PropDatabase();
    const records::RecordList& list = records::PropList;
    // Every prop compared, then the first free record looked for: the file
    // comes in pieces of many records, each read once (the write below
    // drops them).
    const platform::ReadAhead ahead(*db.unit);
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Keys[static_cast<std::size_t>(i)] == prop->Key) continue;
        if (!ReadRecordChecked(db, list.RecordNumbers[static_cast<std::size_t>(i)])) continue;
        if (!SameDataForSaveAs(records::PropBuffer, *prop)) continue;
        if (Ask({"Винт с этими данными существует. Переписать?", "Prop with these data exists. Overwrite?"},
                records::PropBuffer.Name.Utf8(), MsgButtons::YesNo, MsgIcon::Stop, 2) != MsgAnswer::Yes)
            return;
    }
    const records::Name64 edited = RecordName(editedName);
    if (NameInUse(db, edited, 0)) {
        Ask(kNameNotUnique, editedName, MsgButtons::Ok, MsgIcon::Stop);
        return;
    }

    const int n = FreeRecordNumber(db);
    records::PropBuffer = *prop;
    records::PropBuffer.Name = edited;
    records::PropBuffer.Key = NewRecordId(list.Count(), list.Keys, HeldKeysOf(*db.unit));
    records::PropBuffer.Deleted = false;
    if (!WriteRecordChecked(db, n)) return;
    if (n > records::PropRecordCount) records::PropRecordCount = n;
    const bool hadWorkingPoint = prop->HasWorkingPoint;
    *prop = records::PropBuffer;
    prop->HasWorkingPoint = hadWorkingPoint;
    records::OpenPropBase();
    core::EditedPropName.clear();
    core::UpdateMenus();
    core::ShowSelection();
}

}  // namespace dbcommands
