// The typed number fields of the dialogs outside the hull, motor and prop
// editors, at each end of the range the dialog's own reading gives and one
// step inside, in English and in Russian, each followed by the later steps
// that read the value: the dialog opened again (the text shown as typed,
// taken again unchanged), and the record, list or run that uses it.  A text
// that is no number, an overlong paste and one step beyond each end are
// refused where typed.  No step after the field refuses what it took, no
// dialog shows a "*", and no value changes that nobody typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/field_chain_fixture.h"
#include "app/colour_files.h"
#include "charts/colors.h"
#include "charts/colors_dialog.h"
#include "charts/state.h"
#include "core/state.h"
#include "dbcommands/add_props_dialog.h"
#include "optimisation/compare_props.h"
#include "optimisation/correction_run.h"
#include "optimisation/fit_variables_dialog.h"
#include "optimisation/progress_charts.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/run.h"
#include "results/correlation_chart.h"
#include "plotters/state.h"
#include "records/test_selection.h"
#include "results/prop_chart_dialog.h"
#include "results/text_box_dialog.h"
#include "records/testdb_base.h"
#include "support/status_lines.h"
#include "platform/dialog_script.h"
#include "records/record_io.h"
#include "records/state.h"
#include "seatrials/measurement_dialog.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_editor.h"

namespace {

using apptest::FieldChainTest;

class OtherFieldChainTest : public FieldChainTest {
protected:
    void TearDown() override
    {
        core::SpeedUnits = 1;
        FieldChainTest::TearDown();
    }
    // One box, with the text box ("?": the number reader's own, whose
    // texts its own tests hold).
    void ExpectOneBox(const std::string& box) const
    {
        EXPECT_EQ(boxes.size(), 1u) << ::testing::PrintToString(Texts());
        if (box != "?" && !boxes.empty()) {
            EXPECT_EQ(boxes[0].text, box);
        }
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes)
            texts.push_back(b.text);
        return texts;
    }
    static bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

// A paste far longer than any field: the reader refuses it whole.
std::string OverlongPaste()
{
    return std::string(2000, '9');
}

// ---------------------------------------------------------------------------
// Measurement data: the measured rpm (digits, at most five) and the measured
// speed in each speed unit (below 500 km/h, one decimal shown).

struct MeasurementCase {
    int field;
    int speedUnit;   // 1 km/h, 2 mph, 3 knots
    const char* text;
    bool end;
};

constexpr int kRpmField = 1022;
constexpr int kSpeedField = 1548;
constexpr int kSourceCombo = 1391;

std::vector<MeasurementCase> MeasurementCases()
{
    std::vector<MeasurementCase> cases;
    auto add = [&cases](int field, int unit, std::vector<const char*> texts) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            cases.push_back({field, unit, texts[i], i % 2 == 0});
    };
    add(kRpmField, 1, {"99999", "99998", "0", "1"});
    add(kSpeedField, 1, {"499.9", "499.8", "0", "0.1"});
    add(kSpeedField, 2, {"310.7", "310.6", "0", "0.1"});
    add(kSpeedField, 3, {"269.9", "269.8", "0", "0.1"});
    return cases;
}

// Tests > Select/Edit's Create with the measured value typed, Create again
// (the dialog shows it as typed and takes it again unchanged), Add; the
// editor opened again shows the new test's line and labels with no "*",
// and its Load makes the project from it, which Calc > Drag's options and
// checks take.  The test is read back from test.dat as it was built.
TEST_F(OtherFieldChainTest, WhatTheMeasurementDialogTakesEveryLaterStepTakes)
{
    for (const int language : {2, 1}) {
        const int measurementId = language == 2 ? seatrials::kMeasurementDialogEn : seatrials::kMeasurementDialogRu;
        const int editorId = language == 2 ? seatrials::kSelectTestDialogEn : seatrials::kSelectTestDialogRu;
        for (const MeasurementCase& c : MeasurementCases()) {
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + std::to_string(c.field) + " " + c.text +
                         " unit " + std::to_string(c.speedUnit));
            OpenDemoProjectInFrame(kRunaboutProject, language);
            OpenTestsDatabaseInFrame(language);
            // A test holds one payload of the project and its selected prop.
            records::SelectedProp = 1;
            solvers::CalcOptions.PayloadCount = 1;
            core::SpeedUnits = static_cast<std::int8_t>(c.speedUnit);
            seatrials::MeasuredEntry = {};
            boxes.clear();
            // Add's question, then Load's warning that the project is replaced.
            answers.assign({platform::MsgAnswer::Yes, platform::MsgAnswer::Ok});

            platform::DialogScript typed;
            typed.Set(kSourceCombo, "Tester").Set(c.field, c.text).Click(1);
            auto typedRun = platform::PushDialogScript(measurementId, typed);
            float kmh = 0, rpm = 0;
            platform::DialogScript again;
            again
                .Step([&](platform::Dialog& d) {
                    EXPECT_EQ(d.Text(c.field), c.text);
                    kmh = seatrials::MeasuredEntry.KMH;
                    rpm = seatrials::MeasuredEntry.RPM;
                })
                .Click(1);
            auto againRun = platform::PushDialogScript(measurementId, again);

            platform::DialogScript editor;
            editor.Click(seatrials::kCreateButton)
                .Click(seatrials::kCreateButton)
                .Step([](platform::Dialog& d) {
                    EXPECT_EQ(d.Text(1554).find('*'), std::string::npos) << d.Text(1554);
                })
                .Click(seatrials::kAddButton);
            auto editorRun = platform::PushDialogScript(editorId, editor);
            // Opened again over the file with the new test: its line and
            // labels, then Load.
            platform::DialogScript reopened;
            reopened
                .Step([](platform::Dialog& d) {
                    const std::int32_t key = records::OtherTestRecord.I;
                    int line = 0;
                    for (std::size_t k = 0; k < seatrials::ShownTests.size(); ++k)
                        if (seatrials::ShownTest(static_cast<int>(k) + 1)->I == key)
                            line = static_cast<int>(k) + 1;
                    ASSERT_NE(line, 0);
                    EXPECT_EQ(d.Text(1060, line).find('*'), std::string::npos) << d.Text(1060, line);
                    d.SetInt(1060, line);
                    records::TestBuffer = *seatrials::ShownTest(line);
                    seatrials::ShowTestRecord(d);
                    for (const int id : {1163, 1202, 1308})
                        EXPECT_TRUE(Shows(d, id, false)) << id << " " << d.Text(id);
                })
                .Click(1);
            auto reopenedRun = platform::PushDialogScript(editorId, reopened);
            seatrials::EditTestBase(false);
            for (const auto& run : {typedRun, againRun, editorRun, reopenedRun}) {
                EXPECT_TRUE(run->ran);
                EXPECT_TRUE(run->errors.empty()) << run->errors.front();
            }
            EXPECT_EQ(Texts(), (std::vector<std::string>{language == 2 ? "You intend to add this record?"
                                                                        : "Вы намерены добавить эту запись?",
                                                          language == 2
                                                              ? "Unsaved data of the current project will be lost"
                                                              : "Несохранённые данные текущего проекта будут утеряны"}));
            EXPECT_TRUE(SameBits(seatrials::MeasuredEntry.KMH, kmh));
            EXPECT_TRUE(SameBits(seatrials::MeasuredEntry.RPM, rpm));

            // Read back from test.dat: the record as it was built.
            const records::TestRecord built = records::OtherTestRecord;
            ASSERT_GT(seatrials::ReadLiveTestByKey(built.I), 0);
            const auto written = records::PackTest(records::TestBuffer);
            EXPECT_TRUE(written == records::PackTest(built));
            EXPECT_TRUE(SameBits(records::TestBuffer.KMH, kmh));
            EXPECT_TRUE(SameBits(records::TestBuffer.RPM, rpm));

            // The project made from the test.
            EXPECT_TRUE(core::ProjectOpen);
            RunChecksTakeTheProject(language, Records());
            platform::ClearDialogScripts();
        }
    }
}

