#include "charts/colors_dialog.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/bitext.h"
#include "core/help.h"
#include "core/state.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"

namespace charts {

namespace {

constexpr int kSchemeList = 1399;
constexpr int kElementList = 1400;
constexpr int kRedField = 1401, kGreenField = 1404, kBlueField = 1406;
constexpr int kRedSpin = 1403, kGreenSpin = 1408, kBlueSpin = 1409;
constexpr int kSlider = 1405;
constexpr int kRandom = 1410;
constexpr int kApply = 1011;
constexpr int kHelp = 1121;
constexpr int kElementLabel = 1413;
constexpr int kLuminanceLabel = 1412;
constexpr int kPendingMark = 1107;

// What one opening of the dialog works with.
struct ColorsSession {
    // Element numbers offered, in increasing order; an element's list
    // position (1-based) is its item number in the element list.
    std::vector<int> ListedElements;
    // The colours of all elements in the scheme in use at opening, and that
    // scheme, for Cancel.
    std::array<std::int32_t, kColorElementCount + 1> BackupColours{};
    int BackupScheme = 1;
    // The working colour and the list position of the element it belongs to.
    std::int32_t R = 0, G = 0, B = 0;
    int EditedPosition = 1;
};
ColorsSession Session;

// The scheme the table is read and written in: the settings file admits only
// 1..3, and nothing indexes the table outside them whatever the value holds.
int CurrentScheme()
{
    return std::clamp<int>(core::Colorscheme, 1, 3);
}

int EditedElement()
{
    const auto& listed = Session.ListedElements;
    const int position = std::clamp(Session.EditedPosition, 1, static_cast<int>(listed.size()));
    return listed[static_cast<std::size_t>(position - 1)];
}

std::int32_t TableColour(int element, int scheme)
{
    const auto lock = LockColorTable();
    return ColorTable[element].SchemeRgb[scheme];
}

// R, G, B = the edited element's colour in a scheme.
void TakeTableColour(int scheme)
{
    int r = 0, g = 0, b = 0;
    UnpackRgb(TableColour(EditedElement(), scheme), r, g, b);
    Session.R = r;
    Session.G = g;
    Session.B = b;
}

// Writes the working colour into the edited element's entry of the current
// scheme.
void StoreColour()
{
    const int element = EditedElement();
    const int scheme = CurrentScheme();
    const auto lock = LockColorTable();
    ColorTable[element].SchemeRgb[scheme] = PackRgb(Session.R, Session.G, Session.B);
}

void SetLuminanceBase()
{
    LuminanceBase = {Session.R, Session.G, Session.B};
}

void Preview()
{
    FontSample(TableColour(EditedElement(), CurrentScheme()));
}

bool Pending(const platform::Dialog& dialog)
{
    const std::string mark = dialog.Text(kPendingMark);
    return !mark.empty() && mark[0] == '?';
}

void SetPending(platform::Dialog& dialog, bool pending)
{
    dialog.SetText(kPendingMark, pending ? "?" : " ");
}

void WriteElementLabel(platform::Dialog& dialog)
{
    dialog.SetText(kElementLabel, std::string(core::Tr("Графический элемент №", "Graphic element #")) +
                                      std::to_string(EditedElement()));
}

// A typed value is accepted: Apply has nothing more to take and OK may close.
void Settled(platform::Dialog& dialog)
{
    SetPending(dialog, false);
    dialog.Enable(kApply, false);
}

int FieldValue(const std::string& text)
{
    int value = 0;
    for (std::size_t i = 0; i < text.size() && i < 3; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            value = value * 10 + (text[i] - '0');
    return std::min(value, 255);
}

}  // namespace

void FontSample(std::int32_t background)
{
    platform::SetBackgroundColour(static_cast<platform::Rgb>(background));
    platform::ClearWindow();
    std::int16_t height = 0;
    std::int16_t width = 0;
    SetTextOutputFont(5, height, width);
    platform::MoveTo(5, 5);
    platform::OutText(std::string(
        core::Tr("Текст вывода на экран 1 2 3 4 5 6 7 8 9 0", "Screen output text 1 2 3 4 5 6 7 8 9 0")));
    int y = 5 + 2 * height;
    SetChartFont(5, height, width);
    platform::MoveTo(5, y);
    platform::OutText(std::string(core::Tr("Текст на графиках 1 2 3 4 5 6 7 8 9 0", "Text on charts 1 2 3 4 5 6 7 8 9 0")));
    y += 2 * height;
    // The bar is as thick as the chart lines, the weight truncated to whole
    // pixels; a weight the settings file brought in from outside any sense
    // draws no thicker than the window.
    float weight = core::LineWeight;
    if (!(weight >= 0.0f))
        weight = 0.0f;
    weight = std::min(weight, 10000.0f);
    const int y2 = y + static_cast<int>(weight);
    platform::Polygon(true, {{5, y}, {5, y2}, {205, y2}, {205, y}});
}

void ShowColourValues(platform::Dialog& dialog)
{
    dialog.SetInt(kRedSpin, Session.R, platform::DlgPosition);
    dialog.SetInt(kGreenSpin, Session.G, platform::DlgPosition);
    dialog.SetInt(kBlueSpin, Session.B, platform::DlgPosition);
    dialog.SetText(kRedField, std::to_string(Session.R));
    dialog.SetText(kGreenField, std::to_string(Session.G));
    dialog.SetText(kBlueField, std::to_string(Session.B));
}

void ReadColourSpins(platform::Dialog& dialog)
{
    Session.R = std::clamp(dialog.Int(kRedSpin, platform::DlgPosition), 0, 255);
    Session.G = std::clamp(dialog.Int(kGreenSpin, platform::DlgPosition), 0, 255);
    Session.B = std::clamp(dialog.Int(kBlueSpin, platform::DlgPosition), 0, 255);
}

void ReadColourFields(platform::Dialog& dialog)
{
    Session.R = FieldValue(dialog.Text(kRedField));
    Session.G = FieldValue(dialog.Text(kGreenField));
    Session.B = FieldValue(dialog.Text(kBlueField));
}

void ShowLuminance(platform::Dialog& dialog, std::int32_t r, std::int32_t g, std::int32_t b)
{
    dialog.SetInt(kSlider, 0, platform::DlgRangeMin);
    dialog.SetInt(kSlider, 255, platform::DlgRangeMax);
    dialog.SetInt(kSlider, 1, platform::DlgSmallStep);
    dialog.SetInt(kSlider, 10, platform::DlgBigStep);
    dialog.SetInt(kSlider, 10, platform::DlgTickFreq);
    const std::int32_t luminance = Luminance(r, g, b);
    dialog.SetInt(kSlider, luminance, platform::DlgPosition);
    dialog.SetText(kLuminanceLabel,
                   std::string(core::Language == 2 ? "Luminance " : "Светлость ") + std::to_string(luminance));
}

void ColorsCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    const int listed = static_cast<int>(Session.ListedElements.size());
    const int selectedElement = dialog.Int(kElementList);
    switch (controlId) {
    case 1:
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    case kHelp:
        core::HelpTopic = "/Dialog/graph.htm#03";
        core::ShowHelp();
        return;
    case kApply:
        ReadColourFields(dialog);
        StoreColour();
        ShowColourValues(dialog);
        Settled(dialog);
        dialog.Enable(1, true);
        Preview();
        return;
    case kSchemeList: {
        const int scheme = dialog.Int(kSchemeList);
        if (Pending(dialog) || scheme < 1 || scheme > 3) {
            dialog.SetInt(kSchemeList, CurrentScheme());
            return;
        }
        {
            // The scheme and the drawers' colours change together.
            const auto lock = LockColorTable();
            core::Colorscheme = static_cast<std::int8_t>(scheme);
        }
        TakeTableColour(scheme);
        SetLuminanceBase();
        ShowLuminance(dialog, Session.R, Session.G, Session.B);
        ShowColourValues(dialog);
        StoreColour();
        dialog.Enable(1, true);
        Preview();
        return;
    }
    case kElementList:
        if (Pending(dialog) || selectedElement < 1 || selectedElement > listed) {
            dialog.SetInt(kElementList, Session.EditedPosition);
            return;
        }
        Session.EditedPosition = selectedElement;
        TakeTableColour(CurrentScheme());
        SetLuminanceBase();
        ShowLuminance(dialog, Session.R, Session.G, Session.B);
        WriteElementLabel(dialog);
        ShowColourValues(dialog);
        Preview();
        return;
    case kRedField:
    case kGreenField:
    case kBlueField:
        // The typed colour goes into the table at once; OK waits for Apply,
        // which shows the values as taken.
        ReadColourFields(dialog);
        SetLuminanceBase();
        ShowLuminance(dialog, Session.R, Session.G, Session.B);
        SetPending(dialog, true);
        dialog.Enable(kApply, true);
        dialog.Enable(1, false);
        StoreColour();
        return;
    case kRedSpin:
    case kGreenSpin:
    case kBlueSpin:
        if (CurrentScheme() == 3) {
            // The black-and-white scheme keeps its colours grey.
            const int position = dialog.Int(controlId, platform::DlgPosition);
            for (int spin : {kRedSpin, kGreenSpin, kBlueSpin})
                if (spin != controlId)
                    dialog.SetInt(spin, position, platform::DlgPosition);
        }
        Settled(dialog);
        ReadColourSpins(dialog);
        SetLuminanceBase();
        ShowLuminance(dialog, Session.R, Session.G, Session.B);
        StoreColour();
        dialog.Enable(1, true);
        Preview();
        return;
    case kSlider: {
        // Every slider position is reached from the same base colour, so
        // dragging back and forth never drifts.
        const int target = dialog.Int(kSlider, platform::DlgPosition);
        SetLuminance(target, Session.R, Session.G, Session.B);
        ShowLuminance(dialog, Session.R, Session.G, Session.B);
        ShowColourValues(dialog);
        Settled(dialog);
        StoreColour();
        dialog.Enable(1, true);
        Preview();
        return;
    }
    case kRandom:
        InitColorTable();
        TakeTableColour(CurrentScheme());
        ShowColourValues(dialog);
        Settled(dialog);
        dialog.Enable(1, true);
        SetLuminanceBase();
        StoreColour();
        ShowLuminance(dialog, Session.R, Session.G, Session.B);
        Preview();
        return;
    default:
        return;
    }
}

void ColorsDialog()
{
    Session = ColorsSession{};
    {
        const auto lock = LockColorTable();
        const int scheme = std::clamp<int>(core::Colorscheme, 1, 3);
        Session.BackupScheme = scheme;
        for (int e = 1; e <= kColorElementCount; ++e)
            Session.BackupColours[e] = ColorTable[e].SchemeRgb[scheme];
        // Only the elements of the picture on screen are offered; with
        // nothing drawn since the marks were cleared, all of them.
        bool anyMarked = false;
        for (int e = 1; e <= kColorElementCount; ++e)
            anyMarked = anyMarked || ColorTable[e].DrawnMark;
        for (int e = 1; e <= kColorElementCount; ++e) {
            if (!anyMarked)
                ColorTable[e].DrawnMark = true;
            if (ColorTable[e].DrawnMark)
                Session.ListedElements.push_back(e);
        }
    }

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kColorsDialogEn : kColorsDialogRu);
    dialog.SetInt(kSchemeList, 3, platform::DlgNumItems);
    for (int s = 1; s <= 3; ++s)
        dialog.SetText(kSchemeList, std::string(core::Tr(SchemeNames[s])), s);
    dialog.SetInt(kSchemeList, CurrentScheme());
    const int listed = static_cast<int>(Session.ListedElements.size());
    dialog.SetInt(kElementList, listed, platform::DlgNumItems);
    for (int k = 1; k <= listed; ++k) {
        const int e = Session.ListedElements[static_cast<std::size_t>(k - 1)];
        std::string name;
        {
            const auto lock = LockColorTable();
            // The unnamed elements hold zero bytes: an empty item.
            name = (core::Language == 2 ? ColorTable[e].EnglishName : ColorTable[e].RussianName).Utf8();
        }
        dialog.SetText(kElementList, name, k);
    }
    dialog.SetInt(kElementList, 1);

