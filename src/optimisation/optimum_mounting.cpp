/*
 * Leads the user from the menu command to a running mounting optimisation. The steps run in a
 * fixed order: range checks, drives dialog, plate check, calculation options, choice of
 * quantities, start of the worker. The dialogs answer through the shared core::OkFlag, which is
 * tested after each one, and a false ends the command. The boxes ticked in the last dialog land in
 * MountingOptions, from which the run later builds its search table.
 */
#include "optimisation/optimum_mounting.h"

#include <cstddef>
#include <string>

#include "core/bitext.h"
#include "core/selection.h"
#include "core/state.h"
#include "editors/calc_options_dialog.h"
#include "editors/drives_dialog.h"
#include "optimisation/mounting_run.h"
#include "optimisation/state.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "records/record_ranges.h"
#include "solvers/project_ranges.h"
#include "records/state.h"
#include "solvers/state.h"

namespace optimisation {

namespace {

constexpr int kShaftAngleBox = 1093;
constexpr int kHingeZBox = 1094;
constexpr int kPayloadCgBox = 1095;
constexpr int kOk = 1;
constexpr int kCancel = 2;

constexpr core::BiText kZeroPlate{"Нулевая площадь антикавитационной пластины", "Zero anti-ventilation plate area"};

// Looks at the first project prop, whichever one is selected; a project without props counts as
// not surface-piercing.
bool FirstPropSurfacePiercing()
{
    return !records::ProjectProps.empty() && records::ProjectProps.front().SurfacePiercing;
}

}  // namespace

void MountingOptionsCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    switch (controlId) {
    case kOk:
        MountingOptions.ShaftAngle = dialog.Logical(kShaftAngleBox);
        MountingOptions.HingeZ = dialog.Logical(kHingeZBox);
        MountingOptions.PayloadCg = dialog.Logical(kPayloadCgBox);
        // Nothing to optimise: the dialog stays open.
        if (MountingOptions.ShaftAngle || MountingOptions.HingeZ || MountingOptions.PayloadCg) {
            core::OkFlag = true;
            dialog.Exit(kOk);
        }
        break;
    case kCancel:
        core::OkFlag = false;
        dialog.Exit(kCancel);
        break;
    default:
        break;
    }
}

void MountingOptionsDialog()
{
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kMountingOptionsDialogEn : kMountingOptionsDialogRu);
    // The boxes open with the current MountingOptions, so an earlier choice is offered again.
    dialog.SetLogical(kShaftAngleBox, MountingOptions.ShaftAngle);
    dialog.SetLogical(kHingeZBox, MountingOptions.HingeZ);
    dialog.SetLogical(kPayloadCgBox, MountingOptions.PayloadCg);
    // Only the two buttons get the callback: ticking a box calls nothing, and its state is read
    // when OK is pressed.
    dialog.SetCallback(kOk, MountingOptionsCallback);
    dialog.SetCallback(kCancel, MountingOptionsCallback);
    // A dialog that cannot run counts as cancelled.
    core::OkFlag = false;
    dialog.RunModal();
    dialog.Release();
}

void OptimumMounting(bool /*checkState*/)
{
    // A record of impossible values is named before any dialog, and the
    // project stays as it was.
    if (!records::ProjectRecordsInRange(true) || !records::ProjectHullGivesSpeedRange() ||
        !solvers::ProjectValuesInRange()) {
        core::OkFlag = false;
        return;
    }
    auto& env = solvers::Environment;
    // The working water and air start from the project's values; they are written back below only
    // after the last dialog is accepted.
    env.Water = env.ProjectWater;
    env.Air = env.ProjectAir;
    core::DragDone = false;

    editors::DrivesDialog();
    if (!core::OkFlag) {
        core::ShowSelection();
        return;
    }

    // All three conditions must hold to stop here: a zero area passes when OptimumCgOn is set or
    // the first prop is surface-piercing.
    if (solvers::ProjectLeg.PlateArea == 0 && !solvers::CalcOptions.OptimumCgOn && !FirstPropSurfacePiercing()) {
        platform::ShowMessageBox(std::string(core::Tr(kZeroPlate)), std::string(core::Tr(core::kErrorCaption)),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return;
    }

    editors::CalcOptionsDialog();
    if (!core::OkFlag) {
        core::ShowSelection();
        return;
    }
    MountingOptionsDialog();
    if (!core::OkFlag) {
        core::ShowSelection();
        return;
    }

    env.ProjectWater = env.Water;
    env.ProjectAir = env.Air;
    core::ProjectSaved = false;
    core::WorkingPointsDone = false;
    // Comes last because the start takes the run's own copy of the solver state: values stored
    // after it would not reach the trials.
    StartMountingThread();
}

}  // namespace optimisation
