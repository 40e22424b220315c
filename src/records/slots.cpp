#include "records/slots.h"

#include "core/state.h"

namespace records {

RecordsSlots Slots;

void CallDesign()
{
    if (Slots.Design)
        Slots.Design();
    else
        core::OkFlag = false;  // no feature dialog: as if cancelled
}

}  // namespace records