// One step beyond each end, a text that is no number and an overlong paste:
// the measurement dialog stays open and keeps what it held.  The rpm field
// takes digits only: a sign or a letter never reaches it.  A speed from 500
// km/h up, or below 0, is refused with no box, as the dialog has always
// refused it.
TEST_F(OtherFieldChainTest, TheMeasurementDialogRefusesWhereTyped)
{
    struct Refused {
        int field;
        int speedUnit;
        std::string text;
        std::vector<std::string> boxes;   // English; "?" the reader's box
        bool keyedOut = false;            // the field takes no such key
    };
    const std::string rpmBox = "Max. RPM: a whole number of at most 5 digits";
    const std::vector<Refused> cases = {
        {kRpmField, 1, "100000", {rpmBox}},
        {kRpmField, 1, "-1", {}, true},
        {kRpmField, 1, "12a", {}, true},
        {kRpmField, 1, OverlongPaste(), {rpmBox}},
        {kSpeedField, 1, "500.0", {}},
        {kSpeedField, 1, "499.95", {}},
        {kSpeedField, 2, "310.8", {}},
        {kSpeedField, 3, "270.0", {}},
        {kSpeedField, 1, "-0.1", {}},
        {kSpeedField, 1, "12a", {"?"}},
        {kSpeedField, 1, OverlongPaste(), {"?"}},
    };
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    records::SelectedProp = 1;
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.text.substr(0, 20) + " unit " + std::to_string(c.speedUnit));
        core::SpeedUnits = static_cast<std::int8_t>(c.speedUnit);
        seatrials::MeasuredEntry = {};
        seatrials::MeasuredEntry.KMH = 52;
        seatrials::MeasuredEntry.RPM = 5600;
        const seatrials::MeasuredEntryRecord kept = seatrials::MeasuredEntry;
        boxes.clear();
        answers.clear();
        platform::DialogScript refused;
        refused.Set(kSourceCombo, "Tester").Set(c.field, c.text);
        if (!c.keyedOut)
            refused.Click(1);
        refused.Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
        auto run = platform::PushDialogScript(seatrials::kMeasurementDialogEn, refused);
        seatrials::EditTestData();
        if (c.keyedOut)
            EXPECT_EQ(run->errors, std::vector<std::string>{"step 2 (Set(1022)): control 1022 accepts digits only"});
        else
            EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        EXPECT_FALSE(core::OkFlag);
        EXPECT_TRUE(SameBits(seatrials::MeasuredEntry.KMH, kept.KMH));
        EXPECT_TRUE(SameBits(seatrials::MeasuredEntry.RPM, kept.RPM));
        EXPECT_EQ(boxes.size(), c.boxes.size()) << ::testing::PrintToString(Texts());
        if (!c.boxes.empty() && c.boxes[0] != "?") {
            EXPECT_EQ(Texts(), c.boxes);
        }
    }
}

// A speed typed with more decimals than the dialog shows: opened again, it
// shows rounded, and an OK with nothing typed keeps the speed as stored.
TEST_F(OtherFieldChainTest, AMeasuredSpeedShownRoundedIsKeptUntilTyped)
{
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    records::SelectedProp = 1;
    for (const int unit : {1, 2, 3}) {
        SCOPED_TRACE(unit);
        core::SpeedUnits = static_cast<std::int8_t>(unit);
        seatrials::MeasuredEntry = {};
        platform::DialogScript typed;
        typed.Set(kSourceCombo, "Tester").Set(kSpeedField, "12.34").Click(1);
        auto typedRun = platform::PushDialogScript(seatrials::kMeasurementDialogEn, typed);
        seatrials::EditTestData();
        ASSERT_TRUE(core::OkFlag);
        const float stored = seatrials::MeasuredEntry.KMH;
        platform::DialogScript again;
        again.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(kSpeedField), "12.3"); }).Click(1);
        auto againRun = platform::PushDialogScript(seatrials::kMeasurementDialogEn, again);
        seatrials::EditTestData();
        EXPECT_TRUE(core::OkFlag);
        EXPECT_TRUE(SameBits(seatrials::MeasuredEntry.KMH, stored)) << seatrials::MeasuredEntry.KMH << " " << stored;
        for (const auto& run : {typedRun, againRun})
            EXPECT_TRUE(run->errors.empty()) << run->errors.front();
    }
}

