// Motor > Data from the menu on both demo projects, in English and Russian,
// through its Performance curve and Dimensions dialogs: an accepted change
// marks the motor "*" in the selection summary and leaves it unsaved; a
// cancelled one changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fixture.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "support/status_lines.h"

namespace {

constexpr int kMotorMenu = 3;
constexpr int kDataSlot = 2;
constexpr int kWeight = 1024;
constexpr int kCurve = 1070;
constexpr int kDimensions = 1081;

class MotorDataMenuTest : public apptest::AppFixture {
protected:
    // The motor's line of the selection summary last written.
    std::string MotorLine(const std::string& label) const
    {
        for (const std::string& line : status.page)
            if (line.rfind(label, 0) == 0) return line;
        return "";
    }
    testsupport::StatusRecorder status;
};

TEST_F(MotorDataMenuTest, CurveAndDimensionsThenOkMarkTheMotorAndCancelChangesNothing)
{
    for (const char* project : {kRunaboutProject, kDeepVProject}) {
        for (int language : {2, 1}) {
            SCOPED_TRACE(std::string(project) + (language == 2 ? " EN" : " RU"));
            OpenDemoProjectInFrame(project, language);
            ASSERT_TRUE(core::MotorLoaded);
            const bool english = language == 2;
            const std::string label = english ? " Current motor: " : " Текущий мотор: ";
            const std::string name = records::CurrentMotor.Name.Utf8();
            // Curve warnings of the demo motors are accepted.
            answers.assign(4, platform::MsgAnswer::Ignore);

            platform::DialogScript curve;
            curve.Click(2);
            auto curveRun = platform::PushDialogScript(english ? 164 : 152, curve);
            platform::DialogScript dimensions;
            dimensions.Click(2);
            auto dimensionsRun = platform::PushDialogScript(english ? 212 : 210, dimensions);
            platform::DialogScript accept;
            accept.Click(kCurve).Click(kDimensions).Set(kWeight, "80").Click(1);
            auto run = platform::PushDialogScript(english ? 165 : 105, accept);
            ASSERT_TRUE(platform::ChooseMenuItem(kMotorMenu, kDataSlot));
            EXPECT_TRUE(curveRun->ran);
            EXPECT_TRUE(dimensionsRun->ran);
            EXPECT_TRUE(run->ran);
            EXPECT_TRUE(run->errors.empty());
            EXPECT_EQ(run->exitCode, 1);
            EXPECT_FLOAT_EQ(records::CurrentMotor.Weight, 80.0f);
            EXPECT_FALSE(core::MotorSaved);
            EXPECT_EQ(MotorLine(label).rfind(label + name + "*", 0), 0u) << MotorLine(label);

            const records::MotorRecord accepted = records::CurrentMotor;
            platform::DialogScript cancel;
            cancel.Set(kWeight, "120").Click(2);
            run = platform::PushDialogScript(english ? 165 : 105, cancel);
            ASSERT_TRUE(platform::ChooseMenuItem(kMotorMenu, kDataSlot));
            EXPECT_EQ(run->exitCode, 2);
            EXPECT_FLOAT_EQ(records::CurrentMotor.Weight, accepted.Weight);
            EXPECT_TRUE(platform::UnansweredDialogs().empty());
            platform::ClearDialogScripts();
        }
    }
}

// One range for the dialog and the runs: a gear ratio of 1000 is refused by
// Motor Data itself (the runs would refuse it after); the largest it takes,
// 999.99, is one the runs take too.
TEST_F(MotorDataMenuTest, TheDialogRefusesWhatTheRunsWould)
{
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    ASSERT_TRUE(core::MotorLoaded);
    const float ratio = records::CurrentMotor.GearRatio;
    platform::DialogScript refused;
    refused.Set(1026, "1000").Click(1).Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
    auto run = platform::PushDialogScript(165, refused);
    ASSERT_TRUE(platform::ChooseMenuItem(kMotorMenu, kDataSlot));
    EXPECT_TRUE(run->errors.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Gear ratio: the value must lie between 0 and 999.99");
    EXPECT_EQ(records::CurrentMotor.GearRatio, ratio);

    boxes.clear();
    answers.assign(2, platform::MsgAnswer::Ignore);   // the demo motor's curve warning
    platform::DialogScript largest;
    largest.Set(1026, "999.99").Click(1);
    run = platform::PushDialogScript(165, largest);
    ASSERT_TRUE(platform::ChooseMenuItem(kMotorMenu, kDataSlot));
    EXPECT_EQ(run->exitCode, 1);
    EXPECT_FLOAT_EQ(records::CurrentMotor.GearRatio, 999.99f);
    EXPECT_FALSE(records::MotorFieldOutOfRange(records::CurrentMotor));
}

}  // namespace
