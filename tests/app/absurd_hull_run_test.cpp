// Calc > Drag and Calc > Working Points on a hull record whose sizes or
// weights no boat has (a length or beam of 1e30 m, NaN, infinity, negative
// or zero; a weight of 1e30 kg): the drive layout warns, the user goes on,
// and the run must end with the program's own message rather than a crash,
// a hang, undefined behaviour or a result reported as done.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "app/app_fixture.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "records/state.h"
#include "solvers/state.h"

namespace {

constexpr int kCalcMenu = 5;
constexpr int kDragSlot = 3;
constexpr int kWorkingPointsSlot = 4;

enum class Field { Length, Beam, BottomBeam, ChineLength, EmptyWeight, Displacement };

// What the user sees: an error box and nothing done; nothing done with the
// count of points without a solution in the status line; or an ordinary
// run (a size of 0 lies within the Hull Data fields: a beam of 0 takes the
// bottom beam's default, a length of 0 leaves the payload position as it
// is).  A weight no Hull Data field holds is refused like a size.
enum class Outcome { Refused, NotDone, Runs };

struct AbsurdCase {
    const char* name;
    Field field;
    float value;
    Outcome outcome;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const AbsurdCase kCases[] = {
    {"length 1e30", Field::Length, 1e30f, Outcome::Refused},
    {"length NaN", Field::Length, kNaN, Outcome::Refused},
    {"length +inf", Field::Length, kInf, Outcome::Refused},
    {"length -2.5", Field::Length, -2.5f, Outcome::Refused},
    {"length 0", Field::Length, 0.0f, Outcome::Runs},
    {"beam 1e30", Field::Beam, 1e30f, Outcome::Refused},
    {"beam NaN", Field::Beam, kNaN, Outcome::Refused},
    {"beam +inf", Field::Beam, kInf, Outcome::Refused},
    {"beam -2.5", Field::Beam, -2.5f, Outcome::Refused},
    {"beam 0", Field::Beam, 0.0f, Outcome::Runs},
    {"bottom beam 1e30", Field::BottomBeam, 1e30f, Outcome::Refused},
    {"bottom beam NaN", Field::BottomBeam, kNaN, Outcome::Refused},
    {"bottom beam +inf", Field::BottomBeam, kInf, Outcome::Refused},
    {"bottom beam -2.5", Field::BottomBeam, -2.5f, Outcome::Refused},
    {"bottom beam 0", Field::BottomBeam, 0.0f, Outcome::Refused},
    {"chine length 1e30", Field::ChineLength, 1e30f, Outcome::Refused},
    {"chine length NaN", Field::ChineLength, kNaN, Outcome::Refused},
    {"empty weight 1e30", Field::EmptyWeight, 1e30f, Outcome::Refused},
    {"empty weight +inf", Field::EmptyWeight, kInf, Outcome::Refused},
    {"displacement 1e30", Field::Displacement, 1e30f, Outcome::Refused},
};

void SetField(records::HullRecord& h, Field f, float v)
{
    switch (f) {
    case Field::Length: h.Length = v; break;
    case Field::Beam: h.Beam = v; h.BeamOverall = v; break;
    case Field::BottomBeam: h.BottomBeam = v; break;
    case Field::ChineLength: h.ChineLength = v; break;
    case Field::EmptyWeight: h.EmptyWeight = v; break;
    case Field::Displacement: h.Displacement = v; break;
    }
}

class AbsurdHullRunTest : public apptest::AppFixture,
                          public ::testing::WithParamInterface<std::tuple<AbsurdCase, int>> {};

TEST_P(AbsurdHullRunTest, TheRunEndsWithAMessageNotAResult)
{
    const AbsurdCase c = std::get<0>(GetParam());
    const int slot = std::get<1>(GetParam());
    SCOPED_TRACE(std::string(c.name) + (slot == kDragSlot ? ", Drag" : ", Working Points"));
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    ASSERT_TRUE(core::ProjectOpen);
    solvers::CalcOptions.SpeedCount = 20;
    SetField(records::CurrentHull, c.field, c.value);
    records::HullBuffer = records::CurrentHull;
    core::UpdateMenus();
    AcceptRunDialogs(2);
    core::DragDone = false;
    core::WorkingPointsDone = false;
    ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, slot));
    platform::ClearDialogScripts();

    // A message of its own besides the drive layout's warning about the
    // hull record.
    bool errorShown = false;
    for (const auto& b : boxes)
        errorShown = errorShown || b.text.rfind("The hull record", 0) != 0;
    switch (c.outcome) {
    case Outcome::Refused:
        EXPECT_TRUE(errorShown);
        // A size outside the Hull Data fields is refused before any dialog:
        // one message, not the drive layout's warning and two dialogs first.
        if (c.field != Field::EmptyWeight && c.field != Field::Displacement && !records::HullSizeInRange(c.value)) {
            EXPECT_EQ(boxes.size(), 1u);
        }
        EXPECT_FALSE(core::OkFlag);
        EXPECT_FALSE(core::DragDone);
        EXPECT_FALSE(core::WorkingPointsDone);
        break;
    case Outcome::NotDone:
        EXPECT_FALSE(core::DragDone);
        EXPECT_FALSE(core::WorkingPointsDone);
        break;
    case Outcome::Runs:
        EXPECT_FALSE(errorShown);
        EXPECT_TRUE(core::DragDone);
        EXPECT_EQ(core::WorkingPointsDone, slot == kWorkingPointsSlot);
        break;
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<AbsurdCase, int>>& info)
{
    std::string name = std::get<0>(info.param).name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name + (std::get<1>(info.param) == kDragSlot ? "_Drag" : "_WorkingPoints");
}

INSTANTIATE_TEST_SUITE_P(Records, AbsurdHullRunTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(kDragSlot, kWorkingPointsSlot)),
                         CaseName);

}  // namespace