// ---------------------------------------------------------------------------
// Select Test's power filter (hp, from 0 to 999,999.9 as the fields show it)
// and its search by index, in the tests editor that shares the form.

constexpr int kPowerBox = 1491, kPowerFrom = 1523, kPowerTo = 1524;
constexpr int kSearchField = 1393, kSearchButton = 1394;
constexpr int kTestList = 1060, kTestCount = 1297;

// The editor on the open tests database with the script, Cancel for every
// opening after it.
void RunEditor(int language, const platform::DialogScript& script)
{
    auto run = platform::PushDialogScript(
        language == 2 ? seatrials::kSelectTestDialogEn : seatrials::kSelectTestDialogRu, script);
    seatrials::EditTestBase(false);
    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty()) << run->errors.front();
}

// A row's number, with a decimal point whatever the desktop's separator.
float Number(const char* text)
{
    float value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// The power filter with both fields at their ends, then both one step
// inside: taken by the box, shown as typed when the editor opens again, and
// the box cleared and checked again takes the same range; the list shows
// no "*".
TEST_F(OtherFieldChainTest, WhatThePowerFilterTakesEveryLaterStepTakes)
{
    struct PowerCase {
        const char* from;
        const char* to;
    };
    const PowerCase cases[] = {{"0", "999999.9"}, {"0.1", "999999.8"}, {"999999.9", "0"}, {"999999.8", "0.1"}};
    for (const int language : {2, 1}) {
        OpenDemoProjectInFrame(kRunaboutProject, language);
        OpenTestsDatabaseInFrame(language);
        for (const PowerCase& c : cases) {
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + c.from + " " + c.to);
            records::TestListFilter = records::TestListFilterSettings{};
            boxes.clear();
            platform::DialogScript typed;
            typed.Set(kPowerFrom, c.from).Set(kPowerTo, c.to).Check(kPowerBox).Step([](platform::Dialog& d) {
                EXPECT_TRUE(d.Logical(kPowerBox));
                EXPECT_TRUE(Shows(d, kTestCount, false)) << d.Text(kTestCount);
            });
            typed.Click(2);
            RunEditor(language, typed);
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            const records::TestListFilterSettings taken = records::TestListFilter;
            const float from = Number(c.from), to = Number(c.to);
            const float low = from < to ? from : to;
            EXPECT_FLOAT_EQ(taken.PowerFrom, low);

            // Opened again: the range in ascending order, as typed.
            const std::string lowText = taken.PowerFrom == from ? c.from : c.to;
            const std::string highText = lowText == c.from ? c.to : c.from;
            platform::DialogScript again;
            again
                .Step([&](platform::Dialog& d) {
                    EXPECT_TRUE(d.Logical(kPowerBox));
                    EXPECT_EQ(d.Text(kPowerFrom), lowText);
                    EXPECT_EQ(d.Text(kPowerTo), highText);
                })
                .Check(kPowerBox, false)
                .Check(kPowerBox, true)
                .Click(2);
            RunEditor(language, again);
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            EXPECT_TRUE(SameBits(records::TestListFilter.PowerFrom, taken.PowerFrom));
            EXPECT_TRUE(SameBits(records::TestListFilter.PowerTo, taken.PowerTo));
        }
    }
}

// A power one step beyond either end, no number or an overlong paste is
// refused by the box, with the filter as it was.
TEST_F(OtherFieldChainTest, ThePowerFilterRefusesWhereTyped)
{
    struct Refused {
        std::string text;
        std::string box;   // "?": the reader's own
    };
    const std::vector<Refused> cases = {
        {"-0.1", "Wrong power!"},
        {"1000000", "Power, HP: the value must lie between 0 and 999999.9"},
        {"99999999", "Power, HP: the value must lie between 0 and 999999.9"},
        {"12a", "?"},
        {OverlongPaste(), "?"},
    };
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    OpenTestsDatabaseInFrame(2);
    for (const Refused& c : cases) {
        for (const int field : {kPowerFrom, kPowerTo}) {
            SCOPED_TRACE(std::to_string(field) + " " + c.text.substr(0, 20));
            records::TestListFilter = records::TestListFilterSettings{};
            records::TestListFilter.PowerFrom = 10;
            records::TestListFilter.PowerTo = 20;
            boxes.clear();
            platform::DialogScript refused;
            refused.Set(field, c.text).Check(kPowerBox).Click(2);
            RunEditor(2, refused);
            ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(Texts());
            if (c.box != "?") {
                EXPECT_EQ(boxes[0].text, c.box);
            }
            EXPECT_EQ(records::TestListFilter.PowerFrom, 10.0f);
            EXPECT_EQ(records::TestListFilter.PowerTo, 20.0f);
        }
    }
}

// The search by index at the lowest and the highest key of the demo tests
// and one step inside: the test is found, shown with no "*" and loaded.
// The largest index a key holds, and beyond it, find no test.
TEST_F(OtherFieldChainTest, WhatTheSearchFindsEveryLaterStepTakes)
{
    for (const int language : {2, 1}) {
        OpenDemoProjectInFrame(kRunaboutProject, language);
        OpenTestsDatabaseInFrame(language);
        std::vector<std::int32_t> keys;
        for (int t = 0; t < records::TestSampleCount; ++t)
            keys.push_back(records::TestSample[static_cast<std::size_t>(t)].I);
        std::sort(keys.begin(), keys.end());
        ASSERT_GE(keys.size(), 4u);
        for (const std::int32_t key : {keys[0], keys[1], keys[keys.size() - 1], keys[keys.size() - 2]}) {
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + std::to_string(key));
            OpenDemoProjectInFrame(kRunaboutProject, language);
            OpenTestsDatabaseInFrame(language);
            boxes.clear();
            answers.assign({platform::MsgAnswer::Ok});
            platform::DialogScript search;
            search.Set(kSearchField, std::to_string(key))
                .Click(kSearchButton)
                .Step([key](platform::Dialog& d) {
                    EXPECT_EQ(records::TestBuffer.I, key);
                    EXPECT_EQ(seatrials::ShownTest(d.Int(kTestList))->I, key);
                    for (const int id : {1163, 1202, 1308, 1164, 1203, 1309})
                        EXPECT_TRUE(Shows(d, id, false)) << id << " " << d.Text(id);
                })
                .Click(1);
            RunEditor(language, search);
            EXPECT_EQ(boxes.size(), 1u) << ::testing::PrintToString(Texts());   // the project replaced
            EXPECT_TRUE(core::ProjectOpen);
            EXPECT_EQ(core::UsedTest, key);
            RunChecksTakeTheProject(language, Records());
            platform::ClearDialogScripts();
        }
    }
    for (const std::string& text :
         std::vector<std::string>{"2147483647", "2147483648", "99999999999", OverlongPaste()}) {
        SCOPED_TRACE(text.substr(0, 20));
        boxes.clear();
        platform::DialogScript search;
        search.Set(kSearchField, text).Click(kSearchButton).Click(2);
        RunEditor(1, search);
        EXPECT_EQ(Texts(), std::vector<std::string>{"Замера с таким индексом в данной выборке нет."});
    }
}

