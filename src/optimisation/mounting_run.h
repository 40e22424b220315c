// The mounting optimisation: shaft angle, hinge heights and payload position with which the boat performs best, run on a worker thread.
#pragma once

namespace optimisation {

// The criterion of the current values of the run's table, lower is better.
float MountingTarget();

}  // namespace optimisation
