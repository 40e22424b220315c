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

void CallShowDataCorrelation(int quantity)
{
    if (Slots.ShowDataCorrelation)
        Slots.ShowDataCorrelation(quantity);
}

}  // namespace records
