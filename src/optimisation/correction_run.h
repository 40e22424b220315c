// The prop correction: the fit of a prop's model coefficients to its sea trials, run on a worker thread.
#pragma once

namespace optimisation {

// The criterion of the current values of the run's table, lower is better.
float PropCorrectionTarget();

}  // namespace optimisation
