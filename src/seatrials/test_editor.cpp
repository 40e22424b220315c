#include "seatrials/test_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "dbcommands/save_prop.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/database_reopen.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "records/testdb_list.h"
#include "seatrials/measurement_dialog.h"
#include "seatrials/project_from_test.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "solvers/project_ranges.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace seatrials {

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

constexpr int kTestList = 1060, kSearchField = 1393, kRecordBox = 1554;

std::string WarningCaption()
{
    return std::string(core::Tr("Внимание!", "Warning"));
}

// A project prop is selected: the new record's prop.
bool ProjectPropSelected()
{
    return records::SelectedProp >= 1 && records::SelectedProp <= records::PropCount &&
           records::SelectedProp <= static_cast<int>(records::ProjectProps.size());
}

// Create, Add and Replace build a record from one payload of the project and
// its selected prop.
bool RecordCommandsAvailable()
{
    return solvers::CalcOptions.PayloadCount == 1 && ProjectPropSelected();
}

// Before the first Create the pending record is empty: nothing to write.
bool PendingRecordEmpty()
{
    const records::TestRecord& p = PendingRecord;
    return platform::TrimBoth(p.Hull.View()).empty() && platform::TrimBoth(p.Mot.View()).empty() &&
           platform::TrimBoth(p.Prop.View()).empty() && p.KMH == 0 && p.RPM == 0;
}

// The line of the pending record in the record box; false when there is
// none.
bool ShowPendingRecord(platform::Dialog& dialog)
{
    if (PendingRecordEmpty()) {
        dialog.SetText(kRecordBox, " ");
        return false;
    }
    const std::string line = records::FormatTestListFields(PendingRecord);
    dialog.SetText(kRecordBox, line);
    return !platform::TrimBoth(line).empty();
}

bool AskYesNo(const std::string& text)
{
    return platform::ShowMessageBox(text, WarningCaption(), MsgButtons::YesNo, MsgIcon::Exclamation, 2) ==
           MsgAnswer::Yes;
}

void ClearKeyFilters()
{
    records::TestListFilter.HullChoice = 0;
    records::TestListFilter.MotorChoice = 0;
    records::TestListFilter.PropChoice = 0;
    records::TestListFilter.UserChoice = 0;
}

// The chosen line of the list, 0 when none (or outside ShownTests).
int ChosenLine(const platform::Dialog& dialog)
{
    const int line = dialog.Int(kTestList);
    return ShownTest(line) != nullptr ? line : 0;
}

// Record number of the live record with the key, read into TestBuffer; 0
// when the file holds no such record (a message says so) or a record cannot
// be read (its own message).
int FindLiveRecord(std::int32_t key)
{
    const int n = ReadLiveTestByKey(key);
    if (n == 0)
        platform::ShowMessageBox(
            std::string(core::Tr("Замер с индексом ", "There is no test with index ")) + std::to_string(key) +
                std::string(core::Tr(" в базе не найден", " in the database")),
            WarningCaption(), MsgButtons::Ok, MsgIcon::Exclamation);
    return n > 0 ? n : 0;
}

// Record number for a new record: the first deleted record of the file,
// else one past the last.  0 when a record cannot be read.
int FreeRecordNumber()
{
    core::LogPause quiet;
    records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
    for (int n = 1; n <= records::TestRecordCount; ++n) {
        if (!reader.ReadOk(n)) return 0;
        if (records::TestBuffer.Del) return n;
    }
    return records::TestRecordCount + 1;
}

// The buffer written as record n of test.dat and put on the disk.  A write
// that fails leaves the file as it was (an append is cut back to the old
// size) or names the record it damaged; either way the user is told the
// record was not saved, and OkFlag is false.
bool WriteTestChecked(int n)
{
    core::OkFlag = true;
    records::WriteTestRecord(n, records::TestUnit);
    if (!core::OkFlag) {
        records::ReportRecordNotSaved(records::TestDbPath, records::TestUnit);
        return false;
    }
    core::OkFlag = records::SyncRecords(records::TestUnit);
    return core::OkFlag;
}

// OtherTestRecord written as record n.  The record count grows only with a
// record written past the end.
bool WriteNewRecord(int n)
{
    records::TestBuffer = records::OtherTestRecord;
    if (!WriteTestChecked(n)) return false;
    if (n > records::TestRecordCount) records::TestRecordCount = n;
    return true;
}

