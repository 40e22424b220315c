// The prop correction of the demo runabout's prop 2 over its sea trials gives
// the same fit whatever the program computed before it: each trial places
// the hull it solves, so a Drag of another boat (with or without the
// buoyancy option) leaves neither the criterion at the start values nor the
// fitted coefficients changed by a single bit, with the option on and off.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/state.h"
#include "optimisation/correction_run.h"
#include "optimisation/pattern_search.h"
#include "optimisation/state.h"
#include "platform/files.h"
#include "records/databases.h"
#include "records/demo_data.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "seatrials/test_sample.h"
#include "solvers/demo_fixture.h"
#include "solvers/drag_run.h"
#include "solvers/state.h"

namespace {

// The default fit values of the correction's benchmark: C0, C1, C2, C3, C4,
// P with their ranges and steps.
constexpr optimisation::FitVariableRecord kDefaults[6] = {
    {0.5f, 1.2f, 2.0f, 0.05f},      {-1.0f, -0.48f, 1.0f, 0.05f}, {-0.5f, 0.243f, 0.5f, 0.05f},
    {0.7f, 0.958f, 0.9999f, 0.01f}, {0.25f, 1.0f, 1.5f, 0.05f},   {1.0f, 1.1f, 1.3f, 0.05f}};

// The cell size of the runabout's project, 1/10: a coarse mesh keeps the
// trials with buoyancy quick.
constexpr int kRunaboutMesh = 10;

// What a correction gives: the criterion at the start values, the final
// criterion of the search and the coefficients it fitted.
struct Fit {
    float start = 0;
    float final = 0;
    std::array<float, 6> coefficients{};
    // The search made a pattern move and kept a criterion: the command ends
    // in a fitted prop, not in "Коррекция не выполнена или выполнена частично".
    bool fitted = false;
};

void ExpectSameFit(const Fit& expected, const Fit& actual)
{
    EXPECT_EQ(expected.fitted, actual.fitted);
    EXPECT_EQ(expected.start, actual.start);
    EXPECT_EQ(expected.final, actual.final);
    for (std::size_t k = 0; k < expected.coefficients.size(); ++k)
        EXPECT_EQ(expected.coefficients[k], actual.coefficients[k]) << "coefficient " << k;
}

class CorrectionHistory : public ::testing::Test {
protected:
    void SetUp() override { scratch_ = std::make_unique<demofixture::ScratchFolder>("boat_correction_history"); }
    void TearDown() override
    {
        optimisation::ReleaseCorrectionContext();
        core::RunFlag = false;
        platform::CloseAllUnits();
        scratch_.reset();
    }

    // Calc > Drag of the demo deep-V cruiser (two drives, a 7 m hull) with
    // the buoyancy option as given: it leaves its placed model, its mesh
    // and the values of its last placement in the program's state.
    static void DragOfTheDeepV(bool buoyancy)
    {
        demofixture::SetUpDemoProject(1, 20);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        solvers::CalcOptions.BuoyancyOn = buoyancy;
        solvers::CalcOptions.PayloadCount = 2;
        solvers::CalcOptions.SpeedCount = 20;
        solvers::Resistance(false);
        ASSERT_TRUE(core::OkFlag);
        ASSERT_GT(solvers::ImmersedPanelCount, 0);
        platform::CloseAllUnits();
    }

