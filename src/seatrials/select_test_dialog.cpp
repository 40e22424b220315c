#include "seatrials/select_test_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/bitext.h"
#include "core/help.h"
#include "core/number_field.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "core/trim_number.h"
#include "editors/field_limits.h"
#include "platform/dialog_lines.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "records/testdb_list.h"
#include "seatrials/project_from_test.h"
#include "seatrials/state.h"

namespace seatrials {

namespace {

using records::TestListFilter;

// Controls of the single-test form.
constexpr int kHullBox = 1093, kMotorBox = 1094, kPropBox = 1095, kUserBox = 1096, kDateBox = 1097;
constexpr int kHullCombo = 1382, kMotorCombo = 1383, kPropCombo = 1384, kUserCombo = 1385;
constexpr int kEarliestDay = 1387, kEarliestMonth = 1388, kEarliestYear = 1389;
constexpr int kLatestDay = 1390, kLatestMonth = 1391, kLatestYear = 1392;
constexpr int kPowerBox = 1491, kPowerFrom = 1523, kPowerTo = 1524;
constexpr int kSearchField = 1393, kSearchButton = 1394;
constexpr int kTestList = 1060, kCount = 1297, kRecordBox = 1554, kHelp = 1121;
constexpr int kMeasuredLabels[] = {1163, 1202, 1308, 1188};
constexpr int kPredictedLabels[] = {1164, 1203, 1309};

// The highest power of the power filter, hp.
constexpr float kMaxFilterPowerHp = 999999.9f;

// The first year of the year combos (item k is year 1999 + k).
constexpr int kFirstYear = 2000;
constexpr int kYearItems = 100;
// A key has at most ten digits after its leading zeros; a longer search
// text names no test.
constexpr std::size_t kMaxKeyDigits = 10;

// A two-character date field as a number; blank or unreadable reads as 0.
int DateField(const platform::FixedText<2>& field)
{
    const std::string text = platform::TrimBoth(field.View());
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoi(text);
}

bool DateFilterOn()
{
    const auto& f = TestListFilter;
    return f.EarliestDay != f.LatestDay || f.EarliestMonth != f.LatestMonth || f.EarliestYear != f.LatestYear;
}

// The key of entry `choice` of a live-record list; false when the choice
// lies outside the list (the list changed since it was made).
bool ChoiceKey(const records::RecordList& list, std::int32_t choice, std::int32_t& key)
{
    if (choice < 1 || choice > list.Count()) return false;
    key = list.Keys[static_cast<std::size_t>(choice - 1)];
    return true;
}

bool KeyFilterPasses(const records::RecordList& list, std::int32_t choice, std::int32_t testKey)
{
    if (choice == 0) return true;
    std::int32_t key = 0;
    return ChoiceKey(list, choice, key) && key == testKey;
}

// Power of a test's drives at the prop shafts, hp (the efficiency of the
// motor's transmission type, which the record does not store); false when its motor is
// unknown or cannot be read.  Reads through MotorBuffer, which the solvers
// also use: the caller keeps a copy.  The motor records come through reads,
// each read once for a whole list (one that cannot be read is tried, and
// reported, again for each test).
bool TestPower(const records::TestRecord& test, records::RecordReads& reads, double& power)
{
    const int entry = reads.MotorEntry(test.MotKey);
    if (entry == 0) return false;
    const bool okBefore = core::OkFlag;
    const bool read = reads.Motor(records::MotorList.RecordNumbers[static_cast<std::size_t>(entry - 1)]);
    core::OkFlag = okBefore;
    if (!read) return false;
    power = static_cast<double>(test.Zp) * static_cast<double>(records::MotorBuffer.MaxPower) *
            static_cast<double>(records::TransmissionEfficiencyOf(records::MotorBuffer.Transmission));
    return true;
}

void Warn(const std::string& text, const std::string& caption)
{
    platform::ShowMessageBox(text, caption, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

std::string InputErrorCaption()
{
    return std::string(core::Tr("Ошибка ввода", "Input Error"));
}

void BlankLabels(platform::Dialog& dialog, bool withPredicted)
{
    for (int id : kMeasuredLabels) dialog.SetText(id, " ");
    if (withPredicted)
        for (int id : kPredictedLabels) dialog.SetText(id, " ");
}

// A power field with one decimal in nine characters, trimmed.
std::string PowerText(float hp)
{
    std::string text = platform::FormatF(hp, 9, 1);
    core::TrimNumber(text);
    return platform::TrimRight(text);
}

// Position (1-based) of the combo's text among the names of the list; 0 when
// none.
int ComboPosition(const platform::Dialog& dialog, int combo, const records::RecordList& list)
{
    const std::string text = platform::TrimBoth(dialog.Text(combo));
    for (int k = 1; k <= list.Count(); ++k)
        if (platform::TrimBoth(list.Names[static_cast<std::size_t>(k - 1)].Utf8()) == text) return k;
    return 0;
}

int UserPosition(const platform::Dialog& dialog)
{
    const std::string text = platform::TrimBoth(dialog.Text(kUserCombo));
    for (std::size_t k = 0; k < UserList.size(); ++k)
        if (platform::TrimBoth(UserList[k].Utf8()) == text) return static_cast<int>(k) + 1;
    return 0;
}

// The testers of the sample in the order they first appear, each once (the
// same bytes).
void RebuildUserList()
{
    UserList.clear();
    // Views into TestSample, which does not change meanwhile.
    std::unordered_set<std::string_view> known;
    for (int t = 0; t < records::TestSampleCount && t < static_cast<int>(records::TestSample.size()); ++t) {
        const records::Name64& user = records::TestSample[static_cast<std::size_t>(t)].User;
        if (known.insert(user.View()).second) UserList.push_back(user);
    }
}

void FillNameCombo(platform::Dialog& dialog, int combo, int box, const std::vector<records::Name64>& names,
                   std::int32_t choice, const records::Name64& choiceName)
{
    dialog.SetInt(combo, static_cast<int>(names.size()), platform::DlgNumItems);
    for (std::size_t k = 0; k < names.size(); ++k)
        dialog.SetText(combo, platform::TrimBoth(names[k].Utf8()), static_cast<int>(k) + 1);
    if (choice > 0)
        dialog.SetText(combo, platform::TrimBoth(choiceName.Utf8()));
    else
        dialog.SetInt(combo, 1);
    dialog.SetLogical(box, choice > 0);
}

void SelectDate(platform::Dialog& dialog, int dayCombo, int monthCombo, int yearCombo, int day, int month, int year)
{
    dialog.SetInt(dayCombo, day >= 1 && day <= 31 ? day : 0);
    dialog.SetInt(monthCombo, month >= 1 && month <= 12 ? month : 0);
    const int yearItem = year - (kFirstYear - 1);
    dialog.SetInt(yearCombo, yearItem >= 1 && yearItem <= kYearItems ? yearItem : 0);
}

// Power box checked: the range from the two fields, ascending.
void PowerBoxChecked(platform::Dialog& dialog)
{
    bool failed = false;
    std::string fromText = dialog.Text(kPowerFrom);
    const float from = core::ReadNumberField(fromText, failed);
    if (failed) return;
    std::string toText = dialog.Text(kPowerTo);
    const float to = core::ReadNumberField(toText, failed);
    if (failed) return;
    if (from < 0 || to < 0) {
        Warn(std::string(core::Tr("Неверная мощность!", "Wrong power!")), InputErrorCaption());
        return;
    }
    // The fields show a power with one decimal in nine characters: above
    // 999,999.9 hp a float no longer comes back as typed.
    if (from > kMaxFilterPowerHp || to > kMaxFilterPowerHp) {
        editors::ShowOutOfRange({"Мощность, лс", "Power, HP"}, "0", "999999.9");
        return;
    }
    TestListFilter.PowerFrom = std::min(from, to);
    TestListFilter.PowerTo = std::max(from, to);
    FillTestList(dialog);
}

// Date box checked: the six combos into the filter.
void DateBoxChecked(platform::Dialog& dialog)
{
    auto& f = TestListFilter;
    f.EarliestDay = dialog.Int(kEarliestDay);
    f.EarliestMonth = dialog.Int(kEarliestMonth);
    f.EarliestYear = dialog.Int(kEarliestYear) + (kFirstYear - 1);
    f.LatestDay = dialog.Int(kLatestDay);
    f.LatestMonth = dialog.Int(kLatestMonth);
    f.LatestYear = dialog.Int(kLatestYear) + (kFirstYear - 1);
    if (!DatesInOrder(f.EarliestYear, f.EarliestMonth, f.EarliestDay, f.LatestYear, f.LatestMonth, f.LatestDay)) {
        Warn(std::string(core::Tr("Неверный порядок дат!", "Wrong date order!")), InputErrorCaption());
        return;
    }
    FillTestList(dialog);
}

// Search button: the first shown test with the typed key.
void SearchTest(platform::Dialog& dialog, void (*showFound)(platform::Dialog&))
{
    const std::string typed = dialog.Text(kSearchField);
    // Every character counts: "00000000021" is key 21, and leading zeros
    // make no key longer.
    std::string digits = platform::TrimBoth(typed);
    bool readable = digits.find_first_not_of("0123456789") == std::string::npos;
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    long long key = 0;
    if (digits.size() > kMaxKeyDigits) readable = false;
    if (readable && !digits.empty()) key = std::stoll(digits);
    if (key > INT32_MAX) readable = false;
    if (readable) {
        for (int line = 1; line <= static_cast<int>(ShownTests.size()); ++line) {
            const records::TestRecord* test = ShownTest(line);
            if (test == nullptr || test->I != key) continue;
            dialog.SetInt(kTestList, line);
            core::SelectedTestIndex = line;
            records::TestBuffer = *test;
            showFound(dialog);
            return;
        }
    }
    Warn(std::string(core::Tr("Замера с таким индексом в данной выборке нет.",
                              "There is no test with such an index in this selection.")),
         typed);
}

// The measured slip of every test of TestSample, as LoadTestMotorProp gives
// it test by test; TestBuffer is left holding the last test.  The motor and
// prop buffers are the project's work copies and come back as they were.
void MeasureSampleSlips()
{
    const records::MotorRecord motorKept = records::MotorBuffer;
    const records::PropRecord propKept = records::PropBuffer;
    const int count = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    // Each motor and prop record is read once for all the tests (a record
    // that cannot be read is tried, with its box, for each test).  The slip
    // needs only the gear ratio and the pitch that the buffers would hold
    // after loading the test's records: they are kept per list entry, and
    // a failed read leaves the values of the records loaded before it.
    records::RecordReads reads;
    std::vector<float> gearRatios(static_cast<std::size_t>(records::MotorList.Count()) + 1);
    std::vector<float> pitches(static_cast<std::size_t>(records::PropList.Count()) + 1);
    std::vector<bool> motorRead(gearRatios.size()), propRead(pitches.size());
    float gearRatio = records::MotorBuffer.GearRatio;
    float pitch = records::PropBuffer.Pitch;
    for (int t = 0; t < count; ++t) {
        records::TestRecord& test = records::TestSample[static_cast<std::size_t>(t)];
        const int motor = reads.MotorEntry(test.MotKey);
        const int prop = reads.PropEntry(test.PropKey);
        if (motor > 0) {
            const auto e = static_cast<std::size_t>(motor);
            if (motorRead[e]) {
                gearRatio = gearRatios[e];
            } else if (reads.Motor(records::MotorList.RecordNumbers[e - 1])) {
                gearRatio = gearRatios[e] = records::MotorBuffer.GearRatio;
                motorRead[e] = true;
            }
        }
        if (prop > 0) {
            const auto e = static_cast<std::size_t>(prop);
            if (propRead[e]) {
                pitch = pitches[e];
            } else if (reads.Prop(records::PropList.RecordNumbers[e - 1])) {
                pitch = pitches[e] = records::PropBuffer.Pitch;
                propRead[e] = true;
            }
        }
        test.Slip = motor > 0 && prop > 0
                        ? static_cast<float>(records::TestPropSlip(pitch, test.KMH, test.RPM, gearRatio))
                        : 0.0f;
    }
    if (count > 0) records::TestBuffer = records::TestSample[static_cast<std::size_t>(count - 1)];
    records::MotorBuffer = motorKept;
    records::PropBuffer = propKept;
}

// The list line of shown test `line` (1-based); empty outside the list.
std::string ShownTestLine(int line)
{
    const records::TestRecord* test = ShownTest(line);
    if (test == nullptr) return std::string();
    return records::FormatTestListFields(*test);
}

// A number with two decimals, trimmed.
std::string TwoDecimals(double value)
{
    return platform::TrimBoth(platform::FormatF(value, 9, 2));
}

}  // namespace

bool DatesInOrder(std::int32_t yearA, std::int32_t monthA, std::int32_t dayA, std::int32_t yearB,
                  std::int32_t monthB, std::int32_t dayB)
{
    if (yearA != yearB) return yearA < yearB;
    if (monthA != monthB) return monthA < monthB;
    return dayA <= dayB;
}

bool IsUnknownField(const records::Name64& text)
{
    return text.View().substr(0, 3) == "???";
}

bool TestPassesFilter(const records::TestRecord& test)
{
    records::RecordReads reads;
    return TestPassesFilter(test, reads);
}

bool TestPassesFilter(const records::TestRecord& test, records::RecordReads& reads)
{
    const auto& f = TestListFilter;
    if (!KeyFilterPasses(records::HullList, f.HullChoice, test.HullKey)) return false;
    if (!KeyFilterPasses(records::MotorList, f.MotorChoice, test.MotKey)) return false;
    if (!KeyFilterPasses(records::PropList, f.PropChoice, test.PropKey)) return false;

    if (DateFilterOn()) {
        const int year = kFirstYear + DateField(test.Year);
        const int month = DateField(test.Mon);
        const int day = DateField(test.Day);
        if (!DatesInOrder(year, month, day, f.LatestYear, f.LatestMonth, f.LatestDay)) return false;
        if (!DatesInOrder(f.EarliestYear, f.EarliestMonth, f.EarliestDay, year, month, day)) return false;
    }

    if (f.UserChoice > 0) {
        if (f.UserChoice > static_cast<std::int32_t>(UserList.size())) return false;
        const records::Name64& chosen = UserList[static_cast<std::size_t>(f.UserChoice - 1)];
        if (IsUnknownField(chosen)) {
            if (!IsUnknownField(test.User)) return false;
        } else if (chosen.View() != test.User.View()) {
            return false;
        }
    }

    if (f.PowerFrom != 0 || f.PowerTo != 0) {
        double power = 0;
        if (!TestPower(test, reads, power)) return false;
        if (power < static_cast<double>(f.PowerFrom) || power > static_cast<double>(f.PowerTo)) return false;
    }
    return true;
}

void FilterTests()
{
    const records::MotorRecord motorKept = records::MotorBuffer;
    ShownTests.clear();
    const int count = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    try {
        const auto room = static_cast<std::size_t>(std::max(count, 0));
        records::CheckRoomForTests(room * sizeof(int));
        ShownTests.reserve(room);
        records::RecordReads reads;
        for (int t = 0; t < count; ++t) {
            const records::TestRecord& test = records::TestSample[static_cast<std::size_t>(t)];
            if (TestPassesFilter(test, reads)) ShownTests.push_back(t);
        }
    } catch (const std::bad_alloc&) {
        // No room for the list: it shows no test, and says why.  The
        // tests and the database stay as they are.
        std::vector<int>().swap(ShownTests);
        platform::ShowMessageBox(std::string(core::Tr("Недостаточно памяти, чтобы показать список замеров.",
                                                      "There is not enough memory to list the tests.")),
                                 std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    }
    records::MotorBuffer = motorKept;
}

void FillTestList(platform::Dialog& dialog)
{
    FilterTests();
    const int count = static_cast<int>(ShownTests.size());
    // A line is made when the list shows or the program reads it: a person
    // sees some thirty lines of a list of tens of thousands.  ShownTests
    // changes only here, where the list is told so.
    platform::SetListLines(dialog, kTestList, count, ShownTestLine);
    dialog.SetText(kCount, std::to_string(count) + std::string(core::Tr(" замеров", " tests")));
    dialog.SetText(kRecordBox, " ");
}

void ShowSelectedTest(platform::Dialog& dialog)
{
    const records::TestRecord& test = records::TestBuffer;
    if (test.KMH == 0) {
        dialog.SetText(1163, " ");
    } else {
        const core::SpeedUnit& unit = core::CurrentSpeedUnit();
        // Single precision, as the unit table holds it (core/speed_units.h).
        const float speed = test.KMH * unit.factor;
        dialog.SetText(1163, platform::TrimBoth(platform::FormatF(speed, 9, 1)) + " " + std::string(core::Tr(unit.name)));
    }
    if (test.RPM == 0)
        dialog.SetText(1202, " ");
    else
        dialog.SetText(1202, std::to_string(std::lround(static_cast<double>(test.RPM))) +
                                 std::string(core::Tr(" об/мин", " rpm")));
    if (test.KMH != 0 && test.RPM != 0)
        dialog.SetText(1308, "S=" + TwoDecimals(test.Slip));
    else
        dialog.SetText(1308, std::string(core::Tr("S(расч.)=", "S(calc.)=")) + TwoDecimals(test.CalcSlip));
    dialog.SetText(1188, test.Good ? "!" : "?");
}

void SetUpSingleTestForm(platform::Dialog& dialog)
{
    const auto& f = TestListFilter;
    for (int id : {kEarliestDay, kLatestDay}) {
        dialog.SetInt(id, 31, platform::DlgNumItems);
        for (int k = 1; k <= 31; ++k) dialog.SetText(id, std::to_string(k), k);
    }
    for (int id : {kEarliestMonth, kLatestMonth}) {
        dialog.SetInt(id, 12, platform::DlgNumItems);
        for (int k = 1; k <= 12; ++k) dialog.SetText(id, std::to_string(k), k);
    }
    for (int id : {kEarliestYear, kLatestYear}) {
        dialog.SetInt(id, kYearItems, platform::DlgNumItems);
        for (int k = 1; k <= kYearItems; ++k) dialog.SetText(id, std::to_string(kFirstYear - 1 + k), k);
    }
    SelectDate(dialog, kEarliestDay, kEarliestMonth, kEarliestYear, f.EarliestDay, f.EarliestMonth, f.EarliestYear);
    SelectDate(dialog, kLatestDay, kLatestMonth, kLatestYear, f.LatestDay, f.LatestMonth, f.LatestYear);

    FillNameCombo(dialog, kHullCombo, kHullBox, records::HullList.Names, f.HullChoice, f.HullChoiceName);
    FillNameCombo(dialog, kMotorCombo, kMotorBox, records::MotorList.Names, f.MotorChoice, f.MotorChoiceName);
    FillNameCombo(dialog, kPropCombo, kPropBox, records::PropList.Names, f.PropChoice, f.PropChoiceName);

    RebuildUserList();
    FillNameCombo(dialog, kUserCombo, kUserBox, UserList, f.UserChoice, f.UserChoiceName);

    dialog.SetLogical(kPowerBox, f.PowerFrom != f.PowerTo);
    dialog.SetText(kPowerFrom, PowerText(f.PowerFrom));
    dialog.SetText(kPowerTo, PowerText(f.PowerTo));

    MeasureSampleSlips();

    FillTestList(dialog);
    BlankLabels(dialog, false);
    dialog.SetLogical(kDateBox, false);
}

bool SingleTestFormControl(platform::Dialog& dialog, int controlId, void (*showFound)(platform::Dialog&),
                           bool withPredicted)
{
    auto& f = TestListFilter;
    switch (controlId) {
    case kHelp:
        core::HelpTopic = "/menu/tests.htm#01";
        core::ShowHelp();
        return true;
    case kPowerBox:
        if (dialog.Logical(kPowerBox)) {
            PowerBoxChecked(dialog);
        } else {
            f.PowerFrom = 0;
            f.PowerTo = 0;
            FillTestList(dialog);
        }
        return true;
    case kPowerFrom:
    case kPowerTo:
        dialog.SetLogical(kPowerBox, false);
        return true;
    case kSearchButton:
        SearchTest(dialog, showFound);
        return true;
    case kEarliestDay:
    case kEarliestMonth:
    case kEarliestYear:
    case kLatestDay:
    case kLatestMonth:
    case kLatestYear:
        dialog.SetLogical(kDateBox, false);
        BlankLabels(dialog, withPredicted);
        return true;
    case kHullCombo:
    case kMotorCombo:
    case kPropCombo: {
        const records::RecordList& list = controlId == kHullCombo    ? records::HullList
                                          : controlId == kMotorCombo ? records::MotorList
                                                                     : records::PropList;
        std::int32_t& choice = controlId == kHullCombo ? f.HullChoice : controlId == kMotorCombo ? f.MotorChoice : f.PropChoice;
        records::Name64& name = controlId == kHullCombo    ? f.HullChoiceName
                                : controlId == kMotorCombo ? f.MotorChoiceName
                                                           : f.PropChoiceName;
        const int box = controlId == kHullCombo ? kHullBox : controlId == kMotorCombo ? kMotorBox : kPropBox;
        const int position = ComboPosition(dialog, controlId, list);
        if (position > 0) {
            choice = position;
            name.SetUtf8(dialog.Text(controlId));
        }
        FillTestList(dialog);
        dialog.SetLogical(box, choice > 0);
        BlankLabels(dialog, withPredicted);
        return true;
    }
    case kUserCombo: {
        f.UserChoice = 0;
        const int position = UserPosition(dialog);
        if (position > 0) {
            f.UserChoice = position;
            f.UserChoiceName.SetUtf8(dialog.Text(kUserCombo));
        }
        FillTestList(dialog);
        dialog.SetLogical(kUserBox, f.UserChoice > 0);
        BlankLabels(dialog, withPredicted);
        return true;
    }
    case kHullBox:
    case kMotorBox:
    case kPropBox: {
        const int combo = controlId == kHullBox ? kHullCombo : controlId == kMotorBox ? kMotorCombo : kPropCombo;
        const records::RecordList& list = controlId == kHullBox    ? records::HullList
                                          : controlId == kMotorBox ? records::MotorList
                                                                   : records::PropList;
        std::int32_t& choice = controlId == kHullBox ? f.HullChoice : controlId == kMotorBox ? f.MotorChoice : f.PropChoice;
        if (dialog.Logical(controlId)) {
            const int position = ComboPosition(dialog, combo, list);
            if (position > 0) choice = position;
        } else {
            choice = 0;
        }
        FillTestList(dialog);
        return true;
    }
    case kUserBox:
        if (dialog.Logical(kUserBox)) {
            const int position = UserPosition(dialog);
            if (position > 0) f.UserChoice = position;
        } else {
            f.UserChoice = 0;
        }
        FillTestList(dialog);
        return true;
    case kDateBox:
        if (dialog.Logical(kDateBox)) {
            DateBoxChecked(dialog);
        } else {
            f.EarliestDay = f.EarliestMonth = f.EarliestYear = 1;
            f.LatestDay = f.LatestMonth = f.LatestYear = 1;
            FillTestList(dialog);
        }
        return true;
    default:
        return false;
    }
}

void SelectTestCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen) return;
    if (SingleTestFormControl(dialog, controlId, ShowSelectedTest, false)) return;
    switch (controlId) {
    case kTestList: {
        if (!records::SingleTestMode) return;
        const int line = dialog.Int(kTestList);
        const records::TestRecord* test = ShownTest(line);
        if (test == nullptr) return;
        records::TestBuffer = *test;
        core::SelectedTestIndex = line;
        ShowSelectedTest(dialog);
        return;
    }
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    case 1:
        if (records::SingleTestMode) {
            const int line = dialog.Int(kTestList);
            const records::TestRecord* test = ShownTest(line);
            if (test == nullptr) return;
            core::SelectedTestIndex = line;
            records::TestBuffer = *test;
            platform::MessageBoxOpen = true;
            ProjectFromTest();
            platform::MessageBoxOpen = false;
            dialog.Exit(1);
        } else {
            ChosenTests.clear();
            for (int k = 1;; ++k) {
                const int line = dialog.Int(kTestList, k);
                if (line <= 0) break;
                ChosenTests.push_back(line);
            }
            std::sort(ChosenTests.begin(), ChosenTests.end());
            ChosenTestCount = static_cast<int>(ChosenTests.size());
            dialog.Exit(1);
        }
        return;
    default:
        return;
    }
}

void SelectTestDialog()
{
    const bool single = records::SingleTestMode;
    const bool english = core::Language == 2;
    platform::Dialog dialog;
    if (single)
        dialog.Init(english ? kSelectTestDialogEn : kSelectTestDialogRu);
    else
        dialog.Init(english ? kSelectTestsDialogEn : kSelectTestsDialogRu);

    if (single) {
        SetUpSingleTestForm(dialog);
        // The record commands belong to the tests editor.
        for (int id : {1260, 1258, 1502, 1259}) dialog.Enable(id, false);
        for (int id : {1, 2, kTestList, kHullCombo, kHullBox, kMotorCombo, kMotorBox, kPropCombo, kPropBox,
                       kUserCombo, kUserBox, kDateBox, kPowerBox, kPowerFrom, kPowerTo, kEarliestDay, kLatestDay,
                       kEarliestMonth, kLatestMonth, kEarliestYear, kLatestYear, kSearchButton, kHelp})
            dialog.SetCallback(id, SelectTestCallback);
    } else {
        // The multiple form has no filter controls, but the stored filter
        // is in force.
        RebuildUserList();
        MeasureSampleSlips();
        FillTestList(dialog);
        for (int id : {1, 2, kTestList}) dialog.SetCallback(id, SelectTestCallback);
    }
    if (dialog.RunModal() == platform::kDialogFailed) core::OkFlag = false;
    dialog.Release();
}

}  // namespace seatrials