// ---------------------------------------------------------------------------
// Fit Variables: C0's minimum, initial value, maximum and increment, each at
// the ends of what the field takes (-99.999 to 999.999, as the correction
// run shows its values, and the checks against the three beside it) and one
// step inside.

constexpr int kFitMin = 31, kFitInitial = 32, kFitMax = 33, kFitIncr = 34;
constexpr int kFitApply = 1011, kFitPending = 1107;
constexpr int kTestsMenu = 6, kSelectEdit = 3, kPropCorrection = 6;

struct FitCase {
    int field;
    const char* text;
    // Minimum, initial value, maximum and increment typed first.
    const char* beside[4];
    bool end;
    // The search from these values makes a pattern move: the run ends with
    // its fit, else with its own "not done" verdict.
    bool fits;
};

std::vector<FitCase> FitCases()
{
    std::vector<FitCase> cases;
    auto add = [&cases](int field, std::vector<const char*> texts, std::vector<const char*> beside,
                        std::vector<bool> fits = {true, true}) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            cases.push_back({field, texts[i], {beside[0], beside[1], beside[2], beside[3]}, i % 2 == 0, fits[i / 2]});
    };
    // The defaults of C0 beside: 0.5, 1.2, 2.0, 0.05.
    add(kFitMin, {"-99.999", "-99.998", "1.149", "1.148"}, {"0.5", "1.2", "2.0", "0.05"});
    add(kFitMax, {"999.999", "999.998", "1.251", "1.252"}, {"0.5", "1.2", "2.0", "0.05"});
    // A start of C0 that far from any prop's law finds no trial better
    // than itself, nor does a first step of 1 from 1.2.
    add(kFitInitial, {"-99.948", "-99.947", "999.948", "999.947"}, {"-99.999", "1.2", "999.999", "0.05"},
        {false, false});
    // A range of 5 holds five increments of exactly 1.
    add(kFitIncr, {"1.000", "0.999", "0.001", "0.002"}, {"-2", "1.2", "3", "0.05"}, {false, true});
    return cases;
}

class OtherFieldChainFitTest : public OtherFieldChainTest {
protected:
    void SetUp() override
    {
        OtherFieldChainTest::SetUp();
        optimisation::ResultWindowPauseMs = 0;
        optimisation::SlipChartPauseMs = 0;
    }
    void TearDown() override
    {
        platform::StopAndJoinRun();
        platform::ClearDialogScripts();
        OtherFieldChainTest::TearDown();
    }
};

// Typed and applied; C1 chosen and C0 again shows the values as typed, and
// an Apply of them stores the same record; at the ends, in English, the
// correction runs with C0 alone to its end.
TEST_F(OtherFieldChainFitTest, WhatFitVariablesTakesEveryLaterStepTakes)
{
    for (const int language : {2, 1}) {
        const int fitId = language == 2 ? optimisation::kFitVariablesDialogEn : optimisation::kFitVariablesDialogRu;
        for (const FitCase& c : FitCases()) {
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + std::to_string(c.field) + " " + c.text);
            const bool run = language == 2 && c.end;
            if (run) {
                answers.assign({platform::MsgAnswer::Ok});
                OpenRunaboutTrial16(language);
            } else {
                OpenDemoProjectInFrame(kRunaboutProject, language);
            }
            boxes.clear();
            optimisation::FitVariableRecord applied{};
            platform::DialogScript fit;
            // C1..P kept; C0 chosen again opens its fields.
            for (const int box : {12, 13, 14, 15, 16})
                fit.Check(box, false);
            fit.Click(20);
            for (int i = 0; i < 4; ++i)
                fit.Set(kFitMin + i, c.beside[i]);
            fit.Set(c.field, c.text).Click(kFitApply).Step([&](platform::Dialog& d) {
                EXPECT_EQ(d.Text(kFitPending), "");
                applied = optimisation::FitVariables.Records[0];
            });
            fit.Click(21).Click(20).Step([&c](platform::Dialog& d) {
                EXPECT_EQ(d.Text(c.field), c.text);
                for (int id = kFitMin; id <= kFitIncr; ++id)
                    EXPECT_TRUE(Shows(d, id)) << id << " " << d.Text(id);
            });
            fit.Click(kFitApply).Step([&](platform::Dialog& d) {
                EXPECT_EQ(d.Text(kFitPending), "");
                const optimisation::FitVariableRecord again = optimisation::FitVariables.Records[0];
                EXPECT_TRUE(SameBits(again.Minimum, applied.Minimum));
                EXPECT_TRUE(SameBits(again.Initial, applied.Initial));
                EXPECT_TRUE(SameBits(again.Maximum, applied.Maximum));
                EXPECT_TRUE(SameBits(again.Increment, applied.Increment));
            });
            if (!run) {
                fit.Click(2);
                auto fitRun = platform::PushDialogScript(fitId, fit);
                optimisation::FitVariablesDialog();
                EXPECT_TRUE(fitRun->errors.empty()) << fitRun->errors.front();
                EXPECT_EQ(Texts(), std::vector<std::string>{});
                continue;
            }
            fit.Click(1);

            // Tests > Prop Correction with the dialogs before and after it
            // accepted; every box answered OK or Yes (the save).
            boxRecorder.fallback = [](const platform::MessageBoxRequest& r) {
                return r.buttons == platform::MsgButtons::YesNo || r.buttons == platform::MsgButtons::YesNoCancel
                           ? platform::MsgAnswer::Yes
                           : platform::MsgAnswer::Ok;
            };
            platform::DialogScript ok;
            ok.Click(1);
            platform::DialogScript close;
            close.Close();
            platform::PushDialogScript(200, ok);
            auto fitRun = platform::PushDialogScript(fitId, fit);
            platform::PushDialogScript(language == 2 ? 206 : 205, ok);
            for (int chart = 0; chart < 2; ++chart)
                platform::PushDialogScript(
                    language == 2 ? results::kCorrelationChartDialogEn : results::kCorrelationChartDialogRu, close);
            testsupport::StatusRecorder status;
            ASSERT_TRUE(platform::ChooseMenuItem(kTestsMenu, kPropCorrection));
            ASSERT_TRUE(platform::RunInProgress());
            while (platform::RunInProgress()) {
                platform::HandleEventsFor(2);
            }
            platform::JoinRun();
            EXPECT_TRUE(fitRun->errors.empty()) << fitRun->errors.front();
            const std::vector<std::string> texts = Texts();
            const char* verdict = c.fits ? "Коррекция успешно завершена" : "Коррекция не выполнена или выполнена частично";
            EXPECT_NE(std::find(texts.begin(), texts.end(), verdict), texts.end()) << ::testing::PrintToString(texts);
            EXPECT_TRUE(std::isfinite(optimisation::SearchState.FinalCriterion));
            for (const std::string& line : status.lines)
                EXPECT_EQ(line.find('*'), std::string::npos) << line;
            platform::ClearDialogScripts();
            boxRecorder.fallback = nullptr;
        }
    }
}

