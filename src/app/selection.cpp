/*
 * Builds the selection summary in one pass over the shared project state, appending a status line
 * for each item whose flag or count allows it. The selected test is reloaded before the lines are
 * added. Labels are English when core::Language is 2 and Russian otherwise.
 */
#include "app/selection.h"

#include <cstdio>
#include <string>

#include "core/bitext.h"
#include "core/state.h"
#include "core/status.h"
#include "records/selected_test.h"
#include "records/state.h"

namespace app {

namespace {

// Both results are one character long, so a name's line keeps its length when the mark changes.
const char* Mark(bool edited)
{
    return edited ? "*" : " ";
}

}  // namespace

void ShowSelectionNow()
{
    const char* hullMark = Mark(records::CurrentHull.Edited);
    const char* motorMark = Mark(records::CurrentMotor.Edited);
    core::ShowStatus(std::string_view());
    // The test buffer holds the selected test again.  The summary is written
    // after every change of the project (after each prop that Prop > Add
    // adds), so the file is read in runs, each prop once.
    if (core::SelectedTestIndex != 0)
        records::ReloadTest(core::SelectedTestKey);
    const bool english = core::Language == 2;
    if (core::UsedTest != 0) {
        char key[16];
        // Right-aligned in six places: 42 gets four blanks in front.
        std::snprintf(key, sizeof key, "%6d", core::UsedTest);
        core::AddStatusLine(0, std::string(" ") + (english ? "Used test:" : "По данным замера:") + " " + key);
    }
    if (core::HullLoaded)
        core::AddStatusLine(0, std::string(english ? " Current hull: " : " Текущий корпус: ") +
                                   records::CurrentHull.Name.Utf8() + hullMark);
    if (core::MotorLoaded)
        core::AddStatusLine(0, std::string(english ? " Current motor: " : " Текущий мотор: ") +
                                   records::CurrentMotor.Name.Utf8() + motorMark);
    // The smaller of the two counts bounds every index below: with PropCount 5 and three entries
    // held, three props are listed.
    const int count = std::min<int>(records::PropCount, static_cast<int>(records::ProjectProps.size()));
    if (core::PropLoaded && records::PropCount > 0) {
        core::AddStatusLine(0, english ? " Props:" : " Винты:");
        for (int i = 0; i < count; ++i) {
            const records::PropRecord& p = records::ProjectProps[static_cast<std::size_t>(i)];
            core::AddStatusLine(0, " " + p.Name.Utf8() + Mark(p.Edited));
        }
    }
    // Counts from 1, so 3 reads entry 2; zero, a negative number or one above count gives no line.
    const int sel = records::SelectedProp;
    if (!records::ProjectProps.empty() && sel > 0 && sel <= count) {
        const records::PropRecord& p = records::ProjectProps[static_cast<std::size_t>(sel - 1)];
        core::AddStatusLine(0, std::string(english ? " Selected prop: " : " Выбран винт: ") + p.Name.Utf8() + Mark(p.Edited));
    }
    core::ShownPropCount = records::PropCount;
}

}  // namespace app
