/*
 * Turns a button press in a modal list of prop names into SelectedProp, a 1-based position in
 * ProjectProps with 0 for none. The callback finds the prop by comparing the edit field's text
 * with the stored names, not by list index. Results leave through shared state: OkFlag and
 * PropEditRequested are set before the dialog exits and read once it has been released, when the
 * editor may start.
 */
#include "dbcommands/select_project_prop_dialog.h"

#include <algorithm>
#include <string>

#include "core/bitext.h"
#include "core/state.h"
#include "dbcommands/prop_data.h"
#include "dbcommands/state.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/state.h"

namespace dbcommands {

std::function<void()> PropEditor = [] { PropData(); };

namespace {

constexpr int kNameCombo = 1485;
constexpr int kAllButton = 1486;
constexpr int kEditButton = 1500;

// "Все" stands in the edit field while no prop is selected, in the English
// dialog too; it names no prop.
constexpr const char* kAllText = "Все";

// Takes the smaller of the counter and the vector's size, so positions up to it can index
// ProjectProps: a PropCount of 3 with 2 stored records gives 2.
int ProjectPropCount()
{
    return std::min(records::PropCount, static_cast<int>(records::ProjectProps.size()));
}

// Position (1-based) of the first project prop whose name equals the edit
// field's text in all 64 characters (blank-padded, case significant); 0 when
// none does.
int NamedProp(const platform::Dialog& dialog)
{
    platform::FixedText<64> name;
    name.SetUtf8(dialog.Text(kNameCombo));
    const int count = ProjectPropCount();
    for (int i = 1; i <= count; ++i)
        if (records::ProjectProps[static_cast<std::size_t>(i - 1)].Name.View() == name.View()) return i;
    return 0;
}

void EditNamedProp(platform::Dialog& dialog)
{
    // Tested before anything is written, so a refusal leaves the selection as it was and the
    // picker open.
    if (!TestRecordsLoaded()) {
        platform::ShowMessageBox(std::string(core::Tr("Необходимо подключить базу замеров", "The test database must be open")),
                                 std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
        return;
    }
    const int prop = NamedProp(dialog);
    // Stored even when nothing matched: Edit on an unknown name sets SelectedProp to 0 and the
    // picker stays open.
    records::SelectedProp = prop;
    if (prop == 0) {
        PropEditRequested = false;
        return;
    }
    PropEditRequested = true;
    core::OkFlag = true;
    dialog.Exit(kEditButton);
}

}  // namespace

bool TestRecordsLoaded()
{
    return !records::TestSample.empty();
}

void SelectProjectPropCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen) return;
    switch (controlId) {
    case 1:
        records::SelectedProp = NamedProp(dialog);
        PropEditRequested = false;
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    case kAllButton:
        records::SelectedProp = 0;
        PropEditRequested = false;
        core::OkFlag = true;
        dialog.Exit(kAllButton);
        return;
    case kEditButton: EditNamedProp(dialog); return;
    case 2:
        // PropEditRequested keeps its value here; the false OkFlag is what stops the editor from
        // opening.
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default: return;
    }
}

void SelectProjectPropDialog()
{
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kSelectProjectPropDialogEn : kSelectProjectPropDialogRu);
    const int count = ProjectPropCount();
    dialog.SetInt(kNameCombo, count, platform::DlgNumItems);
    for (int i = 1; i <= count; ++i)
        dialog.SetText(kNameCombo, records::ProjectProps[static_cast<std::size_t>(i - 1)].Name.Utf8(), i);
    // A position outside 1..count shows as no selection: 3 with two props puts kAllText in the
    // field.
    const int selected = records::SelectedProp;
    dialog.SetText(kNameCombo, selected >= 1 && selected <= count
                                   ? records::ProjectProps[static_cast<std::size_t>(selected - 1)].Name.Utf8()
                                   : std::string(kAllText));
    for (int id : {1, 2, kAllButton, kEditButton}) dialog.SetCallback(id, SelectProjectPropCallback);
    // A dialog that cannot be shown counts as cancelled.
    if (dialog.RunModal() == platform::kDialogFailed) core::OkFlag = false;
    dialog.Release();
    // An empty PropEditor is skipped, since calling an empty std::function throws.
    if (core::OkFlag && PropEditRequested && PropEditor) PropEditor();
}

void ResetSelectProjectPropDialogState()
{
    PropEditor = [] { PropData(); };
}

}  // namespace dbcommands
