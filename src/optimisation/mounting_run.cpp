#include "optimisation/mounting_run.h"

#include "optimisation/state.h"

namespace optimisation {

// Not built yet: every trial is rejected.
float MountingTarget()
{
    return kNoCriterion;
}

}  // namespace optimisation