// One step beyond an end, a text that is no number and an overlong paste
// are refused by Apply, with the record as it was.
TEST_F(OtherFieldChainTest, FitVariablesRefusesWhereTyped)
{
    struct Refused {
        int field;
        std::string text;
        std::string box;   // "?": the reader's own
    };
    const std::vector<Refused> cases = {
        {kFitMin, "-100", "Min.: the value must lie between -99.999 and 999.999"},
        {kFitMax, "1000", "Max.: the value must lie between -99.999 and 999.999"},
        {kFitInitial, "12345678", "Initial: the value must lie between -99.999 and 999.999"},
        {kFitIncr, "0.0004", "Шаг отрицательный или нулевой"},
        {kFitMin, "1.15", "Начальное значение на границе\\rили вне диапазона"},
        {kFitIncr, "0.0496", "Начальное значение на границе\\rили вне диапазона"},
        {kFitMin, "12a", "?"},
        {kFitMax, OverlongPaste(), "?"},
    };
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.text.substr(0, 20));
        boxes.clear();
        optimisation::FitVariableRecord before{};
        platform::DialogScript fit;
        // C0 from 0.5 to 2.0, starting 1.2 and 0.05 apart; for the
        // increment that shows larger than typed, a start just past it,
        // inside as typed and on the bound as shown.
        fit.Set(kFitMin, "0.5").Set(kFitInitial, "1.2").Set(kFitMax, "2.0");
        fit.Set(kFitIncr, "0.05").Click(kFitApply).Step([&](platform::Dialog&) {
            before = optimisation::FitVariables.Records[0];
        });
        if (c.text == "0.0496")
            fit.Set(kFitInitial, "0.5497");
        fit.Set(c.field, c.text).Click(kFitApply).Step([&](platform::Dialog& d) {
            EXPECT_EQ(d.Text(kFitPending), "?");
            const optimisation::FitVariableRecord after = optimisation::FitVariables.Records[0];
            EXPECT_TRUE(SameBits(after.Minimum, before.Minimum));
            EXPECT_TRUE(SameBits(after.Initial, before.Initial));
            EXPECT_TRUE(SameBits(after.Maximum, before.Maximum));
            EXPECT_TRUE(SameBits(after.Increment, before.Increment));
        });
        fit.Click(2);
        auto run = platform::PushDialogScript(optimisation::kFitVariablesDialogEn, fit);
        optimisation::FitVariablesDialog();
        EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        ExpectOneBox(c.box);
    }
}

// ---------------------------------------------------------------------------
// Calc > Compare Props: the measured speed of prop #1 (above 0 up to 500
// km/h, two decimals shown) and its rpm (500 to 8000), after Calc > Drag.

constexpr int kCompareSlot = 5;
constexpr int kCompareSpeed1 = 1249, kCompareRpm1 = 1250, kCompareSpeed2 = 1252, kCompareRpm2 = 1253;

struct CompareCase {
    int field;
    const char* text;
};

