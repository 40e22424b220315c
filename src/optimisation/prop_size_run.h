// The prop size optimisation: diameter and pitch of a design prop for the highest payload-weighted speed, run on a worker thread.
#pragma once

namespace optimisation {

// The criterion of the current values of the run's table, lower is better.
float PropSizeTarget();

}  // namespace optimisation
