#include "seatrials/measurement_dialog.h"

#include <string>

#include "core/bitext.h"
#include "core/log.h"
#include "core/number_field.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "core/typed_text.h"
#include "core/trim_number.h"
#include "editors/field_limits.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "seatrials/state.h"
#include "seatrials/test_editor.h"
#include "solvers/result_tables.h"

namespace seatrials {

namespace {

constexpr int kSource = 1391;
constexpr int kDay = 1101;
constexpr int kMonth = 1102;
constexpr int kYear = 1103;
constexpr int kMail = 1390;
constexpr int kGood = 1309;
constexpr int kHide = 1094;
constexpr int kRpm = 1022;
constexpr int kSpeed = 1548;
constexpr int kSpeedUnit = 1157;
constexpr int kSimRpm = 1253;
constexpr int kSimSpeed = 1549;
constexpr int kProjectPropName = 1454;
constexpr int kProjectPropText = 1001;
constexpr int kTypedPropText = 1002;

constexpr core::BiText kNotAvailable{"N/A", "N/A"};
constexpr core::BiText kNoProjectProp{
    "Винт проекта не выбран: выберите его в меню Винт > Выбрать или введите имя винта.",
    "No project prop is selected: choose one with Prop > Select, or type the prop name."};

// The rpm and speed fields: one left as shown keeps the value it was shown
// for (45.67 km/h shown "45.7"); any other text is read.
editors::ShownFields ShownMeasuredFields;
constexpr core::BiText kRpmTooLong{"Макс. обороты: целое число, не более 5 цифр",
                                   "Max. RPM: a whole number of at most 5 digits"};

// A number as the dialog shows it: fixed width, then trimmed.
std::string Shown(double value, int decimals)
{
    return core::TrimmedNumber(platform::FormatF(value, 6, decimals));
}

// The speed unit's factor as a single-precision product with the stored
// km/h, as every speed shown in the lists is made.
float InUnit(float kmh)
{
    return kmh * core::CurrentSpeedUnit().factor;
}

// A stored speed (km/h) as the speed field shows it, in the chosen unit.
std::string ShownSpeed(float kmh)
{
    return Shown(InUnit(kmh), 1);
}

// The name of the selected project prop; empty with no prop selected.
std::string SelectedPropName()
{
    const int k = records::SelectedProp;
    if (k < 1 || k > records::PropCount || k > static_cast<int>(records::ProjectProps.size()))
        return {};
    return records::ProjectProps[static_cast<std::size_t>(k - 1)].Name.Utf8();
}

// Fills a date list with the numbers first..last in two characters and
// selects the one equal to the stored text.
void FillDateList(platform::Dialog& dialog, int id, int first, int last, std::string_view stored)
{
    dialog.SetInt(id, 0, platform::DlgNumItems);
    int chosen = 0;
    for (int v = first; v <= last; ++v) {
        const std::string item = platform::FormatI(v, 2);
        dialog.SetText(id, item, platform::DlgAddString);
        if (item == stored)
            chosen = v - first + 1;
    }
    dialog.SetInt(id, chosen);
}

// Reading a record overwrites the test and prop buffers and OkFlag, which
// the editor still needs: kept while an object of this lives.
class KeptTestBuffers {
public:
    KeptTestBuffers() : test_(records::TestBuffer), prop_(records::PropBuffer), ok_(core::OkFlag) {}
    ~KeptTestBuffers()
    {
        records::TestBuffer = test_;
        records::PropBuffer = prop_;
        core::OkFlag = ok_;
    }
    KeptTestBuffers(const KeptTestBuffers&) = delete;
    KeptTestBuffers& operator=(const KeptTestBuffers&) = delete;

private:
    records::TestRecord test_;
    records::PropRecord prop_;
    bool ok_;
};

// The test the project was made from, read by its key: the test buffer
// holds whatever the editor read last (the end of its list, a picked line).
// False when test.dat is not open, holds no live test of the key (it was
// removed) or a record cannot be read (its message shown).
bool ReadUsedTest(records::TestRecord& used)
{
    if (!records::TestFileOpen())
        return false;
    const KeptTestBuffers kept;
    if (ReadLiveTestByKey(core::UsedTest) <= 0)
        return false;
    used = records::TestBuffer;
    return true;
}

// The simulated rpm and speed beside the measured ones: the working point of
// the first payload and the selected prop, else the used test's own computed
// values; "N/A" when neither exists.
void ShowSimulation(platform::Dialog& dialog)
{
    std::string rpm(core::Tr(kNotAvailable));
    std::string speed = rpm;
    const auto& table = solvers::WorkingPointRecord;
    const int k = records::SelectedProp;
    if (core::WorkingPointsDone) {
        if (k >= 1 && table.Payloads() >= 1 && k <= table.Props()) {
            const solvers::PointRecord& point = table(1, k);
            // A negative value is a working point that was not found.
            if (point.Rpm >= 0 && point.SpeedKmh >= 0) {
                rpm = Shown(point.Rpm, 0);
                speed = Shown(InUnit(point.SpeedKmh), 1);
            }
        }
    } else if (records::TestRecord test; core::UsedTest != 0 && ReadUsedTest(test)) {
        if (test.CalcRPM >= 0 && test.CalcKMH >= 0) {
            rpm = Shown(test.CalcRPM, 0);
            speed = Shown(InUnit(test.CalcKMH), 1);
        }
    }
    dialog.SetText(kSimRpm, rpm);
    dialog.SetText(kSimSpeed, speed);
}

// The rpm field: digits only, at most kMaxRpmDigits of them (a longer text
// would not fit the field, nor a whole number); empty is 0.  False after
// the error box.
bool ReadRpm(const std::string& field, float& rpm)
{
    const std::string text = platform::TrimBoth(field);
    bool digits = text.size() <= static_cast<std::size_t>(kMaxRpmDigits);
    for (char c : text)
        digits = digits && c >= '0' && c <= '9';
    if (!digits) {
        platform::ShowMessageBox(std::string(core::Tr(kRpmTooLong)), std::string(core::Tr(core::kErrorCaption)),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return false;
    }
    rpm = text.empty() ? 0.0f : static_cast<float>(std::stol(text));
    return true;
}

}  // namespace

void FillTestDataLists(platform::Dialog& dialog)
{
    TesterList.clear();
    if (records::TestFileOpen()) {
        const KeptTestBuffers kept;
        core::LogPause quiet;
        records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
        for (int n = 1; n <= records::TestRecordCount; ++n) {
            // The reader has shown why a record cannot be read; one box is
            // enough, the testers found so far are offered.
            if (!reader.ReadOk(n))
                break;
            if (!records::IsLiveTest(records::TestBuffer))
                continue;
            const records::Name64& user = records::TestBuffer.User;
            bool known = false;
            for (const records::Name64& name : TesterList)
                known = known || name.View() == user.View();
            if (!known)
                TesterList.push_back(user);
        }
    }
    dialog.SetInt(kSource, 0, platform::DlgNumItems);
    for (const records::Name64& name : TesterList)
        dialog.SetText(kSource, platform::Cp1251ToUtf8(platform::TrimBoth(name.View())), platform::DlgAddString);
}

// The typed speed field in km/h: 0 for a blank field, else the number
// typed in the speed unit.  False when the text is no number (the reader's box) or
// the speed lies below 0 or from the limit up.
bool ReadSpeed(const platform::Dialog& dialog, float& kmh)
{
    std::string text = dialog.Text(kSpeed);
    if (platform::TrimBoth(text).empty()) {
        kmh = 0;
        return true;
    }
    bool failed = false;
    const float typed = core::ReadNumberField(text, failed);
    if (failed)
        return false;
    const double factor = core::CurrentSpeedUnit().factor;
    const double speed = typed / factor;
    if (speed < 0 || speed >= kSpeedLimitKmh)
        return false;
    // 499.95 km/h would show as 500.0, which this dialog refuses when it
    // opens again: the limit holds for the speed as it is shown.
    bool unreadable = false;
    std::string shown = ShownSpeed(static_cast<float>(speed));
    const double shownKmh = core::ReadNumberField(shown, unreadable) / factor;
    if (unreadable || shownKmh >= kSpeedLimitKmh)
        return false;
    kmh = static_cast<float>(speed);
    return true;
}

void EditTestDataCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (controlId == 2) {
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    }
    if (controlId != 1)
        return;