// Ends the dialog after a write: the editor reloads and opens it again, or
// ends after a failed write (OkFlag false).
void EndAfterWrite(platform::Dialog& dialog)
{
    records::SingleTestMode = false;
    dialog.Exit(1);
}

// A test of the project must make a project again when it is loaded: one
// that would not (its hull, motor or prop not in the database, the project
// having been opened without it) is named in one box, and false is
// returned, before the measurement dialog or the question.
bool ProjectMakesALoadableTest()
{
    const records::TestRecord kept = records::OtherTestRecord;
    NewTestFromProject();
    const std::string refusal = ProjectFromTestRefusal(records::OtherTestRecord);
    records::OtherTestRecord = kept;
    if (refusal.empty()) return true;
    platform::ShowMessageBox(std::string(core::Tr("Замер этого проекта нельзя было бы загрузить, запись не делается. ",
                                                  "A test of this project could not be loaded; none is written. ")) +
                                 refusal,
                             std::string(core::Tr(core::kErrorCaption)), MsgButtons::Ok, MsgIcon::Stop);
    return false;
}

// Create, Add and Replace write the project into a test: its values within
// their ranges and a test that loads again.
bool ProjectGivesATest()
{
    return RecordCommandsAvailable() && solvers::ProjectValuesInRangeForTest() && ProjectMakesALoadableTest();
}

void FillPendingRecord()
{
    records::TestRecord& p = PendingRecord;
    p = records::TestRecord{};
    p.I = 0;
    p.Mail = MeasuredEntry.Mail;
    p.KMH = MeasuredEntry.KMH;
    p.RPM = MeasuredEntry.RPM;
    p.User = MeasuredEntry.User;
    p.Day = MeasuredEntry.Day;
    p.Mon = MeasuredEntry.Mon;
    p.Year = MeasuredEntry.Year;
    p.Good = MeasuredEntry.Good;
    p.Hid = MeasuredEntry.Hid;
    p.Hull = records::CurrentHull.Name;
    p.Mot = records::CurrentMotor.Name;
    p.Prop = MeasuredEntry.PropName;
    // The first payload of the last Drag run; before any run the upper
    // payload of the options, the one the written record carries.
    p.PL = solvers::PayloadList.empty() ? solvers::CalcOptions.PayloadMax : solvers::PayloadList.front().Payload;
    p.Zp = solvers::CalcOptions.DriveCount;
}

// test.dat deleted, replaced or cut by another program since it was
// opened: one box, nothing written, and the editor ends.
bool EndedForAChangedFile(platform::Dialog& dialog)
{
    if (!records::DatabaseChangedUnderneath(records::TestUnit)) return false;
    EndAfterWrite(dialog);
    return true;
}

void AddRecord(platform::Dialog& dialog)
{
    if (EndedForAChangedFile(dialog)) return;
    if (!ShowPendingRecord(dialog)) return;
    if (!AskYesNo(std::string(core::Tr("Вы намерены добавить эту запись?", "You intend to add this record?"))))
        return;
    const int n = FreeRecordNumber();
    if (n == 0) {
        core::OkFlag = true;
        return;
    }
    std::vector<std::int32_t> keys;
    const int count = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    for (int t = 0; t < count; ++t) keys.push_back(records::TestSample[static_cast<std::size_t>(t)].I);
    records::OtherTestRecord.I = dbcommands::NewRecordId(count, keys, dbcommands::HeldKeysOf(records::TestUnit));
    // A new test has no calculated values of its own: without computed
    // working points it carries none, never those of the record just read.
    records::TestBuffer = records::TestRecord{};
    NewTestFromProject();
    WriteNewRecord(n);
    ClearKeyFilters();
    EndAfterWrite(dialog);
}

