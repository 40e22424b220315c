// The live progress page of an optimisation run in the main window: title,
// a side panel of the search's figures and the target-function curve over
// the evaluations.  Drawn for the run's worker thread, each drawing in one
// hand-off to the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "optimisation/pattern_search.h"
#include "platform/graphics.h"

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

// Background of the value column by move counter 0..4: the colour tells at
// a glance how far the search has gone.
constexpr std::array<platform::Rgb, 5> MoveColours = {
    platform::PackRgb(90, 0, 0), platform::PackRgb(90, 90, 0), platform::PackRgb(0, 90, 0),
    platform::PackRgb(0, 0, 90), platform::PackRgb(0, 0, 0)};

// Writes the text, trailing blanks removed, at the correction chart's text
// position and moves the position one line down (1.2 font heights).
void ProgressTextLine(std::string_view text);

// What a target does with its progress data after a computed evaluation
// whose criterion it has recorded (RecordCriterion): the first computed
// evaluation of a run starts the series with the clock reading; each later
// one that lowered the best criterion adds a point (x the evaluation count,
// y the criterion, its common logarithm for the correction) and redraws the
// curve (mode 4); every one then updates StepScale and the side panel
// (mode 2).  `draw` false keeps the data without drawing (a quiet mounting
// run).
void RecordProgress(SearchKind kind, float criterion, bool draw = true);

// The clock of the progress data, in seconds with fractions (empty: the
// program's steady clock).  Tests put a clock of their own here.
extern std::function<double()> ProgressClock;

// The pause after each drawing of the mounting page (ms), so that the user
// can follow the figures; a stop ends it at once.  Tests set it to 0.
extern int MountingProgressPauseMs;

}  // namespace optimisation
