#include "core/menus.h"

namespace core {

namespace {
std::function<void()> updateMenusRoutine;
}

void UpdateMenus()
{
    if (updateMenusRoutine)
        updateMenusRoutine();
}

void SetUpdateMenusRoutine(std::function<void()> routine)
{
    updateMenusRoutine = std::move(routine);
}

}  // namespace core