// The typed value, the other field at the runabout's trial (40 km/h at
// 5000 rpm); the comparison's fields and status lines with no "*" and no
// sign, and the same values and result when the dialog opens again and
// compares them unchanged.
TEST_F(OtherFieldChainTest, WhatCompareTakesEveryLaterStepTakes)
{
    const CompareCase cases[] = {
        {kCompareSpeed1, "500.00"}, {kCompareSpeed1, "499.99"}, {kCompareSpeed1, "0.01"}, {kCompareSpeed1, "0.02"},
        {kCompareRpm1, "8000"},     {kCompareRpm1, "7999"},     {kCompareRpm1, "500"},    {kCompareRpm1, "501"},
        // Shown rounded: opened again, compared unchanged.
        {kCompareSpeed1, "12.345"}, {kCompareRpm1, "5000.4"},
    };
    for (const int language : {2, 1}) {
        const int compareId =
            language == 2 ? optimisation::kComparePropsDialogEn : optimisation::kComparePropsDialogRu;
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_GE(records::PropCount, 2);
        DragRuns(language);
        ASSERT_TRUE(core::DragDone);
        for (const CompareCase& c : cases) {
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + std::to_string(c.field) + " " + c.text);
            boxes.clear();
            testsupport::StatusRecorder status;
            auto result = [](platform::Dialog& d) {
                for (const int id : {kCompareSpeed2, kCompareRpm2}) {
                    EXPECT_FALSE(d.Text(id).empty()) << id;
                    EXPECT_TRUE(Shows(d, id, false)) << id << " " << d.Text(id);
                }
            };
            platform::DialogScript typed;
            typed.Set(kCompareSpeed1, "40").Set(kCompareRpm1, "5000").Set(c.field, c.text).Click(1).Step(result).Click(2);
            auto typedRun = platform::PushDialogScript(compareId, typed);
            ASSERT_TRUE(platform::ChooseMenuItem(apptest::kCalcMenu, kCompareSlot));
            EXPECT_TRUE(typedRun->errors.empty()) << typedRun->errors.front();
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            for (const std::string& line : status.lines)
                EXPECT_EQ(line.find('*'), std::string::npos) << line;
            const optimisation::ComparePropsSet taken = optimisation::ComparePropsState;
            const std::string shown = c.field == kCompareSpeed1 && std::string(c.text) == "12.345" ? "12.35"
                                      : c.field == kCompareRpm1 && std::string(c.text) == "5000.4" ? "5000"
                                                                                                   : c.text;

            platform::DialogScript again;
            again.Step([&](platform::Dialog& d) { EXPECT_EQ(d.Text(c.field), shown); }).Click(1).Step(result).Click(2);
            auto againRun = platform::PushDialogScript(compareId, again);
            ASSERT_TRUE(platform::ChooseMenuItem(apptest::kCalcMenu, kCompareSlot));
            EXPECT_TRUE(againRun->errors.empty()) << againRun->errors.front();
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            const optimisation::ComparePropsSet& now = optimisation::ComparePropsState;
            for (const auto& [a, b] : {std::pair{now.Speed1, taken.Speed1}, std::pair{now.Rpm1, taken.Rpm1},
                                       std::pair{now.Speed2, taken.Speed2}, std::pair{now.Rpm2, taken.Rpm2}})
                EXPECT_TRUE(SameBits(a, b)) << a << " " << b;
        }
    }
}

// One step beyond each end, a speed that would show as 0.00, no number and
// an overlong paste: refused where typed, nothing compared.
TEST_F(OtherFieldChainTest, CompareRefusesWhereTyped)
{
    struct Refused {
        int field;
        std::string text;
        std::string box;   // "?": the reader's own
    };
    const std::vector<Refused> cases = {
        {kCompareSpeed1, "500.01", "Invalid speed value"}, {kCompareSpeed1, "0", "Invalid speed value"},
        {kCompareSpeed1, "0.004", "Invalid speed value"},  {kCompareSpeed1, "-1", "Invalid speed value"},
        {kCompareRpm1, "8001", "Invalid rpm value"},       {kCompareRpm1, "499", "Invalid rpm value"},
        {kCompareSpeed1, "12a", "?"},                      {kCompareRpm1, OverlongPaste(), "?"},
    };
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    DragRuns(2);
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.text.substr(0, 20));
        boxes.clear();
        optimisation::ComparePropsState.Speed2 = -7;
        platform::DialogScript refused;
        refused.Set(kCompareSpeed1, "40").Set(kCompareRpm1, "5000").Set(c.field, c.text).Click(1).Step(
            [](platform::Dialog& d) { EXPECT_EQ(d.Text(kCompareSpeed2), ""); });
        refused.Click(2);
        auto run = platform::PushDialogScript(optimisation::kComparePropsDialogEn, refused);
        ASSERT_TRUE(platform::ChooseMenuItem(apptest::kCalcMenu, kCompareSlot));
        EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        EXPECT_EQ(optimisation::ComparePropsState.Speed2, -7.0f);
        ExpectOneBox(c.box);
    }
}

// ---------------------------------------------------------------------------
// Results > Prop Chart's water current, in each speed unit: from 0 to 999.99
// as its six-character field shows it, after Calc > Working Points.

constexpr int kResultsMenu = 8, kPropChartSlot = 7, kWorkingPointsSlot = 4;
constexpr int kCurrentField = 1166, kCurrentApply = 1476, kCurrentUp = 1479, kCurrentDown = 1480;

// Applied, drawn, shown as typed when the dialog opens again and applied
// again unchanged, with or against the boat.
TEST_F(OtherFieldChainTest, WhatThePropChartTakesEveryLaterStepTakes)
{
    const char* const texts[] = {"999.99", "999.98", "0.00", "0.01", "12.35"};
    for (const int language : {2, 1}) {
        const int chartId = language == 2 ? results::kPropChartDialogEn : results::kPropChartDialogRu;
        OpenDemoProjectInFrame(kRunaboutProject, language);
        AcceptRunDialogs(language);
        ASSERT_TRUE(platform::ChooseMenuItem(apptest::kCalcMenu, kWorkingPointsSlot));
        platform::ClearDialogScripts();
        ASSERT_TRUE(core::WorkingPointsDone);
        for (const int unit : {1, 2, 3}) {
            for (const int direction : {kCurrentDown, kCurrentUp}) {
                for (const char* text : texts) {
                    SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + text + " unit " + std::to_string(unit) +
                                 (direction == kCurrentUp ? " up" : " down"));
                    core::SpeedUnits = static_cast<std::int8_t>(unit);
                    boxes.clear();
                    float taken = 0;
                    platform::DialogScript typed;
                    typed.Click(direction).Set(kCurrentField, text).Click(kCurrentApply).Step([&](platform::Dialog&) {
                        taken = plotters::CurrentSpeed;
                    });
                    typed.Click(2);
                    auto typedRun = platform::PushDialogScript(chartId, typed);
                    ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kPropChartSlot));
                    EXPECT_TRUE(typedRun->errors.empty()) << typedRun->errors.front();
                    EXPECT_EQ(Texts(), std::vector<std::string>{});
                    if (std::string(text) != "0.00") {
                        EXPECT_EQ(taken < 0, direction == kCurrentUp) << taken;
                    }

                    platform::DialogScript again;
                    again.Step([&](platform::Dialog& d) { EXPECT_EQ(d.Text(kCurrentField), text); })
                        .Click(kCurrentApply)
                        .Step([&](platform::Dialog&) { EXPECT_TRUE(SameBits(plotters::CurrentSpeed, taken)); })
                        .Click(2);
                    auto againRun = platform::PushDialogScript(chartId, again);
                    ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kPropChartSlot));
                    EXPECT_TRUE(againRun->errors.empty()) << againRun->errors.front();
                    EXPECT_EQ(Texts(), std::vector<std::string>{});
                }
            }
        }
        plotters::CurrentSpeed = 0;
    }
}

