#include "optimisation/progress_charts.h"

namespace optimisation {

// Not built yet: nothing is drawn.
void DrawCorrectionProgress(std::int8_t, float) {}
void DrawMountingProgress(std::int8_t, float) {}
void DrawPropSizeProgress(std::int8_t, float) {}

}  // namespace optimisation
