// The "Add props" picker over the whole prop database (dialog 256 in
// English, 255 in Russian), shown again and again by Prop > Add: the names of
// the live props in a multiple-selection list, the details of the clicked
// prop in a pane, a filter by series, blade number, material and motor power
// that the Apply toggle switches on and off, and on Add the record numbers of
// the selected props in ChosenProps (dbcommands/state.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dialog.h"
#include "platform/text.h"
#include "records/records.h"

namespace dbcommands {

constexpr int kAddPropsDialogEn = 256;
constexpr int kAddPropsDialogRu = 255;

// The props the list shows, in PropList order: the record name and the
// record number in the prop database of each.  Rebuilt by every opening and
// every change of Apply.
struct AddPropsEntries {
    std::vector<records::Name64> Names;
    std::vector<std::int32_t> RecordNumbers;

    int Count() const { return static_cast<int>(Names.size()); }
};
extern AddPropsEntries AddPropsList;

// The filter settings.  They live for the whole run, so that a reopened
// dialog shows the last series text and the blade and material choices (the
// motor power field opens blank).
struct AddPropsFilterSettings {
    platform::FixedText<32> SeriesText;  // blank: any series (code page 1251, blank-padded)
    std::int32_t BladeChoice = 0;        // 0 all, k (1..6) BladeChoices[k - 1] blades
    std::int32_t MaterialChoice = 0;     // 0 all, k (1..5) material code k - 1
    std::int32_t MotorPower = 0;         // hp; 0: no power filter
};
extern AddPropsFilterSettings AddPropsFilter;

// The blade numbers the filter offers.
inline constexpr int BladeChoices[6] = {2, 3, 4, 5, 6, 7};

// Runs the picker.  OkFlag true after Add (ChosenProps and ChosenPropCount
// hold the choice, possibly empty), false after Cancel (they are untouched).
void AddPropsDialog();
void AddPropsCallback(platform::Dialog& dialog, int controlId, int reason);

// True when the prop in PropBuffer passes AddPropsFilter.
bool PropPassesFilter();
// AddPropsList := the props of PropList that pass AddPropsFilter, in
// PropList order (what a press of Apply lists).
void ListPropsPassingFilter();

// Start values of AddPropsList and AddPropsFilter (the program's start).
void ResetAddPropsDialogState();

}  // namespace dbcommands