// A current typed with three decimals shows with two; applied again with
// nothing typed it stays as typed.
TEST_F(OtherFieldChainTest, APropChartCurrentShownRoundedIsKeptUntilTyped)
{
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    AcceptRunDialogs(2);
    ASSERT_TRUE(platform::ChooseMenuItem(apptest::kCalcMenu, kWorkingPointsSlot));
    platform::ClearDialogScripts();
    float taken = 0;
    platform::DialogScript typed;
    typed.Set(kCurrentField, "12.345").Click(kCurrentApply).Step([&](platform::Dialog&) {
        taken = plotters::CurrentSpeed;
    });
    typed.Click(2);
    platform::PushDialogScript(results::kPropChartDialogEn, typed);
    ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kPropChartSlot));
    platform::DialogScript again;
    again.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(kCurrentField), "12.35"); })
        .Click(kCurrentApply)
        .Step([&](platform::Dialog&) { EXPECT_TRUE(SameBits(plotters::CurrentSpeed, taken)) << plotters::CurrentSpeed; })
        .Click(2);
    auto run = platform::PushDialogScript(results::kPropChartDialogEn, again);
    ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kPropChartSlot));
    EXPECT_TRUE(run->errors.empty()) << run->errors.front();
    plotters::CurrentSpeed = 0;
}

// One step beyond the top, more than six characters, no number: refused
// where typed, the current as it was.  The field reads six characters, so
// a longer paste is read by its first six.
TEST_F(OtherFieldChainTest, ThePropChartRefusesACurrentWhereTyped)
{
    struct Refused {
        std::string text;
        std::string box;   // "?": the reader's own
    };
    const std::vector<Refused> cases = {
        {"1000", "Current, KmPH: the value must lie between 0 and 999.99"},
        {"999999", "Current, KmPH: the value must lie between 0 and 999.99"},
        {"12a", "?"},
    };
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    AcceptRunDialogs(2);
    ASSERT_TRUE(platform::ChooseMenuItem(apptest::kCalcMenu, kWorkingPointsSlot));
    platform::ClearDialogScripts();
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.text);
        plotters::CurrentSpeed = 5;
        boxes.clear();
        platform::DialogScript refused;
        refused.Set(kCurrentField, c.text).Click(kCurrentApply).Click(2);
        auto run = platform::PushDialogScript(results::kPropChartDialogEn, refused);
        ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kPropChartSlot));
        EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        EXPECT_EQ(plotters::CurrentSpeed, 5.0f);
        ExpectOneBox(c.box);
    }
    plotters::CurrentSpeed = 0;
}

// ---------------------------------------------------------------------------
// Prop > Add's motor-power filter: whole horsepower, nine digits.

constexpr int kAddPropSlot = 3;
constexpr int kAddPower = 1492, kAddApply = 1135, kAddCount = 1054;

// Applied: the list counts the props whose power range holds the power; the
// filter released and applied again takes the same power and the same
// props.  The field opens blank at the next opening, as it always has.
TEST_F(OtherFieldChainTest, WhatTheAddPropsFilterTakesEveryLaterStepTakes)
{
    const char* const texts[] = {"999999999", "999999998", "0", "1", "0000000001"};
    for (const int language : {2, 1}) {
        const int addId = language == 2 ? dbcommands::kAddPropsDialogEn : dbcommands::kAddPropsDialogRu;
        OpenDemoProjectInFrame(kRunaboutProject, language);
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + text);
            boxes.clear();
            std::string count;
            platform::DialogScript typed;
            typed.Set(kAddPower, text).Click(kAddApply).Step([&](platform::Dialog& d) {
                EXPECT_TRUE(d.Logical(kAddApply));
                count = d.Text(kAddCount);
                EXPECT_TRUE(Shows(d, kAddCount, false)) << count;
            });
            typed.Click(kAddApply).Click(kAddApply).Step([&](platform::Dialog& d) {
                EXPECT_EQ(d.Text(kAddPower), text);
                EXPECT_EQ(d.Text(kAddCount), count);
            });
            typed.Click(2);
            auto run = platform::PushDialogScript(addId, typed);
            ASSERT_TRUE(platform::ChooseMenuItem(apptest::kPropMenu, kAddPropSlot));
            EXPECT_TRUE(run->errors.empty()) << run->errors.front();
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            EXPECT_EQ(dbcommands::AddPropsFilter.MotorPower, std::strtol(text, nullptr, 10));
        }
    }
}

// Ten digits (after leading zeros) are refused where typed, naming the
// range; the filter stays off.  The field takes digits only.
TEST_F(OtherFieldChainTest, TheAddPropsFilterRefusesWhereTyped)
{
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    for (const std::string& text : std::vector<std::string>{"1000000000", "1234567890", OverlongPaste()}) {
        SCOPED_TRACE(text.substr(0, 20));
        boxes.clear();
        dbcommands::AddPropsFilter.MotorPower = 0;
        platform::DialogScript refused;
        refused.Set(kAddPower, text).Click(kAddApply).Step([](platform::Dialog& d) {
            EXPECT_FALSE(d.Logical(kAddApply));
            EXPECT_TRUE(d.Enabled(kAddPower));
        });
        refused.Click(2);
        auto run = platform::PushDialogScript(dbcommands::kAddPropsDialogEn, refused);
        ASSERT_TRUE(platform::ChooseMenuItem(apptest::kPropMenu, kAddPropSlot));
        EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        EXPECT_EQ(dbcommands::AddPropsFilter.MotorPower, 0);
        EXPECT_EQ(Texts(), std::vector<std::string>{"Motor power, HP: the value must lie between 0 and 999999999"});
    }
    platform::DialogScript letters;
    letters.Set(kAddPower, "12a").Click(2);
    auto run = platform::PushDialogScript(dbcommands::kAddPropsDialogEn, letters);
    ASSERT_TRUE(platform::ChooseMenuItem(apptest::kPropMenu, kAddPropSlot));
    EXPECT_EQ(run->errors, std::vector<std::string>{"step 1 (Set(1492)): control 1492 accepts digits only"});
}

