#include "seatrials/prop_correction_command.h"

#include <cstddef>
#include <new>
#include <string>

#include "core/bitext.h"
#include "core/menus.h"
#include "core/state.h"
#include "platform/msgbox.h"
#include "records/record_ranges.h"
#include "solvers/project_ranges.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "seatrials/slots.h"
#include "seatrials/state.h"
#include "seatrials/test_sample.h"
#include "solvers/state.h"

namespace seatrials {

namespace {

constexpr core::BiText kSurfacePropsDisabled{"Отключено для полупогружённых винтов",
                                             "Disabled for surface propellers"};
// The default of an empty slot: the program fills it at start-up, so only a
// test that leaves it empty meets this.
constexpr core::BiText kNoCorrectionRoutine{
    "Процедура коррекции винта не подключена: коррекция не запущена.",
    "No prop correction routine is connected: the correction was not started."};

// A cancelled or failed step: the correction mode goes back, and with it the
// dialogs that depend on it.
void GiveCorrectionModeBack()
{
    core::CorrectionMode = false;
    core::RunFlag = false;
    core::UpdateMenus();
}

// Every test of a prop with the structure of the selected one, whatever its
// hull, motor and size; the features stay for the feature dialog.
void SelectCorrectionTests()
{
    records::DataSelectionSettings& s = records::DataSelection;
    s.AnyTest = true;
    s.SpeedAndRpm = false;
    s.RpmOnly = false;
    s.PositiveSlipOnly = false;
    s.SpeedOnly = false;
    s.SelectedOnly = false;
    s.AnyMotor = true;
    s.CurrentMotorOnly = false;
    s.AnyHull = true;
    s.CurrentHullOnly = false;
    s.RigidOnly = false;
    s.InflatableOnly = false;
    s.StructureOnly = true;
    s.ProjectPropsOnly = false;
    s.SizeAndStructure = false;
    s.AnyProp = false;
    s.SizeFuzziness = 0;
}

}  // namespace

namespace {

// The command up to the start of its run.
void PrepareAndStartCorrection()
{
    // The menu offers the command only with a prop selected.
    const int selected = records::SelectedProp;
    if (selected < 1 || selected > records::PropCount || selected > static_cast<int>(records::ProjectProps.size()))
        return;
    const records::PropRecord& prop = records::ProjectProps[static_cast<std::size_t>(selected - 1)];
    if (prop.SurfacePiercing) {
        platform::ShowMessageBox(std::string(core::Tr(kSurfacePropsDisabled)),
                                 std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
        return;
    }
    // The project's records are named before any dialog when one holds a
    // value no field can: the run would show NaN in its dialogs and drop
    // every trial without a word.
    if (!records::ProjectRecordsInRange(true) || !records::ProjectHullGivesSpeedRange(true) ||
        !solvers::ProjectValuesInRange())
        return;

    core::CorrectionMode = true;
    SelectCorrectionTests();

    records::CallDesign();
    if (!core::OkFlag) {
        GiveCorrectionModeBack();
        return;
    }

    // The reference prop of the selection and of the run.
    records::PropBuffer = prop;
    SelectTestsForProp();
    if (!core::OkFlag) {
        GiveCorrectionModeBack();
        return;
    }
    core::PayloadSeriesMode = false;

    SavedSpeedGrid.DriveCount = solvers::CalcOptions.DriveCount;
    SavedSpeedGrid.SpeedCount = solvers::CalcOptions.SpeedCount;
    SavedSpeedGrid.SpeedMaxKmh = solvers::CalcOptions.SpeedMaxKmh;
    SavedSpeedGrid.SpeedMinKmh = solvers::CalcOptions.SpeedMinKmh;

    if (!Slots.StartPropCorrection) {
        platform::ShowMessageBox(std::string(core::Tr(kNoCorrectionRoutine)),
                                 std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Exclamation);
        GiveCorrectionModeBack();
        return;
    }
    // The fit variables, the additional parameters and the start of the run;
    // false when the user cancelled one of the dialogs.  Nothing comes after
    // a run that started.
    if (!Slots.StartPropCorrection())
        GiveCorrectionModeBack();
}

}  // namespace

void PropCorrectionCommand(bool /*checked*/)
{
    try {
        PrepareAndStartCorrection();
    } catch (const std::bad_alloc&) {
        // Too many tests for the memory left, or no room for the run's copy
        // of the project: the sample goes before the box, which needs some
        // itself, the correction mode goes back, and no run starts.  The
        // command writes nothing.
        ReleaseSample();
        core::PayloadSeriesMode = false;
        platform::ShowMessageBox(
            std::string(core::Tr("Недостаточно памяти, чтобы подготовить коррекцию винта. Коррекция не запущена.",
                                 "There is not enough memory to prepare the prop correction. The correction was not "
                                 "started.")),
            std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        core::OkFlag = false;
        GiveCorrectionModeBack();
    }
}

}  // namespace seatrials