    // A step that stops keeps the dialog open with the fields stored before
    // it (Cancel gives them all back).  Whether the rpm and the speed are
    // left as shown is judged first, at every OK, whatever step stops it: a
    // text typed there is forgotten as shown, so the next OK reads what the
    // field then holds, were it the shown text typed again.
    MeasuredEntryRecord& entry = MeasuredEntry;
    float rpm = entry.RPM;
    float kmh = entry.KMH;
    const bool rpmKept = ShownMeasuredFields.LeftAsShown(dialog, kRpm, rpm);
    const bool speedKept = ShownMeasuredFields.LeftAsShown(dialog, kSpeed, kmh);

    // The texts are kept as typed or refused before anything is stored.
    std::string source, day, month, year, typedProp;
    if (!core::TypedTextToStore(dialog.Text(kSource), source) || !core::TypedTextToStore(dialog.Text(kDay), day) ||
        !core::TypedTextToStore(dialog.Text(kMonth), month) || !core::TypedTextToStore(dialog.Text(kYear), year))
        return;
    if (!dialog.Logical(kProjectPropName) && !core::TypedTextToStore(dialog.Text(kTypedPropText), typedProp))
        return;
    source = platform::TrimBoth(source);
    if (source.empty())
        return;
    entry.User.Assign(source);

