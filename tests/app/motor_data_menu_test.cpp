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

}  // namespace
