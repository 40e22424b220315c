#include "core/selection.h"

namespace core {

namespace {
std::function<void()> showSelectionRoutine;
}

void ShowSelection()
{
    if (showSelectionRoutine)
        showSelectionRoutine();
}

void SetShowSelectionRoutine(std::function<void()> routine)
{
    showSelectionRoutine = std::move(routine);
}

}  // namespace core
