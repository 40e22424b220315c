#include "dbcommands/prop_add.h"

#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/menus.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/status.h"
#include "dbcommands/add_props_dialog.h"
#include "dbcommands/state.h"
#include "platform/msgbox.h"
#include "records/database_reopen.h"
#include "records/record_io.h"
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

// Appends the chosen records of one batch.  A record that cannot be read is
// skipped (its reader has shown the box): the buffer would still hold the
// record read before it.  A kind that does not match the project's drops the
// rest of the batch.
void AppendBatch()
{
    for (int j = 0; j < ChosenPropCount && j < static_cast<int>(ChosenProps.size()); ++j) {
        core::OkFlag = true;
        records::ReadPropRecord(ChosenProps[static_cast<std::size_t>(j)]);
        if (!core::OkFlag) continue;
        const records::PropRecord prop = records::PropBuffer;
        if (records::PropCount >= 1) {
            if (MixesPropKinds(prop)) {
                platform::ShowMessageBox(
                    std::string(core::Tr("Обычные винты и ЧПВ в одном проекте не допускаются",
                                         "Submerged and surface propellers cannot be used in one project")),
                    std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
                return;
            }
            if (InProject(prop.Key)) continue;
        }
        if (records::PropCount >= records::kMaxProjectProps) {
            platform::ShowMessageBox(
                std::string(core::Tr("В проекте может быть не больше 127 винтов; остальные не добавлены.",
                                     "A project holds at most 127 props; the rest are not added.")),
                std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            return;
        }
        records::ProjectProps.resize(static_cast<std::size_t>(records::PropCount));
        records::ProjectProps.push_back(prop);
        records::ProjectProps.back().Edited = false;
        records::PropCount += 1;
        records::SelectedProp = records::PropCount;
        core::PropLoaded = true;
        core::ClearGraphicsWindow();
        core::ShowSelection();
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

    for (;;) {
        AddPropsDialog();
        if (!core::OkFlag) break;
        AppendBatch();
    }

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
