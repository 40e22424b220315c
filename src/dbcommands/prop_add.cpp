#include "dbcommands/prop_add.h"

#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/menus.h"
#include "core/selection.h"
#include "core/slots.h"
#include "core/state.h"
#include "core/status.h"
#include "dbcommands/add_props_dialog.h"
#include "dbcommands/picker_texts.h"
#include "dbcommands/state.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "records/database_reopen.h"
#include "records/record_io.h"
#include "records/selected_test.h"
#include "records/state.h"
#include "solvers/result_tables.h"

namespace dbcommands {

namespace {

// True when the prop's surface-piercing flag differs from that of some
// project prop: submerged and surface props do not mix in one project.
bool MixesPropKinds(const records::PropRecord& prop)
{
    for (int i = 0; i < records::PropCount; ++i)
        if (records::ProjectProps[static_cast<std::size_t>(i)].SurfacePiercing != prop.SurfacePiercing) return true;
    return false;
}

bool InProject(std::int32_t key)
{
    for (int i = 0; i < records::PropCount; ++i)
        if (records::ProjectProps[static_cast<std::size_t>(i)].Key == key) return true;
    return false;
}

// The summary of the selection after an added prop.  The summary reads the
// selected test again from test.dat, which adding props does not change:
// here it leaves that reading out, and the batch reads the test once after
// its last summary (ReloadSelectedTest), so that a batch of a hundred props
// reads test.dat once, not a hundred times.
void ShowAddedProp()
{
    const std::int32_t selectedTest = core::SelectedTestIndex;
    core::SelectedTestIndex = 0;
    core::ClearGraphicsWindow();
    core::ShowSelection();
    core::SelectedTestIndex = selectedTest;
}

// The reading of the selected test that the summaries of a batch left out:
// the test and prop buffers end as the last summary would have left them.
// Only where a summary is shown (the program's, not a bare test's).
void ReloadSelectedTest()
{
    if (core::SelectedTestIndex == 0 || !core::Slots.ShowSelection) return;
    records::ReloadTest(core::SelectedTestKey);
}

// Appends the chosen records of one batch.  A record that cannot be read is
// skipped (its reader has shown the box): the buffer would still hold the
// record read before it.  A kind that does not match the project's drops the
// rest of the batch.
void AppendBatch()
{
    bool added = false;
    // A prop read after the last summary: the prop buffer holds it, not what
    // that summary's reading of the selected test left there.
    bool readAfterSummary = false;
    // The chosen props come from pieces of the database, each read once.
    const platform::ReadAhead propsAhead(records::PropUnit);
    for (int j = 0; j < ChosenPropCount && j < static_cast<int>(ChosenProps.size()); ++j) {
        core::OkFlag = true;
        records::ReadPropRecord(ChosenProps[static_cast<std::size_t>(j)]);
        if (!core::OkFlag) continue;
        readAfterSummary = true;
        const records::PropRecord prop = records::PropBuffer;
        if (records::PropCount >= 1) {
            if (MixesPropKinds(prop)) {
                platform::ShowMessageBox(
                    std::string(core::Tr("Обычные винты и ЧПВ в одном проекте не допускаются",
                                         "Submerged and surface propellers cannot be used in one project")),
                    std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
                break;
            }
            if (InProject(prop.Key)) continue;
        }
        if (records::PropCount >= records::kMaxProjectProps) {
            platform::ShowMessageBox(
                std::string(core::Tr("В проекте может быть не больше 127 винтов; остальные не добавлены.",
                                     "A project holds at most 127 props; the rest are not added.")),
                std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            break;
        }
        records::ProjectProps.resize(static_cast<std::size_t>(records::PropCount));
        records::ProjectProps.push_back(prop);
        records::ProjectProps.back().Edited = false;
        records::PropCount += 1;
        records::SelectedProp = records::PropCount;
        core::PropLoaded = true;
        added = true;
        ShowAddedProp();
        readAfterSummary = false;
    }
    if (added) {
        const records::PropRecord read = records::PropBuffer;
        ReloadSelectedTest();
        if (readAfterSummary) records::PropBuffer = read;
    }
}

}  // namespace

void PropAdd(bool /*checked*/)
{
    // The picker lists the prop database: one closed since its opening is
    // opened again, and one that cannot be has been named.
    if (!records::DatabaseReady(records::PropDatabase())) return;
    // What the project held before, to tell whether the command changed it.
    if (records::ProjectProps.empty()) records::PropCount = 0;
    const int countBefore = records::PropCount;
    const int selectedBefore = records::SelectedProp;
    std::vector<records::Name64> namesBefore;
    for (int i = 0; i < records::PropCount; ++i)
        namesBefore.push_back(records::ProjectProps[static_cast<std::size_t>(i)].Name);

    // A record read that is not the one listed (another program changed
    // the file) ends the picker and adds nothing of it; the database is
    // listed again.
    for (;;) {
        AddPropsDialog();
        if (!core::OkFlag) break;
        AppendBatch();
        if (records::DatabaseListStale(records::PropDatabase())) break;
    }
    ListAgainIfStale(records::PropDatabase());

    solvers::PropIndex = records::PropCount;
    if (core::PropLoaded) {
        bool edited = false;
        for (int i = 0; i < records::PropCount; ++i)
            if (records::ProjectProps[static_cast<std::size_t>(i)].Edited) edited = true;
        core::PropSaved = !edited;
        core::PayloadSeriesMode = false;
        core::UsedTest = 0;
        if (records::PropCount == 1) records::SelectedProp = 1;
    }
    // The typed name belongs to the prop it was typed for: a prop that Add
    // made the selected one gets its own name there, as Prop > Select gives
    // it, so that Prop > Save cannot write it under the previous prop's name.
    const int selected = records::SelectedProp;
    if (selected != selectedBefore && selected >= 1 && selected <= records::PropCount)
        core::EditedPropName = records::ProjectProps[static_cast<std::size_t>(selected - 1)].Name.Utf8();
    bool changed = records::PropCount != countBefore;
    for (int i = 0; i < records::PropCount && !changed; ++i)
        if (!(records::ProjectProps[static_cast<std::size_t>(i)].Name.View() ==
              namesBefore[static_cast<std::size_t>(i)].View()))
            changed = true;
    if (changed) {
        core::ProjectSaved = false;
        core::WorkingPointsDone = false;
    }
    core::UpdateMenus();
}

}  // namespace dbcommands
