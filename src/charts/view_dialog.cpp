/*
 * Runs the modal dialog that turns, shifts and zooms the 3-D views. ViewDialog loads the controls
 * from ViewState and DegreesPerStep and binds them all to ViewCallback. The callback writes each
 * change into that shared state and then calls Redraw, so the picture follows every control. Cases
 * that leave the picture alone return early and skip the redraw. ViewObject decides which view is
 * drawn.
 */
#include "charts/view_dialog.h"

#include <cmath>
#include <utility>

#include "charts/boat_view.h"
#include "charts/colors_dialog.h"
#include "charts/motor_view.h"
#include "charts/state.h"
#include "charts/view_state.h"
#include "core/save_image.h"
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/frame.h"

namespace charts {

namespace {

constexpr int kEnglishTemplate = 202;
constexpr int kRussianTemplate = 209;

// Control ids shared by both language templates: one callback and one list of bindings serve
// either.
constexpr int kDone = 1;
constexpr int kDefault = 1123;
constexpr int kSave = 1104;
constexpr int kFullScreen = 1264;
constexpr int kShiftVertical = 1316;
constexpr int kShiftHorizontal = 1317;
constexpr int kZoomIn = 1318;
constexpr int kZoomOut = 1319;
constexpr int kProjectX = 1320;
constexpr int kProjectY = 1321;
constexpr int kProjectZ = 1322;
constexpr int kIso = 1323;
constexpr int kYawSlider = 1324;
constexpr int kPitchSlider = 1325;
constexpr int kRollSlider = 1326;
constexpr int kDegreeSpin = 1328;
constexpr int kColour = 1423;
constexpr int kGrid = 1424;

// Limits the zoom in both directions. With the default ZoomBase of 1.2, 16 steps are a factor of
// about 18.5 either way.
constexpr int kMaxZoomExponent = 16;

// Touches only the displayed positions; ShiftCountY and ShiftCountX in ViewState keep their
// values.
void ZeroShiftSpins(platform::Dialog& dialog)
{
    dialog.SetInt(kShiftVertical, 0, platform::DlgPosition);
    dialog.SetInt(kShiftHorizontal, 0, platform::DlgPosition);
}

// Any ViewObject other than 1 or 2 draws nothing.
void Redraw()
{
    if (ViewObject == 1) {
        // Zoom, shift and turns made here stay: no refit.
        ViewRefresh = false;
        DrawBoatView();
    } else if (ViewObject == 2) {
        DrawMotorView();
    }
}

}  // namespace

// Rescales the three sliders to the current step, which must not be zero. At 5 degrees they run
// from -36 to 36, and an angle of 90 sits at 18. At 7 degrees the ends are -25 and 25, and 90
// truncates to 12. The angle itself stays 90 until the slider is moved, because nothing is written
// back here.
void ViewDialogRefresh(platform::Dialog& dialog)
{
    const float step = DegreesPerStep;
    const int r = static_cast<int>(std::trunc(180.0f / step));
    // The order has to match the sliders array below, since one index walks both.
    const float angles[3] = {ViewState.UserYaw, ViewState.UserPitch, ViewState.UserRoll};
    const int sliders[3] = {kYawSlider, kPitchSlider, kRollSlider};
    for (int i = 0; i < 3; ++i) {
        dialog.SetInt(sliders[i], -r, platform::DlgRangeMin);
        dialog.SetInt(sliders[i], r, platform::DlgRangeMax);
        dialog.SetInt(sliders[i], 1, platform::DlgSmallStep);
        dialog.SetInt(sliders[i], 1, platform::DlgBigStep);
        dialog.SetInt(sliders[i], static_cast<int>(std::trunc(angles[i] / step)), platform::DlgPosition);
    }
}

void ViewCallback(platform::Dialog& dialog, int controlId, int)
{
    ViewStateRecord& v = ViewState;
    switch (controlId) {
    case kShiftVertical:
        // The spin holds the whole count, so it replaces the stored one instead of adding to it.
        // The two pending flags exclude each other: the last action tells the view whether to
        // shift or zoom.
        v.ShiftCountY = dialog.Int(kShiftVertical, platform::DlgPosition);
        v.ShiftPending = true;
        v.ZoomPending = false;
        break;
    case kShiftHorizontal:
        v.ShiftCountX = dialog.Int(kShiftHorizontal, platform::DlgPosition);
        v.ShiftPending = true;
        v.ZoomPending = false;
        break;
    case kZoomIn:
    case kZoomOut:
        // Each press moves one step and is then clamped, so pressing on at the limit changes
        // nothing and one press the other way takes effect at once.
        v.ZoomExponent += controlId == kZoomIn ? 1 : -1;
        if (v.ZoomExponent > kMaxZoomExponent)
            v.ZoomExponent = kMaxZoomExponent;
        if (v.ZoomExponent < -kMaxZoomExponent)
            v.ZoomExponent = -kMaxZoomExponent;
        v.ZoomPending = true;
        v.ShiftPending = false;
        ZeroShiftSpins(dialog);
        break;
    case kProjectX:
        // Repeated presses alternate between the two views along this axis; coming from any other
        // code, the first press gives 11.
        v.ViewCode = v.ViewCode == 11 ? 12 : 11;
        break;
    case kProjectY:
        v.ViewCode = v.ViewCode == 21 ? 22 : 21;
        break;
    case kProjectZ:
        // Cycles 31, 32, 33, 34 and back to 31. Any code outside the first three, 34 included,
        // leads to 31.
        v.ViewCode = v.ViewCode == 31 ? 32 : v.ViewCode == 32 ? 33 : v.ViewCode == 33 ? 34 : 31;
        break;
    case kIso:
        v.ViewCode = v.ViewCode == 1 ? 2 : v.ViewCode == 2 ? 3 : v.ViewCode == 3 ? 4 : 1;
        break;
    case kYawSlider:
        // The slider counts steps, so position 18 at 5 degrees per step gives 90. The angle is
        // replaced, not added to.
        v.UserYaw = static_cast<float>(dialog.Int(kYawSlider, platform::DlgPosition)) * DegreesPerStep;
        break;
    case kPitchSlider:
        v.UserPitch = static_cast<float>(dialog.Int(kPitchSlider, platform::DlgPosition)) * DegreesPerStep;
        break;
    case kRollSlider:
        v.UserRoll = static_cast<float>(dialog.Int(kRollSlider, platform::DlgPosition)) * DegreesPerStep;
        break;
    case kDegreeSpin:
        // Only the slider scale changes: going from 5 to 10 degrees moves a slider at 90 degrees
        // from 18 to 9. The angles stay the same, so there is no redraw.
        DegreesPerStep = static_cast<float>(dialog.Int(kDegreeSpin, platform::DlgPosition));
        ViewDialogRefresh(dialog);
        return;
    case kColour:
        ColorsDialog();
        break;
    case kGrid:
        v.ShowViewGrid = !v.ShowViewGrid;
        break;
    case kSave: {
        // The file-name dialog sets OkFlag; the View dialog's answer is
        // Done or Escape alone.
        const bool ok = core::OkFlag;
        core::SaveImage(false);
        core::OkFlag = ok;
        return;
    }
    case kFullScreen:
        platform::WinFullScreen(false);
        return;
    case kDefault:
        // The shift counts and the zoom stay; the spins show 0.
        v.UserYaw = v.UserPitch = v.UserRoll = 0.0f;
        // Called after the user angles are zeroed, so it works from the cleared values.
        SetViewAngles();
        ViewDialogRefresh(dialog);
        ZeroShiftSpins(dialog);
        break;
    case kDone:
        // Done is what sets OkFlag here. The case breaks rather than returns, so the view is drawn
        // once more after Exit.
        core::OkFlag = true;
        dialog.Exit(kDone);
        break;
    default:
        return;
    }
    Redraw();
}

// Fills the controls before any callback is bound, so these initial settings cannot reach
// ViewCallback.
void ViewDialog()
{
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kEnglishTemplate : kRussianTemplate);
    ViewDialogRefresh(dialog);
    dialog.SetInt(kShiftHorizontal, -10000, platform::DlgRangeMin);
    dialog.SetInt(kShiftHorizontal, 10000, platform::DlgRangeMax);
    dialog.SetInt(kShiftHorizontal, ViewState.ShiftCountX, platform::DlgPosition);
    dialog.SetInt(kShiftVertical, -10000, platform::DlgRangeMin);
    dialog.SetInt(kShiftVertical, 10000, platform::DlgRangeMax);
    dialog.SetInt(kShiftVertical, ViewState.ShiftCountY, platform::DlgPosition);
    // The lower bound of 1 keeps DegreesPerStep from becoming zero, which ViewDialogRefresh
    // divides by.
    dialog.SetInt(kDegreeSpin, 1, platform::DlgRangeMin);
    dialog.SetInt(kDegreeSpin, 10, platform::DlgRangeMax);
    dialog.SetInt(kDegreeSpin, static_cast<int>(std::trunc(DegreesPerStep)), platform::DlgPosition);
    // Escape closes the dialog as Cancel (no control 2 is bound), leaving
    // OkFlag as it was and drawing nothing.
    for (int id : {kDone, kDefault, kProjectX, kProjectY, kProjectZ, kIso, kZoomIn, kZoomOut, kYawSlider, kPitchSlider,
                   kRollSlider, kShiftHorizontal, kShiftVertical, kDegreeSpin, kSave, kFullScreen, kColour, kGrid})
        dialog.SetCallback(id, ViewCallback);
    // The callbacks do their work during this call; the dialog is released only after it returns.
    dialog.RunModal();
    dialog.Release();
}

}  // namespace charts
