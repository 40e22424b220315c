#include "results/text_box_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

#include "charts/boat_view.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/text.h"
#include "plotters/acceleration_chart.h"
#include "plotters/attitude_chart.h"
#include "plotters/performance_chart.h"
#include "plotters/thrust_drag_chart.h"
#include "plotters/working_points_chart.h"

namespace results {

namespace {

constexpr int kTextBoxDialogEn = 262;
constexpr int kTextBoxDialogRu = 263;

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kShown = 1093;
constexpr int kLargeFont = 1532;
constexpr int kXField = 1312;
constexpr int kYField = 1313;
constexpr int kXSpin = 1530;
constexpr int kYSpin = 1531;

// A field shows its pixel as a whole number in five characters,
// left-adjusted, without trailing blanks.
std::string PixelText(int pixel)
{
    return platform::TrimBoth(platform::FormatI(pixel, 5));
}

// The highest spin position for a window extent of `pixels`: one step is
// ten pixels, and the step count is taken with the single-precision factor
// 0.095f (0.0949999988), so 800 pixels give 75, not 76.
int SpinMaximum(int pixels)
{
    return static_cast<int>(std::trunc(static_cast<double>(pixels) * static_cast<double>(0.095f)));
}

// The first five characters of a field as a whole number with an optional
// sign, clamped to the 16 bits the setting holds.  Anything else (letters, a
// point, an empty field) keeps `previous`.
std::int16_t ReadPixelField(const std::string& text, std::int16_t previous)
{
    const std::string head = platform::TrimBoth(text.substr(0, std::min<std::size_t>(5, text.size())));
    std::size_t i = 0;
    bool negative = false;
    if (i < head.size() && (head[i] == '+' || head[i] == '-')) {
        negative = head[i] == '-';
        ++i;
    }
    if (i == head.size())
        return previous;
    long value = 0;
    for (; i < head.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(head[i])))
            return previous;
        value = value * 10 + (head[i] - '0');
    }
    if (negative)
        value = -value;
    value = std::clamp<long>(value, INT16_MIN, INT16_MAX);
    return static_cast<std::int16_t>(value);
}

}  // namespace

void TextBoxCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    charts::TextBoxSettingsRecord& s = charts::TextBoxSettings;
    switch (controlId) {
    case kShown:
        s.TextBoxShown = dialog.Int(kShown) != 0;
        RedrawChart();
        return;
    case kLargeFont:
        s.TextBoxLargeFont = dialog.Int(kLargeFont) != 0;
        RedrawChart();
        return;
    case kXSpin:
        s.TextBoxX = static_cast<std::int16_t>(10 * dialog.Int(kXSpin, platform::DlgPosition));
        dialog.SetText(kXField, PixelText(s.TextBoxX));
        RedrawChart();
        return;
    case kYSpin:
        s.TextBoxY = static_cast<std::int16_t>(10 * dialog.Int(kYSpin, platform::DlgPosition));
        dialog.SetText(kYField, PixelText(s.TextBoxY));
        RedrawChart();
        return;
    case kOk:
        // A typed position is taken as it stands, without a range test: the
        // box may lie partly outside the window.
        s.TextBoxX = ReadPixelField(dialog.Text(kXField), s.TextBoxX);
        s.TextBoxY = ReadPixelField(dialog.Text(kYField), s.TextBoxY);
        core::OkFlag = true;
        dialog.Exit(kOk);
        return;
    case kCancel:
        core::OkFlag = false;
        dialog.Exit(kCancel);
        return;
    default:
        RedrawChart();
        return;
    }
}

void TextBoxDialog()
{
    const charts::TextBoxSettingsRecord before = charts::TextBoxSettings;
    const charts::TextBoxSettingsRecord& s = charts::TextBoxSettings;
    core::OkFlag = true;

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kTextBoxDialogEn : kTextBoxDialogRu);
    dialog.SetInt(kShown, s.TextBoxShown ? 1 : 0);
    dialog.SetInt(kLargeFont, s.TextBoxLargeFont ? 1 : 0);

    // DrawingExtent holds the pixel width and height less one.
    const int width = core::DrawingExtent.x + 1;
    const int height = core::DrawingExtent.y + 1;
    dialog.SetInt(kXSpin, 1, platform::DlgRangeMin);
    dialog.SetInt(kXSpin, SpinMaximum(width), platform::DlgRangeMax);
    dialog.SetInt(kXSpin, s.TextBoxX / 10, platform::DlgPosition);
    dialog.SetText(kXField, PixelText(s.TextBoxX));
    dialog.SetInt(kYSpin, 1, platform::DlgRangeMin);
    dialog.SetInt(kYSpin, SpinMaximum(height), platform::DlgRangeMax);
    dialog.SetInt(kYSpin, s.TextBoxY / 10, platform::DlgPosition);
    dialog.SetText(kYField, PixelText(s.TextBoxY));

    for (int id : {kOk, kCancel, kXSpin, kYSpin, kShown, kLargeFont})
        dialog.SetCallback(id, TextBoxCallback);
    dialog.RunModal();
    dialog.Release();

    if (!core::OkFlag)
        charts::TextBoxSettings = before;
}

void RedrawChart()
{
    switch (charts::ChartKind) {
    case 1:
        charts::DrawBoatView();
        return;
    case 3:
        plotters::PlotAttitudeChart();
        return;
    case 4:
        plotters::WorkingPointsChart();
        return;
    case 5:
        plotters::PlotThrustDrag();
        return;
    case 6:
        plotters::PerformanceChart();
        return;
    case 7:
    case 8:
    case 9:
    case 15:
        plotters::PlotAcceleration();
        return;
    default:
        // Kind 2 (thrustline drag) and the other charts carry no text box.
        return;
    }
}

}  // namespace results
