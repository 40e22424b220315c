// The live progress page of an optimisation run in the main window: title,
// a side panel of the search's figures and the target-function curve over
// the evaluations.  Drawn on the run's worker thread.
#pragma once

#include <cstdint>

namespace optimisation {

// Modes of the progress drawings.
constexpr std::int8_t kProgressPage = 1;     // whole page: cleared, title, labels
constexpr std::int8_t kProgressValues = 2;   // side-panel values
constexpr std::int8_t kProgressTests = 3;    // per-test status page (correction only)
constexpr std::int8_t kProgressCurve = 4;    // target-function curve

// `criterion` is used by mode 2 only; an unknown mode draws nothing.
void DrawCorrectionProgress(std::int8_t mode, float criterion);
void DrawMountingProgress(std::int8_t mode, float criterion);
void DrawPropSizeProgress(std::int8_t mode, float criterion);

}  // namespace optimisation
