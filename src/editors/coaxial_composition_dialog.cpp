/*
 * Lets the user pick a front and a rear prop by name and merges the two records into one coaxial
 * prop. The dialog preselects its lists from the component keys of the prop being edited; on OK
 * the callback turns each chosen name into a database record, stores its key in the edited prop
 * and copies the record into CoaxialFrontProp or CoaxialRearProp. ComposeCoaxialProp takes no
 * components as arguments but reads those two globals, so it has to run after an accepted choice.
 * The outcome of the dialog travels through core::OkFlag.
 */
#include "editors/coaxial_composition_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/bitext.h"
#include "core/state.h"
#include "editors/prop_data_dialog.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/state.h"

namespace editors {

records::PropRecord CoaxialFrontProp;
records::PropRecord CoaxialRearProp;

namespace {

constexpr int kFrontList = 1514;
constexpr int kRearList = 1515;

const core::BiText kWrongName{"Неверное имя или запись отсутствует", "Wrong name or record deleted"};

// The first live record (lowest record number) named so, read from the
// database into found; false when there is none.
bool FindLivePropByName(const std::string& utf8, records::PropRecord& found)
{
    // The typed text goes through the same fixed-size name type as the list, so both sides compare
    // in the stored form.
    records::Name64 name;
    name.SetUtf8(utf8);
    const auto& list = records::PropList;
    for (std::size_t i = 0; i < list.Names.size(); ++i) {
        if (!(list.Names[i] == name))
            continue;
        // The read reports failure by this flag, so it is raised before each attempt; a failed,
        // deleted or zero-key record lets the search go on to the next one of the same name.
        core::OkFlag = true;
        records::ReadPropRecord(list.RecordNumbers[i]);
        if (core::OkFlag && !records::PropBuffer.Deleted && records::PropBuffer.Key != 0) {
            found = records::PropBuffer;
            return true;
        }
    }
    return false;
}

// Highlights the line of the live record with this key, or none.
void PreselectKey(platform::Dialog& dialog, int listId, std::int32_t key)
{
    dialog.SetInt(listId, 0);
    // Find counts entries from 1 and 0 means not found, hence the entry - 1 below.
    const int entry = key == 0 ? 0 : records::PropList.Find(key);
    if (entry == 0)
        return;
    const std::string name = records::PropList.Names[static_cast<std::size_t>(entry - 1)].Utf8();
    const int items = dialog.Int(listId, platform::DlgNumItems);
    for (int k = 1; k <= items; ++k) {
        // The line is matched by its text, not by the entry number; among equal names the first
        // line is highlighted.
        if (dialog.Text(listId, k) == name) {
            dialog.SetInt(listId, k);
            return;
        }
    }
}

std::int16_t PowerSum(int a, int b)
{
    // The sum is formed in int and then limited: 20000 + 20000 gives 32767 instead of wrapping to
    // a negative power.
    return static_cast<std::int16_t>(std::clamp(a + b, 0, static_cast<int>(std::numeric_limits<std::int16_t>::max())));
}

}  // namespace

void CoaxialCompositionCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    if (controlId == 2) {
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    }
    if (controlId != 1)
        return;
    records::PropRecord* prop = PropBeingEdited();
    if (prop == nullptr)
        return;

    const std::string front = dialog.Text(kFrontList);
    // A blank choice leaves the dialog open without a message.
    if (platform::TrimBoth(front).empty())
        return;
    records::PropRecord found;
    if (!FindLivePropByName(front, found)) {
        ShowDialogError(kWrongName);
        return;
    }
    prop->CoaxialKey1 = found.Key;
    CoaxialFrontProp = found;

    const std::string rear = dialog.Text(kRearList);
    if (platform::TrimBoth(rear).empty())
        return;
    if (!FindLivePropByName(rear, found)) {
        ShowDialogError(kWrongName);
        return;
    }
    prop->CoaxialKey2 = found.Key;
    CoaxialRearProp = found;