    // The demo runabout's project with prop 2 selected and the sample of its
    // trials, as Tests > Prop Correction finds them (the program's solver
    // state is left as it stands, as opening a project leaves it), then the
    // correction with the fit variables given: the criterion at the start
    // values, then the whole search.
    Fit Correct(bool buoyancy, const std::array<bool, 6>& fitted)
    {
        Fit fit;
        const std::filesystem::path data = std::filesystem::current_path() / "data";
        std::filesystem::create_directories(data);
        std::filesystem::current_path(data);
        std::string error;
        EXPECT_TRUE(records::WriteDemoData(demofixture::DemoSourceFolder(), data.string(), error)) << error;
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
        const records::DemoProjectSpec& runabout = records::DemoProjects().front();
        EXPECT_TRUE(demofixture::ReadByKey(records::HullList, records::ReadHullRecord, runabout.Hull));
        records::CurrentHull = records::HullBuffer;
        records::CurrentHullSpecs = records::HullSpecs;
        EXPECT_TRUE(demofixture::ReadByKey(records::MotorList, records::ReadMotorRecord, runabout.Motor));
        records::CurrentMotor = records::MotorBuffer;
        records::ProjectProps.clear();
        for (std::int32_t key : runabout.Props) {
            EXPECT_TRUE(demofixture::ReadByKey(records::PropList, records::ReadPropRecord, key));
            records::ProjectProps.push_back(records::PropBuffer);
        }
        records::PropCount = static_cast<int>(records::ProjectProps.size());
        records::SelectedProp = 2;
        solvers::MeshDivisions = kRunaboutMesh;
        solvers::CalcOptions.BuoyancyOn = buoyancy;
        solvers::CalcOptions.DragModel = solvers::DragModelSavitsky;
        solvers::CalcOptions.PorpoisingOn = true;

        records::TestDbName = records::kTestDbFile;
        records::TestDbPath = core::FolderPaths.Test + records::kTestDbFile;
        records::RefComparePending = false;
        records::TestBackupPending = false;
        records::OpenTestBase();
        EXPECT_TRUE(core::OkFlag);
        // Every test of a prop of prop 2's structure.
        records::DataSelectionSettings& s = records::DataSelection;
        s.AnyTest = true;
        s.AnyMotor = true;
        s.CurrentMotorOnly = false;
        s.AnyHull = true;
        s.StructureOnly = true;
        s.SizeAndStructure = false;
        s.SizeFuzziness = 0;
        records::PropBuffer = records::ProjectProps[1];
        seatrials::SelectTestsForProp();
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(records::TestSampleCount, 13);

        core::CorrectionMode = true;
        solvers::CalcOptions.SpeedMinDivisor = 2;
        solvers::CalcOptions.SpeedMaxFactor = 2;
        optimisation::ResultWindowPauseMs = 0;
        optimisation::SlipChartPauseMs = 0;
        for (std::size_t k = 0; k < 6; ++k) {
            optimisation::FitVariables.Records[k] = kDefaults[k];
            optimisation::FitVariables.Fit[k] = fitted[k];
        }
        optimisation::FitVariables.FitBySpeed = true;
        optimisation::FitVariables.FitByRpm = true;

        core::RunFlag = true;
        optimisation::TakeCorrectionContext();
        optimisation::PrepareCorrectionRun();
        fit.start = optimisation::PropCorrectionTarget();
        optimisation::PrepareCorrectionRun();
        optimisation::PatternSearchForCorrection();
        fit.final = optimisation::SearchState.FinalCriterion;
        fit.fitted = optimisation::SearchSettings.HighestMoveCode >= optimisation::kMovePattern &&
                     optimisation::SearchSettings.BestCriterion < optimisation::kNoCriterion;
        // The final evaluation of the search set them to the best values.
        fit.coefficients = records::CorrectionCoefficients;
        optimisation::ReleaseCorrectionContext();
        core::RunFlag = false;
        platform::CloseAllUnits();
        std::filesystem::current_path(data.parent_path());
        std::filesystem::remove_all(data);
        return fit;
    }

private:
    std::unique_ptr<demofixture::ScratchFolder> scratch_;
};

// C0, the level of the efficiency law, and P, the pitch factor: what the
// runabout's trials ask for, in a third of the evaluations of all six.
constexpr std::array<bool, 6> kLevelAndPitch{true, false, false, false, false, true};

// The correction with the option on and with it off: fresh, then after a
// Drag of the deep-V with the option, then after one without it (and so
// also after a correction of its own).
class CorrectionHistoryOption : public CorrectionHistory, public ::testing::WithParamInterface<bool> {};

TEST_P(CorrectionHistoryOption, ADragOfAnotherHullBeforeChangesNothing)
{
    const bool buoyancy = GetParam();
    const Fit fresh = Correct(buoyancy, kLevelAndPitch);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(fresh.fitted);
    EXPECT_LT(fresh.final, fresh.start);

    for (bool dragBuoyancy : {true, false}) {
        SCOPED_TRACE(dragBuoyancy ? "after a Drag with buoyancy" : "after a Drag without buoyancy");
        DragOfTheDeepV(dragBuoyancy);
        ASSERT_FALSE(HasFatalFailure());
        ExpectSameFit(fresh, Correct(buoyancy, kLevelAndPitch));
    }
}

INSTANTIATE_TEST_SUITE_P(BuoyancyOption, CorrectionHistoryOption, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