void ReplaceRecord(platform::Dialog& dialog)
{
    if (EndedForAChangedFile(dialog)) return;
    if (!ShowPendingRecord(dialog)) return;
    const int line = ChosenLine(dialog);
    if (line == 0) {
        platform::ShowMessageBox(std::string(core::Tr("Запись для замены не выбрана",
                                                      "No record has been selected for replacement")),
                                 WarningCaption(), MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    if (!AskYesNo(std::string(core::Tr("Вы намерены заменить выбранную запись\rэтой записью?",
                                       "You intend to replace the selected record\rwith this record?"))))
        return;
    core::SelectedTestIndex = line;
    const std::int32_t key = ShownTest(line)->I;
    const int n = FindLiveRecord(key);
    if (n == 0) {
        core::OkFlag = true;
        return;
    }
    records::OtherTestRecord.I = key;
    NewTestFromProject();
    WriteNewRecord(n);
    EndAfterWrite(dialog);
}

void RemoveRecord(platform::Dialog& dialog)
{
    if (EndedForAChangedFile(dialog)) return;
    const int line = ChosenLine(dialog);
    if (line == 0) return;
    core::SelectedTestIndex = line;
    const std::int32_t key = ShownTest(line)->I;
    const std::string text = std::string(core::Tr("Вы намерены безвозвратно удалить запись с индексом ",
                                                  "You're about to permanently delete the entry with index ")) +
                             std::to_string(key);
    if (platform::ShowMessageBox(text, WarningCaption(), MsgButtons::OkCancel, MsgIcon::Exclamation, 2) !=
        MsgAnswer::Ok)
        return;
    const int n = FindLiveRecord(key);
    if (n == 0) {
        core::OkFlag = true;
        return;
    }
    // The record keeps its place and its data; only the flag changes.
    records::TestBuffer.Del = true;
    WriteTestChecked(n);
    ClearKeyFilters();
    EndAfterWrite(dialog);
}

void LoadRecord(platform::Dialog& dialog)
{
    const int line = ChosenLine(dialog);
    if (line == 0) return;
    records::TestBuffer = *ShownTest(line);
    platform::MessageBoxOpen = true;
    ProjectFromTest();
    platform::MessageBoxOpen = false;
    core::WorkingPointsDone = false;
    core::DragDone = false;
    core::PayloadSeriesMode = false;
    core::SelectedTestIndex = line;
    records::SingleTestMode = true;
    dialog.Exit(1);
}

// A speed label: km/h in the chosen unit with one decimal, blank for 0.
std::string SpeedText(float kmh)
{
    if (kmh == 0) return " ";
    const core::SpeedUnit& unit = core::CurrentSpeedUnit();
    // Single precision, as the unit table holds it (core/speed_units.h).
    const float speed = kmh * unit.factor;
    return platform::TrimBoth(platform::FormatF(speed, 9, 1)) + " " + std::string(core::Tr(unit.name));
}

std::string RpmText(float rpm)
{
    if (rpm == 0) return " ";
    return std::to_string(std::lround(static_cast<double>(rpm))) + std::string(core::Tr(" об/мин", " rpm"));
}

std::string SlipText(float speed, float rpm, float slip)
{
    if (speed == 0 || rpm == 0) return "N/A";
    return "S=" + platform::TrimBoth(platform::FormatF(slip, 9, 2));
}

void RunEditorDialog()
{
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kSelectTestDialogEn : kSelectTestDialogRu);
    SetUpSingleTestForm(dialog);
    for (int id : {1163, 1202, 1308, 1164, 1203, 1309, 1188}) dialog.SetText(id, " ");
    dialog.SetText(kSearchField, std::to_string(core::UsedTest));
    const bool buildable = RecordCommandsAvailable();
    dialog.Enable(kCreateButton, buildable);
    dialog.Enable(kAddButton, buildable);
    dialog.Enable(kReplaceButton, buildable);
    dialog.Enable(kRemoveButton, true);
    for (int id : {1, 2, kTestList, 1382, 1093, 1383, 1094, 1384, 1095, 1385, 1096, 1097, 1491, 1523, 1524, 1387,
                   1390, 1388, 1391, 1389, 1392, 1394, 1121, kCreateButton, kAddButton, kRemoveButton,
                   kReplaceButton})
        dialog.SetCallback(id, EditTestBaseCallback);
    if (dialog.RunModal() == platform::kDialogFailed) {
        core::OkFlag = false;
        records::SingleTestMode = false;
    }
    dialog.Release();
}

}  // namespace

int ReadLiveTestByKey(std::int32_t key)
{
    // Deleted records are passed over: a key may be given again after its
    // record was removed.  The editor's loading has listed every live record
    // with its number (TestList), so the record is read at once; only when
    // it no longer is that test is the file searched from record 1.
    core::LogPause quiet;
    const std::vector<std::int32_t>& keys = records::TestList.Keys;
    const auto listed = std::find(keys.begin(), keys.end(), key);
    if (listed != keys.end()) {
        const int n = records::TestList.RecordNumbers[static_cast<std::size_t>(listed - keys.begin())];
        if (!records::ReadTestOk(n, records::TestUnit)) return -1;
        if (!records::TestBuffer.Del && records::TestBuffer.I == key) return n;
    }
    records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
    for (int n = 1; n <= records::TestRecordCount; ++n) {
        if (!reader.ReadOk(n)) return -1;
        if (!records::TestBuffer.Del && records::TestBuffer.I == key) return n;
    }
    return 0;
}