    entry.Mail = dialog.Logical(kMail);
    entry.Good = dialog.Logical(kGood);
    entry.Hid = dialog.Logical(kHide);

    entry.Day.Assign(day);
    entry.Mon.Assign(month);
    entry.Year.Assign(year);

    if (!rpmKept && !ReadRpm(dialog.Text(kRpm), rpm))
        return;
    entry.RPM = rpm;
    if (!speedKept && !ReadSpeed(dialog, kmh))
        return;
    entry.KMH = kmh;

    if (dialog.Logical(kProjectPropName)) {
        const std::string name = SelectedPropName();
        // No prop selected: there is no name to take.
        if (name.empty()) {
            platform::ShowMessageBox(std::string(core::Tr(kNoProjectProp)),
                                     std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                     platform::MsgIcon::Stop);
            return;
        }
        entry.PropName.SetUtf8(name);
    } else {
        const std::string typed = platform::TrimBoth(typedProp);
        if (typed.empty())
            return;
        entry.PropName.Assign(typed);
    }

    core::OkFlag = true;
    dialog.Exit(1);
}

void EditTestData()
{
    const MeasuredEntryRecord before = MeasuredEntry;
    const MeasuredEntryRecord& entry = MeasuredEntry;

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kMeasurementDialogEn : kMeasurementDialogRu);
    FillDateList(dialog, kDay, 1, 31, entry.Day.View());
    FillDateList(dialog, kMonth, 1, 12, entry.Mon.View());
    FillDateList(dialog, kYear, 0, 99, entry.Year.View());
    FillTestDataLists(dialog);

    dialog.SetText(kSource, entry.User.Utf8());
    dialog.SetLogical(kMail, entry.Mail);
    dialog.SetLogical(kHide, entry.Hid);
    dialog.SetLogical(kGood, entry.Good);
    ShownMeasuredFields.Clear();
    ShownMeasuredFields.Show(dialog, kRpm, Shown(entry.RPM, 0), entry.RPM);
    ShownMeasuredFields.Show(dialog, kSpeed, ShownSpeed(entry.KMH), entry.KMH);
    dialog.SetText(kSpeedUnit, std::string(core::Tr(core::CurrentSpeedUnit().name)));
    ShowSimulation(dialog);

    dialog.SetLogical(kProjectPropName, true);
    dialog.SetText(kProjectPropText, SelectedPropName());
    dialog.SetText(kTypedPropText, entry.PropName.Utf8());

    dialog.SetCallback(1, EditTestDataCallback);
    dialog.SetCallback(2, EditTestDataCallback);
    // A dialog that cannot be shown counts as cancelled.
    const int code = dialog.RunModal();
    dialog.Release();
    ShownMeasuredFields.Clear();
    if (code != 1)
        core::OkFlag = false;
    if (!core::OkFlag)
        MeasuredEntry = before;
}

}  // namespace seatrials
