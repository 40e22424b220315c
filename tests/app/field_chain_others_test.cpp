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
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/field_chain_fixture.h"
#include "core/state.h"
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
        if (!c.boxes.empty() && c.boxes[0] != "?")
            EXPECT_EQ(Texts(), c.boxes);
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
            const float low = std::strtof(c.from, nullptr) < std::strtof(c.to, nullptr) ? std::strtof(c.from, nullptr)
                                                                                        : std::strtof(c.to, nullptr);
            EXPECT_FLOAT_EQ(taken.PowerFrom, low);

            // Opened again: the range in ascending order, as typed.
            const std::string lowText = taken.PowerFrom == std::strtof(c.from, nullptr) ? c.from : c.to;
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
            if (c.box != "?")
                EXPECT_EQ(boxes[0].text, c.box);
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

}  // namespace
