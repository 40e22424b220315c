/*
 * Holds the editors' one slot table and guards calls through it.
 */
#include "editors/slots.h"

namespace editors {

EditorSlots Slots;

void CallShowPerformanceChart()
{
    if (Slots.ShowPerformanceChart)
        Slots.ShowPerformanceChart();
}

}  // namespace editors
