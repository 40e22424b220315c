/*
 * Forwards a menu refresh to its slot, doing nothing while empty.
 */
#include "core/menus.h"

#include "core/slots.h"

namespace core {

void UpdateMenus()
{
    if (Slots.UpdateMenus)
        Slots.UpdateMenus();
}

}  // namespace core
