/*
 * Forwards a selection redraw to its slot, doing nothing while empty.
 */
#include "core/selection.h"

#include "core/slots.h"

namespace core {

void ShowSelection()
{
    if (Slots.ShowSelection)
        Slots.ShowSelection();
}

}  // namespace core