// ---------------------------------------------------------------------------
// Colors: the red, green and blue fields of the edited element, 0 to 255.

constexpr int kRedField = 1401, kGreenField = 1404, kBlueField = 1406;
constexpr int kColorsApply = 1011, kColorsElements = 1400;

int Channel(int element, int field)
{
    int r = 0, g = 0, b = 0;
    const auto lock = charts::LockColorTable();
    charts::UnpackRgb(charts::ColorTable[element].SchemeRgb[core::Colorscheme], r, g, b);
    return field == kRedField ? r : field == kGreenField ? g : b;
}

// Applied: the table holds it; another element and this one again, and the
// dialog opened again, show it as typed; OK keeps it; Color.dat written at
// Exit and read at the next start gives it back.  A value above 255 is
// taken as 255 and only the first three characters count, as the dialog
// has always read them.
TEST_F(OtherFieldChainTest, WhatTheColorsDialogTakesEveryLaterStepTakes)
{
    struct ColourCase {
        const char* typed;
        const char* shown;
    };
    const ColourCase cases[] = {{"255", "255"}, {"254", "254"}, {"0", "0"}, {"1", "1"}, {"300", "255"}, {"2550", "255"}};
    for (const int language : {2, 1}) {
        const int colorsId = language == 2 ? charts::kColorsDialogEn : charts::kColorsDialogRu;
        core::SetLanguage(language);
        for (const int field : {kRedField, kGreenField, kBlueField}) {
            for (const ColourCase& c : cases) {
                SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + std::to_string(field) + " " + c.typed);
                charts::InitColorTable();
                const int value = std::atoi(c.shown);
                platform::DialogScript typed;
                typed.Set(field, c.typed)
                    .Click(kColorsApply)
                    .Step([&](platform::Dialog& d) {
                        EXPECT_EQ(d.Text(field), c.shown);
                        EXPECT_EQ(Channel(1, field), value);
                    })
                    .Select(kColorsElements, 2)
                    .Select(kColorsElements, 1)
                    .Step([&](platform::Dialog& d) { EXPECT_EQ(d.Text(field), c.shown); })
                    .Click(1);
                auto typedRun = platform::PushDialogScript(colorsId, typed);
                charts::ColorsDialog();
                EXPECT_TRUE(typedRun->errors.empty()) << typedRun->errors.front();
                EXPECT_TRUE(core::OkFlag);
                const std::int32_t taken = charts::ColorTable[1].SchemeRgb[core::Colorscheme];

                platform::DialogScript again;
                // Its own text typed again and applied.
                again.Step([&](platform::Dialog& d) { EXPECT_EQ(d.Text(field), c.shown); })
                    .Set(field, c.shown)
                    .Click(kColorsApply)
                    .Click(1);
                auto againRun = platform::PushDialogScript(colorsId, again);
                charts::ColorsDialog();
                EXPECT_TRUE(againRun->errors.empty()) << againRun->errors.front();
                EXPECT_EQ(charts::ColorTable[1].SchemeRgb[core::Colorscheme], taken);

                ASSERT_TRUE(app::SaveColors());
                charts::InitColorTable();
                app::LoadColors();
                EXPECT_EQ(charts::ColorTable[1].SchemeRgb[core::Colorscheme], taken);
                EXPECT_EQ(Texts(), std::vector<std::string>{});
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Text box: the X and Y pixel of the chart's text box, five characters each.
// The dialog places the box wherever it is typed, partly or wholly outside
// the window, with no range test and no message: the rows are the ends of
// its 16-bit setting that five characters reach.

constexpr int kTextBoxX = 1312, kTextBoxY = 1313;

TEST_F(OtherFieldChainTest, WhatTheTextBoxTakesEveryLaterStepTakes)
{
    const char* const texts[] = {"-9999", "-9998", "32767", "32766", "0", "1"};
    for (const int language : {2, 1}) {
        const int boxId = language == 2 ? 262 : 263;
        OpenDemoProjectInFrame(kRunaboutProject, language);
        AcceptRunDialogs(language);
        ASSERT_TRUE(platform::ChooseMenuItem(apptest::kCalcMenu, kWorkingPointsSlot));
        platform::ClearDialogScripts();
        for (const int field : {kTextBoxX, kTextBoxY}) {
            for (const char* text : texts) {
                SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + std::to_string(field) + " " + text);
                boxes.clear();
                platform::DialogScript typed;
                typed.Set(field, text).Click(1);
                auto typedRun = platform::PushDialogScript(boxId, typed);
                results::TextBoxDialog();
                EXPECT_TRUE(typedRun->errors.empty()) << typedRun->errors.front();
                const charts::TextBoxSettingsRecord taken = charts::TextBoxSettings;
                EXPECT_EQ(field == kTextBoxX ? taken.TextBoxX : taken.TextBoxY, std::atoi(text));

                // Drawn where typed: the working points chart with its box.
                results::RedrawChart();
                platform::DialogScript again;
                again.Step([&](platform::Dialog& d) { EXPECT_EQ(d.Text(field), text); }).Click(1);
                auto againRun = platform::PushDialogScript(boxId, again);
                results::TextBoxDialog();
                EXPECT_TRUE(againRun->errors.empty()) << againRun->errors.front();
                EXPECT_EQ(charts::TextBoxSettings.TextBoxX, taken.TextBoxX);
                EXPECT_EQ(charts::TextBoxSettings.TextBoxY, taken.TextBoxY);
                EXPECT_EQ(Texts(), std::vector<std::string>{});
            }
        }
        charts::TextBoxSettings = charts::TextBoxSettingsRecord{};
    }
}

}  // namespace