bool LoadLiveTests()
{
    records::TestSample.clear();
    records::TestList.Clear();
    // Room for every record at once: the tests are not copied at each
    // doubling of the list.
    const auto room = static_cast<std::size_t>(std::max(records::TestRecordCount, 0));
    records::CheckRoomForTests(room * sizeof(records::TestRecord));
    records::TestSample.reserve(room);
    core::LogPause quiet;
    records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
    for (int n = 1; n <= records::TestRecordCount; ++n) {
        if (!reader.ReadOk(n)) {
            records::TestSampleCount = static_cast<int>(records::TestSample.size());
            return false;
        }
        if (!records::IsLiveTest(records::TestBuffer)) continue;
        records::TestSample.push_back(records::TestBuffer);
        records::TestList.Keys.push_back(records::TestBuffer.I);
        records::TestList.RecordNumbers.push_back(n);
    }
    records::TestSampleCount = static_cast<int>(records::TestSample.size());
    return true;
}

namespace {

// LoadLiveTests, an allocation refused told in the opening's box with the
// database closed (nothing was written, so nothing is lost).
bool LoadLiveTestsTold()
{
    try {
        return LoadLiveTests();
    } catch (const std::bad_alloc&) {
        ShownTests.clear();
        records::CloseTestBaseForWantOfMemory();
        return false;
    }
}

}  // namespace

void ShowTestRecord(platform::Dialog& dialog)
{
    const records::TestRecord& test = records::TestBuffer;
    dialog.SetText(1163, SpeedText(test.KMH));
    dialog.SetText(1164, SpeedText(test.CalcKMH));
    dialog.SetText(1202, RpmText(test.RPM));
    dialog.SetText(1203, RpmText(test.CalcRPM));
    dialog.SetText(1308, SlipText(test.KMH, test.RPM, test.Slip));
    dialog.SetText(1309, SlipText(test.CalcKMH, test.CalcRPM, test.CalcSlip));
    dialog.SetText(1188, test.Good ? "!" : "?");
}

void NewTestFromProject()
{
    const std::int32_t key = records::OtherTestRecord.I;
    records::TestRecord t;
    t.I = key;
    t.Del = false;
    t.Good = MeasuredEntry.Good;
    t.Hid = MeasuredEntry.Hid;
    t.Mail = MeasuredEntry.Mail;
    t.KMH = MeasuredEntry.KMH;
    t.RPM = MeasuredEntry.RPM;
    t.User = MeasuredEntry.User;
    t.Prop = MeasuredEntry.PropName;
    t.Day = MeasuredEntry.Day;
    t.Mon = MeasuredEntry.Mon;
    t.Year = MeasuredEntry.Year;

    t.Hull = records::CurrentHull.Name;
    t.HullKey = records::CurrentHull.Key;
    t.RigidBottom = records::CurrentHull.RigidBottom;
    t.HullMaterial = records::CurrentHull.Material;
    t.Mot = records::CurrentMotor.Name;
    t.MotKey = records::CurrentMotor.Key;

    if (ProjectPropSelected()) {
        const records::PropRecord& prop = records::ProjectProps[static_cast<std::size_t>(records::SelectedProp - 1)];
        t.PropKey = prop.Key;
        t.Duo = prop.Coaxial;
        t.B = prop.Blades;
        t.M = prop.Material;
        t.E = prop.Exhaust;
        t.S = prop.SurfacePiercing;
        t.D = prop.Diameter;
        t.H = prop.Pitch;
        t.Series = prop.Series;
    }

    const auto& options = solvers::CalcOptions;
    t.Zp = options.DriveCount;
    t.PL = options.PayloadMax;
    t.Xg = solvers::SolverState.Xg;
    t.Zg = solvers::SolverState.Vcg;
    t.ShaftAngle = solvers::SolverState.ShaftAngle;
    t.Shaft = solvers::LegSize;
    if (!solvers::DriveEntry.empty()) {
        t.HingeX = solvers::DriveEntry[0].Hinge().Frame.x;
        t.HingeZ = solvers::DriveEntry[0].Hinge().Frame.z;
    }
    if (options.DriveCount >= 2 && solvers::DriveEntry.size() >= 2)
        t.DriveSpacing = std::fabs(solvers::DriveEntry[0].Hinge().Frame.y - solvers::DriveEntry[1].Hinge().Frame.y);

    const auto& table = solvers::WorkingPointRecord;
    if (core::WorkingPointsDone && table.Payloads() >= 1 && ProjectPropSelected() &&
        records::SelectedProp <= table.Props()) {
        const solvers::PointRecord& point = table(1, records::SelectedProp);
        t.CalcKMH = point.SpeedKmh;
        t.CalcRPM = point.Rpm;
        t.CalcSlip = point.Slip;
    } else {
        t.CalcKMH = records::TestBuffer.CalcKMH;
        t.CalcRPM = records::TestBuffer.CalcRPM;
        t.CalcSlip = records::TestBuffer.CalcSlip;
    }

    const auto& environment = solvers::Environment;
    t.Sea = environment.Water.Sea;
    t.Ta = environment.Air.Temperature;
    t.Rh = environment.Air.Humidity;
    t.Tw = environment.Water.Temperature;
    t.mmHg = environment.Air.Pressure;
    t.RpmClass = 0;
    t.SpeedClass = 0;
    t.KT = 0;
    t.KQ = 0;
    t.J = 0;
    records::OtherTestRecord = t;
}

void EditTestBaseCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen) return;
    if (SingleTestFormControl(dialog, controlId, ShowTestRecord, true)) return;
    switch (controlId) {
    case kTestList: {
        const int line = ChosenLine(dialog);
        if (line == 0) return;
        const records::TestRecord& test = *ShownTest(line);
        records::TestBuffer = test;
        core::SelectedTestIndex = line;
        dialog.SetText(kSearchField, std::to_string(test.I));
        ShowTestRecord(dialog);
        dialog.SetText(kRecordBox, dialog.Text(kTestList, line));
        return;
    }
    // A new or replacing test takes the project's values: one out of range,
    // a number of drives no test can hold or a record not in its database is
    // named before the measurement dialog or the question.
    case kCreateButton:
        if (!ProjectGivesATest()) return;
        EditTestData();
        if (!core::OkFlag) return;
        FillPendingRecord();
        ShowPendingRecord(dialog);
        return;
    case kAddButton:
        if (ProjectGivesATest()) AddRecord(dialog);
        return;
    case kReplaceButton:
        if (ProjectGivesATest()) ReplaceRecord(dialog);
        return;
    case kRemoveButton:
        RemoveRecord(dialog);
        return;
    case 1:
        LoadRecord(dialog);
        return;
    case 2:
        core::SelectedTestIndex = 0;
        records::SingleTestMode = false;
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default:
        return;
    }
}

namespace {

// The editor to its end; opened: Tests > Open Database has just read the
// whole file.
void EditTests(bool opened)
{
    // An opening that has just read the whole file (Tests > Open Database's
    // or the one here) leaves in its lists what the first loading would
    // read again.
    bool loaded = opened;
    // The editor lists the tests with their hulls, motors and props: a
    // database closed since its opening is opened again, and one that
    // cannot be has been named in its own box.
    if (!records::DatabasesReady(records::kAllDatabases)) {
        core::OkFlag = false;
        return;
    }
    if (!records::TestFileOpen()) {
        records::OpenTestBase();
        if (!core::OkFlag) return;
        loaded = records::LastOpeningReadWholeFile();
    }
    for (;;) {
        if (records::TestRecordCount == 0) {
            records::CloseTestFile();
            return;
        }
        core::OkFlag = true;
        if (loaded) {
            records::TestSampleCount = static_cast<int>(records::TestSample.size());
            loaded = false;
        } else if (!LoadLiveTestsTold()) {
            core::OkFlag = false;
            break;
        }
        records::SingleTestMode = true;
        RunEditorDialog();
        if (records::SingleTestMode || !core::OkFlag) break;
    }
    core::UpdateMenus();
}

}  // namespace

void EditTestBase(bool /*checked*/)
{
    const bool opened = records::TakeOpeningLists();
    try {
        EditTests(opened);
    } catch (const std::bad_alloc&) {
        // The editor that Tests > Open Database opens leaves the end to
        // that command, which owns the rollback of its opening.
        if (opened) throw;
        // An allocation refused anywhere in the editor (its dialog, its
        // lines, a command of its buttons): the lists given back and the
        // database closed with the opening's box, as when its loading runs
        // short; the next command opens it again.
        std::vector<int>().swap(ShownTests);
        records::SingleTestMode = false;
        records::CloseTestBaseForWantOfMemory();
        core::UpdateMenus();
    }
}

}  // namespace seatrials
