// The slots of the app: the report writers of Project > Export, which the
// results presentation provides; ConnectSlots fills them once it exists.  An
// empty slot writes nothing.  The app reset empties them.
#pragma once

#include <functional>

namespace app {

struct AppSlots {
    // Write report.txt in Russian and in English; true when it was written.
    std::function<bool()> WriteReportRu;
    std::function<bool()> WriteReportEn;
};
extern AppSlots Slots;

}  // namespace app