    Session.EditedPosition = 1;
    TakeTableColour(CurrentScheme());
    WriteElementLabel(dialog);
    for (int spin : {kRedSpin, kGreenSpin, kBlueSpin}) {
        dialog.SetInt(spin, 0, platform::DlgRangeMin);
        dialog.SetInt(spin, 255, platform::DlgRangeMax);
    }
    ShowColourValues(dialog);
    SetLuminanceBase();
    ShowLuminance(dialog, Session.R, Session.G, Session.B);
    SetPending(dialog, false);
    dialog.Enable(1, false);
    dialog.Enable(kApply, false);

    for (int id : {1, 2, kApply, kHelp, kSchemeList, kElementList, kRedField, kRedSpin, kGreenField, kSlider,
                   kBlueField, kGreenSpin, kBlueSpin, kRandom})
        dialog.SetCallback(id, ColorsCallback);
    ViewRefresh = true;
    // Only OK keeps the changes; a dialog that cannot be shown counts as
    // cancelled.
    const bool accepted = dialog.RunModal() == 1;
    if (!accepted)
        core::OkFlag = false;
    dialog.Release();

    const auto lock = LockColorTable();
    if (!accepted) {
        // The scheme in use at opening comes back with its colours; colours
        // changed in another scheme after switching to it stay.
        core::Colorscheme = static_cast<std::int8_t>(Session.BackupScheme);
        for (int e = 1; e <= kColorElementCount; ++e)
            ColorTable[e].SchemeRgb[Session.BackupScheme] = Session.BackupColours[e];
    }
    for (auto& element : ColorTable)
        element.DrawnMark = false;
    Session.ListedElements.clear();
}

}  // namespace charts
