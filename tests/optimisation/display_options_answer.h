// Window > Display Options as a user may answer it while a long run works
// (the menus leave it open during a run): on the user-interface thread,
// without changing a setting.
#pragma once

#include "charts/display_options.h"
#include "core/state.h"
#include "platform/application.h"
#include "platform/dialog_script.h"

namespace uianswer {

constexpr int kDisplayOptionsOk = 1;
constexpr int kDisplayOptionsCancel = 2;

// Opens the dialog on the user-interface thread (and waits for it when
// called from a worker) and closes it with OK or Cancel.  OK is enabled only
// by a change: the line weight shown is chosen again first.
inline void AnswerDisplayOptions(int button)
{
    platform::RunOnUiThread([button] {
        constexpr int kLineWeightList = 1075;
        platform::DialogScript script;
        script.Select(kLineWeightList, static_cast<int>(core::LineWeight / 0.5f) + 1).Click(button);
        platform::PushDialogScript(
            core::Language == 2 ? charts::kDisplayOptionsDialogEn : charts::kDisplayOptionsDialogRu, script);
        charts::DisplayOptionsDialog();
    });
}

}  // namespace uianswer
