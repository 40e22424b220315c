#include "optimisation/prop_size_run.h"

#include "optimisation/state.h"

namespace optimisation {

// Not built yet: every trial is rejected.
float PropSizeTarget()
{
    return kNoCriterion;
}

}  // namespace optimisation
