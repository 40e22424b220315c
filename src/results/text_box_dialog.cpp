#include "results/text_box_dialog.h"

#include "core/state.h"

namespace results {

// Not built yet: the dialog is accepted at once and nothing is redrawn.
void TextBoxDialog()
{
    core::OkFlag = true;
}

void TextBoxCallback(platform::Dialog&, int, int) {}

void RedrawChart() {}

}  // namespace results