    core::OkFlag = true;
    dialog.Exit(1);
}

void CoaxialCompositionDialog()
{
    const records::PropRecord* prop = PropBeingEdited();
    if (prop == nullptr) {
        core::OkFlag = false;
        return;
    }
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kCoaxialCompositionDialogEn : kCoaxialCompositionDialogRu);
    for (int listId : {kFrontList, kRearList}) {
        dialog.SetInt(listId, 0, platform::DlgNumItems);
        for (const records::Name64& name : records::PropList.Names)
            dialog.SetText(listId, name.Utf8(), platform::DlgAddString);
    }
    PreselectKey(dialog, kFrontList, prop->CoaxialKey1);
    PreselectKey(dialog, kRearList, prop->CoaxialKey2);
    dialog.SetCallback(1, CoaxialCompositionCallback);
    dialog.SetCallback(2, CoaxialCompositionCallback);
    // A dialog that cannot be shown counts as cancelled.
    const bool accepted = dialog.RunModal() == 1;
    dialog.Release();
    // Set last, because the name lookups in the callback also change this flag.
    core::OkFlag = accepted;
}

void ComposeCoaxialProp(records::PropRecord& prop)
{
    const records::PropRecord& front = CoaxialFrontProp;
    const records::PropRecord& rear = CoaxialRearProp;

    // The rear name without the leading characters it shares with the front
    // name, up to their first difference or the front name's first blank:
    // "14x19" and "14x21" give "14x19+21", "SS 14x19" and "SS 14x21" give
    // "SS 14x19+14x21".
    const std::string_view f = front.Name.View();
    std::string w(rear.Name.View());
    for (std::size_t k = 0; k < f.size() && k < w.size(); ++k) {
        if (f[k] == ' ' || f[k] != w[k])
            break;
        // Shared characters are blanked and then cut off as leading blanks: "14x21" after "14x19"
        // becomes "   21", then "21".
        w[k] = ' ';
    }
    const std::size_t first = w.find_first_not_of(' ');
    // A name blanked throughout has no first character, and substr would throw on npos.
    w = first == std::string::npos ? std::string() : w.substr(first);
    prop.Name.Assign(platform::TrimRight(f) + "+" + platform::TrimRight(w));

    prop.Diameter = static_cast<float>((static_cast<double>(front.Diameter) + rear.Diameter) * 0.5);
    // Inches of the whole millimetres, cut (not rounded).
    int whole = 0, numerator = 0, denominator = 0;
    // A mean of 0.36195 m is 361.95 mm and is passed on as 361.
    InchFraction(std::trunc(static_cast<double>(prop.Diameter) * 1000.0), whole, numerator, denominator);
    // Whole inches are held in eight bits, so they stop at 127.
    prop.DiameterInches = static_cast<std::int8_t>(std::clamp(whole, 0, 127));
    prop.DiameterNum = static_cast<std::int8_t>(numerator);
    prop.DiameterDen = static_cast<std::int8_t>(denominator);

    prop.Pitch = front.Pitch;
    prop.PitchInches = front.PitchInches;
    prop.PitchNum = front.PitchNum;
    prop.PitchDen = front.PitchDen;

    prop.MinMotorPower = PowerSum(front.MinMotorPower, rear.MinMotorPower);
    prop.MaxMotorPower = PowerSum(front.MaxMotorPower, rear.MaxMotorPower);

    prop.Blades = front.Blades;
    prop.Material = front.Material;
    prop.Exhaust = front.Exhaust;
    prop.C0 = front.C0;
    prop.C1 = front.C1;
    prop.C2 = front.C2;
    prop.C3 = front.C3;
    prop.C4 = front.C4;
    prop.P = front.P;

    prop.Deleted = false;
    prop.Protected = false;
}

void ResetCoaxialCompositionState()
{
    CoaxialFrontProp = records::PropRecord{};
    CoaxialRearProp = records::PropRecord{};
}

}  // namespace editors
